#pragma once

// Which facets and tiers of a design are really on its stone. Tiers are cut
// in order into a convex stone, and a later tier can take an earlier one off
// completely; the plan, the lineage and the workstation tree all need to
// know which tiers that happened to, and what the design looks like without
// them. Also here: when a tier only cuts an earlier tier's facets again,
// deeper, and the distances within which the plan counts meet points and
// measures the stone. Every function is pure.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/id.hpp"
#include "domain/expansion.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

struct StoneFacts {
  enum class Presence : std::uint32_t {
    on_stone = 0,
    cut_away = 1,        // no facet of the tier is left on the stone
    blank_cut_away = 2,  // the same for a face of the virtual blank
  };

  // The reconstructed stone; empty when the design could not be rebuilt.
  std::shared_ptr<const geometry::Solid> solid;
  // The id text of every facet with a face of more than negligible area.
  std::set<std::string> present_facets;
  // One entry per tier of the design.
  std::map<base::TierId, Presence> tiers;
};

// The facts of `design` on `solid` (which may be empty).
StoneFacts stone_facts(const domain::Design& design, std::shared_ptr<const geometry::Solid> solid);

// The design as it will really be cut: without the tiers that leave nothing
// on the stone. Faces of the virtual blank are never removed, and nothing is
// removed when there is no stone to judge by.
struct AsCut {
  domain::Design design;
  std::vector<base::TierId> cut_away;  // in the design's tier order
  std::vector<std::string> notes;      // one per removed tier, same order
};

AsCut as_cut(const domain::Design& design, const StoneFacts& facts);

// The note on a tier that leaves no facet on the stone.
std::string cut_away_note(const domain::Tier& tier);

// When tier `tier` only cuts again, deeper, every facet of a tier cut before
// it, the first such earlier tier in cutting order; none otherwise.
// `expansion` is the facet expansion of the same design.
std::optional<plan::Recut> recut_of(const domain::Design& design, const domain::Expansion& expansion,
                                    const base::TierId& tier);

// The distances the plan works with on a stone, in design units.
struct Coincidence {
  double precision_tolerance = 0.0;  // from the design's stated precision
  double outline_tolerance = 0.0;    // half a percent of the smaller outline extent
  double girdle_floor = 0.0;         // the least tolerance a measurement takes

  // The outline tolerance stands in when it is the smaller, non-zero one.
  bool capped() const noexcept;
  // Within this distance two corners are one meet point.
  double distance() const noexcept;
  // The tolerance the stone is measured with.
  double girdle() const noexcept;
};

Coincidence coincidence(const domain::Design& design, const geometry::Solid& solid);

}  // namespace orvel::application
