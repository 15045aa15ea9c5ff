// The screen audit of one captured frame of the 193-facet brilliant's whole
// tree, drawn headless with the ledger and the item hooks on: what one
// scripted step's audit costs after its frame is rendered.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "headless_tree.hpp"
#include "shell/desktop/script/ui_audit.hpp"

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

// The panels' and the viewport's checks alone, over the same frame: their
// share of the whole audit.
void BM_AuditPanelsBrilliantFrame(benchmark::State& state) {
  orvel::bench::HeadlessBrilliantTree ui;
  for (int frame = 0; frame < 5; ++frame) ui.frame(true);
  // The tree as the next frame's would be once the drawn report marked the
  // rows scrolled out of the table offscreen, without bounds: the checks
  // then run their whole course instead of stopping at the first row.
  orvel::shell::TreeSnapshot reported = *ui.held;
  detail::AuditNodes nodes;
  std::map<std::string_view, orvel::shell::Node*> editable;
  const auto map_nodes = [&](const auto& self, orvel::shell::Node& node) -> void {
    nodes.emplace(node.id, &node);
    editable.emplace(node.id, &node);
    for (orvel::shell::Node& child : node.children) self(self, child);
  };
  map_nodes(map_nodes, reported.root);
  for (detail::LedgerEntry& entry : detail::frame_ledger()) {
    // Drawn headless in one window with everything else, the viewport
    // scrolls with it; in the workstation it has a pane of its own.
    if (entry.id.starts_with("viewport")) entry.window_scrolls = false;
    const auto found = editable.find(entry.id);
    if (found == editable.end() || found->second->role != orvel::shell::Role::row || !entry.clipped) continue;
    found->second->states.push_back(orvel::shell::State::offscreen);
    found->second->bounds = {};
  }
  const std::string title = ui.station.model.window_title();
  std::optional<detail::AuditView> view = detail::live_audit_view(reported, title);
  if (!view) {
    state.SkipWithError("no Dear ImGui context to read");
    return;
  }
  // Dear ImGui's navigation lands on the window's first item when the
  // headless window appears; no navigation focus, as in the whole audit's
  // benchmark above.
  view->nav_focus = 0;
  std::string answer;
  for (auto _ : state) {
    answer = detail::audit_panels(*view, nodes);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  state.counters["found"] = answer.empty() ? 0.0 : 1.0;
  state.SetLabel(answer);
  detail::set_item_hooks(false);
}

BENCHMARK(BM_AuditPanelsBrilliantFrame)->Unit(benchmark::kMillisecond);

}  // namespace
