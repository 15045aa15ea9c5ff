// The GPU presenter's face: what the frame calls, forwarded to its state,
// and the viewport pane it draws through.
#include <utility>

#include "shell/desktop/presenters/gpu_presenter_impl.hpp"

namespace orvel::shell::desktop::detail {

GpuPresenter::GpuPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
GpuPresenter::~GpuPresenter() = default;

std::unique_ptr<GpuPresenter> GpuPresenter::create(SDL_Window* window, StartFailure& failure,
                                                   const StartFaults& faults) {
  auto impl = std::make_unique<Impl>(window);
  // On failure the local pointer destroys the partly initialised state, and no presenter is made.
  if (!impl->initialize(failure, faults)) return nullptr;
  return std::unique_ptr<GpuPresenter>(new GpuPresenter(std::move(impl)));
}

bool GpuPresenter::new_frame() {
  // Cleared at the start of each frame, so that viewport_drawn answers for the current frame only.
  impl_->viewport_drawn = false;
  return impl_->new_frame();
}

bool GpuPresenter::present(ImDrawData* draw_data, int width, int height, bool window_event,
                           std::uint64_t viewport_renders) {
  return impl_->present(draw_data, width, height, window_event, viewport_renders);
}

// Only raises flags; the picture is fetched later through take_capture, which gives nothing until
// capture_ready is set.
void GpuPresenter::request_capture() {
  impl_->capture_requested = true;
  impl_->captures_asked = true;
}

std::optional<Capture> GpuPresenter::take_capture() {
  if (!impl_->capture_ready) return std::nullopt;
  // Each capture is handed out once: the flag drops, and the exchange leaves an empty Capture
  // behind instead of a second copy of the pixels.
  impl_->capture_ready = false;
  return std::exchange(impl_->capture, Capture{});
}

const renderer::RenderStatus& GpuPresenter::status() const noexcept { return impl_->status; }
bool GpuPresenter::failed() const noexcept { return impl_->failed; }

bool GpuPresenter::processor_adapter() const noexcept { return impl_->processor; }

std::uint32_t GpuPresenter::recoveries() const noexcept { return impl_->recoveries; }
bool GpuPresenter::presented_last_frame() const noexcept { return impl_->presented; }

void GpuPresenter::withhold_surface_copy() {
  Impl& impl = *impl_;
  impl.surface_usage &= ~WGPUTextureUsage_CopySrc;
}

void GpuPresenter::draw_whole_frames() { impl_->whole_frames = true; }

// The wish is stored even when there is no backend to tell. A backend is given it only together
// with a processor adapter; on any other adapter it is told false.
void GpuPresenter::draft_changed_views(bool on) {
  impl_->drafts = on;
  if (impl_->backend) impl_->backend->set_first_frame_draft(impl_->processor && on);
}

// A copy, and empty when the kept picture was not used, so that parts from an earlier frame are
// not mistaken for current ones.
std::vector<PixelRect> GpuPresenter::drawn_parts() const {
  return impl_->kept_drawn ? impl_->kept.drawn() : std::vector<PixelRect>{};
}

// Only marks the loss as pending; no device is touched in this call.
void GpuPresenter::inject_device_loss(bool recoverable) noexcept {
  impl_->loss_pending = true;
  impl_->loss_unrecoverable = !recoverable;
}

// The surface refers to the backend, the status and the state behind this presenter without owning
// them, so it must not outlive the presenter or its backend. draw_viewport builds a new one for
// each call.
std::optional<ViewportSurface> GpuPresenter::viewport_surface() {
  if (!impl_->backend) return std::nullopt;
  const renderer::RenderStatus& status = impl_->status;
  return ViewportSurface{*impl_->backend,
                         "PREVIEW",
                         {0.55f, 0.8f, 1.0f, 1.0f},
                         status.backend_name + " \xC2\xB7 " + status.adapter,
                         "",
                         &impl_->status,
                         false,
                         [impl = impl_.get()](const renderer::ConformanceFrame*) {
                           // The conformance frame passed in is ignored; the image comes from the
                           // presenter's own state.
                           return impl->frame_image();
                         }};
}

void GpuPresenter::attach_viewport(ViewportPane pane) { impl_->pane = std::move(pane); }

void GpuPresenter::draw_viewport(WorkstationModel& model, application::Application& app) {
  // Set before the surface is checked, so viewport_drawn reports that the pane was asked for, even
  // when no backend or draw callback was there to fill it.
  impl_->viewport_drawn = true;
  // A presenter that failed to recover has no surface: it draws nothing
  // until the software presenter takes over.
  std::optional<ViewportSurface> surface = viewport_surface();
  if (surface && impl_->pane.draw) impl_->pane.draw(*surface, model, app);
}

bool GpuPresenter::viewport_drawn() const noexcept { return impl_->viewport_drawn; }

// The mode is passed on but not stored: without a set_mode callback in the attached pane, the call
// has no effect.
void GpuPresenter::set_view_mode(renderer::ViewMode mode) {
  if (impl_->pane.set_mode) impl_->pane.set_mode(mode);
}

std::size_t GpuPresenter::frame_views() const noexcept { return impl_->frame_views.size(); }
WGPUTextureFormat GpuPresenter::surface_format() const noexcept { return impl_->surface_format; }

}  // namespace orvel::shell::desktop::detail
