// The compare snapshot of one design.

#include "authoring/library/detail/compare.hpp"

#include <algorithm>
#include <cmath>

#include "authoring/library/detail/compare_config.hpp"
#include "authoring/optimizer/optimizer.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace detail {

// Turns one design into the figures shown beside another's. The design is first rebuilt into a
// solid, and an error diagnostic, an unclosed solid or an outline without usable width returns
// early with only the title set. Past those checks the snapshot is marked valid and takes its
// shape figures from the solid, then its light figures from an optical analysis run with the
// settings built here. A failed analysis leaves the light figures at their defaults without
// undoing that mark.
optics::AnalysisConfig compare_config(double refractive_index, double dispersion,
                                      unsigned samples) {
  optics::AnalysisConfig config;
  config.refractive_index = refractive_index;
  config.dispersion = dispersion;
  config.absorption = 0.0;
  config.head_cone_degrees = 0.0;
  // A request for 10 samples runs as 24 and one for 500 as 96.
  config.grid = std::clamp<unsigned>(samples, 24, 96);
  config.tilt_grid = 16;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = true;
  config.with_fire = true;
  config.with_maps = true;
  return config;
}

}  // namespace detail

CompareSnapshot evaluate_for_compare(const domain::Design& design, double refractive_index,
                                     double dispersion, unsigned samples) {
  CompareSnapshot snapshot;
  snapshot.title = design.name.empty() ? "Untitled Design" : design.name;

  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  for (const base::Diagnostic& d : rebuilt.reconstruction.diagnostics) {
    if (d.severity == base::Severity::error) return snapshot;
  }
  if (!rebuilt.reconstruction.solid ||
      rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) {
    return snapshot;
  }
  const geometry::Solid& solid = *rebuilt.reconstruction.solid;
  const std::optional<geometry::Dimensions> measured = geometry::measure(solid, 1e-9);
  if (!measured) return snapshot;
  const double width = measured->outline.width();
  // The negated comparison also refuses a NaN width. The width is a divisor further down.
  if (!(width > 1e-6)) return snapshot;

  snapshot.valid = true;
  snapshot.facet_count = solid.faces.size();
  const geometry::Ratios ratios = geometry::ratios(*measured);
  snapshot.length_to_width = ratios.lw;
  snapshot.height_to_width = ratios.height;

  // The volume from the triangles wound outwards: a sixth of the summed
  // triple products of their corners.
  double sum = 0.0;
  const std::size_t count = solid.vertices.size();
  for (const geometry::Triangle& triangle : solid.triangles) {
    const auto& c = triangle.corners;
    if (c[0] >= count || c[1] >= count || c[2] >= count) continue;
    const geometry::Vec3& a = solid.vertices[c[0]].position;
    const geometry::Vec3& b = solid.vertices[c[1]].position;
    const geometry::Vec3& e = solid.vertices[c[2]].position;
    // This is a · (b × e). Corners (1,0,0), (0,1,0) and (0,0,1) add 1, six times the volume of
    // their tetrahedron with the origin.
    sum += a.x * (b.y * e.z - b.z * e.y) - a.y * (b.x * e.z - b.z * e.x) +
           a.z * (b.x * e.y - b.y * e.x);
  }
  // Dividing by the width cubed makes the figure independent of scale: a stone twice as large has
  // eight times both values.
  snapshot.volume_to_width_cubed = std::fabs(sum) / 6.0 / (width * width * width);

  auto report =
      evaluate_design_optics(design, detail::compare_config(refractive_index, dispersion, samples));
  if (report) {
    snapshot.cos_brightness = report->cos_brightness;
    snapshot.iso_brightness = report->iso_brightness;
    snapshot.leakage = report->leakage;
    snapshot.tilt_brightness = report->tilt_brightness;
    snapshot.scintillation = report->scintillation;
    snapshot.fire = report->fire;
    snapshot.return_15_to_45 = report->return_15_to_45;
    snapshot.return_beyond_45 = report->return_beyond_45;
    snapshot.return_within_15 = report->return_within_15;
    snapshot.angular_map = std::move(report->angular_map);
  }
  // Moved last because `solid` refers into this object and the sums above still read it.
  snapshot.solid = std::move(rebuilt.reconstruction.solid);
  return snapshot;
}

}  // namespace orvel::authoring
