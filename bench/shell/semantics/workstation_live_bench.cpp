// The live side of a frame with a new crown tier on the mast of the
// 193-facet brilliant: what Cut would do must be worded in under 1 ms, a
// frame's model work (refresh, the shown design, its consequences, the
// bare label tiers and the snapshot) must take under 3 ms, and memory must
// stay flat over 10,000 frames.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=Live --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <stdexcept>
#include <utility>

#include <benchmark/benchmark.h>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

struct LiveBench {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model{work, instrumentation::Context{}};

  LiveBench() {
    base::Expected<LiveFacetSession> opened = LiveFacetSession::begin_new(work, domain::FacetSide::crown, 0);
    if (!opened) throw std::runtime_error("the live facet session did not open");
    model.open_session(std::move(*opened));
  }

  void frame() {
    model.refresh_live();
    benchmark::DoNotOptimize(model.shown_design());
    benchmark::DoNotOptimize(model.consequences());
    benchmark::DoNotOptimize(model.bare_label_tiers());
    benchmark::DoNotOptimize(model.snapshot());
  }
};

void BM_LiveCommitOutcomeBrilliant193(benchmark::State& state) {
  LiveBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.model.commit_outcome());
}
BENCHMARK(BM_LiveCommitOutcomeBrilliant193)->Unit(benchmark::kMicrosecond);

void BM_LiveFrameBrilliant193(benchmark::State& state) {
  LiveBench bench;
  for (auto _ : state) bench.frame();
}
BENCHMARK(BM_LiveFrameBrilliant193)->Unit(benchmark::kMicrosecond);

void BM_LiveFramesMemory(benchmark::State& state) {
  LiveBench bench;
  benchmarks::frames_memory(state, [&] { bench.frame(); });
  state.counters["live"] = bench.model.live_facet() != nullptr ? 1.0 : 0.0;
}
BENCHMARK(BM_LiveFramesMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
