// The cost of the Work's history: heap bytes per recorded angle edit on a
// Work of one and of ten 193-facet brilliants (a step must cost what it
// changed, not the size of the Work), undo and redo of one step, the
// resident memory after 10,000 steps, and cached reads of a design's facts
// and cutting plan.
//
//   build/release/bench/application/orvel_bench_application
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

// Every allocation of the process is counted, so the live heap before and
// after a run of steps tells what the steps kept.
namespace {
std::atomic<std::int64_t> live_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(pointer)),
                       std::memory_order_relaxed);
  return pointer;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(pointer)),
                       std::memory_order_relaxed);
  std::free(pointer);
}
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace orvel::application {
namespace {

using Impl = Application::Impl;
using test_support::degrees;

Application work_of(int designs) {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "history-bench");
  for (int i = 0; i < designs; ++i) project.designs.push_back(test_support::brilliant_193("d" + std::to_string(i)));
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

// One recorded angle edit on the first design's bezels, committed as every
// change of the Work commits: copy, change, raise the revision, record.
void record_angle_edit(Impl& work, int step) {
  std::lock_guard lock(work.document_mutex);
  project::Project before = work.project;
  std::optional<geometry::Solid> solid_before = work.accepted_solid;
  domain::Tier& bezels = test_support::tier_by_key(work.project.designs.front(), "d0-bezels");
  bezels.generator.mast_angle_radians = degrees(34.0) + 1e-6 * (step % 5000 + 1);
  work.revision_counter += 1;
  work.project.revision = work.revision_counter;
  work.record({"tier.setAngle", "", bezels.id}, std::move(before), std::move(solid_before),
              work.projection_states, std::nullopt, true);
  work.after_document_change();
}

double resident_megabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

constexpr int steps = 10'000;

void BM_RecordAngleEdits(benchmark::State& state) {
  const int designs = static_cast<int>(state.range(0));
  double per_step = 0.0;
  for (auto _ : state) {
    Application application = work_of(designs);
    Impl& work = detail::ImplAccess::of(application);
    record_angle_edit(work, -1);  // the first step also shares out the Work itself
    const std::int64_t start = live_bytes.load();
    for (int i = 0; i < steps; ++i) record_angle_edit(work, i);
    per_step = static_cast<double>(live_bytes.load() - start) / steps;
    state.counters["resident_MiB"] = resident_megabytes();
    state.counters["undo_entries"] = static_cast<double>(work.undo_stack.size());
  }
  state.counters["bytes_per_step"] = per_step;
}
BENCHMARK(BM_RecordAngleEdits)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// Undo and redo of one step on a 10-design Work with 10,000 steps behind it.
void BM_UndoRedoOneStep(benchmark::State& state) {
  Application application = work_of(10);
  Impl& work = detail::ImplAccess::of(application);
  for (int i = 0; i < steps; ++i) record_angle_edit(work, i);
  for (auto _ : state) {
    if (!application.undo() || !application.redo()) state.SkipWithError("undo or redo refused");
  }
  state.counters["per_undo_or_redo_us"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRedoOneStep)->Unit(benchmark::kMicrosecond);

// A read of a design's stone facts that the cache already holds.
void BM_CachedFactsRead(benchmark::State& state) {
  Application application = work_of(10);
  const base::DesignId id = application.project().designs[3].id;
  (void)application.stone_facts(id);
  for (auto _ : state) benchmark::DoNotOptimize(application.stone_facts(id));
}
BENCHMARK(BM_CachedFactsRead)->Unit(benchmark::kMicrosecond);

// A read of a design's cutting plan that the cache already holds.
void BM_CachedPlanRead(benchmark::State& state) {
  Application application = work_of(10);
  const base::DesignId id = application.project().designs[3].id;
  if (application.cut_plan(id).steps.empty()) state.SkipWithError("the plan has no steps");
  for (auto _ : state) benchmark::DoNotOptimize(application.cut_plan(id));
}
BENCHMARK(BM_CachedPlanRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::application
