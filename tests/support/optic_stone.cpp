// A design's stone as optics half-spaces, for the light tests and benchmarks.
#include "support/optic_stone.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "geometry/geometry.hpp"

namespace orvel::test_support {

OpticStone optic_stone(const domain::Design& design) {
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  // The solid is dereferenced below, so its presence is checked as well as the status.
  if (!built.reconstruction.solid ||
      built.reconstruction.status != geometry::ReconstructionStatus::closed) {
    throw std::runtime_error("test design does not close");
  }
  const geometry::Solid& solid = *built.reconstruction.solid;
  // Planes and faces are matched by the text form of the plane's id. A plane that no face names is
  // skipped, as it does not bound the finished stone.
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

FaceUpFrame face_up_frame(const std::vector<optics::Vec3>& vertices) {
  double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9, top = -1e9;
  for (const optics::Vec3& p : vertices) {
    x_lo = std::min(x_lo, p.x);
    x_hi = std::max(x_hi, p.x);
    y_lo = std::min(y_lo, p.y);
    y_hi = std::max(y_hi, p.y);
    top = std::max(top, p.z);
  }
  // One extent serves both axes, so the frame is square even for an oblong stone. With x from -1
  // to 1 and y from -0.8 to 0.8, e is 2 and both u and v run from -1.08 to 1.08. The floor of
  // 0.001 keeps the frame from shrinking to nothing.
  const double e = std::max({x_hi - x_lo, y_hi - y_lo, 0.001});
  return FaceUpFrame{(x_lo + x_hi) / 2.0 - 0.54 * e, (x_lo + x_hi) / 2.0 + 0.54 * e,
                     (y_lo + y_hi) / 2.0 - 0.54 * e, (y_lo + y_hi) / 2.0 + 0.54 * e, top, e};
}

}  // namespace orvel::test_support
