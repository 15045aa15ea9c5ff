#pragma once

// Dear ImGui's SDL renderer backend sets the draw colour and blend mode it
// needs for each command and reads them back as it left them; a step that
// draws through the same renderer between its commands puts them back when
// it is done.

#include <SDL3/SDL.h>

namespace orvel::shell::desktop::detail {

class DrawStateKept {
 public:
  explicit DrawStateKept(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_GetRenderDrawColor(renderer_, &r_, &g_, &b_, &a_);
    SDL_GetRenderDrawBlendMode(renderer_, &blend_);
  }
  ~DrawStateKept() {
    SDL_SetRenderDrawColor(renderer_, r_, g_, b_, a_);
    SDL_SetRenderDrawBlendMode(renderer_, blend_);
  }
  DrawStateKept(const DrawStateKept&) = delete;
  DrawStateKept& operator=(const DrawStateKept&) = delete;

 private:
  SDL_Renderer* renderer_;
  Uint8 r_ = 0;
  Uint8 g_ = 0;
  Uint8 b_ = 0;
  Uint8 a_ = 0;
  SDL_BlendMode blend_ = SDL_BLENDMODE_NONE;
};

}  // namespace orvel::shell::desktop::detail
