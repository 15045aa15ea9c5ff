#pragma once

// A design's reconstructed stone as the half-spaces and vertices the light
// analysis takes, for tests that trace real cuts.

#include <vector>

#include "domain/domain.hpp"
#include "optics/optics.hpp"

namespace orvel::test_support {

struct OpticStone {
  std::vector<optics::Plane> planes;  // planes that bound a face
  std::vector<optics::Vec3> vertices;
  std::size_t faces = 0;
};

// Throws when the design does not close into a solid.
OpticStone optic_stone(const domain::Design& design);

}  // namespace orvel::test_support
