// The screen audit of one captured frame of the 193-facet brilliant's whole
// tree, drawn headless with the ledger and the item hooks on: what one
// scripted step's audit costs after its frame is rendered.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "headless_tree.hpp"
#include "shell/desktop/detail/ui_audit.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

void BM_AuditBrilliantFrame(benchmark::State& state) {
  orvel::bench::HeadlessBrilliantTree ui;
  for (int frame = 0; frame < 5; ++frame) ui.frame(true);
  // The drawing still records the command strip's menu items through the
  // status lines, enabled whatever they offer; the audit stops there at
  // once. Recorded as the items really are, the audit runs its whole course,
  // which is the cost to bound.
  for (detail::LedgerEntry& entry : detail::frame_ledger()) {
    const orvel::shell::Node* node = detail::node_named(ui.held->root, entry.id);
    if (node != nullptr && node->role == orvel::shell::Role::menu_item && !entry.part) {
      entry.enabled = detail::can(*node, orvel::shell::ActionKind::invoke);
    }
  }
  // Dear ImGui's navigation lands on the window's first item when the
  // headless window appears, where the model focuses the design: no
  // navigation focus, as in a frame nobody has moved the keyboard in.
  GImGui->NavId = 0;
  std::string answer;
  for (auto _ : state) {
    answer = detail::screen_audit(*ui.held, "Korvand");
    benchmark::DoNotOptimize(answer);
  }
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  state.counters["found"] = answer.empty() ? 0.0 : 1.0;
  state.SetLabel(answer);
  detail::set_item_hooks(false);
}

BENCHMARK(BM_AuditBrilliantFrame)->Unit(benchmark::kMillisecond);

}  // namespace
