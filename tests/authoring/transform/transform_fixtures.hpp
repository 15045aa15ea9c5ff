#pragma once

// Stones for the transform tests: a round brilliant, an emerald-like step
// cut, a brilliant with a tier placed through a meet, and random stones from
// a seed; and a transform the tests expect to be accepted.

#include <cstdint>
#include <optional>

#include "authoring/transform/transform.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring::transform_fixture {

// Table, 8 crown mains, 8 stars, 16 upper halves, a 16-facet girdle, 8
// pavilion mains and 16 lower halves on a 96 gear.
domain::Design brilliant();

// An elongated step cut: girdle, crown and pavilion each as ends, sides
// and corners, and a table.
domain::Design step_cut();

// The brilliant whose upper halves ("upper-halves") are placed through the
// meet of a crown main, a girdle facet and a second girdle facet.
domain::Design constructed_brilliant();

// A closed stone of a few random tiers drawn from the seed.
domain::Design random_stone(std::uint64_t seed);

// The closed solid of the design, or none.
std::optional<geometry::Solid> solid_of(const domain::Design& design);

// Its measurements; none when it does not close or cannot be measured.
std::optional<geometry::Dimensions> dimensions_of(const domain::Design& design);

// The transformed design, or an empty one after failing the test with the
// code and subject of the refusal.
Transformed applied(const domain::Design& design, const TransformRequest& request,
                    IndexPolicy policy = IndexPolicy::between);

}  // namespace orvel::authoring::transform_fixture
