// Headless drawing of the workstation's tree with the node widgets: the
// whole tree of the 193-facet brilliant (menus, strip, panels and one row
// per facet) drawn and recorded in the ledger with the item hooks on, one
// Dear ImGui frame per iteration, no backend. Also reports whether the
// per-frame collections kept their capacity once warmed up.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "headless_tree.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

using Headless = orvel::bench::HeadlessBrilliantTree;

void run(benchmark::State& state, bool fresh) {
  Headless ui;
  for (int warm = 0; warm < 5; ++warm) ui.frame(fresh);
  const std::size_t ledger = detail::frame_ledger().capacity();
  const std::size_t items = detail::frame_items().capacity();
  const std::size_t wraps = detail::frame_wraps().capacity();
  for (auto _ : state) ui.frame(fresh);
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  state.counters["hooked_items"] = static_cast<double>(detail::frame_items().size());
  state.counters["capacity_grew"] = detail::frame_ledger().capacity() != ledger ||
                                            detail::frame_items().capacity() != items ||
                                            detail::frame_wraps().capacity() != wraps
                                        ? 1.0
                                        : 0.0;
  detail::set_item_hooks(false);
}

// Drawing and recording alone, over one held snapshot.
void BM_DrawBrilliantTree(benchmark::State& state) { run(state, false); }
// The whole frame, the model's snapshot of the tree included.
void BM_FrameBrilliantTree(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_DrawBrilliantTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBrilliantTree)->Unit(benchmark::kMillisecond);

}  // namespace
