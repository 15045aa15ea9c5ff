// The presenters at the window size a user starts with, 1280 x 800:
// - the GPU presenter's whole frame (new_frame, the starter window's UI with
//   the stone in its viewport, present), with the present call alone as a
//   counter (goal: under 8 ms on the CPU Vulkan driver), and the same frame
//   with a capture (goal: under 30 ms);
// - resident memory over 10,000 GPU frames with a recoverable device loss
//   injected every 1,000, and over 10,000 software frames with a resize of
//   the viewport image every 100 (goal: flat).
// The GPU benchmarks need an X display and the driver to measure, e.g.
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//   xvfb-run -a -s "-screen 0 1280x800x24"
//     build/release/bench/shell/desktop/orvel_bench_shell_desktop_presenters
// The software benchmark runs on SDL's offscreen driver without one.
#include <benchmark/benchmark.h>
#include <imgui_impl_sdlrenderer3.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/presenter_support.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"
#include "shell/semantics/shell_bench.hpp"
#include "support/starter_project.hpp"
#include "support/stone_scene.hpp"

namespace {

using namespace orvel;
using shell::desktop::detail::GpuPresenter;
using shell::desktop::detail::SoftwareViewport;
using shell::desktop::detail::StartFailure;
using shell::desktop::detail::ViewportSurface;

constexpr int window_width = 1280;
constexpr int window_height = 800;
// The viewport image of the starter window at this size.
constexpr std::uint32_t image_width = 744;
constexpr std::uint32_t image_height = 533;
constexpr renderer::Color viewport_clear{0.035f, 0.045f, 0.06f, 1.0f};

const test_support::StoneScene& starter_stone() {
  static const test_support::StoneScene built =
      test_support::stone_scene(test_support::starter_design());
  return built;
}

// The window, the UI context and the GPU presenter, with the starter stone
// rendered once into the presenter's viewport backend.
struct GpuRig {
  GpuRig() : sdl("x11", window_width, window_height) {
    if (sdl.window == nullptr) return;
    ui.emplace();
    StartFailure failure;
    presenter = GpuPresenter::create(sdl.window, failure, {});
    if (!presenter) error = failure.words();
  }

  // Renders the stone into the viewport backend; false when that fails.
  bool render_stone() {
    std::optional<ViewportSurface> surface = presenter->viewport_surface();
    if (!surface) return false;
    const renderer::DisplaySettings display{image_width, image_height, 1.0, viewport_clear};
    return surface->backend.resize(display) &&
           surface->backend.render(test_support::stone_view(starter_stone(), image_width,
                                                            image_height,
                                                            renderer::ViewMode::engineering),
                                   false);
  }

  // One frame; the seconds spent in present are added to `present_seconds`.
  // `line`, when not negative, is shown in a small window of its own.
  bool frame(bool capture, double& present_seconds, bool with_ui = true, int line = -1) {
    if (!presenter->new_frame()) return false;
    std::optional<ImTextureRef> texture;
    if (std::optional<ViewportSurface> surface = presenter->viewport_surface()) {
      texture = surface->present(nullptr).texture;
    }
    ImDrawData* draw_data = ui->frame(window_width, window_height, [&] {
      if (with_ui) test_support::starter_window_ui(window_width, window_height, texture);
      if (line >= 0) {
        ImGui::SetNextWindowPos(ImVec2(900, 620));
        ImGui::SetNextWindowSize(ImVec2(220, 60));
        ImGui::Begin("Line");
        ImGui::Text("Frame %d", line);
        ImGui::End();
      }
    });
    if (capture) presenter->request_capture();
    const auto start = std::chrono::steady_clock::now();
    const bool presented = presenter->present(draw_data, window_width, window_height, true, 0);
    present_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (capture) {
      const std::optional<shell::desktop::detail::Capture> taken = presenter->take_capture();
      if (!taken || !taken->error.empty()) return false;
    }
    return presented;
  }

  test_support::SdlWindow sdl;
  std::optional<test_support::UiContext> ui;
  std::unique_ptr<GpuPresenter> presenter;
  std::string error;
};

bool ready(GpuRig& rig, benchmark::State& state) {
  if (rig.sdl.window == nullptr) {
    state.SkipWithError(("no X11 window: " + rig.sdl.error).c_str());
    return false;
  }
  if (!rig.presenter) {
    state.SkipWithError(("no GPU presenter: " + rig.error).c_str());
    return false;
  }
  if (!rig.render_stone()) {
    state.SkipWithError("the viewport backend did not render");
    return false;
  }
  return true;
}

void GpuFrameStarterWindow1280x800(benchmark::State& state) {
  setenv("WGPU_BACKEND", "vulkan", 0);
  GpuRig rig;
  if (!ready(rig, state)) return;
  const bool capture = state.range(0) != 0;
  const bool with_ui = state.range(1) != 0;
  const std::int64_t drawn = state.range(2);
  if (drawn == 0) rig.presenter->draw_whole_frames();
  // With a line that changes, every frame shows "Frame 10" or "Frame 11".
  int line = drawn == 2 ? 10 : -1;
  double present_seconds = 0.0;
  // The first frames create the UI's textures and pipelines.
  for (int i = 0; i < 3; ++i) rig.frame(false, present_seconds, with_ui, line);
  present_seconds = 0.0;
  for (auto _ : state) {
    if (line >= 0) line = line == 10 ? 11 : 10;
    if (!rig.frame(capture, present_seconds, with_ui, line)) {
      state.SkipWithError("the frame failed");
      break;
    }
  }
  state.counters["present_ms"] = benchmark::Counter(
      present_seconds * 1000.0 / static_cast<double>(state.iterations()));
  state.SetLabel(rig.presenter->status().adapter);
}
// ui:0 presents the bare background: the cost of the surface alone.
// drawn:0 draws every frame whole into the surface, as on a graphics card;
// drawn:1 keeps the window's picture and shows it again unchanged; drawn:2
// keeps it and draws again the line that changed. Every frame is presented.
BENCHMARK(GpuFrameStarterWindow1280x800)
    ->ArgNames({"capture", "ui", "drawn"})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 2})
    ->Args({1, 1, 0})
    ->Args({1, 1, 2})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GpuMemoryOverLosses(benchmark::State& state) {
  setenv("WGPU_BACKEND", "vulkan", 0);
  GpuRig rig;
  if (!ready(rig, state)) return;
  double present_seconds = 0.0;
  double stretch_start_kib = 0.0;
  double stretch_growth_kib = 0.0;
  double settled_kib = 0.0;
  double settled_heap_kib = 0.0;
  double late_kib = 0.0;
  double late_heap_kib = 0.0;
  for (auto _ : state) {
    for (int frame = 1; frame <= 10000; ++frame) {
      if (frame % 1000 == 0) rig.presenter->inject_device_loss(true);
      if (!rig.frame(false, present_seconds)) {
        state.SkipWithError("the frame failed");
        return;
      }
      // The stone is rendered again on every new device.
      if (frame % 1000 == 0 && !rig.render_stone()) {
        state.SkipWithError("the viewport backend did not render after a recovery");
        return;
      }
      // Between two losses: from 100 frames after one to the frame before
      // the next, nothing may grow.
      if (frame % 1000 == 100) stretch_start_kib = shell::benchmarks::resident_kib();
      if (frame % 1000 == 999 && frame > 1000) {
        stretch_growth_kib =
            std::max(stretch_growth_kib, shell::benchmarks::resident_kib() - stretch_start_kib);
      }
      // The same point after the first and after the ninth recovery tells
      // what each recovery leaves behind.
      if (frame == 1100) {
        settled_kib = shell::benchmarks::resident_kib();
        settled_heap_kib = shell::benchmarks::heap_in_use_kib();
      }
      if (frame == 9100) {
        late_kib = shell::benchmarks::resident_kib();
        late_heap_kib = shell::benchmarks::heap_in_use_kib();
      }
    }
  }
  state.counters["recoveries"] = rig.presenter->recoveries();
  state.counters["rss_settled_kib"] = settled_kib;
  state.counters["rss_end_kib"] = shell::benchmarks::resident_kib();
  state.counters["rss_stretch_growth_kib"] = stretch_growth_kib;
  state.counters["rss_per_recovery_kib"] = (late_kib - settled_kib) / 8.0;
  state.counters["heap_per_recovery_kib"] = (late_heap_kib - settled_heap_kib) / 8.0;
}
BENCHMARK(GpuMemoryOverLosses)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The software frame as the desktop runs it: the presenter's texture shows
// the reference backend's frame, the UI is drawn by Dear ImGui's SDL
// renderer backend, and the window is presented.
void SoftwareMemoryOverResizes(benchmark::State& state) {
  test_support::SdlWindow sdl("offscreen", window_width, window_height, true);
  if (sdl.window == nullptr) {
    state.SkipWithError(sdl.error.c_str());
    return;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(sdl.window, "software");
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  {
    test_support::UiContext ui;
    ImGui_ImplSDLRenderer3_Init(renderer);
    renderer::conformance::ReferenceBackend backend;
    backend.initialize({image_width, image_height, 1.0, viewport_clear});
    auto presenter = std::make_unique<SoftwareViewport>(renderer, backend);
    std::optional<renderer::ConformanceFrame> rendered;
    double settled_kib = 0.0;
    double peak_kib = 0.0;
    for (auto _ : state) {
      for (int frame = 0; frame < 10000; ++frame) {
        presenter->begin_frame();
        if (frame % 100 == 0) {
          // Ten sizes in turn, as a user dragging the window's edge.
          const std::uint32_t step = static_cast<std::uint32_t>(frame / 100 % 10);
          const std::uint32_t width = image_width - 24 * step;
          const std::uint32_t height = image_height - 16 * step;
          backend.resize({width, height, 1.0, viewport_clear});
          auto result = backend.render(test_support::stone_view(starter_stone(), width, height,
                                                                renderer::ViewMode::engineering),
                                       true);
          if (!result || !result->frame) {
            state.SkipWithError("the reference backend did not render");
            break;
          }
          rendered = std::move(result->frame);
        }
        ViewportSurface surface = presenter->viewport_surface();
        const std::optional<ImTextureRef> texture = surface.present(&*rendered).texture;
        ImGui_ImplSDLRenderer3_NewFrame();
        ImDrawData* draw_data = ui.frame(window_width, window_height, [&] {
          test_support::starter_window_ui(window_width, window_height, texture);
        });
        SDL_SetRenderDrawColor(renderer, 18, 23, 31, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(draw_data, renderer);
        SDL_RenderPresent(renderer);
        if (frame == 200) settled_kib = shell::benchmarks::resident_kib();
        if (frame > 200) peak_kib = std::max(peak_kib, shell::benchmarks::resident_kib());
      }
    }
    state.counters["rss_settled_kib"] = settled_kib;
    state.counters["rss_end_kib"] = shell::benchmarks::resident_kib();
    state.counters["rss_growth_kib"] = peak_kib - settled_kib;
    presenter.reset();
    ImGui_ImplSDLRenderer3_Shutdown();
  }
  SDL_DestroyRenderer(renderer);
}
BENCHMARK(SoftwareMemoryOverResizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
