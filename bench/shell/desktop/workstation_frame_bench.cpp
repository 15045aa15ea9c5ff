// Whole headless frames of the docked workstation at 1280×800: the host
// window, menu bar, strip and tabs, the five docked panes and the overlays,
// the model's snapshot built afresh each frame, no renderer (the viewport
// pane shows its degraded text).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
using orvel::shell::desktop::testing::WidgetsHarness;

void workstation_frames(benchmark::State& state, WidgetsHarness& harness) {
  harness.io().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
  detail::DialogRequestQueue dialogs;
  detail::DesktopLayoutState layout;
  detail::PanelMemory memory;
  const auto frame = [&] {
    ImGui::NewFrame();
    detail::begin_frame();
    detail::build_imgui_workstation(harness.station.model, harness.station.application, dialogs, nullptr, layout, {},
                                    memory);
    detail::mark_covered();
    ImGui::Render();
  };
  for (int warm = 0; warm < 5; ++warm) frame();
  if (!layout.ready) state.SkipWithError("the panes never docked");
  for (auto _ : state) frame();
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
}

void BM_WorkstationFrameStarter(benchmark::State& state) {
  WidgetsHarness harness;
  workstation_frames(state, harness);
}
BENCHMARK(BM_WorkstationFrameStarter)->Unit(benchmark::kMillisecond);

void BM_WorkstationFrame193(benchmark::State& state) {
  WidgetsHarness harness(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  workstation_frames(state, harness);
}
BENCHMARK(BM_WorkstationFrame193)->Unit(benchmark::kMillisecond);

}  // namespace
