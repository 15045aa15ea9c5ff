#pragma once

// What the presenters' tests and benchmarks share: a Dear ImGui context of
// their own, one UI frame built into it, the starter window's UI, and an SDL
// window on a chosen video driver.

#include <SDL3/SDL.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::test_support {

// A Dear ImGui context with the Inter faces loaded, no ini file, made
// current for its lifetime, and a frame context of its own held as long,
// as a run holds one.
class UiContext {
 public:
  UiContext();
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  // One UI frame of the given size in pixels (scale 1): `build` draws it
  // between NewFrame and Render.
  ImDrawData* frame(int width, int height, const std::function<void()>& build);

 private:
  shell::desktop::detail::FrameContext frame_context_;
  shell::desktop::detail::FrameContextHold frame_hold_{frame_context_};
  ImGuiContext* context_;
};

// The window a user sees first: the menu bar, the project with its one
// design, the facet table of the starter design's three tiers, the
// inspector, and the viewport showing `viewport` when there is one.
void starter_window_ui(float width, float height, std::optional<ImTextureRef> viewport);

// SDL's video on one driver ("x11", "offscreen") with one window; the
// window is shown unless `hidden`. `error` says what failed when `window`
// is null.
class SdlWindow {
 public:
  SdlWindow(const char* driver, int width, int height, bool hidden = false);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* window = nullptr;
  std::string error;
};

}  // namespace orvel::test_support
