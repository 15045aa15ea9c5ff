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

// The picture the analysis frames the face-up view in: u along +x and v
// along +y, centred on the stone's outline and 1.08 times its larger width
// wide; rays start `width + 1` above the highest vertex, straight down.
struct FaceUpFrame {
  double u_min = 0.0;
  double u_max = 0.0;
  double v_min = 0.0;
  double v_max = 0.0;
  double top = 0.0;    // the highest vertex
  double width = 0.0;  // the stone's larger width, at least 0.001
};

FaceUpFrame face_up_frame(const std::vector<optics::Vec3>& vertices);

}  // namespace orvel::test_support
