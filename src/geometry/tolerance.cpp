// The first named set of geometric tolerances.
#include "geometry/tolerance.hpp"

namespace orvel::geometry {

// The slack of 1e-9 stays below the vertex-plane distance of 1e-8, so a point accepted just
// outside a plane still counts as lying on it.
TolerancePolicy TolerancePolicy::version_1() {
  return TolerancePolicy{
      .name = "orvel-tolerance-v1",
      .zero_normal_length = 1e-15,
      .predicate_epsilon = 1e-11,
      .halfspace_slack = 1e-9,
      .vertex_merge_distance = 1e-12,
      .vertex_plane_distance = 1e-8,
      .parallel_cross = 1e-11,
      .same_normal_cross = 1e-14,
      .sliver_area = 1e-16,
      .corner_merge_fraction = 2e-5,
  };
}

}  // namespace orvel::geometry
