// The transform panel is rebuilt every frame while a session is open, and
// the shown selection is read by several parts of each frame: both on the
// 193-facet brilliant with a staged gear change and its gear ranking.

#include <benchmark/benchmark.h>

#include "shell/semantics/semantics.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

// A model with a gear change to 80 staged on the brilliant, whose facets
// then fall between notches, so the panel carries a full gear ranking.
struct StagedGear {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model{work, instrumentation::Context{}};

  bool ready(benchmark::State& state) {
    const TransformSession* open = model.transform_session();
    const staged::Report* report = open != nullptr ? staged::report(*open) : nullptr;
    if (report == nullptr || staged::gear_ranking(*report).empty()) {
      state.SkipWithError("no gear ranking was staged");
      return false;
    }
    return true;
  }

  StagedGear() {
    (void)model.dispatch("transform.gear", "");
    (void)model.dispatch("transform.setGear", "80");
  }
};

void BM_TransformPanelStagedGear193(benchmark::State& state) {
  StagedGear bench;
  if (!bench.ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(bench.model.transform_node());
}
BENCHMARK(BM_TransformPanelStagedGear193)->Unit(benchmark::kMicrosecond);

void BM_ShownStagedGear193(benchmark::State& state) {
  StagedGear bench;
  if (!bench.ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(bench.model.shown());
}
BENCHMARK(BM_ShownStagedGear193)->Unit(benchmark::kMicrosecond);

void BM_ShownSelectedTier193(benchmark::State& state) {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  model.select_tier(work.project().designs.front().tiers.front().id, application::SelectionSource::tree);
  for (auto _ : state) benchmark::DoNotOptimize(model.shown());
}
BENCHMARK(BM_ShownSelectedTier193)->Unit(benchmark::kMicrosecond);

// 10,000 rebuilds of the panel after 100 to settle: resident memory and
// the heap in use before and after, which must stay flat.
void BM_TransformPanelMemory193(benchmark::State& state) {
  StagedGear bench;
  if (!bench.ready(state)) return;
  for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(bench.model.transform_node());
  const double resident_before = benchmarks::resident_kib();
  const double heap_before = benchmarks::heap_in_use_kib();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      benchmark::DoNotOptimize(bench.model.transform_node());
      benchmark::DoNotOptimize(bench.model.shown());
    }
  }
  state.counters["resident_before_kib"] = resident_before;
  state.counters["resident_growth_kib"] = benchmarks::resident_kib() - resident_before;
  state.counters["heap_before_kib"] = heap_before;
  state.counters["heap_growth_kib"] = benchmarks::heap_in_use_kib() - heap_before;
}
BENCHMARK(BM_TransformPanelMemory193)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
