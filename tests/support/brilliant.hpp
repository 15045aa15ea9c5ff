#pragma once

// Round brilliants for tests and benchmarks.

#include <cstdint>
#include <string>

#include "domain/domain.hpp"

namespace orvel::test_support {

// A 57-facet round brilliant for tests of light and of fitting: table, eight
// stars, eight bezels, sixteen upper and sixteen lower girdle facets and
// eight pavilion mains on a 96 gear, girdle radius 1. The crown sits a
// little above the pavilion's girdle points so no vertex joins four planes.
// Angles in degrees of the pavilion mains and the crown bezels; the other
// tiers follow them. Another `fold` gives the same brilliant with that many
// mains, bezels and stars on a gear of 12 notches a fold, so that every
// tier keeps its place within a fold.
domain::Design brilliant_design(double pavilion_degrees = 40.75, double crown_degrees = 34.5,
                                std::uint32_t fold = 8);

// A 193-facet round brilliant on a 96 gear, every facet on the stone: the
// table, rings of 16 stars, 32 bezels and 16 upper halves on the crown, a
// 64-facet girdle, and rings of 16 breaks, 32 halves and 16 mains on the
// pavilion; the full-size stone of the tests and benchmarks. Tier keys
// begin with the design's key ("<key>-bezels", ...) so that every design of
// a Work has tiers of its own.
domain::Design brilliant_193(const std::string& key = "brilliant-193");

}  // namespace orvel::test_support
