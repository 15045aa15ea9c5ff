// The transform panel headless: a gear session on the 193-facet brilliant,
// its gear ranking shown, drawn as the inspector draws it (header card,
// body child, footer) with the model's snapshot taken each frame, one Dear
// ImGui frame per iteration and no backend.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <stdexcept>

#include "headless_tree.hpp"
#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

struct GearPanel {
  GearPanel()
      : imgui(ImVec2(1600.0f, 1000.0f)),
        station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})) {
    if (!station.model.dispatch("transform.gear", "")) throw std::runtime_error("no gear session");
  }

  void frame() {
    orvel::bench::inspector_frame(station.model, [&] { detail::draw_transform_inspector(station.model); });
  }

  orvel::shell::desktop::testing::HeadlessImGui imgui;
  orvel::shell::testing::Workstation station;
};

void BM_GearPanelFrame(benchmark::State& state) {
  GearPanel ui;
  for (int warm = 0; warm < 5; ++warm) ui.frame();
  const auto now = ui.station.model.snapshot();
  if (orvel::shell::testing::find_node(now->root, "transform.ranking") == nullptr) {
    state.SkipWithError("the gear session shows no ranking");
    return;
  }
  for (auto _ : state) ui.frame();
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
}

// The model's part of that frame: the tree of the session rebuilt, as the
// panel's reports each frame make it.
void BM_GearPanelSnapshot(benchmark::State& state) {
  GearPanel ui;
  for (int warm = 0; warm < 5; ++warm) ui.frame();
  for (auto _ : state) {
    ui.station.model.draft_observed({}, {});
    ui.station.model.transform_below_observed(0, 0, 0);
    benchmark::DoNotOptimize(ui.station.model.snapshot());
  }
}

BENCHMARK(BM_GearPanelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GearPanelSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
