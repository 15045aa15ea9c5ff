// What a window left alone costs: the real orvel_desktop, interactive and
// without a script, started in a fresh home, given its start and the UI's
// settling, then watched for a few seconds with no input. The figure is the
// processor time of the whole process (every thread, the drivers' too) per
// second of wall time; goal: under 0.05 of a core on either presenter.
//
// The software presenter runs on SDL's offscreen driver. The GPU presenter
// needs an X display and a Vulkan device, e.g.
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//   xvfb-run -a -s "-screen 0 1280x800x24" taskset -c 2
//     build/release/bench/shell/desktop/orvel_bench_shell_desktop --benchmark_filter=Idle
// and is skipped without a display.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_process.hpp"

namespace {

using namespace std::chrono_literals;

// User and system time of a running process, in seconds.
double process_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0.0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
    if (index == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct IdleRun {
  double cpu_per_second = 0.0;
  std::string error;
};

// Starts the program, waits `settle`, measures over `watched`, then ends it
// with SIGTERM (which SDL makes a quit) and waits for it.
IdleRun idle_run(bool gpu, std::chrono::milliseconds settle, std::chrono::milliseconds watched) {
  std::vector<std::string> arguments;
  if (!gpu) arguments.emplace_back("--software-renderer");
  orvel::bench::DesktopProcess process = orvel::bench::start_desktop(arguments, gpu);
  IdleRun run;
  if (!process.error.empty()) {
    run.error = process.error;
    return run;
  }
  std::this_thread::sleep_for(settle);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_seconds(process.pid);
  std::this_thread::sleep_for(watched);
  const double cpu_end = process_seconds(process.pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(process.pid, SIGTERM);
  run.error = orvel::bench::finish(process).error;
  run.cpu_per_second = (cpu_end - cpu_start) / wall;
  return run;
}

void IdleWindow(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  if (gpu && std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("the GPU presenter needs an X display (run under xvfb-run)");
    return;
  }
  double cpu = 0.0;
  for (auto _ : state) {
    const IdleRun run = idle_run(gpu, 4000ms, 5000ms);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    cpu += run.cpu_per_second;
    state.SetIterationTime(5.0);
  }
  state.counters["cpu_per_wall_second"] = cpu / static_cast<double>(state.iterations());
  state.SetLabel(gpu ? "GPU presenter" : "software presenter");
}
BENCHMARK(IdleWindow)->ArgName("gpu")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
