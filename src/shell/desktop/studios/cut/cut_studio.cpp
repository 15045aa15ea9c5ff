// What the Cut Studio's window draws beside its rules: the readings under
// the map, the columns' layout and the face-up plan.

#include <algorithm>
#include <cmath>

#include "shell/desktop/studios/cut/cut_studio.hpp"
#include "shell/desktop/widgets/face_up.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace display = domain::display;

// The result holds exactly four cells in a fixed order, which draw_right_column relies on when it
// lays the grid out in 4 columns.
std::vector<InstrumentCell> cut_instrument_cells(const CutStudioState& state) {
  const std::string none = "—";
  const optics::OpticalReport* report = state.preview_report ? &*state.preview_report : nullptr;
  std::vector<InstrumentCell> cells(4);
  cells[0].label = "FACETS / MEETS";
  const std::size_t faces = state.preview_solid ? state.preview_solid->faces.size() : 0;
  cells[0].value = std::to_string(faces) + " / " + std::to_string(state.meet_count);
  cells[1].label = "COS BRIGHT";
  cells[1].value = report ? studio_number(display::Quantity::percent, 100.0 * report->cos_brightness, "%") : none;
  cells[2].label = "WINDOWING";
  cells[2].value = report ? studio_number(display::Quantity::percent, 100.0 * report->windowing, "%") : none;
  // windowing is a fraction shown as a percentage, so 0.15 is 15%. The test is strict: a report at
  // exactly 0.15 keeps the cell's default colour.
  if (report && report->windowing > 0.15) cells[2].colour = theme::palette::windowing_warning;
  cells[3].label = "YIELD VOL/W³";
  cells[3].value = state.has_dimensions
                       ? studio_number(display::Quantity::ratio, geometry::ratios(state.preview_dimensions).volume)
                       : none;
  return cells;
}

// The left column takes 43% of the width and the right one the rest after the 14-pixel gap. A
// width of 872 gives 374 and 484. Both have minimums, so below 325 + 14 + 340 = 679 pixels the two
// together are wider than the space given.
CutColumns cut_columns(float available_width) {
  CutColumns columns;
  columns.left = std::max(std::floor(0.43f * available_width), 325.0f);
  columns.right = std::max(available_width - columns.left - 14.0f, 340.0f);
  return columns;
}

// Two squares share the right column's width, so the smaller of the free height and half the width
// decides. A 556 by 484 column gives min(361, 235) = 235.
float cut_plan_side(float available_height, float right_width) {
  return std::clamp(std::min(available_height - 195.0f, (right_width - 14.0f) / 2.0f), 165.0f, 245.0f);
}

FacetPlan facet_plan(const geometry::Solid& solid, float left, float top, float side) {
  FacetPlan plan;
  if (solid.vertices.empty()) return plan;
  double min_x = solid.vertices.front().position.x, max_x = min_x;
  double min_y = solid.vertices.front().position.y, max_y = min_y;
  geometry::Vec3 centroid;
  for (const geometry::Vertex& vertex : solid.vertices) {
    const geometry::Vec3& p = vertex.position;
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
    centroid.x += p.x;
    centroid.y += p.y;
    centroid.z += p.z;
  }
  const double count = static_cast<double>(solid.vertices.size());
  centroid = {centroid.x / count, centroid.y / count, centroid.z / count};
  const double cx = 0.5 * (min_x + max_x);
  const double cy = 0.5 * (min_y + max_y);
  // The lower bound keeps the division below finite when the vertices coincide in x and y.
  const double extent = std::max({max_x - min_x, max_y - min_y, 1e-4});
  // The longer dimension of the stone fills the side less 48 pixels: 187 of 235.
  const double scale = (static_cast<double>(side) - 48.0) / extent;
  const double qx = left + side / 2.0;
  const double qy = top + side / 2.0 + 4.0;

  for (const geometry::Face& face : solid.faces) {
    const std::optional<double> up = facing_up(solid, face, centroid);
    if (!up) continue;
    const double facing = *up;
    if (facing >= -0.05 && facing <= 0.05) continue;  // the girdle
    std::vector<PlanPoint> outline;
    outline.reserve(face.loop.size());
    for (const std::uint64_t corner : face.loop) {
      // Each loop entry must be a valid index into solid.vertices; it is not checked here.
      const geometry::Vec3& p = solid.vertices[corner].position;
      // Screen y grows downward, so the plan's y is subtracted.
      outline.push_back({static_cast<float>(qx + (p.x - cx) * scale), static_cast<float>(qy - (p.y - cy) * scale)});
    }
    (facing < -0.05 ? plan.lower : plan.upper).push_back(std::move(outline));
  }
  return plan;
}

}  // namespace orvel::shell::desktop::detail
