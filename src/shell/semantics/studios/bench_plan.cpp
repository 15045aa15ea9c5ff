// The Bench's cached plan and walk, and what the keys, the pass, the dop
// and the cheater do to them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "shell/semantics/studios/bench_rules.hpp"

namespace orvel::shell {
namespace {

// Keeps the cached plan and the cutting walk in step with the design, and applies the faceter's
// keys and clicks to that walk. refresh_bench_cache has to run first after a change, because the
// shown step, the totals and the labels are read from the state it fills. Progress is counted from
// the assistant's sets of done notches. The shown step and notch are held within the plan, so they
// can serve as positions even when the walk points past its end.
constexpr domain::display::Quantity percent_kind = domain::display::Quantity::percent;

std::string count_text(std::uint64_t n) { return std::to_string(n); }

std::string percent_text(std::uint64_t done, std::uint64_t total) {
  // An empty walk reads as 0 percent instead of dividing by zero; 3 of 8 gives 37.5.
  const double p = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
  return domain::display::shown(percent_kind, p, '.');
}

std::uint64_t done_in(const std::vector<bench::CuttingAssistant::NotchSet>& sets) noexcept {
  std::uint64_t n = 0;
  for (const auto& set : sets) n += set.size();
  return n;
}

// The step is not checked here, so the caller must pass one inside the walk; flip_bench_dop tests
// it and jump_to_bench_step clamps it first.
bench::HalfOnDop required_half(const bench::CuttingAssistant& assistant, std::uint64_t step) noexcept {
  return bench::CuttingAssistant::required(assistant.steps[step]);
}

}  // namespace

bool crown_half(domain::FacetSide side) noexcept {
  return side == domain::FacetSide::crown || side == domain::FacetSide::table;
}

bool refresh_bench_cache(const application::Application& work, const domain::Design& design,
                         BenchPanelState& state) {
  const std::uint64_t token = work.history_token();
  // An edit is noticed only through the history token, and a switch to another design through its
  // id. An early return also leaves the pending advances unspent.
  if (state.cache_valid && state.cached_design == design.id && state.cached_history == token) return false;
  state.cached_design = design.id;
  state.cached_history = token;
  state.cache_valid = true;
  // The plan is fetched by id while the facet index below is built from `design`, so the caller
  // must pass the Work's current form of that design or the two will not match.
  state.plan = work.cut_plan(design.id);

  state.facet_index.clear();
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    // A facet without an index gets no entry, and bench_face_looks then finds no notch for its
    // face.
    if (facet.index) state.facet_index.emplace(facet.semantic_id.to_string(), *facet.index);
  }

  const std::string design_text = design.id.to_string();
  std::vector<bench::AssistantStep> steps;
  steps.reserve(state.plan.steps.size());
  for (const plan::CutStep& step : state.plan.steps) {
    // The key joins design and tier, so the same tier text under another design makes a different
    // step. The 1 marks a step that needs the crown half on the dop; the girdle counts with the
    // pavilion as 0.
    steps.push_back({design_text + ":" + step.tier_id.to_string(), crown_half(step.side) ? 1 : 0,
                     static_cast<std::uint64_t>(step.facets.size())});
  }
  state.assistant.sync(std::move(steps));

  if (state.pending_advances > 0) {
    // The advances wait for the synced walk because they act on its current place. Taking the
    // count and zeroing it in one go keeps the next refresh from spending them again.
    const std::int32_t advances = std::exchange(state.pending_advances, 0);
    for (std::int32_t i = 0; i < advances; ++i) state.assistant.mark_active_and_advance();
  }
  return true;
}

std::uint64_t bench_total_notches(const bench::CuttingAssistant& assistant) noexcept {
  std::uint64_t total = 0;
  for (const bench::AssistantStep& step : assistant.steps) total += step.notch_count;
  return total;
}

std::uint64_t bench_cut_notches(const bench::CuttingAssistant& assistant) noexcept {
  return done_in(assistant.done);
}

std::string bench_progress_label(const bench::CuttingAssistant& assistant) {
  const std::uint64_t total = bench_total_notches(assistant);
  const std::uint64_t cut = bench_cut_notches(assistant);
  return count_text(cut) + " / " + count_text(total) + " cut (" + percent_text(cut, total) + "%)";
}

std::vector<std::string> bench_pass_labels(const bench::CuttingAssistant& assistant) {
  static constexpr std::string_view names[] = {"Cut", "Pre-Polish", "Polish"};
  const std::uint64_t total = bench_total_notches(assistant);
  const auto active = static_cast<std::size_t>(assistant.active_pass);
  std::vector<std::string> labels;
  for (std::size_t pass = 0; pass < 3; ++pass) {
    // The active pass is counted from the live sets and the other two from pass_done. All three
    // share one total, as each pass goes over the same notches.
    const std::uint64_t done = pass == active ? done_in(assistant.done) : done_in(assistant.pass_done[pass]);
    labels.push_back(count_text(pass + 1) + ". " + std::string(names[pass]) + " (" + percent_text(done, total) +
                     "%)");
  }
  return labels;
}

void choose_bench_pass(BenchPanelState& state, int segment) {
  static constexpr std::int32_t laps[] = {1, 3, 4};  // "600", "3000", "Polish"
  // The range is tested before the cast and the table lookup, so an unknown segment changes
  // neither the pass nor the lap. A valid one replaces a lap picked by hand.
  if (segment < 0 || segment > 2) return;
  state.assistant.set_active_pass(static_cast<bench::BenchPass>(segment));
  state.lap = laps[segment];
}

double bench_cheater_moved(double cheater, double delta) noexcept { return std::clamp(cheater + delta, -4.0, 4.0); }

std::string bench_cheater_text(double cheater) {
  // Repeated small moves can leave a tiny remainder in place of zero, which would otherwise be
  // shown with a sign.
  if (std::abs(cheater) < 1e-6) return "0";
  return std::string(cheater > 0.0 ? "+" : "-") +
         domain::display::shown(domain::display::Quantity::index, std::abs(cheater), '.');
}

void flip_bench_dop(bench::CuttingAssistant& assistant) {
  assistant.half_on_dop =
      assistant.half_on_dop == bench::HalfOnDop::pavilion ? bench::HalfOnDop::crown : bench::HalfOnDop::pavilion;
  // The flag is worked out afresh rather than toggled, so flipping twice brings it back. The tests
  // on the left keep required_half from reading outside the walk.
  assistant.transfer_pending = !assistant.steps.empty() && assistant.current_step < assistant.steps.size() &&
                               assistant.half_on_dop != required_half(assistant, assistant.current_step);
}

void jump_to_bench_step(bench::CuttingAssistant& assistant, std::uint64_t step) {
  if (assistant.steps.empty()) return;
  const std::uint64_t s = std::min<std::uint64_t>(step, assistant.steps.size() - 1);
  assistant.current_step = s;
  // The walk goes to the notch smallest_undone names for this step, not to the one it last stood
  // on there.
  assistant.current_notch = assistant.smallest_undone(s);
  // The jump does not turn the dop itself; it only records whether the new step needs the other
  // half.
  assistant.transfer_pending = assistant.half_on_dop != required_half(assistant, s);
}

BenchKey bench_key(bool focused, bool typing, bool space_or_enter, bool right, bool left) noexcept {
  if (!focused || typing) return BenchKey::none;
  // The order of these tests settles several keys in one frame: marking wins over moving, and
  // right wins over left.
  if (space_or_enter) return BenchKey::mark;
  if (right) return BenchKey::next;
  if (left) return BenchKey::previous;
  return BenchKey::none;
}

void apply_bench_key(bench::CuttingAssistant& assistant, BenchKey key) {
  switch (key) {
    case BenchKey::mark:
      assistant.mark_active_and_advance();
      break;
    case BenchKey::next:
      assistant.next_notch();
      break;
    case BenchKey::previous:
      assistant.previous_notch();
      break;
    case BenchKey::none:
      break;
  }
}

std::uint64_t bench_shown_step(const BenchPanelState& state) noexcept {
  const std::size_t n = state.plan.steps.size();
  return n == 0 ? 0 : std::min<std::uint64_t>(state.assistant.current_step, n - 1);
}

std::uint64_t bench_shown_notch(const BenchPanelState& state) noexcept {
  // bench_shown_step answers 0 for an empty plan, which is no valid position there, so that case
  // must be caught before the lookup.
  if (state.plan.steps.empty()) return 0;
  const std::size_t f = state.plan.steps[bench_shown_step(state)].facets.size();
  return f == 0 ? 0 : std::min<std::uint64_t>(state.assistant.current_notch, f - 1);
}

}  // namespace orvel::shell
