#pragma once

// SDL's software renderer over a surface of the window's format, with a Dear
// ImGui context whose SDL renderer backend draws into it: what the software
// presenter's tests draw with and read back.

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvel::shell::desktop::testing {

class SoftwareSurfaceRig {
 public:
  SoftwareSurfaceRig(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_XRGB8888);
    renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
    if (renderer_ != nullptr) backend_ = ImGui_ImplSDLRenderer3_Init(renderer_);
  }
  ~SoftwareSurfaceRig() {
    if (backend_) ImGui_ImplSDLRenderer3_Shutdown();
    ImGui::DestroyContext(context_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_DestroySurface(surface_);
  }
  SoftwareSurfaceRig(const SoftwareSurfaceRig&) = delete;
  SoftwareSurfaceRig& operator=(const SoftwareSurfaceRig&) = delete;

  bool ready() const { return backend_; }
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }

  // The surface's pixels, row after row, once the renderer has drawn all it
  // was given.
  std::vector<std::uint32_t> pixels() const {
    SDL_FlushRenderer(renderer_);
    std::vector<std::uint32_t> read(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      std::memcpy(read.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                  static_cast<const std::uint8_t*>(surface_->pixels) +
                      static_cast<std::ptrdiff_t>(y) * surface_->pitch,
                  static_cast<std::size_t>(width_) * 4);
    }
    return read;
  }

 private:
  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  ImGuiContext* context_ = nullptr;
  bool backend_ = false;
};

}  // namespace orvel::shell::desktop::testing
