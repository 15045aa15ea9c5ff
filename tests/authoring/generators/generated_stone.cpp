// Checks shared by the generator and library tests.

#include "authoring/generators/generated_stone.hpp"

#include <cmath>
#include <vector>

#include "domain/layout.hpp"
#include "domain/validation.hpp"
#include "geometry/reconstruction.hpp"

namespace orvel::authoring::generated_stone {

namespace {

// Every vertex has an image among the vertices (within 1e-7).
bool invariant(const std::vector<geometry::Vec3>& points, double angle, bool mirror) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (const geometry::Vec3& p : points) {
    const double y = mirror ? -p.y : p.y;
    const geometry::Vec3 q{c * p.x - s * y, s * p.x + c * y, p.z};
    bool found = false;
    for (const geometry::Vec3& r : points) {
      if (std::fabs(r.x - q.x) < 1e-7 && std::fabs(r.y - q.y) < 1e-7 &&
          std::fabs(r.z - q.z) < 1e-7) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> shown_faces(const domain::Design& design) {
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) return std::nullopt;
  return rebuilt.reconstruction.solid->faces.size();
}

std::size_t laid_facets(const domain::Design& design) {
  std::size_t count = 0;
  for (const domain::Tier& tier : design.tiers) count += domain::facet_layout(tier).size();
  return count;
}

std::string faults(const domain::Design& design, std::uint32_t fold, std::size_t faces) {
  auto gated = domain::canonicalize_design(design);
  if (!gated) return "refused by the gate: " + gated.error().front().code.string();
  if (*gated != design) return "not in canonical form";
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed ||
      !rebuilt.reconstruction.solid) {
    return "does not close";
  }
  const geometry::Solid& solid = *rebuilt.reconstruction.solid;
  if (solid.faces.size() != faces) {
    return "shows " + std::to_string(solid.faces.size()) + " faces, not " + std::to_string(faces);
  }
  std::vector<geometry::Vec3> points;
  for (const geometry::Vertex& vertex : solid.vertices) points.push_back(vertex.position);
  if (!invariant(points, 0.0, true)) return "not mirror symmetric";
  if (!invariant(points, 2 * 3.141592653589793 / fold, false)) {
    return "not symmetric under its fold of " + std::to_string(fold);
  }
  return {};
}

}  // namespace orvel::authoring::generated_stone
