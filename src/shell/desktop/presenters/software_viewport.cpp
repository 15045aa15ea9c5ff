/*
 * Carries CPU-rendered frames into an SDL texture that the attached pane can show. draw builds a
 * new ViewportSurface and passes it to the pane; the callback in that surface leads back to
 * upload, which creates, refills or replaces texture_. Replaced textures wait in retired_, so
 * begin_frame has to run before draw, not between draw and the rendering of its draw data.
 */
#include "shell/desktop/presenters/software_viewport.hpp"

#include <SDL3/SDL.h>

#include <climits>
#include <cstddef>
#include <utility>

namespace orvel::shell::desktop::detail {
namespace {

// SDL takes sizes and row pitches as int.
bool fits_sdl(const renderer::ConformanceFrame& frame) noexcept {
  // The row pitch, width * 4, is later cast to int, so the widest frame accepted is 536870911
  // pixels, with a pitch of 2147483644.
  return frame.width <= INT_MAX / 4 && frame.height <= INT_MAX;
}

// A frame whose bytes do not cover its size cannot be uploaded: SDL would
// read past their end.
bool whole(const renderer::ConformanceFrame& frame) noexcept {
  // The width becomes size_t first so that the product is computed in that type. A 2 by 2 frame
  // needs 16 bytes; spare bytes are accepted.
  return frame.rgba.size() >= std::size_t{frame.width} * frame.height * 4;
}

}  // namespace

SoftwareViewport::SoftwareViewport(SDL_Renderer* renderer, renderer::Backend& backend)
    : renderer_(renderer), backend_(backend) {}

SoftwareViewport::~SoftwareViewport() {
  flush_retired();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void SoftwareViewport::begin_frame() { flush_retired(); }

void SoftwareViewport::flush_retired() {
  for (SDL_Texture* texture : retired_) SDL_DestroyTexture(texture);
  retired_.clear();
}

ViewportSurface SoftwareViewport::viewport_surface() {
  return ViewportSurface{
      backend_,
      "Reference view (no GPU)",
      {1.0f, 0.8f, 0.35f, 1.0f},
      "CPU reference",
      "No GPU: reference view; the gem preview needs the GPU renderer.",
      nullptr,
      true,
      [this](const renderer::ConformanceFrame* frame) { return upload(frame); }};
}

void SoftwareViewport::retire_texture() {
  if (texture_ != nullptr) retired_.push_back(texture_);
  texture_ = nullptr;
  texture_width_ = 0;
  texture_height_ = 0;
}

ViewportImage SoftwareViewport::upload(const renderer::ConformanceFrame* frame) {
  ViewportImage image;
  if (frame != nullptr) {
    if (texture_ == nullptr || texture_width_ != frame->width ||
        texture_height_ != frame->height) {
      // This also zeroes the stored size, so if creation then fails, texture_ stays null and the
      // next frame tries again.
      retire_texture();
      // RGBA32 is red, green, blue, alpha in memory, as the frame's bytes are.
      texture_ = fits_sdl(*frame) ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                                      SDL_TEXTUREACCESS_STREAMING,
                                                      static_cast<int>(frame->width),
                                                      static_cast<int>(frame->height))
                                  : nullptr;
      if (texture_ != nullptr) {
        texture_width_ = frame->width;
        texture_height_ = frame->height;
      }
    }
    // The size test comes first and short-circuits, keeping SDL_UpdateTexture away from a short
    // buffer.
    if (texture_ != nullptr &&
        !(whole(*frame) && SDL_UpdateTexture(texture_, nullptr, frame->rgba.data(),
                                              static_cast<int>(frame->width * 4)))) {
      retire_texture();
      image.pixels_lost = true;
    }
  }
  // A null frame skips the upload, so the texture from the last successful one is shown again.
  if (texture_ != nullptr) {
    image.texture = ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(texture_)));
  }
  return image;
}

void SoftwareViewport::attach_viewport(ViewportPane pane) { pane_ = std::move(pane); }

void SoftwareViewport::draw(WorkstationModel& model, application::Application& app) {
  if (!pane_.draw) return;
  ViewportSurface surface = viewport_surface();
  pane_.draw(surface, model, app);
}

}  // namespace orvel::shell::desktop::detail
