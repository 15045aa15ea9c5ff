#pragma once

// A design carried whole through one affine map, and which meets of a stone
// a change takes apart.

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/transformed.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/solid.hpp"

namespace orvel::authoring {

// The meets (corners where at least four facet planes meet) that a change
// takes apart, and the tiers whose facets now sit at meets fewer times.
struct MeetsThrough {
  struct Lost {
    std::uint64_t vertex = 0;  // its place in the earlier stone's vertex list
    std::vector<std::string> facets;

    friend bool operator==(const Lost&, const Lost&) = default;
  };
  struct Tier {
    base::TierId tier;  // in the changed design
    std::string label;
    std::uint64_t before = 0;
    std::uint64_t after = 0;

    friend bool operator==(const Tier&, const Tier&) = default;
  };

  std::uint64_t meets_before = 0;
  std::vector<Lost> lost;   // in the earlier stone's vertex order
  std::vector<Tier> tiers;  // in the changed design's tier order

  friend bool operator==(const MeetsThrough&, const MeetsThrough&) = default;
};

// Maps every facet, lists them again on the design's gear, carries the
// constructions and clears rounding steps that no longer hold. Fails only
// as the facet mapping fails.
base::Expected<Transformed> map_design(const domain::Design& design, const DesignMap& map,
                                       IndexPolicy policy, const Tolerances& tolerances);

// Compares the meets of the two stones through the facet moves. Empty when
// either design does not reconstruct.
MeetsThrough meets_through(const domain::Design& before, const domain::Design& after,
                           const std::vector<FacetMove>& moves);

// The same with the two designs' stones already reconstructed.
MeetsThrough meets_through(const domain::Design& before, const domain::Design& after,
                           const geometry::Solid& old_solid, const geometry::Solid& new_solid,
                           const std::vector<FacetMove>& moves);

}  // namespace orvel::authoring
