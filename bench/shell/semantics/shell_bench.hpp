#pragma once

// What the workstation benchmarks share: the Work they run on, one
// 193-facet round brilliant, the full-size stone a user transforms or cuts
// into; and the memory readings that show repeated staging stays flat.

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <utility>

#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::benchmarks {

inline application::Application brilliant_work() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "shell-bench");
  project.designs.push_back(test_support::brilliant_193("b"));
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {},
                                  nullptr, nullptr);
}

// One frame's model work, as the desktop asks it: the job followed, the
// snapshot built and checked, and its text form.
inline void model_frames(benchmark::State& state, WorkstationModel& model) {
  for (auto _ : state) {
    model.refresh_job();
    const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
    if (snapshot == nullptr) {
      state.SkipWithError("the tree did not freeze");
      return;
    }
    benchmark::DoNotOptimize(normalize(*snapshot));
  }
}

inline double resident_kib() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

inline double heap_in_use_kib() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

// Memory stays flat over frames: 1,000 frames to warm up, then 10,000 per
// iteration, reporting how much the resident set and the heap grew.
template <class Frame>
void frames_memory(benchmark::State& state, Frame&& frame) {
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) frame();
  };
  frames(1000);
  const double resident_before = resident_kib();
  const double heap_before = heap_in_use_kib();
  for (auto _ : state) frames(10000);
  state.counters["resident_growth_kib"] = resident_kib() - resident_before;
  state.counters["heap_growth_kib"] = heap_in_use_kib() - heap_before;
}

}  // namespace orvel::shell::benchmarks
