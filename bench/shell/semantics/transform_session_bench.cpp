// A transform session on the 193-facet brilliant: opening one of each kind,
// and one change of a setting, which previews the whole transform through
// the application. The session's own share of a change (everything but the
// application's preview) must stay under 0.2 ms (median, one core): it is
// the staging with a stand-in preview that hands over a copy of a ready
// preview, less the copy alone.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=Transform --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"

#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

using benchmarks::brilliant_work;

constexpr TransformKind kinds[] = {
    TransformKind::stretch, TransformKind::gear,          TransformKind::rotate,
    TransformKind::center,  TransformKind::reflect,       TransformKind::tangent_ratio,
    TransformKind::round_angles};

TransformSession opened(const application::Application& work, TransformKind kind) {
  base::Expected<TransformSession> session = TransformSession::begin(work, kind, 1);
  if (!session) throw std::runtime_error("the transform session did not open");
  return std::move(*session);
}

void BM_TransformBegin193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const TransformKind kind = kinds[state.range(0)];
  state.SetLabel(std::string(transform_starter(kind)));
  for (auto _ : state) {
    base::Expected<TransformSession> session = TransformSession::begin(work, kind, 1);
    benchmark::DoNotOptimize(session);
  }
}
BENCHMARK(BM_TransformBegin193)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Two stretch ratios in turn, as while the user types.
struct Stretching {
  application::Application work = brilliant_work();
  TransformSession session = opened(work, TransformKind::stretch);
  TransformSettings settings[2];

  Stretching() {
    for (int i = 0; i < 2; ++i) {
      settings[i] = session.settings();
      settings[i].ratio = 1.2 + 0.05 * i;
    }
  }
};

bool staged(benchmark::State& state, const TransformSession& session) {
  if (session.appliable()) return true;
  const std::string refusal =
      "the stretch was not staged: " + session.staged().error().front().code.string();
  state.SkipWithError(refusal.c_str());
  return false;
}

void BM_TransformSetRatio193(benchmark::State& state) {
  Stretching bench;
  std::uint64_t i = 0;
  for (auto _ : state) {
    bench.session.set(bench.work, bench.settings[++i % 2], "setRatio", "1.2");
    benchmark::DoNotOptimize(bench.session.staged());
  }
  staged(state, bench.session);
}
BENCHMARK(BM_TransformSetRatio193)->Unit(benchmark::kMillisecond);

// The application's preview of the same change, alone.
void BM_TransformPreviewOnly193(benchmark::State& state) {
  const Stretching bench;
  const application::StretchOutline request{bench.session.design_id(), 1.25, 0,
                                            authoring::IndexPolicy::between};
  for (auto _ : state) {
    base::Expected<application::AuthoringPreview> previewed = bench.work.preview(request);
    benchmark::DoNotOptimize(previewed);
  }
}
BENCHMARK(BM_TransformPreviewOnly193)->Unit(benchmark::kMillisecond);

std::optional<application::AuthoringPreview> ready_preview(benchmark::State& state,
                                                          const Stretching& bench) {
  base::Expected<application::AuthoringPreview> previewed = bench.work.preview(
      application::StretchOutline{bench.session.design_id(), 1.25, 0,
                                  authoring::IndexPolicy::between});
  if (previewed) return std::move(*previewed);
  state.SkipWithError("the stretch preview was refused");
  return std::nullopt;
}

// The change with a stand-in preview handing over a copy of a ready one.
void BM_TransformSetRatioStandIn193(benchmark::State& state) {
  Stretching bench;
  const std::optional<application::AuthoringPreview> ready = ready_preview(state, bench);
  if (!ready) return;
  const TransformPreview stand_in = [&](application::PreviewRequest) {
    return base::Expected<application::AuthoringPreview>(*ready);
  };
  std::uint64_t i = 0;
  for (auto _ : state) {
    bench.session.set(bench.work, stand_in, bench.settings[++i % 2], "setRatio", "1.2");
    benchmark::DoNotOptimize(bench.session.staged());
  }
  staged(state, bench.session);
}
BENCHMARK(BM_TransformSetRatioStandIn193)->Unit(benchmark::kMicrosecond);

// The copy the stand-in makes, alone, and its release.
void BM_TransformPreviewCopy193(benchmark::State& state) {
  const Stretching bench;
  const std::optional<application::AuthoringPreview> ready = ready_preview(state, bench);
  if (!ready) return;
  for (auto _ : state) {
    base::Expected<application::AuthoringPreview> copy(*ready);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_TransformPreviewCopy193)->Unit(benchmark::kMicrosecond);

// 1,000 restagings after 100 to settle: resident memory and the heap in use
// before and after, which must stay flat.
void BM_TransformSetRatioMemory193(benchmark::State& state) {
  Stretching bench;
  for (int i = 0; i < 100; ++i) bench.session.set(bench.work, bench.settings[i % 2], "setRatio", "");
  if (!staged(state, bench.session)) return;
  const double resident_before = benchmarks::resident_kib();
  const double heap_before = benchmarks::heap_in_use_kib();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      bench.session.set(bench.work, bench.settings[i % 2], "setRatio", "");
    }
  }
  staged(state, bench.session);
  state.counters["resident_before_kib"] = resident_before;
  state.counters["resident_growth_kib"] = benchmarks::resident_kib() - resident_before;
  state.counters["heap_before_kib"] = heap_before;
  state.counters["heap_growth_kib"] = benchmarks::heap_in_use_kib() - heap_before;
}
BENCHMARK(BM_TransformSetRatioMemory193)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvel::shell
