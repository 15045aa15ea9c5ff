// The Bench's stone diagram: which view it shows, the look of each face and
// the index dial's labels.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "shell/semantics/studios/bench_rules.hpp"

namespace orvel::shell {
namespace {

// Chooses the plan view the stone diagram shows, gives each face in it a look and labels the index
// dial. bench_face_looks finds a face's step by its tier and its notch by its listed index, then
// compares both with the assistant's walk. The facet index and the walk must therefore come from
// the same plan as the view. Nothing here changes the state it reads.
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
  // The bounds test makes a step beyond the recorded sets count as not done.
  return step < assistant.done.size() && assistant.done[step].contains(notch);
}

bool tier_complete(const bench::CuttingAssistant& assistant, std::uint64_t step) {
  // The count test keeps a step without notches from passing as complete, whatever has_work says
  // of it.
  return step < assistant.steps.size() && assistant.steps[step].notch_count > 0 && !assistant.has_work(step);
}

}  // namespace

std::uint32_t bench_plan_gear(const plan::CutPlan& plan) noexcept {
  return plan.gear == 0 ? plan::default_gear : plan.gear;
}

std::vector<BenchDialLabel> bench_dial_labels(std::uint32_t gear) {
  const std::uint32_t g = gear == 0 ? plan::default_gear : gear;
  std::vector<BenchDialLabel> labels;
  for (int tick = 0; tick < 32; tick += 4) {
    // Rounds the tick's share of the gear to a whole tooth; a result of 0 is labelled with the
    // gear itself. With 96 teeth the labels run 96, 12, 24 and on to 84; with 77, tick 4 falls at
    // 9.625 and reads 10.
    const auto q = static_cast<std::uint64_t>(std::llround(static_cast<double>(g) * tick / 32.0)) % g;
    labels.push_back({tick, std::to_string(q == 0 ? g : q), tick % 8 == 0});
  }
  return labels;
}

const plan::DiagramView* bench_diagram_view(const plan::CutPlan& plan, std::int32_t view,
                                            domain::FacetSide side) noexcept {
  geometry::ViewKind kind = geometry::ViewKind::pavilion;
  // Any choice other than 1 or 2 acts as Auto and follows the side, so a girdle step shows the
  // pavilion.
  if (view == 2 || (view != 1 && crown_half(side))) kind = geometry::ViewKind::crown;
  if (const plan::DiagramView* chosen = first_of(plan, kind)) return chosen;
  // The plan may lack the wanted half, so its first crown or pavilion view stands in; a view of
  // another kind is not used.
  for (const plan::DiagramView& other : plan.views) {
    if (other.kind == geometry::ViewKind::crown || other.kind == geometry::ViewKind::pavilion) return &other;
  }
  return nullptr;
}

bool bench_view_mirrored(const plan::DiagramView* view) noexcept {
  return view != nullptr && view->kind == geometry::ViewKind::pavilion;
}

std::vector<BenchFaceLook> bench_face_looks(const BenchPanelState& state, const plan::DiagramView& view) {
  const plan::CutPlan& plan = state.plan;
  const bench::CuttingAssistant& assistant = state.assistant;
  std::unordered_map<std::string, std::uint64_t> step_of_tier;
  // emplace keeps the first entry, so a tier that occurs in several steps is drawn by its earliest
  // one.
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
    // The notch stays empty when the face has no listed index or the step does not hold it; such a
    // face can still get its look from the step as a whole.
    if (const auto listed = state.facet_index.find(face.face_id); listed != state.facet_index.end()) {
      y = position_in(step, listed->second);
    }
    const bool current = s == assistant.current_step;
    // This comes before the cut test, so a notch that is already cut still shows as active while
    // the walk stands on it. A step with one facet needs no notch match.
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

}  // namespace orvel::shell
