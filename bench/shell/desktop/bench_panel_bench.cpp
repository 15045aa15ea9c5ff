// The Bench over the 193-facet brilliant: the cache refresh that every edit,
// undo or redo costs the UI thread (plan, facet index and walk), with a goal
// of 5 ms, and one whole headless frame of the window at 1280×800 with its
// step card, sequence, stone diagram and dial, with a goal of 16 ms.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

void BM_BenchCacheRefresh193(benchmark::State& state) {
  orvel::shell::testing::Workstation station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  const orvel::domain::Design* design = station.model.shown_design();
  if (design == nullptr) {
    state.SkipWithError("no design shown");
    return;
  }
  orvel::shell::BenchPanelState panel;
  for (auto _ : state) {
    panel.cache_valid = false;
    orvel::shell::refresh_bench_cache(station.application, *design, panel);
  }
  if (panel.assistant.steps.size() != panel.plan.steps.size() || panel.facet_index.size() != 193) {
    state.SkipWithError("the refresh did not build the brilliant's walk");
  }
}
BENCHMARK(BM_BenchCacheRefresh193)->Unit(benchmark::kMillisecond);

void BM_BenchFrame193(benchmark::State& state) {
  orvel::shell::desktop::testing::HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  orvel::shell::testing::Workstation station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  orvel::shell::BenchPanelState panel;
  panel.open = true;
  panel.embedded = true;
  panel.embed_size = {1280.0f, 764.0f};
  panel.pending_advances = 43;
  const auto frame = [&] {
    ImGui::NewFrame();
    detail::draw_bench_mode(station.model, panel);
    ImGui::Render();
  };
  for (int warm = 0; warm < 3; ++warm) frame();
  if (!panel.cache_valid) state.SkipWithError("the Bench drew no plan");
  for (auto _ : state) frame();
}
BENCHMARK(BM_BenchFrame193)->Unit(benchmark::kMillisecond);

}  // namespace
