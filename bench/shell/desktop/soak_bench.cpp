// Whether a long run holds its memory: the peak resident size of a smoke
// run of the real program after 100 and after 1,000 frames (the most a
// smoke run takes), on the software presenter and SDL's offscreen driver.
// A frame that leaks shows as a peak that grows with the number of frames.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The child's peak resident size in KiB.
long soak_peak_kib(long frames) {
  std::string program = ORVEL_DESKTOP_EXECUTABLE;
  std::vector<std::string> words = {program, "--smoke", "--software-renderer", "--frames", std::to_string(frames)};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment_words;
  for (char** at = environ; *at != nullptr; ++at) {
    if (std::string_view(*at).starts_with("SDL_VIDEO_DRIVER=")) continue;
    environment_words.emplace_back(*at);
  }
  environment_words.emplace_back("SDL_VIDEO_DRIVER=offscreen");
  std::vector<char*> environment;
  for (std::string& word : environment_words) environment.push_back(word.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("spawn failed");
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the smoke run failed");
  }
  return usage.ru_maxrss;
}

void BM_SmokeRunPeakResident(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) peak = soak_peak_kib(state.range(0));
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_SmokeRunPeakResident)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
