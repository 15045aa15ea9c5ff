// Speed of the angle sweep on a 57-facet brilliant: the optics lab's
// request (face-up grid 18, tilt grid 8, tilt views and fire) at its
// default 9 x 9 steps and with every step asked for (21 x 21).
#include <benchmark/benchmark.h>

#include "authoring/optimizer/optimizer.hpp"
#include "support/brilliant.hpp"

namespace {

using namespace orvel;

void BM_OptimizeAngles(benchmark::State& state) {
  const domain::Design design = test_support::brilliant_design();
  authoring::AngleSweepRequest request;
  request.refractive_index = 1.76;
  request.dispersion = 0.018;
  request.crown_steps = static_cast<std::size_t>(state.range(0));
  request.pavilion_steps = static_cast<std::size_t>(state.range(0));
  request.grid = 18;
  request.tilt_grid = 8;
  request.with_tilt_views = true;
  request.with_fire = true;
  for (auto _ : state) {
    auto result = authoring::optimize_angles(design, request);
    if (!result) state.SkipWithError("sweep refused");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_OptimizeAngles)->Arg(9)->Arg(21)->Unit(benchmark::kMillisecond);

}  // namespace
