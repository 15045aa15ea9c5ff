// The Optical Lab's long computations through their slot in synchronous
// mode, as scripted runs do them: one submission, and the hand-out on the
// next frame. The goals: a 9 × 9 sweep of the starter and the matrix each
// under a second.

#include <benchmark/benchmark.h>

#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

void BM_OpticsSweep9x9Starter(benchmark::State& state) {
  detail::studio_async_flag() = false;
  orvel::shell::testing::Workstation station;
  const detail::LabView view = detail::lab_view(station.model);
  detail::OpticsPanelState panel;
  panel.grid_choice = 1;
  for (auto _ : state) {
    detail::run_sweep(*view.design, panel);
    if (!detail::take_sweep(panel) || !panel.sweep || panel.sweep->candidates.size() != 81) {
      state.SkipWithError("the sweep gave no 9 x 9 result");
      return;
    }
  }
}
BENCHMARK(BM_OpticsSweep9x9Starter)->Unit(benchmark::kMillisecond)->UseRealTime();

void matrix_of(benchmark::State& state, orvel::project::Project project) {
  detail::studio_async_flag() = false;
  orvel::shell::testing::Workstation station(std::move(project));
  const detail::LabView view = detail::lab_view(station.model);
  for (auto _ : state) {
    detail::OpticsPanelState panel;
    detail::refresh_material_matrix(view, panel);
    if (!detail::take_matrix(panel) || panel.matrix_rows.size() != 8) {
      state.SkipWithError("the matrix gave fewer than eight rows");
      return;
    }
  }
}

void BM_OpticsMatrixStarter(benchmark::State& state) {
  matrix_of(state, orvel::test_support::starter_project());
}
BENCHMARK(BM_OpticsMatrixStarter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpticsMatrixBrilliant193(benchmark::State& state) {
  matrix_of(state, orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
}
BENCHMARK(BM_OpticsMatrixBrilliant193)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
