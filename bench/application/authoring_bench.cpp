// One step of a dragged angle, as the inspector sends it many times a
// second: staged on a copy, re-solved, through the gate, committed and
// merged into the drag's history entry. Interactive dragging must keep up
// with the screen: under 1 ms on the 57-facet brilliant and under 3 ms on
// the 193-facet one (median, one core).
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Drag
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

void drag_steps(benchmark::State& state, domain::Design design, const std::string& tier_key) {
  const base::TierId tier = test_support::tier_by_key(design, tier_key).id;
  const double start = test_support::tier_by_key(design, tier_key).generator.mast_angle_radians;
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "authoring-bench");
  project.designs.push_back(std::move(design));
  Application application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr,
                          nullptr);
  Impl& work = detail::ImplAccess::of(application);
  std::uint64_t step = 0;
  for (auto _ : state) {
    // Alternating values, so every step is a change.
    const double angle = start + (step++ % 2 == 0 ? 1e-4 : -1e-4);
    const base::Expected<AuthoringReport> done = work.set_angle(tier, angle, "drag", false);
    if (!done) {
      const std::string refusal = "the step was refused: " + done.error().front().code.string() +
                                  " " + done.error().front().subject;
      state.SkipWithError(refusal.c_str());
      break;
    }
  }
  state.counters["undo_entries"] = static_cast<double>(work.undo_stack.size());
}

void BM_DragStep57(benchmark::State& state) {
  drag_steps(state, test_support::brilliant_design(), "bezels");
}
BENCHMARK(BM_DragStep57)->Unit(benchmark::kMicrosecond);

void BM_DragStep193(benchmark::State& state) { drag_steps(state, test_support::brilliant_193("b"), "b-bezels"); }
BENCHMARK(BM_DragStep193)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::application
