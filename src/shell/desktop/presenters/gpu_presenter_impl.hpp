#pragma once

// The GPU presenter's state: the WebGPU objects it owns, what it keeps of
// the last frame, and the steps its face forwards to. gpu_viewport.cpp does
// the WebGPU work; gpu_presenter.cpp is the face the frame calls.

#include <SDL3/SDL.h>
#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/wgpu/wgpu.hpp"
#include "shell/desktop/presenters/gpu_kept_picture.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/shown_frame.hpp"

namespace orvel::shell::desktop::detail {

class GpuPresenter::Impl {
 public:
  explicit Impl(SDL_Window* window) : window(window) {}
  ~Impl() { release(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool initialize(StartFailure& failure, const StartFaults& faults);
  void configure(std::int32_t width, std::int32_t height);
  void release();
  bool recover();
  bool new_frame();
  bool present(ImDrawData* draw_data, int width, int height, bool window_event,
               std::uint64_t viewport_renders);
  ViewportImage frame_image();

  void release_frame_views() {
    for (WGPUTextureView view : frame_views) wgpuTextureViewRelease(view);
    frame_views.clear();
  }

  void store_capture(Capture taken) {
    capture = std::move(taken);
    capture_ready = true;
  }

  // Whether frames are drawn into the kept picture and shown from it,
  // rather than drawn whole into the surface.
  bool keeping() const noexcept { return processor && !whole_frames; }

  // The usage the surface should be configured with now.
  WGPUTextureUsage wanted_usage() const noexcept {
    if (keeping()) return WGPUTextureUsage_RenderAttachment;
    return captures_asked ? surface_usage : WGPUTextureUsage_RenderAttachment;
  }

  // The frame drawn once more into a texture of its own and read back: for
  // a surface that cannot be copied from, or a frame without a surface
  // texture.
  void capture_aside(ImDrawData* draw_data, int width, int height);

  SDL_Window* window;
  std::shared_ptr<renderer::wgpu::Context> context;
  WGPUSurface surface = nullptr;
  WGPUTextureFormat surface_format = WGPUTextureFormat_Undefined;
  WGPUCompositeAlphaMode alpha_mode = WGPUCompositeAlphaMode_Auto;
  // With CopySrc among them, a capture reads the surface's own texture.
  // The surface asks for it only once a capture was asked for: on some
  // platforms a texture that can be copied from costs every frame a little.
  WGPUTextureUsage surface_usage = WGPUTextureUsage_RenderAttachment;
  bool captures_asked = false;
  // Every frame is drawn whole into the surface, as on a graphics card.
  bool whole_frames = false;
  KeptPicture kept;
  bool kept_drawn = false;  // the last `present` drew into the kept picture
  WGPUTextureUsage configured_usage = WGPUTextureUsage_None;
  std::int32_t configured_width = 0;
  std::int32_t configured_height = 0;
  // The largest surface side the device takes; a larger one aborts the
  // process inside the implementation rather than failing.
  std::int32_t largest_side = 0;
  bool ui_backend_ready = false;
  SDL_MetalView metal_view = nullptr;  // macOS only; the X11 window is SDL's own
  bool loss_pending = false;
  bool failed = false;
  bool loss_unrecoverable = false;
  std::uint32_t recoveries = 0;
  bool presented = true;
  std::unique_ptr<renderer::wgpu::Backend> backend;
  renderer::RenderStatus status;
  bool processor = false;  // the adapter traces on the processor
  bool drafts = true;      // a changed view first shows a draft there
  std::vector<WGPUTextureView> frame_views;
  bool capture_requested = false;
  Capture capture;
  bool capture_ready = false;
  // The picture on the window, and this frame's draw data to compare with it.
  ShownFrame shown;
  std::vector<std::byte> next_draw;
  ViewportPane pane;
  bool viewport_drawn = false;  // `draw_viewport` ran in the current frame

 private:
  bool create_surface(StartFailure& failure);
  bool choose_format(StartFailure& failure);
};

}  // namespace orvel::shell::desktop::detail
