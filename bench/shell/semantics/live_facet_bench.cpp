// Every change of the tier on the mast is evaluated at once on the UI
// thread: fold, a preview of the whole design (which reconstructs its
// stone) and the assessment. One evaluation on the 193-facet brilliant must
// take under 5 ms (median, one core), and evaluating the mast again and
// again must not grow memory. The stage benchmarks give each stage's share.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "geometry/geometry.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

using benchmarks::brilliant_work;
using benchmarks::heap_in_use_kib;
using benchmarks::resident_kib;

// A ring of 16 shallow crown facets between the stars and the bezels, at
// one of two depths so that successive evaluations differ as while the user
// drags.
struct Bench {
  application::Application work = brilliant_work();
  LiveFacetSession session = open(work);
  authoring::Mast masts[2];

  static LiveFacetSession open(const application::Application& work) {
    base::Expected<LiveFacetSession> opened =
        LiveFacetSession::begin_new(work, domain::FacetSide::crown, 1);
    if (!opened) throw std::runtime_error("the live facet session did not open");
    return std::move(*opened);
  }

  Bench() {
    const domain::Design& design = work.project().designs.front();
    const double stars = test_support::tier_by_key(design, "b-stars").generator.offset;
    for (int i = 0; i < 2; ++i) {
      authoring::Mast& mast = masts[i];
      mast = session.mast();
      mast.fold = 16;
      mast.indexes = {6};
      mast.angle = test_support::degrees(27.0);
      mast.depth = stars + 0.02 + 0.01 * i;
    }
  }

  // The stages of one evaluation, done by hand.
  authoring::Mast folded() const { return *session.stone().fold(masts[0]); }
  application::AddTier request() const {
    return {session.design_id(), session.draft_for(folded()), std::nullopt};
  }
};

bool evaluates(benchmark::State& state, const LiveFacetSession& session) {
  if (session.live()) return true;
  const std::string refusal =
      "the mast was refused: " + session.live().error().front().code.string();
  state.SkipWithError(refusal.c_str());
  return false;
}

// The preview of the first mast; none, the benchmark skipped, when refused.
std::optional<application::AuthoringPreview> preview_of(benchmark::State& state,
                                                        const Bench& bench) {
  base::Expected<application::AuthoringPreview> previewed = bench.work.preview(bench.request());
  if (previewed) return std::move(*previewed);
  state.SkipWithError("the preview was refused");
  return std::nullopt;
}

void BM_LiveFacetSetMast193(benchmark::State& state) {
  Bench bench;
  bench.session.set_mast(bench.work, bench.masts[0]);
  if (!evaluates(state, bench.session)) return;
  std::uint64_t i = 0;
  for (auto _ : state) {
    bench.session.set_mast(bench.work, bench.masts[++i % 2]);
    benchmark::DoNotOptimize(bench.session.live());
  }
  evaluates(state, bench.session);
  state.counters["facets"] = static_cast<double>(bench.session.live()->solid->faces.size());
}
BENCHMARK(BM_LiveFacetSetMast193)->Unit(benchmark::kMillisecond);

void BM_LiveFacetStageFold193(benchmark::State& state) {
  const Bench bench;
  for (auto _ : state) {
    base::Expected<authoring::Mast> folded = bench.session.stone().fold(bench.masts[0]);
    benchmark::DoNotOptimize(folded);
  }
}
BENCHMARK(BM_LiveFacetStageFold193)->Unit(benchmark::kMillisecond);

// The preview stages the edit and reconstructs the stone after it.
void BM_LiveFacetStagePreview193(benchmark::State& state) {
  const Bench bench;
  const application::AddTier request = bench.request();
  for (auto _ : state) {
    base::Expected<application::AuthoringPreview> previewed = bench.work.preview(request);
    benchmark::DoNotOptimize(previewed);
  }
}
BENCHMARK(BM_LiveFacetStagePreview193)->Unit(benchmark::kMillisecond);

// The reconstruction inside the preview, alone.
void BM_LiveFacetStageReconstruction193(benchmark::State& state) {
  const Bench bench;
  const std::optional<application::AuthoringPreview> previewed = preview_of(state, bench);
  if (!previewed) return;
  for (auto _ : state) {
    geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(previewed->design);
    benchmark::DoNotOptimize(rebuilt);
  }
}
BENCHMARK(BM_LiveFacetStageReconstruction193)->Unit(benchmark::kMillisecond);

void BM_LiveFacetStageAssessment193(benchmark::State& state) {
  const Bench bench;
  const std::optional<application::AuthoringPreview> previewed = preview_of(state, bench);
  if (!previewed) return;
  for (auto _ : state) {
    authoring::LiveAssessment assessed =
        bench.session.stone().assess(previewed->design, *previewed->solid, previewed->tier);
    benchmark::DoNotOptimize(assessed);
  }
}
BENCHMARK(BM_LiveFacetStageAssessment193)->Unit(benchmark::kMillisecond);

// 10,000 evaluations after 1,000 to settle: resident memory and the heap in
// use before and after, which must stay flat.
void BM_LiveFacetSetMastMemory193(benchmark::State& state) {
  Bench bench;
  for (int i = 0; i < 1000; ++i) bench.session.set_mast(bench.work, bench.masts[i % 2]);
  if (!evaluates(state, bench.session)) return;
  const double resident_before = resident_kib();
  const double heap_before = heap_in_use_kib();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) bench.session.set_mast(bench.work, bench.masts[i % 2]);
  }
  evaluates(state, bench.session);
  state.counters["resident_before_kib"] = resident_before;
  state.counters["resident_growth_kib"] = resident_kib() - resident_before;
  state.counters["heap_before_kib"] = heap_before;
  state.counters["heap_growth_kib"] = heap_in_use_kib() - heap_before;
}
BENCHMARK(BM_LiveFacetSetMastMemory193)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
