// One tier-angle edit through dispatch on the 193-facet brilliant: the
// gate, the commit and the focus rebuild; the same edit with the window's
// tree the next frame builds, where the cutting plan the edit changed is
// built again; and memory over ten thousand edit-and-undo pairs, which
// leave the application's history as it was.

#include <benchmark/benchmark.h>

#include "shell/semantics/semantics.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

using benchmarks::heap_in_use_kib;
using benchmarks::resident_kib;

struct DispatchBench {
  DispatchBench() : work(benchmarks::brilliant_work()), model(work, instrumentation::Context{}) {
    const domain::Tier& tier = work.project().designs.front().tiers.front();
    (void)model.dispatch("selection.tier", tier.id.to_string());
    model.set_numeric_locale(NumericLocale::en_us);
  }
  application::Application work;
  WorkstationModel model;
};

void BM_WorkstationDispatchTierAngle193(benchmark::State& state) {
  DispatchBench bench;
  const char* angles[] = {"41.5", "42.5"};
  std::size_t i = 0;
  for (auto _ : state) {
    if (!bench.model.dispatch("tier.setAngle", angles[i++ % 2])) {
      state.SkipWithError("the edit was refused");
      return;
    }
  }
}
BENCHMARK(BM_WorkstationDispatchTierAngle193)->Unit(benchmark::kMillisecond);

void BM_WorkstationDispatchTierAngleAndTree193(benchmark::State& state) {
  DispatchBench bench;
  const char* angles[] = {"41.5", "42.5"};
  std::size_t i = 0;
  for (auto _ : state) {
    if (!bench.model.dispatch("tier.setAngle", angles[i++ % 2]) || bench.model.snapshot() == nullptr) {
      state.SkipWithError("the edit was refused or the tree not built");
      return;
    }
  }
}
BENCHMARK(BM_WorkstationDispatchTierAngleAndTree193)->Unit(benchmark::kMillisecond);

void BM_WorkstationDispatchEditUndoMemory193(benchmark::State& state) {
  DispatchBench bench;
  const auto pairs = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (!bench.model.dispatch("tier.setAngle", "41.5") || !bench.model.dispatch("edit.undo", "")) return false;
    }
    return true;
  };
  if (!pairs(1000)) {
    state.SkipWithError("an edit or undo was refused");
    return;
  }
  const double resident_before = resident_kib();
  const double heap_before = heap_in_use_kib();
  for (auto _ : state) {
    if (!pairs(10000)) state.SkipWithError("an edit or undo was refused");
  }
  state.counters["resident_before_kib"] = resident_before;
  state.counters["resident_growth_kib"] = resident_kib() - resident_before;
  state.counters["heap_before_kib"] = heap_before;
  state.counters["heap_growth_kib"] = heap_in_use_kib() - heap_before;
}
BENCHMARK(BM_WorkstationDispatchEditUndoMemory193)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
