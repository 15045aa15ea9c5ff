// The geometry of the Bench's stone diagram: which view it shows, where
// plan points land, how each face is coloured, the index dial's labels and
// the pointer at the notch to cut.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "shell/desktop/studios/bench/bench_panel.hpp"

namespace orvel::shell::desktop::detail {
namespace {

std::uint32_t plan_gear(const plan::CutPlan& plan) noexcept {
  return plan.gear == 0 ? plan::default_gear : plan.gear;
}

const plan::DiagramView* first_of(const plan::CutPlan& plan, geometry::ViewKind kind) noexcept {
  for (const plan::DiagramView& view : plan.views) {
    if (view.kind == kind) return &view;
  }
  return nullptr;
}

// Where in the step's facet list the facet with listed index `index` sits.
std::optional<std::uint64_t> position_in(const plan::CutStep& step, std::uint32_t index) noexcept {
  for (std::size_t y = 0; y < step.facets.size(); ++y) {
    if (step.facets[y].position.index == index) return y;
  }
  return std::nullopt;
}

bool notch_done(const bench::CuttingAssistant& assistant, std::uint64_t step, std::uint64_t notch) {
  return step < assistant.done.size() && assistant.done[step].contains(notch);
}

bool tier_complete(const bench::CuttingAssistant& assistant, std::uint64_t step) {
  return step < assistant.steps.size() && assistant.steps[step].notch_count > 0 && !assistant.has_work(step);
}

}  // namespace

std::vector<BenchDialLabel> bench_dial_labels(std::uint32_t gear) {
  const std::uint32_t g = gear == 0 ? plan::default_gear : gear;
  std::vector<BenchDialLabel> labels;
  for (int tick = 0; tick < 32; tick += 4) {
    const auto q = static_cast<std::uint64_t>(std::llround(static_cast<double>(g) * tick / 32.0)) % g;
    labels.push_back({tick, std::to_string(q == 0 ? g : q), tick % 8 == 0});
  }
  return labels;
}

ImVec2 bench_dial_direction(double theta, bool mirrored) noexcept {
  const double m = mirrored ? -1.0 : 1.0;
  return {static_cast<float>(m * std::sin(theta)), static_cast<float>(std::cos(theta))};
}

const plan::DiagramView* bench_diagram_view(const plan::CutPlan& plan, std::int32_t view,
                                            domain::FacetSide side) noexcept {
  geometry::ViewKind kind = geometry::ViewKind::pavilion;
  if (view == 2 || (view != 1 && crown_half(side))) kind = geometry::ViewKind::crown;
  if (const plan::DiagramView* chosen = first_of(plan, kind)) return chosen;
  for (const plan::DiagramView& other : plan.views) {
    if (other.kind == geometry::ViewKind::crown || other.kind == geometry::ViewKind::pavilion) return &other;
  }
  return nullptr;
}

bool bench_view_mirrored(const plan::DiagramView* view) noexcept {
  return view != nullptr && view->kind == geometry::ViewKind::pavilion;
}

ImVec2 BenchDiagramFrame::map(const geometry::Point2& p) const noexcept {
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
  frame.origin_x = (min_x + max_x) / 2.0;
  frame.origin_y = (min_y + max_y) / 2.0;
  double farthest = 1e-4;
  for (const geometry::Point2& p : view.outline) {
    farthest = std::max(farthest, std::hypot(p.x - frame.origin_x, p.y - frame.origin_y));
  }
  frame.scale = radius / farthest;
  return frame;
}

std::vector<BenchFaceLook> bench_face_looks(const BenchPanelState& state, const plan::DiagramView& view) {
  const plan::CutPlan& plan = state.plan;
  const bench::CuttingAssistant& assistant = state.assistant;
  std::unordered_map<std::string, std::uint64_t> step_of_tier;
  for (std::size_t s = 0; s < plan.steps.size(); ++s) step_of_tier.emplace(plan.steps[s].tier_id.to_string(), s);

  std::vector<BenchFaceLook> looks;
  looks.reserve(view.faces.size());
  for (const plan::DiagramFace& face : view.faces) {
    const auto step_it = step_of_tier.find(face.tier_id.to_string());
    if (step_it == step_of_tier.end()) {
      looks.push_back(BenchFaceLook::upcoming);
      continue;
    }
    const std::uint64_t s = step_it->second;
    const plan::CutStep& step = plan.steps[s];
    std::optional<std::uint64_t> y;
    if (const auto listed = state.facet_index.find(face.face_id); listed != state.facet_index.end()) {
      y = position_in(step, listed->second);
    }
    const bool current = s == assistant.current_step;
    if (current && (step.facets.size() == 1 || (y && *y == assistant.current_notch))) {
      looks.push_back(BenchFaceLook::active);
      continue;
    }
    const bool cut = y && notch_done(assistant, s, *y);
    if (current) {
      looks.push_back(cut ? BenchFaceLook::current_cut : BenchFaceLook::current_uncut);
    } else {
      looks.push_back(cut || tier_complete(assistant, s) ? BenchFaceLook::done : BenchFaceLook::upcoming);
    }
  }
  return looks;
}

std::optional<BenchPointer> bench_pointer(const BenchPanelState& state, bool mirrored, ImVec2 centre,
                                          float dial_radius, float diagram_radius) {
  const bench::CuttingAssistant& assistant = state.assistant;
  if (assistant.current_step >= state.plan.steps.size()) return std::nullopt;
  const plan::CutStep& step = state.plan.steps[assistant.current_step];
  if (assistant.current_notch >= step.facets.size()) return std::nullopt;
  if (step.side == domain::FacetSide::table || step.side == domain::FacetSide::culet) return std::nullopt;

  const domain::IndexPosition& at = step.facets[assistant.current_notch].position;
  const double theta = (at.index + at.fraction) * 2.0 * std::numbers::pi / plan_gear(state.plan);
  const ImVec2 d = bench_dial_direction(theta, mirrored);
  const float rim = dial_radius + 2.0f;
  BenchPointer pointer;
  pointer.tip = {centre.x + d.x * (diagram_radius + 6.0f), centre.y + d.y * (diagram_radius + 6.0f)};
  pointer.base_left = {centre.x + rim * d.x - 6.0f * d.y, centre.y + rim * d.y + 6.0f * d.x};
  pointer.base_right = {centre.x + rim * d.x + 6.0f * d.y, centre.y + rim * d.y - 6.0f * d.x};
  pointer.rim_dot = step.side == domain::FacetSide::girdle;
  pointer.dot = {centre.x + d.x * diagram_radius, centre.y + d.y * diagram_radius};
  return pointer;
}

}  // namespace orvel::shell::desktop::detail
