#pragma once

// The presentation view: the stone alone over the whole window with its
// title and caption, replacing the workstation while the tree holds it. UI
// thread only.

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "shell/desktop/frame/dock_panes.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Where the title and caption go over a viewport drawn at (x, y, w, h).
struct PresentationPlacement {
  bool has_caption = false;
  bool beside = true;  // the caption fits beside the title
  float wrap = 0.0f;
  std::vector<TextLine> lines;
  ImVec2 caption_min{0.0f, 0.0f};
  ImVec2 caption_max{0.0f, 0.0f};
  ImVec2 title_pos{0.0f, 0.0f};
};
PresentationPlacement place_presentation(ImVec4 view, ImVec2 title_size, const std::optional<std::string>& caption,
                                         float line_height, const std::function<float(std::string_view)>& measure);

// Whether the "presentation-validation" probe has raised its modal in this run.
bool& presentation_probe_raised();

// Draws the presentation view, then the overlays, and tells the model that
// no menu is open.
void draw_presentation_view(WorkstationModel& model, application::Application& app, const GemView& view);

}  // namespace orvel::shell::desktop::detail
