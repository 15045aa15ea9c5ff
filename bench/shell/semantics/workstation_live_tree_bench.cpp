// The live facet panel's tree with a crown tier on the mast of the
// 193-facet brilliant, staged so that it cuts: the panel is rebuilt from
// scratch whenever the window's tree is built, and a frame's model work
// with it (the job followed, the snapshot built and checked, its text form)
// must stay under the 3 ms a frame leaves the model.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=LivePanel --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <stdexcept>
#include <utility>

#include <benchmark/benchmark.h>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

struct LivePanelBench {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model{work, instrumentation::Context{}};

  LivePanelBench() {
    base::Expected<LiveFacetSession> opened = LiveFacetSession::begin_new(work, domain::FacetSide::crown, 0);
    if (!opened) throw std::runtime_error("the live facet session did not open");
    model.open_session(std::move(*opened));
    // A little deeper than where it rests, so the panel words a real cut.
    LiveFacetSession& live = *model.editable_live_facet();
    authoring::Mast mast = live.mast();
    mast.depth *= 0.98;
    live.set_mast(work, mast);
    if (!live.live()) throw std::runtime_error("the tier on the mast did not evaluate");
  }
};

void BM_LivePanelBrilliant193(benchmark::State& state) {
  LivePanelBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.model.live_facet_node());
  state.counters["children"] = static_cast<double>(bench.model.live_facet_node().children.size());
}
BENCHMARK(BM_LivePanelBrilliant193)->Unit(benchmark::kMicrosecond);

void BM_LivePanelFrameBrilliant193(benchmark::State& state) {
  LivePanelBench bench;
  benchmarks::model_frames(state, bench.model);
}
BENCHMARK(BM_LivePanelFrameBrilliant193)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::shell
