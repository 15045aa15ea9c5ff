// One frame of the gem view of the 193-facet brilliant through the WebGPU
// backend, as the viewport panel renders it at the starter window's image
// size (744 x 533): the controller's render of one frame, waited for until
// the device has finished it. Measured with the full preview (64 samples, the
// whole image) and with the budget of an adapter that traces on the
// processor, which the presenter uses on Mesa's CPU Vulkan driver together
// with the backend's drafts; each timed frame is the first of a new trace
// (the camera turns between frames, as while the user orbits): a sample
// with the full preview, a draft with the processor's budget. Goal on the
// CPU driver: under 100 ms a frame with the processor's budget.
// `GemViewSettles193Facets` times what a capture waits for after the camera
// turned: the frames until the preview is finished, one sample a frame.
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json taskset -c 3
//     build/release/bench/viewport/orvel_bench_viewport_gem
#include <benchmark/benchmark.h>
#include <webgpu/wgpu.h>

#include <cmath>
#include <functional>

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

// Runs `timed` in a loop over a started backend and the brilliant's
// controller with the budget (and drafts) of a processor adapter or the
// full preview; the camera turns a little before each timed run.
using Timed = bool (*)(Controller&, renderer::wgpu::Backend&, const ViewportFrame&,
                       const std::function<void()>&);

void gem_view(benchmark::State& state, Timed timed) {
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
  backend.set_first_frame_draft(processor);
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
  const std::function<void()> wait = [&] {
    wgpuDevicePoll(context->device(), WGPU_TRUE, nullptr);
  };
  // The first frame compiles the pipelines.
  controller.render(backend, frame);
  wait();
  for (auto _ : state) {
    state.PauseTiming();
    OrbitCamera camera = controller.camera();
    camera.orbit(0.01, 0.0);
    controller.set_camera(camera, "orbit");
    state.ResumeTiming();
    if (!timed(controller, backend, frame, wait)) {
      state.SkipWithError("the frame did not render");
      return;
    }
  }
  state.counters["traced_pixels"] = static_cast<double>(frame.width) * frame.height;
  state.counters["sample_target"] = controller.preview_target();
  state.SetLabel(context->adapter_name());
}

// One frame after the camera turned.
bool one_frame(Controller& controller, renderer::wgpu::Backend& backend, const ViewportFrame& frame,
               const std::function<void()>& wait) {
  const RenderOutcome outcome = controller.render(backend, frame);
  wait();
  return outcome.rendered && outcome.diagnostics.empty();
}

// The frames after the camera turned until the preview is finished.
bool until_finished(Controller& controller, renderer::wgpu::Backend& backend,
                    const ViewportFrame& frame, const std::function<void()>& wait) {
  do {
    if (!one_frame(controller, backend, frame, wait)) return false;
  } while (controller.preview_samples() < controller.preview_target());
  return true;
}

void GemViewFrame193Facets(benchmark::State& state) { gem_view(state, one_frame); }
BENCHMARK(GemViewFrame193Facets)
    ->ArgName("processor_budget")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void GemViewSettles193Facets(benchmark::State& state) { gem_view(state, until_finished); }
BENCHMARK(GemViewSettles193Facets)
    ->ArgName("processor_budget")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace orvel::viewport
