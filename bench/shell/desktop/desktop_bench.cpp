// How long the immediate answers take as a whole process (spawned, run and
// awaited), and how long the exit path takes to write the trace and the
// bundle of a collector filled to its 65,536 records.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop_process.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace {

namespace fs = std::filesystem;
namespace instr = orvel::instrumentation;

// Throws both when the program cannot start and when it ends with a signal or a status other than
// 0. Nothing here catches it, so a failed run cannot pass for a fast one.
void run_desktop(const char* argument) {
  orvel::bench::DesktopProcess process = orvel::bench::start_desktop({argument}, false);
  if (!process.error.empty()) throw std::runtime_error(process.error);
  if (!orvel::bench::finish(process).error.empty()) throw std::runtime_error("not 0");
}

void BM_ImmediateAnswer(benchmark::State& state, const char* option) {
  // The time of an iteration also includes making the child's temporary home and removing it,
  // since both happen inside the helper.
  for (auto _ : state) run_desktop(option);
}
// The work happens in another process, which the benchmark's own processor time would miss, hence
// real time.
BENCHMARK_CAPTURE(BM_ImmediateAnswer, help, "--help")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImmediateAnswer, stamp, "--stamp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImmediateAnswer, list_terms, "--list-terms")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A collector as a long run leaves it: full, with spans of the frame's
// scopes nested in one another, counters and gauges between them.
std::shared_ptr<instr::InMemoryCollector> full_collector() {
  auto collector = std::make_shared<instr::InMemoryCollector>(65536);
  const auto scopes = instr::scope_descriptors();
  const auto metrics = instr::metric_descriptors();
  std::int64_t now = 1'000'000;
  // The collector's size ends the loop, not the count in i, so each pass has to store a record for
  // the loop to finish.
  for (std::uint64_t i = 0; collector->size() < collector->capacity(); ++i) {
    // The clock moves before the record is made: the first is stamped 17'000'000, the second
    // 33'000'000, so no two share a time.
    now += 16'000'000;
    // Out of every four records two are spans, one a counter and one a gauge. The remainders below
    // walk through the descriptors and start over at the end, which needs both lists to be
    // non-empty.
    switch (i % 4) {
      case 0:
      case 1:
        // The i % 3 gives the nesting, cycling through 0, 1 and 2.
        collector->record(instr::SpanRecord{scopes[i % scopes.size()].id, std::nullopt, now,
                                            15'000'000, static_cast<std::uint32_t>(i % 3), {}});
        break;
      case 2:
        collector->record(instr::CounterRecord{metrics[i % metrics.size()].id, now, 1, 0, {}});
        break;
      default:
        collector->record(
            instr::GaugeRecord{metrics[i % metrics.size()].id, now, 0.25 * double(i), 1, {}});
        break;
    }
  }
  return collector;
}

void BM_ExitPathFullCollector(benchmark::State& state) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/orvel-exit-bench-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  orvel::application::Application work(orvel::project::Project{}, {}, nullptr, {}, nullptr,
                                       nullptr);
  // The collector is filled here, ahead of the loop, so filling it is not timed. Every iteration
  // gets the same collector and the same two output paths.
  orvel::shell::desktop::detail::ExitOutputs outputs{true, folder / "trace.json",
                                                     folder / "bundle", full_collector()};
  for (auto _ : state) {
    if (orvel::shell::desktop::detail::exit_path(0, work, outputs) != 0)
      state.SkipWithError("the exit path failed");
  }
  // The size has to be read before the folder is removed; it is that of the trace left by the last
  // iteration.
  state.counters["trace_bytes"] = static_cast<double>(fs::file_size(folder / "trace.json"));
  fs::remove_all(folder);
}
BENCHMARK(BM_ExitPathFullCollector)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
