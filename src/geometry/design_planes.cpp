// The facet half-spaces of a design in the stone's frame.
#include <algorithm>
#include <cmath>
#include <utility>

#include "domain/expansion.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::geometry {

namespace {

// Rounding leaves tiny components where the exact normal has zeros (cos π/2
// is about 6e-17); making them exact keeps girdle facets exactly vertical.
double snapped(double component) { return std::fabs(component) < 1e-15 ? 0.0 : component; }

}  // namespace

// The angle is measured from the vertical: 0 gives a horizontal facet, π/2 a girdle facet with z
// exactly 0. Pavilion and culet facets mirror z, so angle 0 on the pavilion gives (0, 0, -1).
// Snapping comes after the mirroring, so a -0.0 also turns into plain 0.0.
Vec3 facet_normal(domain::FacetSide side, double angle, double azimuth) {
  const double x = std::sin(angle) * std::cos(azimuth);
  const double y = std::sin(angle) * std::sin(azimuth);
  double z = std::cos(angle);
  if (side == domain::FacetSide::pavilion || side == domain::FacetSide::culet) z = -z;
  return {snapped(x), snapped(y), snapped(z)};
}

PlaneExpansion planes_from_design(const domain::Design& design) {
  domain::Expansion expansion = domain::expand_facets(design);
  PlaneExpansion result;
  // An error here doesn't stop the conversion; reconstruct_expansion looks for it later.
  result.diagnostics = std::move(expansion.diagnostics);
  result.planes.reserve(expansion.facets.size());
  for (domain::FacetInstance& facet : expansion.facets) {
    result.planes.push_back(Plane{
        .normal = facet_normal(facet.side, facet.mast_angle_radians, facet.azimuth_radians),
        .offset = facet.offset,
        .id = std::move(facet.semantic_id),
    });
  }
  // Each id's text is built once here rather than at every comparison. std::move is only a cast,
  // so the id is still whole when to_string reads it.
  std::vector<std::pair<std::string, Plane>> keyed;
  keyed.reserve(result.planes.size());
  for (Plane& plane : result.planes) keyed.emplace_back(plane.id.to_string(), std::move(plane));
  // The order is that of text, not of numbers: "10" comes before "2". Planes with equal text keep
  // their expansion order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) result.planes[i] = std::move(keyed[i].second);
  base::canonicalize(result.diagnostics);
  return result;
}

ReconstructionOptions design_reconstruction_options() {
  return ReconstructionOptions{
      .policy = TolerancePolicy::version_1(),
      .kernel = default_predicates(),
      .plane_limit = 512,
      .warn_redundant_planes = false,
  };
}

DesignReconstruction reconstruct_design(const domain::Design& design) {
  return reconstruct_expansion(planes_from_design(design));
}

DesignReconstruction reconstruct_expansion(PlaneExpansion expansion) {
  DesignReconstruction result;
  // Set early for the refused path, since a successful run replaces the whole reconstruction
  // below.
  result.reconstruction.algorithm = std::string(reconstruction_algorithm);
  result.expansion = std::move(expansion);
  const bool refused =
      std::any_of(result.expansion.diagnostics.begin(), result.expansion.diagnostics.end(),
                  [](const base::Diagnostic& d) { return d.severity == base::Severity::error; });
  if (refused) {
    // Copied, not moved, so the findings can be read from both the expansion and the
    // reconstruction.
    result.reconstruction.diagnostics = result.expansion.diagnostics;
    return result;
  }
  result.reconstruction = reconstruct(result.expansion.planes, design_reconstruction_options());
  return result;
}

// For unit normals the cross product's length is the sine of the angle between them, which is also
// 0 for opposite normals; the dot product rules those out, as with (0, 0, 1) and (0, 0, -1).
bool same_normal(const Vec3& a, const Vec3& b, const TolerancePolicy& policy) {
  return dot(a, b) > 0.0 && length(cross(a, b)) <= policy.same_normal_cross;
}

// The size is the distance from the origin to each face, so size 1 gives a cube of edge 2. The
// planes come in table order, not sorted by id text.
std::vector<Plane> cube_planes(double size, std::string name) {
  struct CubeFace {
    const char* word;
    Vec3 normal;
  };
  static constexpr CubeFace faces[] = {
      {"+x", {1, 0, 0}},  {"-x", {-1, 0, 0}}, {"+y", {0, 1, 0}},
      {"-y", {0, -1, 0}}, {"+z", {0, 0, 1}},  {"-z", {0, 0, -1}},
  };
  std::vector<Plane> planes;
  planes.reserve(6);
  for (const CubeFace& face : faces) {
    Plane plane;
    plane.normal = face.normal;
    plane.offset = size;
    plane.id.design_key = name;
    plane.id.tier_key = "cube";
    plane.id.generator_key = face.word;
    plane.id.index_key = "face";
    planes.push_back(std::move(plane));
  }
  return planes;
}

// The slash right after the name keeps a longer name from matching: "ab/cube/+x" is not a face of
// "a".
bool cube_face(std::string_view id, std::string_view name) {
  return id.size() > name.size() && id.starts_with(name) &&
         id.substr(name.size()).starts_with("/cube/");
}

}  // namespace orvel::geometry
