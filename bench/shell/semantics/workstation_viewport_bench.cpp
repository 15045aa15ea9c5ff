// A frame's model work while a meet is being added to a new crown tier on
// the 193-facet brilliant, with the viewport in gem mode: the snapshot then
// words the banner, the pick candidates and every render setting with the
// material catalogue. It must stay under 3 ms, and memory must stay flat
// over 10,000 frames.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=Viewport --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <limits>
#include <stdexcept>
#include <utility>

#include <benchmark/benchmark.h>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

struct ViewportBench {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model{work, instrumentation::Context{}};

  ViewportBench() {
    base::Expected<LiveFacetSession> opened = LiveFacetSession::begin_new(work, domain::FacetSide::crown, 0);
    if (!opened) throw std::runtime_error("the live facet session did not open");
    model.open_session(std::move(*opened));
    model.start_picking(std::numeric_limits<std::uint64_t>::max());
    ViewportState state;
    state.view = "Crown";
    state.gem_available = true;
    state.gem_mode = true;
    state.lighting = "Studio";
    state.lighting_choices = {"Studio", "Jeweler's Spot", "Angular Dome", "Contrast Scope"};
    state.head_shadow_choices = {0.0, 5.0, 10.0, 15.0};
    state.body_color = "1; 1; 1";
    state.preview_size_mm = 6.5;
    model.set_viewport_state(std::move(state));
  }

  void frame() {
    model.refresh_live();
    benchmark::DoNotOptimize(model.snapshot());
  }

  double candidates() const {
    return model.picking_shown() ? static_cast<double>(model.picking_shown()->candidates.candidates.size()) : 0.0;
  }
};

void BM_ViewportFramePickingGemBrilliant193(benchmark::State& state) {
  ViewportBench bench;
  for (auto _ : state) bench.frame();
  state.counters["candidates"] = bench.candidates();
}
BENCHMARK(BM_ViewportFramePickingGemBrilliant193)->Unit(benchmark::kMicrosecond);

void BM_ViewportFramesMemory(benchmark::State& state) {
  ViewportBench bench;
  benchmarks::frames_memory(state, [&] { bench.frame(); });
  state.counters["candidates"] = bench.candidates();
}
BENCHMARK(BM_ViewportFramesMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
