#pragma once

// The GPU presenter: puts the whole window on screen through WebGPU and
// hands the viewport pane the WebGPU renderer backend that draws its stone
// offscreen, with the backend's colour view as the image to show.
//
// The frame drives it: `new_frame` before the UI frame starts (it recovers a
// lost device there, tearing every WebGPU object down and running the whole
// initialisation again, once per loss), `viewport_surface` when the
// workstation reaches the viewport, `present` once the UI is in draw data,
// and for scripted runs `request_capture` before and `take_capture` after
// `present`.
// A presenter that failed to recover stays failed; the frame then falls back
// to the software presenter for good.
//
// The window surface comes from the window's Metal layer on macOS and from
// its X11 window elsewhere, so that Linux runs (Xvfb with Mesa's CPU Vulkan
// driver in CI) take the same path as the Mac.
//
// UI thread only. The device's asynchronous reports reach it through the
// WebGPU context, which records them under its own lock.

#include <webgpu/webgpu.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "renderer/api/renderer.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_capture.hpp"
#include "shell/desktop/presenters/ui_damage.hpp"
#include "shell/desktop/presenters/viewport_surface.hpp"

struct SDL_Window;
struct ImDrawData;

namespace orvel::shell::desktop::detail {

class GpuPresenter {
 public:
  // Null on failure, with `failure` naming the stage and the detail; every
  // WebGPU object made before the failure is released again.
  static std::unique_ptr<GpuPresenter> create(SDL_Window* window, StartFailure& failure,
                                              const StartFaults& faults);
  ~GpuPresenter();
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;
  GpuPresenter(GpuPresenter&&) = delete;
  GpuPresenter& operator=(GpuPresenter&&) = delete;

  // Releases the last frame's view references and recovers a pending loss;
  // false once the presenter has failed for good.
  bool new_frame();
  // Renders the UI into the window surface; width and height are the
  // window's frame pixels. `window_event`: the frame handled an event of
  // the window (`asks_for_present`), after which the window is always
  // presented afresh; without one, a frame that would show just what the
  // window shows is not presented again (see shown_frame.hpp). `viewport_renders`: how many
  // times the viewport has rendered its image so far, for the window shows
  // a new picture after a render even when its UI did not change. True
  // when nothing went wrong this frame, also when nothing was presented;
  // false when an error was recorded in `status` or the presenter has
  // failed.
  bool present(ImDrawData* draw_data, int width, int height, bool window_event,
               std::uint64_t viewport_renders);
  void request_capture();
  // The capture the last `present` made, once; none when there is none.
  std::optional<Capture> take_capture();

  const renderer::RenderStatus& status() const noexcept;
  bool failed() const noexcept;
  // The adapter traces on the processor, where a gem preview frame costs a
  // large part of a second.
  bool processor_adapter() const noexcept;
  std::uint32_t recoveries() const noexcept;
  // False when the last `present` put nothing on the window (the window was
  // kept as it was, or could not be presented to): then no swap chain paces
  // the frame loop.
  bool presented_last_frame() const noexcept;
  // Until the presenter starts over, the surface counts as one that cannot
  // be copied from or into, as some platforms' surfaces are: each frame is
  // drawn whole into it, and each capture draws its frame once more into a
  // texture of its own.
  void withhold_surface_copy();
  // Until the presenter starts over, each frame is drawn whole into the
  // surface, as on a graphics card, instead of only what changed into the
  // kept picture.
  void draw_whole_frames();
  // Whether a changed view first shows a draft of the gem preview on an
  // adapter that traces on the processor (on at first, and kept across a
  // recovery). Off while the preview is finished in the frame it changes:
  // nobody sees the draft then, and it costs a quarter of a sample.
  void draft_changed_views(bool on);
  // The parts of the window the last `present` drew again into the kept
  // picture; none when it drew none there (no kept picture, nothing
  // changed, nothing presented).
  std::vector<PixelRect> drawn_parts() const;
  // The next `new_frame` starts over; with `recoverable` false that attempt
  // fails as a real unrecoverable loss would.
  void inject_device_loss(bool recoverable) noexcept;

  // What the viewport pane draws with this frame; none while no renderer
  // backend exists (a presenter that failed to recover).
  std::optional<ViewportSurface> viewport_surface();
  // The pane `draw_viewport` draws and `set_view_mode` switches; the run
  // attaches it with the pane it made for this presenter.
  void attach_viewport(ViewportPane pane);
  // Draws the attached viewport pane through this presenter, at most once a
  // frame; nothing while no renderer backend exists.
  void draw_viewport(WorkstationModel& model, application::Application& app);
  // `draw_viewport` ran in the current frame (cleared by `new_frame`).
  bool viewport_drawn() const noexcept;
  // The attached pane's view: the gem preview or the engineering view.
  void set_view_mode(renderer::ViewMode mode);
  // View references taken for the UI this frame, all released by `present`.
  std::size_t frame_views() const noexcept;
  WGPUTextureFormat surface_format() const noexcept;

  class Impl;

 private:
  explicit GpuPresenter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// How many times this process has asked a WebGPU adapter for a presenter's
// device: one per successful start and one per recovery attempt.
std::uint64_t gpu_device_requests() noexcept;

}  // namespace orvel::shell::desktop::detail
