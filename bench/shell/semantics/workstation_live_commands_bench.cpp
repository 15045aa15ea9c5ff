// A typical live command on the 193-facet brilliant: a typed angle for a new
// crown tier, through the model's dispatch, must take under 5 ms; memory
// must stay flat over 10,000 angle changes in one session.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=LiveCommand --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

struct LiveCommandBench {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model{work, instrumentation::Context{}};
  bool flip = false;

  LiveCommandBench() {
    if (!model.dispatch("liveFacet.new", "crown")) throw std::runtime_error("the live facet session did not open");
  }

  // Two angles in turn, so every command changes the mast and evaluates.
  void set_angle() {
    flip = !flip;
    if (!model.dispatch("liveFacet.setAngle", flip ? "33.5" : "34")) throw std::runtime_error("setAngle refused");
  }
};

void BM_LiveCommandSetAngleBrilliant193(benchmark::State& state) {
  LiveCommandBench bench;
  for (auto _ : state) bench.set_angle();
}
BENCHMARK(BM_LiveCommandSetAngleBrilliant193)->Unit(benchmark::kMillisecond);

void BM_LiveCommandAngleMemory(benchmark::State& state) {
  LiveCommandBench bench;
  for (int i = 0; i < 500; ++i) bench.set_angle();
  const double resident_before = benchmarks::resident_kib();
  const double heap_before = benchmarks::heap_in_use_kib();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) bench.set_angle();
  }
  state.counters["resident_growth_kib"] = benchmarks::resident_kib() - resident_before;
  state.counters["heap_growth_kib"] = benchmarks::heap_in_use_kib() - heap_before;
  state.counters["live"] = bench.model.live_facet() != nullptr ? 1.0 : 0.0;
}
BENCHMARK(BM_LiveCommandAngleMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
