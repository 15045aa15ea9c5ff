#pragma once

// A 57-facet round brilliant for tests of light and of fitting: table, eight
// stars, eight bezels, sixteen upper and sixteen lower girdle facets and
// eight pavilion mains on a 96 gear, girdle radius 1. The crown sits a
// little above the pavilion's girdle points so no vertex joins four planes.

#include "domain/domain.hpp"

namespace orvel::test_support {

// Angles in degrees of the pavilion mains and the crown bezels; the other
// tiers follow them.
domain::Design brilliant_design(double pavilion_degrees = 40.75, double crown_degrees = 34.5);

}  // namespace orvel::test_support
