// The Rough Studio's work on the UI thread: the fit evaluated again after a
// pose change (the starter design and the 193-facet brilliant in a 12 mm
// pebble), the three orthographic views drawn in one headless frame of a
// 500 × 600 column (an empty frame gives the floor), and the best-cut
// ranking of the ten built-in cuts, run synchronously as a scripted run
// does (interactive runs put it on a worker).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
namespace shell = orvel::shell;
using orvel::shell::desktop::testing::WidgetsHarness;

orvel::project::Project project_of(bool brilliant) {
  return brilliant ? orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})
                   : orvel::test_support::starter_project();
}

void BM_RoughFitAfterPoseChange(benchmark::State& state) {
  orvel::shell::testing::Workstation station(project_of(state.range(0) != 0));
  shell::RoughStudioState rough{detail::studio_workers()};
  shell::ensure_rough_and_solid(station.model, rough);
  double yaw = 0.0;
  for (auto _ : state) {
    yaw = yaw >= 165.0 ? -180.0 : yaw + 15.0;
    rough.placement.yaw_degrees = yaw;
    rough.fit_stale = true;
    shell::ensure_rough_and_solid(station.model, rough);
    benchmark::DoNotOptimize(rough.evaluation.stone_carats);
  }
  state.counters["stone_vertices"] = static_cast<double>(rough.solid ? rough.solid->vertices.size() : 0);
}
BENCHMARK(BM_RoughFitAfterPoseChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ortho_frames(benchmark::State& state, bool views) {
  WidgetsHarness harness(project_of(state.range(0) != 0), ImVec2(1280.0f, 800.0f));
  shell::RoughStudioState rough{detail::studio_workers()};
  shell::ensure_rough_and_solid(harness.station.model, rough);
  const auto body = [&] {
    if (views) detail::draw_rough_ortho_views(rough);
  };
  for (int warm = 0; warm < 5; ++warm) harness.frame(body, ImVec2(500.0f, 600.0f));
  for (auto _ : state) harness.frame(body, ImVec2(500.0f, 600.0f));
}

void BM_RoughOrthoFrameFloor(benchmark::State& state) { ortho_frames(state, false); }
BENCHMARK(BM_RoughOrthoFrameFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RoughOrthoViews(benchmark::State& state) { ortho_frames(state, true); }
BENCHMARK(BM_RoughOrthoViews)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RoughBestCutRanking(benchmark::State& state) {
  const bool kept = detail::studio_async_flag();
  detail::studio_async_flag() = false;
  shell::RoughStudioState rough{detail::studio_workers()};
  rough.rough = orvel::authoring::generate_rough_preset(rough.preset, rough.preset_size_mm);
  rough.library = orvel::authoring::builtin_library_entries();
  for (auto _ : state) {
    shell::run_wizard(rough);
    shell::take_ranking(rough);
    benchmark::DoNotOptimize(rough.candidates.data());
  }
  state.counters["ranked"] = static_cast<double>(rough.candidates.size());
  detail::studio_async_flag() = kept;
}
BENCHMARK(BM_RoughBestCutRanking)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
