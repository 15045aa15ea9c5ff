// A whole-design transform runs on the user-interface thread while the user
// drags its setting, so stretching and regearing a full brilliant of 193
// facets must fit well inside one frame (the goal is under 5 ms each).

#include <benchmark/benchmark.h>

#include "authoring/transform/transform.hpp"
#include "domain/domain.hpp"
#include "support/brilliant.hpp"

namespace {

using namespace orvel;

void run(benchmark::State& state, const authoring::TransformRequest& request) {
  const domain::Design design = test_support::brilliant_193();
  for (auto _ : state) {
    auto result = authoring::transform(design, request, authoring::IndexPolicy::between,
                                       authoring::Tolerances{});
    if (!result) state.SkipWithError("the transform was refused");
    benchmark::DoNotOptimize(result);
  }
}

void BM_StretchBrilliant193(benchmark::State& state) { run(state, authoring::Stretch{0, 1.15}); }
BENCHMARK(BM_StretchBrilliant193)->Unit(benchmark::kMillisecond);

void BM_RegearBrilliant193(benchmark::State& state) { run(state, authoring::Regear{80}); }
BENCHMARK(BM_RegearBrilliant193)->Unit(benchmark::kMillisecond);

}  // namespace
