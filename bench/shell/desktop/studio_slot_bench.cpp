// What one studio submission costs the UI thread in background mode: the
// closure, the generation step and starting a detached worker. The work
// itself returns at once; the workers are waited for outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "shell/semantics/studios/studio_slot.hpp"

namespace {

void BM_StudioSlotSubmitInBackground(benchmark::State& state) {
  const auto workers = std::make_shared<orvel::shell::StudioWorkers>();
  workers->background = true;
  orvel::shell::StudioAsyncSlot<std::vector<double>> slot{"bench", workers};
  const std::vector<double> inputs(1024, 1.0);  // a copy the worker owns
  for (auto _ : state) {
    slot.submit([inputs] { return inputs; });
    state.PauseTiming();
    // Spun rather than slept for: the worker ends within microseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (workers->live() != 0) {
      if (std::chrono::steady_clock::now() >= end) {
        state.SkipWithError("a worker did not end");
        return;
      }
      std::this_thread::yield();
    }
    benchmark::DoNotOptimize(slot.poll());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StudioSlotSubmitInBackground)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
