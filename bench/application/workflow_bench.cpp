// The commands at the machine on a 193-facet brilliant: building its
// instruction package (plan assembly, the design as cut, the builder, the
// committed step) and one step of the replay cursor at the end of its
// cutting sequence, where the prefix holds every plane.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Workflow
#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "support/brilliant.hpp"

namespace orvel::application {
namespace {

Application brilliant_work() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "workflow-bench");
  project.designs.push_back(test_support::brilliant_193());
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

// One "instruction.build" as the faceter runs it; the step is undone outside
// the timing so that every build starts from the same Work.
void WorkflowBuildInstructionPackage(benchmark::State& state) {
  Application work = brilliant_work();
  for (auto _ : state) {
    if (!work.build_instruction_package({})) state.SkipWithError("the build was refused");
    state.PauseTiming();
    if (!work.undo()) state.SkipWithError("the build could not be undone");
    state.ResumeTiming();
  }
  if (work.build_instruction_package({})) {
    state.counters["rows"] =
        static_cast<double>(work.project().instruction_packages.current->rows.size());
  }
}
BENCHMARK(WorkflowBuildInstructionPackage)->Unit(benchmark::kMillisecond);

// One "replay.step" back and forth between the last two cursor places.
void WorkflowReplayStep(benchmark::State& state) {
  Application work = brilliant_work();
  const std::uint64_t length = work.project().designs[0].cutting_sequence.entries.size();
  if (const auto jumped = work.replay_jump({length}); !jumped) {
    state.SkipWithError(("the jump was refused: " + jumped.error()[0].code.string()).c_str());
  }
  std::int32_t delta = -1;
  for (auto _ : state) {
    if (!work.replay_step({delta})) state.SkipWithError("the step was refused");
    delta = -delta;
  }
  const ReplaySnapshot snapshot = work.replay_snapshot();
  state.counters["facets"] = static_cast<double>(snapshot.cut_facets.size());
  state.counters["faces"] = static_cast<double>(snapshot.face_count);
}
BENCHMARK(WorkflowReplayStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
