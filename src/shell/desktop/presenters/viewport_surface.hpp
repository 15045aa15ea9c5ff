#pragma once

// What a presenter hands the viewport pane for one frame: which backend
// renders the stone, how the pane titles it, and how a rendered frame
// becomes an image Dear ImGui can draw (the frame's pixels uploaded into a
// texture, or the GPU backend's colour view). The pane owns its panel and
// draws it; a presenter knows nothing of the panel.

#include <imgui.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "renderer/api/renderer.hpp"

namespace orvel::application {
class Application;
}
namespace orvel::shell {
class WorkstationModel;
}

namespace orvel::shell::desktop::detail {

// The image a presenter made of the frame just rendered.
struct ViewportImage {
  // What the UI draws; none when there is nothing to draw this frame.
  std::optional<ImTextureRef> texture;
  // The frame's pixels did not reach the texture, which went with them:
  // the pane must render a new frame to have something to show.
  bool pixels_lost = false;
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
  // Turns the frame just rendered (null when it has no CPU copy) into the
  // image the pane draws.
  std::function<ViewportImage(const renderer::ConformanceFrame*)> present;
};

// The viewport pane as a presenter reaches it. The run owns the pane, which
// stands above the presenters, so it hands each presenter the pane's
// drawing and its switch of view mode instead of the pane itself.
struct ViewportPane {
  std::function<void(ViewportSurface&, WorkstationModel&, application::Application&)> draw;
  std::function<void(renderer::ViewMode)> set_mode;
};

}  // namespace orvel::shell::desktop::detail
