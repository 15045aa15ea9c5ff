#pragma once

// Designs shaped like the ones faceters share: 20 to 40 tiers of rings of
// different counts turned against one another, long index lists, faces of
// five, six and seven sides and crowded labels. The report's benchmark
// times them and the application's tests pin what they print.

#include "domain/domain.hpp"

namespace orvel::test_support {

// 24 tiers and about 280 facets: a round on a 96 gear whose pavilion and
// crown are bands of 8, 12 and 16 facets turned against one another, with
// lists of up to 16 indexes.
domain::Design banded_round();

// 38 tiers and about 290 facets on a 120 gear: rings of 5, 10 and 15
// facets, so the faces they leave are odd-sided.
domain::Design crowded_round();

}  // namespace orvel::test_support
