#pragma once

// What a facet on the mast would do to the live stone before it is cut:
// whether it removes material, which tiers lose every face, which meets an
// edited tier no longer reaches, and the warnings that stand before the cut.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/live_facet/detail/mast.hpp"
#include "authoring/live_facet/detail/meet_depths.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

struct CutOutcome {
  // A tier the facet would cut away entirely.
  struct Away {
    base::TierId tier;
    std::uint64_t facets = 0;  // its faces on the stone, or its facets

    friend bool operator==(const Away&, const Away&) = default;
  };

  bool cuts = false;         // the facet at its depth removes material
  std::uint64_t facets = 0;  // the facets of the tier on the mast
  std::vector<Away> away;

  friend bool operator==(const CutOutcome&, const CutOutcome&) = default;
};

// A mast without locks rested on the meet its depth reaches.
struct Landing {
  Mast mast;
  // The facet reaches named meets only on the virtual blank, so it rests
  // there without a landing lock.
  bool on_blank = false;

  friend bool operator==(const Landing&, const Landing&) = default;
};

// A meet the re-placed tier passed through and no longer reaches.
struct LostMeet {
  std::optional<domain::MeetPoint> meet;  // the facets naming it, when named
  geometry::Vec3 position{};
  std::uint64_t count = 0;  // how many symmetric copies of it are lost

  friend bool operator==(const LostMeet&, const LostMeet&) = default;
};

// Everything about a tier placed in the previewed design, with its warnings.
struct LiveAssessment {
  std::vector<std::string> facet_ids;  // identity texts of its facets, expansion order
  geometry::Vec3 normal{};             // of its first facet copy; zero without one
  double depth = 0.0;
  double turn_notches = 0.0;           // its generator turn, in notches
  std::vector<MeetTarget> touched;     // one per meet it reaches, in target order
  std::vector<geometry::Vec3> points;  // its construction points that evaluate
  bool cuts = false;
  // Distinct points where its facets meet facets of the other half of the
  // stone: the girdle cut through to a knife edge.
  std::uint64_t knife_edges = 0;
  std::vector<CutOutcome::Away> away;
  std::vector<base::TierId> away_tiers;
  std::vector<LostMeet> meets_lost;
  std::optional<double> next_down;
  std::optional<double> next_up;
  base::Diagnostics findings;  // warnings, canonical and sorted

  friend bool operator==(const LiveAssessment&, const LiveAssessment&) = default;
};

}  // namespace orvel::authoring
