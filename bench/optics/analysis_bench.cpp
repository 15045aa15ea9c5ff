// Speed of the ray-traced analysis: one full analysis (grid 64, fire, 19
// tilted views at grid 32) of the 57-facet round brilliant and of stones of
// 193 and 505 planes, each with the walking searches and with the plain
// scan for comparison (and on the brilliant, with every ray traced alone),
// and single traces. Counters report rays per second, facet-plane tests per
// ray, planes looked at roughly per ray for where searches start, walk
// steps per search and the share of searches left to the scan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "optics/analysis.hpp"
#include "optics/detail/analysis_search.hpp"
#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace {

using namespace orvel;
using Method = optics::detail::StoneWalk::Method;
using Choice = optics::detail::SearchChoice;

struct BenchStone {
  std::vector<optics::Plane> planes;
  std::vector<optics::Vec3> vertices;
};

BenchStone brilliant() {
  const test_support::OpticStone stone = test_support::optic_stone(test_support::brilliant_design());
  return {stone.planes, stone.vertices};
}

// `count` planes tangent to a spheroid flattened like a stone (half-axes 1,
// 1 and 0.6) at evenly spread normals: every plane is a face. The points of
// tangency frame the pictures.
BenchStone spheroid_stone(std::size_t count) {
  BenchStone stone;
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  const double c = 0.6;
  for (std::size_t i = 0; i < count; ++i) {
    const double z = 1.0 - (static_cast<double>(i) + 0.5) * 2.0 / static_cast<double>(count);
    const double r = std::sqrt(1.0 - z * z);
    const double a = golden * static_cast<double>(i);
    const optics::Vec3 n{r * std::cos(a), r * std::sin(a), z};
    const double support = std::sqrt(n.x * n.x + n.y * n.y + c * c * n.z * n.z);
    stone.planes.push_back({n, support});
    stone.vertices.push_back({n.x / support, n.y / support, c * c * n.z / support});
  }
  return stone;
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

void analyze(benchmark::State& state, const BenchStone& stone, Choice method) {
  const optics::AnalysisConfig config = full_config();
  // Traces per analysis: every face-up ray, a red and a blue trace of each
  // ray that entered, and the 19 views of 32² rays.
  optics::detail::SearchCounts counts;
  const optics::OpticalReport once =
      optics::detail::analyze_stone(stone.planes, stone.vertices, config, method, &counts);
  const double traces =
      static_cast<double>(once.rays_cast + 2 * once.rays_entered) + 19.0 * 32.0 * 32.0;
  for (auto _ : state) {
    optics::OpticalReport report =
        optics::detail::analyze_stone(stone.planes, stone.vertices, config, method, nullptr);
    benchmark::DoNotOptimize(report);
  }
  const auto searches = static_cast<double>(counts.searches);
  state.counters["rays_per_second"] = benchmark::Counter(
      traces * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["facet_tests_per_ray"] = static_cast<double>(counts.plane_tests) / traces;
  state.counters["searches_per_ray"] = searches / traces;
  state.counters["steps_per_search"] = static_cast<double>(counts.steps) / searches;
  state.counters["scanned_share"] = static_cast<double>(counts.scans) / searches;
  state.counters["guessed_planes_per_ray"] = static_cast<double>(counts.guessed_planes) / traces;
}

void BM_AnalyzeBrilliantFull(benchmark::State& state) {
  analyze(state, brilliant(), Method::walk);
}
BENCHMARK(BM_AnalyzeBrilliantFull)->Unit(benchmark::kMillisecond);

// The walk with every ray traced alone, as where the processor lacks the
// lanes for side-by-side traces.
void BM_AnalyzeBrilliantFullAlone(benchmark::State& state) {
  analyze(state, brilliant(), Choice(Method::walk, false));
}
BENCHMARK(BM_AnalyzeBrilliantFullAlone)->Unit(benchmark::kMillisecond);

void BM_AnalyzeBrilliantFullScan(benchmark::State& state) {
  analyze(state, brilliant(), Method::scan);
}
BENCHMARK(BM_AnalyzeBrilliantFullScan)->Unit(benchmark::kMillisecond);

void BM_AnalyzeStoneFull(benchmark::State& state) {
  analyze(state, spheroid_stone(static_cast<std::size_t>(state.range(0))), Method::walk);
}
BENCHMARK(BM_AnalyzeStoneFull)->Arg(57)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

void BM_AnalyzeStoneFullScan(benchmark::State& state) {
  analyze(state, spheroid_stone(static_cast<std::size_t>(state.range(0))), Method::scan);
}
BENCHMARK(BM_AnalyzeStoneFullScan)->Arg(57)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

// Building the faces and their neighbours, paid once per analysis.
void BM_BuildWalk(benchmark::State& state) {
  const BenchStone stone = state.range(0) == 0
                               ? brilliant()
                               : spheroid_stone(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    optics::detail::StoneWalk walk(stone.planes);
    benchmark::DoNotOptimize(walk);
  }
}
BENCHMARK(BM_BuildWalk)->Arg(0)->Arg(193)->Arg(505)->Unit(benchmark::kMicrosecond);

void BM_TraceOneRay(benchmark::State& state) {
  const BenchStone stone = brilliant();
  for (auto _ : state) {
    auto ray = optics::trace_ray(stone.planes, {0.31, 0.17, 10.0}, {0, 0, -1}, {0, 0, 1}, 1.76, 0.0,
                                 1.0, 16, 1e-4);
    benchmark::DoNotOptimize(ray);
  }
}
BENCHMARK(BM_TraceOneRay);

}  // namespace
