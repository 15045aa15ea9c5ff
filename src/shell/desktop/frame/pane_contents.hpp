#pragma once

// What each docked pane draws: the project tree's rows, the viewport, the
// facet table, the inspector with its replay section and the diagnostics
// line with its details popup. UI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "application/application.hpp"
#include "shell/desktop/frame/dock_panes.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/widgets/pane_memories.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Whether the inspector keeps its replay section: the replay stands past its
// start (remembering `design_id` as the design it was stepped on), or it
// stands at the start of that same design with no editing session open.
bool replay_section_shown(std::uint64_t cursor, const std::optional<std::string>& current_design,
                          bool session_open, std::string& design_id);

// The inspector's memory between frames, in the frame context.
InspectorPaneState& inspector_pane_state();

// The inspector body's scroll as the wheel over the footer moves it.
struct BodyScroll {
  float y = 0.0f;
  float max_y = 0.0f;
  float height = 0.0f;
};
float footer_wheel_scroll(const BodyScroll& body, float wheel, float font_size);

// The Diagnostics details popup's memory between frames, in the frame
// context.
DetailsPopupState& details_popup_state();

// The five panes and the covering probe.
void draw_panes(WorkstationModel& model, application::Application& app, const GemView& view, PanelMemory& memory);

}  // namespace orvel::shell::desktop::detail
