// The WebGPU backend drawing the 193-facet stone: a semantic frame at
// 1280 x 800 (target: under 33 ms on the CPU Vulkan driver), both for the
// same scene handed again and for a new scene object each frame (which also
// redraws the pick target and the selection mark), and the gem preview's
// time per progressive sample at 640 x 480. Every iteration waits until the
// GPU has finished the frame, so the time is the frame's, not the
// submission's.
#include <benchmark/benchmark.h>
#include <webgpu/wgpu.h>

#include "renderer/wgpu/wgpu.hpp"
#include "support/brilliant.hpp"
#include "support/stone_scene.hpp"

namespace {

using namespace orvel;
using renderer::wgpu::Backend;
using renderer::wgpu::Context;

const test_support::StoneScene& stone() {
  static const test_support::StoneScene built =
      test_support::stone_scene(test_support::brilliant_193());
  return built;
}

std::shared_ptr<Context> context() {
  static const std::shared_ptr<Context> shared = []() -> std::shared_ptr<Context> {
    auto created = Context::create(0);
    if (!created || !(*created)->request_device(nullptr)) return nullptr;
    return *created;
  }();
  return shared;
}

void wait_for_gpu() { wgpuDevicePoll(context()->device(), WGPU_TRUE, nullptr); }

void SemanticFrame193Facets1280x800(benchmark::State& state) {
  if (!context()) {
    state.SkipWithError("no WebGPU device");
    return;
  }
  const auto scene = test_support::stone_view(stone(), 1280, 800, renderer::ViewMode::semantic);
  Backend backend(context());
  if (!backend.initialize(scene->display) || !backend.render(scene, false)) {
    state.SkipWithError("set-up failed");
    return;
  }
  wait_for_gpu();
  const bool new_scene_each_frame = state.range(0) != 0;
  std::uint64_t sequence = scene->sequence;
  for (auto _ : state) {
    std::shared_ptr<const renderer::SceneSnapshot> frame = scene;
    if (new_scene_each_frame) {
      auto copy = std::make_shared<renderer::SceneSnapshot>(*scene);
      copy->sequence = ++sequence;
      frame = std::move(copy);
    }
    auto result = backend.render(frame, false);
    if (!result) state.SkipWithError("render failed");
    wait_for_gpu();
  }
  state.counters["triangles"] = static_cast<double>(scene->mesh->triangles.size());
  state.SetLabel(backend.status().adapter);
}
BENCHMARK(SemanticFrame193Facets1280x800)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GemSample193Facets640x480(benchmark::State& state) {
  if (!context()) {
    state.SkipWithError("no WebGPU device");
    return;
  }
  auto scene = std::make_shared<renderer::SceneSnapshot>(
      *test_support::stone_view(stone(), 640, 480, renderer::ViewMode::gem));
  scene->gem->samples = 1024;  // the most a scene may ask for
  Backend backend(context());
  if (!backend.initialize(scene->display) || !backend.render(scene, false)) {
    state.SkipWithError("set-up failed");
    return;
  }
  wait_for_gpu();
  std::shared_ptr<const renderer::SceneSnapshot> current = scene;
  for (auto _ : state) {
    if (backend.status().samples_accumulated == scene->gem->samples) {
      // A new scene object starts another accumulation, so that every
      // timed frame traces a sample.
      state.PauseTiming();
      auto copy = std::make_shared<renderer::SceneSnapshot>(*current);
      ++copy->sequence;
      current = copy;
      state.ResumeTiming();
    }
    auto result = backend.render(current, false);
    if (!result) state.SkipWithError("render failed");
    wait_for_gpu();
  }
  state.counters["samples"] = static_cast<double>(backend.status().samples_accumulated);
  state.SetLabel(backend.status().adapter);
}
BENCHMARK(GemSample193Facets640x480)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
