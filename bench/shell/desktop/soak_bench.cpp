// Whether a long run holds its memory: the peak resident size of a smoke
// run of the real program after 100 and after 1,000 frames (the most a
// smoke run takes), on the software presenter and SDL's offscreen driver.
// A frame that leaks shows as a peak that grows with the number of frames.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "desktop_process.hpp"

namespace {

// The child's peak resident size in KiB.
long soak_peak_kib(long frames) {
  orvel::bench::DesktopProcess process = orvel::bench::start_desktop(
      {"--smoke", "--software-renderer", "--frames", std::to_string(frames)}, false);
  if (!process.error.empty()) throw std::runtime_error(process.error);
  const orvel::bench::DesktopExit exit = orvel::bench::finish(process);
  if (!exit.error.empty()) throw std::runtime_error("the smoke run failed");
  return exit.peak_resident_kib;
}

void BM_SmokeRunPeakResident(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) peak = soak_peak_kib(state.range(0));
  state.counters["peak_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_SmokeRunPeakResident)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
