#pragma once

// The viewport panel's record and what a presenter hands it for one frame.
//
// Each presenter (the GPU one and the software one) owns one `ViewportPanel`
// for the whole run, so the camera, the preview settings and the cached stone
// outlive any one frame and any device recovery. For each frame the presenter
// builds a `ViewportSurface`: which backend renders the stone, the panel's
// title and tooltip, and how a rendered frame becomes a texture Dear ImGui
// can draw.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "renderer/api/renderer.hpp"
#include "viewport/viewport.hpp"

namespace orvel::shell {
// The workstation's semantic model; the panel reads and dispatches through
// it, the presenters only pass it on.
class WorkstationModel;
}  // namespace orvel::shell

namespace orvel::shell::desktop::detail {

struct ViewportPanel {
  explicit ViewportPanel(bool gem_preview_available);

  viewport::Controller controller;
  // Pointer position (logical pixels) at the last hover pick.
  std::pair<float, float> hover_mouse{-1.0f, -1.0f};
  // The scene the last hover pick was made on (its address); 0 for none.
  std::uintptr_t hover_scene = 0;
  // The current press on the image has become a drag.
  bool dragged = false;
  // The session preview last handed to the controller (0: none), and whether
  // meet picking was on and the preview staged when it was handed over.
  std::uint64_t live_evaluation = 0;
  bool live_picking = false;
  bool live_staged = false;
  // What the controller's facet names were last built from: design id text,
  // revision, live evaluation, staged, picking, tiers labelled by index only.
  std::tuple<std::string, std::uint64_t, std::uint64_t, bool, bool, std::vector<std::string>>
      names_key{"", ~std::uint64_t{0}, 0, false, false, {}};
  // The transform staging number `offset` was computed for; -1 for none.
  std::int64_t offset_evaluation = -1;
  // Shown offset of the staged transform result.
  renderer::Vec3 offset{};
};

struct ViewportSurface {
  renderer::Backend& backend;
  const char* title = "";
  std::array<float, 4> accent{};  // RGBA, 0 to 1
  std::string renderer_label;     // first line of the title's tooltip
  std::string notice;             // further tooltip line; may be empty
  // The presenter's renderer status, published after each rendered frame;
  // null when the presenter keeps none.
  const renderer::RenderStatus* status = nullptr;
  // The backend is the CPU reference: every frame is rendered with capture
  // so that `present` receives it as pixels.
  bool reference = false;
  // Turns the frame just rendered (null when it has no CPU copy) into a
  // texture; empty when there is nothing to draw this frame.
  std::function<std::optional<ImTextureRef>(const renderer::ConformanceFrame*)> present;
};

// Draws the panel into the current Dear ImGui window, once per frame, inside
// the window that hosts the viewport.
void draw_viewport_panel(ViewportPanel& panel, ViewportSurface& surface, WorkstationModel& model,
                         application::Application& app);

}  // namespace orvel::shell::desktop::detail
