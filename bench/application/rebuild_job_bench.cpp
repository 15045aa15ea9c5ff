// What starting and cancelling a background rebuild costs the UI thread
// while the worker reconstructs a 505-plane stone: both calls must return
// at once, whatever the reconstruction costs.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Rebuild
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "application/application.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

// 505 facets: five rings of 96, a 24-facet girdle and a table.
domain::Design stone_of_505() {
  using domain::FacetSide;
  using test_support::degrees;
  std::vector<std::uint32_t> all(96);
  for (std::uint32_t i = 0; i < 96; ++i) all[i] = i + 1;
  std::vector<std::uint32_t> every_fourth;
  for (std::uint32_t i = 4; i <= 96; i += 4) every_fourth.push_back(i);
  return test_support::design_of(
      "stone-505",
      {test_support::listed_tier("p1", FacetSide::pavilion, degrees(41.0), 1.0, all),
       test_support::listed_tier("p2", FacetSide::pavilion, degrees(60.0), 1.05, all),
       test_support::listed_tier("p3", FacetSide::pavilion, degrees(80.0), 1.1, all),
       test_support::listed_tier("g", FacetSide::girdle, degrees(90.0), 1.12, every_fourth),
       test_support::listed_tier("c1", FacetSide::crown, degrees(45.0), 1.0, all),
       test_support::listed_tier("c2", FacetSide::crown, degrees(30.0), 0.9, all),
       test_support::listed_tier("t", FacetSide::table, 0.0, 0.55, {96})});
}

Application work_of_505() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "rebuild-bench");
  project.designs.push_back(stone_of_505());
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr,
                     nullptr);
}

using Clock = std::chrono::steady_clock;

// Each iteration starts a job and, while the worker reconstructs, cancels
// it; the two calls are timed, the wait for the worker is not.
void BM_RebuildStartAndCancel(benchmark::State& state) {
  Application work = work_of_505();
  const base::DesignId id = work.project().designs.front().id;
  double worst_start = 0.0;
  double worst_cancel = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto started = work.start_rebuild(id);
    const auto t1 = Clock::now();
    if (!started) {
      state.SkipWithError("start_rebuild refused");
      break;
    }
    // Let the worker reach the reconstruction before cancelling.
    while (work.job_status().phase == JobPhase::queued) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(work.cancel_job(started->job_id));
    const auto t3 = Clock::now();
    const double start_s = std::chrono::duration<double>(t1 - t0).count();
    const double cancel_s = std::chrono::duration<double>(t3 - t2).count();
    worst_start = std::max(worst_start, start_s);
    worst_cancel = std::max(worst_cancel, cancel_s);
    state.SetIterationTime(start_s + cancel_s);
    (void)work.wait_for_job(std::chrono::minutes(1));
  }
  state.counters["worst_start_us"] = worst_start * 1e6;
  state.counters["worst_cancel_us"] = worst_cancel * 1e6;
}
BENCHMARK(BM_RebuildStartAndCancel)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// The reconstruction the worker runs, for scale.
void BM_RebuildToCompletion(benchmark::State& state) {
  Application work = work_of_505();
  const base::DesignId id = work.project().designs.front().id;
  for (auto _ : state) {
    auto started = work.start_rebuild(id);
    auto ended = work.wait_for_job(std::chrono::minutes(1));
    if (!started || !ended || ended->phase != JobPhase::completed) {
      state.SkipWithError("the rebuild did not complete");
      break;
    }
  }
}
BENCHMARK(BM_RebuildToCompletion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
