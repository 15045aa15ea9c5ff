// A design's stone as optics half-spaces, for the light tests and benchmarks.
#include "support/optic_stone.hpp"

#include <set>
#include <stdexcept>
#include <string>

#include "geometry/geometry.hpp"

namespace orvel::test_support {

OpticStone optic_stone(const domain::Design& design) {
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  if (!built.reconstruction.solid ||
      built.reconstruction.status != geometry::ReconstructionStatus::closed) {
    throw std::runtime_error("test design does not close");
  }
  const geometry::Solid& solid = *built.reconstruction.solid;
  std::set<std::string> faces;
  for (const geometry::Face& face : solid.faces) faces.insert(face.id);
  OpticStone stone;
  stone.faces = solid.faces.size();
  for (const geometry::Plane& plane : built.expansion.planes) {
    if (!faces.contains(plane.id.to_string())) continue;
    stone.planes.push_back({{plane.normal.x, plane.normal.y, plane.normal.z}, plane.offset});
  }
  for (const geometry::Vertex& vertex : solid.vertices) {
    stone.vertices.push_back({vertex.position.x, vertex.position.y, vertex.position.z});
  }
  return stone;
}

}  // namespace orvel::test_support
