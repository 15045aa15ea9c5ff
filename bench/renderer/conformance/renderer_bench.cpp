// The CPU reference backend drawing a 193-facet stone at 640 x 480 in the
// semantic view (target: under 20 ms a frame), and the gem reference image of
// the same stone at 128 x 128, one sample (target: under 1 s), with its rays
// per second.
#include <benchmark/benchmark.h>

#include "renderer/conformance/conformance.hpp"
#include "renderer/gem/gem.hpp"
#include "support/brilliant.hpp"
#include "support/stone_scene.hpp"

namespace {

using namespace orvel;

const test_support::StoneScene& stone() {
  static const test_support::StoneScene built = test_support::stone_scene(test_support::brilliant_193());
  return built;
}

void ReferenceBackend193Facets640x480(benchmark::State& state) {
  const auto scene = test_support::stone_view(stone(), 640, 480, renderer::ViewMode::semantic);
  renderer::conformance::ReferenceBackend backend;
  if (!backend.initialize(scene->display)) state.SkipWithError("initialize failed");
  const bool capture = state.range(0) != 0;
  for (auto _ : state) {
    auto result = backend.render(scene, capture);
    if (!result) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["triangles"] = static_cast<double>(scene->mesh->triangles.size());
  state.counters["faces"] = static_cast<double>(stone().faces);
}
BENCHMARK(ReferenceBackend193Facets640x480)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void GemReferenceFrame193Facets128x128(benchmark::State& state) {
  const auto scene = test_support::stone_view(stone(), 128, 128, renderer::ViewMode::gem);
  std::vector<int> entries;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const renderer::ConformanceFrame frame = renderer::gem::reference_frame(*scene, &entries, {0.0, 0.0});
    benchmark::DoNotOptimize(frame);
    hits = 0;
    for (const int e : entries) hits += e >= 0 ? 1 : 0;
  }
  // One camera ray per pixel; every ray that enters the stone is traced
  // once per display channel, each trace following up to the bounce cap.
  const double pixels = 128.0 * 128.0;
  state.counters["camera_rays_per_s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["channel_traces_per_s"] = benchmark::Counter(
      3.0 * static_cast<double>(hits) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["stone_pixels"] = static_cast<double>(hits);
}
BENCHMARK(GemReferenceFrame193Facets128x128)->Unit(benchmark::kMillisecond);

}  // namespace
