// Checks shared by the generator and library tests.

#include "authoring/generators/generated_stone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring::generated_stone {

namespace {

// Every vertex has an image among the vertices (within 1e-7).
bool invariant(const std::vector<geometry::Vec3>& points, double angle, bool mirror) {
  // The image is the point reflected across the x axis (when asked) and then turned about z, with
  // z itself kept. An angle of 0 with the mirror set tests the reflection alone.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (const geometry::Vec3& p : points) {
    const double y = mirror ? -p.y : p.y;
    const geometry::Vec3 q{c * p.x - s * y, s * p.x + c * y, p.z};
    bool found = false;
    for (const geometry::Vec3& r : points) {
      // A point may be its own image, as a corner on the axis is under a turn. An empty list
      // passes, so callers must check separately that there is a solid.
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
  // Facets are counted as laid, before any cutting, so one hidden behind its neighbours counts
  // here but not in shown_faces.
  for (const domain::Tier& tier : design.tiers) count += domain::facet_layout(tier).size();
  return count;
}

domain::Design accepted(base::Expected<domain::Design> design) {
  if (!design) {
    // ADD_FAILURE does not stop the test: the caller goes on with an empty design and must check
    // it before reaching for a tier.
    ADD_FAILURE() << "refused: " << design.error().front().code.string();
    return {};
  }
  return std::move(*design);
}

// The pointers refer into the design passed in, so it must outlive them; a temporary would leave
// them dangling.
std::vector<const domain::Tier*> in_cutting_order(const domain::Design& design) {
  std::vector<const domain::Tier*> tiers;
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == entry.tier_id) tiers.push_back(&tier);
    }
  }
  return tiers;
}

std::string faults(const domain::Design& design, std::uint32_t fold, std::size_t faces) {
  auto gated = domain::canonicalize_design(design);
  if (!gated) return "refused by the gate: " + gated.error().front().code.string();
  // Canonicalizing must change nothing: a generator has to deliver the canonical form itself.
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
  // One step is enough, since repeating it gives the other turns. A fold of 8 tests 45°.
  if (!invariant(points, 2 * 3.141592653589793 / fold, false)) {
    return "not symmetric under its fold of " + std::to_string(fold);
  }
  return {};
}

}  // namespace orvel::authoring::generated_stone
