// Speed of the ray-traced analysis on a 57-facet round brilliant: one full
// analysis (grid 64, fire, 19 tilted views at grid 32) and single traces.
// Counters report rays per second and facet-plane tests per ray.
#include <benchmark/benchmark.h>

#include <vector>

#include "optics/analysis.hpp"
#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace {

using namespace orvel;

test_support::OpticStone brilliant() {
  return test_support::optic_stone(test_support::brilliant_design());
}

optics::AnalysisConfig full_config() {
  optics::AnalysisConfig config;
  config.refractive_index = 1.76;
  config.dispersion = 0.018;
  config.grid = 64;
  config.tilt_grid = 32;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = true;
  config.with_fire = true;
  return config;
}

// Internal facet hits of one ray: the fewest bounces after which allowing
// more changes nothing.
std::size_t internal_hits(const test_support::OpticStone& stone, optics::Vec3 origin, double n) {
  const auto full =
      optics::trace_ray(stone.planes, origin, {0, 0, -1}, {0, 0, 1}, n, 0.0, 1.0, 16, 1e-4);
  for (std::size_t b = 1; b < 16; ++b) {
    const auto cut =
        optics::trace_ray(stone.planes, origin, {0, 0, -1}, {0, 0, 1}, n, 0.0, 1.0, b, 1e-4);
    if (cut.residual == full.residual && cut.returned == full.returned) return b;
  }
  return 16;
}

void BM_AnalyzeBrilliantFull(benchmark::State& state) {
  const test_support::OpticStone stone = brilliant();
  const optics::AnalysisConfig config = full_config();
  // Traces per analysis: every face-up ray, a red and a blue trace of each
  // ray that entered, and the 19 views of 32² rays.
  const optics::OpticalReport once = optics::analyze_stone(stone.planes, stone.vertices, config);
  const double traces =
      static_cast<double>(once.rays_cast + 2 * once.rays_entered) + 19.0 * 32.0 * 32.0;
  for (auto _ : state) {
    optics::OpticalReport report = optics::analyze_stone(stone.planes, stone.vertices, config);
    benchmark::DoNotOptimize(report);
  }
  state.counters["rays_per_second"] = benchmark::Counter(
      traces * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Facet tests per ray: the entry scans every plane, each internal hit
  // scans all but one. Sampled over the face-up grid at nD.
  double tests = 0.0;
  double rays = 0.0;
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 64; ++column) {
      const optics::Vec3 origin{-1.08 + (column + 0.5) * 2.16 / 64.0,
                                1.08 - (row + 0.5) * 2.16 / 64.0, 10.0};
      const auto ray =
          optics::trace_ray(stone.planes, origin, {0, 0, -1}, {0, 0, 1}, 1.76, 0.0, 1.0, 16, 1e-4);
      if (!ray.entered) continue;
      rays += 1.0;
      tests += static_cast<double>(stone.planes.size()) +
               static_cast<double>(internal_hits(stone, origin, 1.76) * (stone.planes.size() - 1));
    }
  }
  state.counters["facet_tests_per_ray"] = tests / rays;
}
BENCHMARK(BM_AnalyzeBrilliantFull)->Unit(benchmark::kMillisecond);

void BM_TraceOneRay(benchmark::State& state) {
  const test_support::OpticStone stone = brilliant();
  for (auto _ : state) {
    auto ray = optics::trace_ray(stone.planes, {0.31, 0.17, 10.0}, {0, 0, -1}, {0, 0, 1}, 1.76, 0.0,
                                 1.0, 16, 1e-4);
    benchmark::DoNotOptimize(ray);
  }
}
BENCHMARK(BM_TraceOneRay);

}  // namespace
