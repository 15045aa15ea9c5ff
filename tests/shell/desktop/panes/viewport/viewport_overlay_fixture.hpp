#pragma once

// What the viewport overlay tests share: a bare scene looking down the z
// axis at the origin, a canvas over a headless frame's window, and counts
// of a draw list's vertices by colour.

#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "renderer/api/renderer.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"

namespace orvel::shell::desktop::testing {

// 400 × 300 frame pixels, perspective, the eye 10 out on +z.
inline renderer::SceneSnapshot looking_down_z() {
  renderer::SceneSnapshot scene;
  scene.camera.eye = {0.0, 0.0, 10.0};
  scene.camera.target = {0.0, 0.0, 0.0};
  scene.camera.up = {0.0, 1.0, 0.0};
  scene.camera.near = 0.1;
  scene.camera.far = 100.0;
  scene.display.width = 400;
  scene.display.height = 300;
  return scene;
}

inline detail::OverlayCanvas canvas_over(ImDrawList* list, ImVec2 min = ImVec2(20.0f, 30.0f),
                                         ImVec2 max = ImVec2(420.0f, 330.0f)) {
  return detail::OverlayCanvas{list, min, max, 1.0f, 1.0f};
}

// Vertices of the list drawn in exactly this colour from `first` on.
inline std::size_t vertices_of(const ImDrawList& list, ImU32 colour, int first = 0) {
  std::size_t count = 0;
  for (int i = first; i < list.VtxBuffer.Size; ++i) {
    if (list.VtxBuffer[i].col == colour) ++count;
  }
  return count;
}

}  // namespace orvel::shell::desktop::testing
