// A frame's model work on the 193-facet brilliant while the new-design or
// the copy-name dialog is open, to hold against the frame without one.

#include <benchmark/benchmark.h>

#include "shell/semantics/semantics.hpp"
#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

void dialog_frames(benchmark::State& state, std::string_view opens) {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  if (!model.dispatch(opens, "") || !model.modal_open()) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  benchmarks::model_frames(state, model);
}

void BM_WorkstationFrameNewDesignDialog(benchmark::State& state) {
  dialog_frames(state, "design.new");
}
BENCHMARK(BM_WorkstationFrameNewDesignDialog)->Unit(benchmark::kMicrosecond);

void BM_WorkstationFrameCopyNameDialog(benchmark::State& state) {
  dialog_frames(state, "design.fork");
}
BENCHMARK(BM_WorkstationFrameCopyNameDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::shell
