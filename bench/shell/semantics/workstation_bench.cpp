// A frame's model work: the snapshot (build, freeze) and its text form, on
// the starter project and on the 193-facet brilliant; and memory over ten
// thousand frames while a failed job stays failed and the journal keeps
// filling.

#include <benchmark/benchmark.h>

#include <chrono>

#include "shell/semantics/semantics.hpp"
#include "shell_bench.hpp"
#include "support/design_builder.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell {
namespace {

using benchmarks::heap_in_use_kib;
using benchmarks::resident_kib;

application::Application work_of(project::Project project) {
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

void BM_WorkstationFrameStarter(benchmark::State& state) {
  application::Application work = work_of(test_support::starter_project());
  WorkstationModel model(work, instrumentation::Context{});
  benchmarks::model_frames(state, model);
}
BENCHMARK(BM_WorkstationFrameStarter)->Unit(benchmark::kMicrosecond);

void BM_WorkstationFrameBrilliant193(benchmark::State& state) {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  benchmarks::model_frames(state, model);
}
BENCHMARK(BM_WorkstationFrameBrilliant193)->Unit(benchmark::kMicrosecond);

// The same frames with a tier selected, so the inspector reads the tier's
// construction, its plan step and its rows; the heaviest tier is the one
// with the most facets.
void select_largest_tier(application::Application& work, WorkstationModel& model) {
  const domain::Tier* largest = nullptr;
  for (const domain::Tier& tier : work.project().designs.front().tiers) {
    if (largest == nullptr || domain::tier_indexes(tier).size() > domain::tier_indexes(*largest).size()) {
      largest = &tier;
    }
  }
  work.set_selection(largest->id, application::SelectionSource::program, false);
  model.set_numeric_locale(NumericLocale::en_us);
}

void BM_WorkstationFrameStarterTier(benchmark::State& state) {
  application::Application work = work_of(test_support::starter_project());
  WorkstationModel model(work, instrumentation::Context{});
  select_largest_tier(work, model);
  benchmarks::model_frames(state, model);
}
BENCHMARK(BM_WorkstationFrameStarterTier)->Unit(benchmark::kMicrosecond);

void BM_WorkstationFrameBrilliant193Tier(benchmark::State& state) {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  select_largest_tier(work, model);
  benchmarks::model_frames(state, model);
}
BENCHMARK(BM_WorkstationFrameBrilliant193Tier)->Unit(benchmark::kMicrosecond);

// A design that does not close: its background rebuild fails and stays so.
void BM_WorkstationFramesMemory(benchmark::State& state) {
  project::Project project = test_support::starter_project(false);
  project.designs.push_back(test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40), 1.0, 96, 8)}));
  application::Application work = work_of(std::move(project));
  if (!work.start_rebuild(work.project().designs.front().id) || !work.wait_for_job(std::chrono::seconds(30))) {
    state.SkipWithError("the rebuild did not end");
    return;
  }
  WorkstationModel model(work, instrumentation::Context{});
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      model.refresh_job();
      model.journal(JournalEntry::Kind::refusal, "edit.undo", "Nothing to undo.");
      benchmark::DoNotOptimize(model.snapshot());
    }
  };
  frames(1000);
  const double resident_before = resident_kib();
  const double heap_before = heap_in_use_kib();
  for (auto _ : state) frames(10000);
  state.counters["resident_before_kib"] = resident_before;
  state.counters["resident_growth_kib"] = resident_kib() - resident_before;
  state.counters["heap_before_kib"] = heap_before;
  state.counters["heap_growth_kib"] = heap_in_use_kib() - heap_before;
  state.counters["diagnostics"] = static_cast<double>(model.diagnostics().size());
  work.drain_job();
}
BENCHMARK(BM_WorkstationFramesMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
