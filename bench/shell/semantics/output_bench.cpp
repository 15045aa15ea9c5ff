// The semantic artifact of the 193-facet brilliant's window: the snapshot,
// its text form and the checked write that replaces the earlier artifact,
// as one "project.exportArtifact" through dispatch.

#include <benchmark/benchmark.h>

#include "shell/semantics/semantics.hpp"
#include "shell_bench.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell {
namespace {

void BM_ArtifactExportBrilliant193(benchmark::State& state) {
  application::Application work = benchmarks::brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  const test_support::TemporaryFolder folder("korvand-artifact-bench");
  const std::string path = (folder.path() / "window.txt").string();
  for (auto _ : state) {
    if (!model.dispatch("project.exportArtifact", path)) {
      state.SkipWithError("the artifact was not written");
      return;
    }
  }
}
BENCHMARK(BM_ArtifactExportBrilliant193)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::shell
