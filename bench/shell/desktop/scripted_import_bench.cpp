// What a short scripted run costs on either presenter: the real
// orvel_desktop imports the 193-facet brilliant and a one-step script checks
// one node, with the window 1600 wide and the step captured. The figures are
// the whole process's wall time (the iteration time) and its processor
// time, every thread's, the driver's too (`processor_seconds`). Argument
// `gem`: 1 runs the viewport in the gem view, where the GPU presenter traces
// the finished preview the capture waits for; 0 in the engineering view. The
// software presenter traces no gem preview and shows its reference view in
// both. Goal: the GPU presenter within three times the software presenter's
// time.
//
// The GPU presenter needs an X display and a Vulkan device, e.g.
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//   xvfb-run -a -s "-screen 0 1920x1200x24" taskset -c 2
//     build/release/bench/shell/desktop/orvel_bench_shell_desktop --benchmark_filter=ScriptedImport
// and is skipped without a display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_process.hpp"

namespace {

namespace fs = std::filesystem;

void ScriptedImportOneNode(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  const bool gem = state.range(1) != 0;
  if (gpu && std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("the GPU presenter needs an X display (run under xvfb-run)");
    return;
  }
  char pattern[] = "/tmp/orvel-bench-script-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path folder = pattern;
  const fs::path script = folder / "one-node.json";
  std::ofstream(script) << R"({"schema":"orvel-ui-script-v1","width":1600,"settle":2,"steps":[)"
                        << R"({"kind":"expect","name":"Imported design shown","node":"viewport.mode.gem"}]})";
  std::vector<std::string> arguments{"--import-design", ORVEL_UI_FIXTURES "/brilliant-193.asc",
                                     "--viewport-mode", gem ? "gem" : "engineering",
                                     "--ui-script", script.string(),
                                     "--capture-dir", (folder / "capture").string()};
  if (!gpu) arguments.insert(arguments.begin(), "--software-renderer");
  double processor = 0.0;
  for (auto _ : state) {
    fs::remove_all(folder / "capture");
    const auto start = std::chrono::steady_clock::now();
    orvel::bench::DesktopProcess process = orvel::bench::start_desktop(arguments, gpu);
    if (!process.error.empty()) {
      state.SkipWithError(process.error.c_str());
      break;
    }
    const orvel::bench::DesktopExit exit = orvel::bench::finish(process);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!exit.error.empty()) {
      state.SkipWithError(exit.error.c_str());
      break;
    }
    processor += exit.processor_seconds;
    state.SetIterationTime(wall);
  }
  fs::remove_all(folder);
  if (state.iterations() > 0) {
    state.counters["processor_seconds"] = processor / static_cast<double>(state.iterations());
  }
  state.SetLabel(std::string(gpu ? "GPU presenter" : "software presenter") + (gem ? ", gem view" : ", engineering view"));
}
BENCHMARK(ScriptedImportOneNode)
    ->ArgNames({"gpu", "gem"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
