// The Optical Lab's long computations through their slot in synchronous
// mode, as scripted runs do them: one submission, and the hand-out on the
// next frame. The goals: a 9 × 9 sweep of the starter and the matrix each
// under a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace shell = orvel::shell;

// Workers that run each computation inside its submission, as a scripted
// run's do.
std::shared_ptr<shell::StudioWorkers> synchronous_workers() {
  auto workers = std::make_shared<shell::StudioWorkers>();
  workers->background = false;
  return workers;
}

void BM_OpticsSweep9x9Starter(benchmark::State& state) {
  orvel::shell::testing::Workstation station;
  const shell::LabView view = shell::lab_view(station.model);
  shell::OpticsPanelState panel{synchronous_workers()};
  panel.grid_choice = 1;
  for (auto _ : state) {
    shell::run_sweep(*view.design, panel);
    if (!shell::take_sweep(panel) || !panel.sweep || panel.sweep->candidates.size() != 81) {
      state.SkipWithError("the sweep gave no 9 x 9 result");
      return;
    }
  }
}
BENCHMARK(BM_OpticsSweep9x9Starter)->Unit(benchmark::kMillisecond)->UseRealTime();

void matrix_of(benchmark::State& state, orvel::project::Project project) {
  orvel::shell::testing::Workstation station(std::move(project));
  const shell::LabView view = shell::lab_view(station.model);
  for (auto _ : state) {
    shell::OpticsPanelState panel{synchronous_workers()};
    shell::refresh_material_matrix(view, panel);
    if (!shell::take_matrix(panel) || panel.matrix_rows.size() != 8) {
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
