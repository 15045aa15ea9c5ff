// One frame of the gem view of the 193-facet brilliant through the WebGPU
// backend, as the viewport panel renders it at the starter window's image
// size (744 x 533): the controller's render of one frame, waited for until
// the device has finished it. Measured with the full preview (64 samples, the
// whole image) and with the budget of an adapter that traces on the
// processor, which the presenter uses on Mesa's CPU Vulkan driver; each
// timed frame adds one sample (the first of a new scene: the camera turns
// between frames, as while the user orbits). Goal on the CPU driver: under
// 100 ms a frame with the processor's budget.
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json taskset -c 3
//     build/release/bench/viewport/orvel_bench_viewport_gem
#include <benchmark/benchmark.h>
#include <webgpu/wgpu.h>

#include <cmath>

#include "renderer/wgpu/wgpu.hpp"
#include "support/brilliant.hpp"
#include "support/starter_project.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

constexpr std::uint32_t image_width = 744;
constexpr std::uint32_t image_height = 533;

application::Application brilliant_work() {
  project::Project project = test_support::starter_project(false);
  project.designs.clear();
  project.designs.push_back(test_support::brilliant_193());
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {},
                                   nullptr, nullptr);
}

void GemViewFrame193Facets(benchmark::State& state) {
  const bool processor = state.range(0) != 0;
  auto created = renderer::wgpu::Context::create(0);
  if (!created || !(*created)->request_device(nullptr)) {
    state.SkipWithError("no WebGPU device");
    return;
  }
  const std::shared_ptr<renderer::wgpu::Context> context = *created;
  renderer::wgpu::Backend backend(context);
  if (!backend.initialize({64, 64, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}})) {
    state.SkipWithError("the backend did not start");
    return;
  }
  application::Application app = brilliant_work();
  Controller controller(true);
  controller.set_preview_budget(processor ? processor_preview : full_preview);
  controller.sync(app);
  if (!controller.stone()) {
    state.SkipWithError("no stone");
    return;
  }
  // The panel's frame: its pixels times the budget's resolution.
  const double resolution = controller.image_resolution();
  ViewportFrame frame;
  frame.width = static_cast<std::uint32_t>(std::floor(image_width * resolution));
  frame.height = static_cast<std::uint32_t>(std::floor(image_height * resolution));
  frame.scale = resolution;
  const auto wait = [&] { wgpuDevicePoll(context->device(), WGPU_TRUE, nullptr); };
  // The first frame compiles the pipelines.
  controller.render(backend, frame);
  wait();
  for (auto _ : state) {
    state.PauseTiming();
    OrbitCamera camera = controller.camera();
    camera.orbit(0.01, 0.0);
    controller.set_camera(camera, "orbit");
    state.ResumeTiming();
    const RenderOutcome outcome = controller.render(backend, frame);
    wait();
    if (!outcome.rendered || !outcome.diagnostics.empty()) {
      state.SkipWithError("the frame did not render");
      return;
    }
  }
  state.counters["traced_pixels"] = static_cast<double>(frame.width) * frame.height;
  state.counters["sample_target"] = controller.preview_target();
  state.SetLabel(context->adapter_name());
}
BENCHMARK(GemViewFrame193Facets)
    ->ArgName("processor_budget")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace orvel::viewport
