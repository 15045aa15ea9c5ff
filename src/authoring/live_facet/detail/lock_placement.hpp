#pragma once

// Locking the facet on the mast to points of the live stone, and the meets
// offered for locking, best first and one per symmetry class.

#include <cstdint>
#include <optional>
#include <vector>

#include "authoring/live_facet/detail/cut_outcome.hpp"
#include "authoring/live_facet/detail/mast.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

struct LockPlacement {
  Mast mast;  // with the new lock
  // The landing lock's point that the new hand lock replaced.
  std::optional<domain::ConstructionPoint> replaced;

  friend bool operator==(const LockPlacement&, const LockPlacement&) = default;
};

// A meet offered for locking.
struct PickCandidate {
  std::uint64_t meet = 0;  // index into the stone's meets
  geometry::Vec3 position{};
  bool behind = false;                // every face at it turns away from the view
  bool on_base = false;               // the base facet is among the copies that reach it first
  CutOutcome outcome;                 // what the facet locked there, solved, would cut
  double distance = 0.0;              // how far the facet moves to get there
  std::vector<std::uint64_t> copies;  // the other meets of its symmetry class

  friend bool operator==(const PickCandidate&, const PickCandidate&) = default;
};

struct PickCandidates {
  std::vector<PickCandidate> candidates;  // best first
  // Symmetry classes of named meets neither offered nor already locked.
  std::uint64_t unoffered = 0;

  friend bool operator==(const PickCandidates&, const PickCandidates&) = default;
};

}  // namespace orvel::authoring
