// The geometry of the Bench's stone diagram in screen pixels: where plan
// points land, the directions on the index dial and the pointer at the
// notch to cut.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "shell/desktop/studios/bench/bench_panel.hpp"

namespace orvel::shell::desktop::detail {

// Turns plan points and index angles into screen pixels without drawing anything.
// bench_diagram_frame fits the outline into a circle and returns the frame whose map then places
// each point, while bench_pointer turns the current notch into an angle and builds its triangle
// along that direction. Angle 0 points straight down, as screen y grows downwards; a quarter turn
// points right, or left when mirrored.
ImVec2 bench_dial_direction(double theta, bool mirrored) noexcept {
  const double m = mirrored ? -1.0 : 1.0;
  return {static_cast<float>(m * std::sin(theta)), static_cast<float>(std::cos(theta))};
}

ImVec2 BenchDiagramFrame::map(const geometry::Point2& p) const noexcept {
  // Plan y grows upwards and screen y downwards, hence the minus.
  return {static_cast<float>(centre.x + (p.x - origin_x) * scale), static_cast<float>(centre.y - (p.y - origin_y) * scale)};
}

BenchDiagramFrame bench_diagram_frame(const plan::DiagramView& view, ImVec2 centre, float radius) noexcept {
  BenchDiagramFrame frame{centre};
  if (view.outline.empty()) return frame;
  double min_x = view.outline.front().x;
  double max_x = min_x;
  double min_y = view.outline.front().y;
  double max_y = min_y;
  for (const geometry::Point2& p : view.outline) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // The origin is the middle of the bounding box, so a lopsided outline still sits centred.
  frame.origin_x = (min_x + max_x) / 2.0;
  frame.origin_y = (min_y + max_y) / 2.0;
  // The farthest corner lands exactly on the radius; the small floor avoids a division by zero
  // when all points coincide. Corners at (±2, ±1) and radius 134 give 134 / 2.236, a scale of
  // about 59.9.
  double farthest = 1e-4;
  for (const geometry::Point2& p : view.outline) {
    farthest = std::max(farthest, std::hypot(p.x - frame.origin_x, p.y - frame.origin_y));
  }
  frame.scale = radius / farthest;
  return frame;
}

std::optional<BenchPointer> bench_pointer(const BenchPanelState& state, bool mirrored, ImVec2 centre,
                                          float dial_radius, float diagram_radius) {
  const bench::CuttingAssistant& assistant = state.assistant;
  if (assistant.current_step >= state.plan.steps.size()) return std::nullopt;
  const plan::CutStep& step = state.plan.steps[assistant.current_step];
  if (assistant.current_notch >= step.facets.size()) return std::nullopt;
  // These two sides get no pointer, even if the step has facets.
  if (step.side == domain::FacetSide::table || step.side == domain::FacetSide::culet) return std::nullopt;

  const domain::IndexPosition& at = step.facets[assistant.current_notch].position;
  // On a gear of 96, index 24 with fraction 0 is a quarter turn.
  const double theta = (at.index + at.fraction) * 2.0 * std::numbers::pi / bench_plan_gear(state.plan);
  const ImVec2 d = bench_dial_direction(theta, mirrored);
  const float rim = dial_radius + 2.0f;
  BenchPointer pointer;
  pointer.tip = {centre.x + d.x * (diagram_radius + 6.0f), centre.y + d.y * (diagram_radius + 6.0f)};
  // (-d.y, d.x) is perpendicular to d, so the base is 12 pixels wide at any angle.
  pointer.base_left = {centre.x + rim * d.x - 6.0f * d.y, centre.y + rim * d.y + 6.0f * d.x};
  pointer.base_right = {centre.x + rim * d.x + 6.0f * d.y, centre.y + rim * d.y - 6.0f * d.x};
  pointer.rim_dot = step.side == domain::FacetSide::girdle;
  pointer.dot = {centre.x + d.x * diagram_radius, centre.y + d.y * diagram_radius};
  return pointer;
}

}  // namespace orvel::shell::desktop::detail
