#pragma once

// The software presenter: shows the viewport when no GPU presenter is there
// (asked for, no display, no usable device, or a loss that could not be
// recovered). The CPU reference backend renders the stone; each rendered
// frame is uploaded into a streaming texture of the SDL renderer that draws
// the whole window, and the viewport pane draws that texture. The frame owns that renderer, the UI's renderer backend
// and the reference backend, and presents the window itself.
//
// A texture named by the draw data of the frame being built is never
// destroyed in that frame: a replaced or failed texture is retired, and the
// next `begin_frame`, after the frame has been rendered and presented,
// destroys it.
//
// UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "renderer/api/renderer.hpp"
#include "shell/desktop/presenters/viewport_surface.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace orvel::shell::desktop::detail {

class SoftwareViewport {
 public:
  // Neither pointer nor backend is owned; both must outlive the presenter.
  SoftwareViewport(SDL_Renderer* renderer, renderer::Backend& backend);
  // Destroys the retired textures, then the current one.
  ~SoftwareViewport();
  SoftwareViewport(const SoftwareViewport&) = delete;
  SoftwareViewport& operator=(const SoftwareViewport&) = delete;
  SoftwareViewport(SoftwareViewport&&) = delete;
  SoftwareViewport& operator=(SoftwareViewport&&) = delete;

  // Destroys the textures retired during the last frame; once per frame,
  // before the UI frame starts.
  void begin_frame();
  void flush_retired();

  // What the viewport pane draws with this frame.
  ViewportSurface viewport_surface();
  // The pane `draw` draws; the run attaches the pane it made for this
  // presenter.
  void attach_viewport(ViewportPane pane);
  // Draws the attached viewport pane through this presenter.
  void draw(WorkstationModel& model, application::Application& app);
  SDL_Texture* texture() const noexcept { return texture_; }
  const std::vector<SDL_Texture*>& retired() const noexcept { return retired_; }
  std::uint32_t texture_width() const noexcept { return texture_width_; }
  std::uint32_t texture_height() const noexcept { return texture_height_; }

 private:
  ViewportImage upload(const renderer::ConformanceFrame* frame);
  void retire_texture();

  SDL_Renderer* renderer_;
  renderer::Backend& backend_;
  ViewportPane pane_;
  SDL_Texture* texture_ = nullptr;
  std::vector<SDL_Texture*> retired_;
  std::uint32_t texture_width_ = 0;
  std::uint32_t texture_height_ = 0;
};

}  // namespace orvel::shell::desktop::detail
