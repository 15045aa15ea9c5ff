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
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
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
  char pattern[] = "/tmp/orvel-idle-bench-XXXXXX";
  const fs::path home = mkdtemp(pattern);
  fs::create_directories(home / "data");
  std::vector<std::string> arguments{ORVEL_DESKTOP_EXECUTABLE};
  if (!gpu) arguments.emplace_back("--software-renderer");
  std::vector<std::string> environment{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                       "PATH=/usr/bin:/bin",
                                       std::string("SDL_VIDEO_DRIVER=") + (gpu ? "x11" : "offscreen")};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_ICD_FILENAMES", "WGPU_BACKEND"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> argv;
  for (std::string& text : arguments) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  IdleRun run;
  if (spawned != 0) {
    run.error = "spawn failed";
    fs::remove_all(home);
    return run;
  }
  std::this_thread::sleep_for(settle);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_seconds(child);
  std::this_thread::sleep_for(watched);
  const double cpu_end = process_seconds(child);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(home);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.error = "the program did not end cleanly";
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
