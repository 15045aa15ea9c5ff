#pragma once

// The Optical Lab's window: its drawing, from the lab's state and rules
// (optics_rules), which it forwards the user's choices to.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// ---- Drawing (UI thread, inside a UI frame) ----------------------------------------------

// "Material", then a button naming row `chosen` of the optical material
// table with a drop-down mark; its popup `popup` lists every row. The row
// picked this frame, or -1. The Cut Studio picks its material the same way.
int draw_material_picker(const char* button, const char* popup, std::int32_t chosen, float width,
                         bool medium_label);

// The Optical Lab for this frame; nothing while `state.open` is false.
void draw_optics_lab(WorkstationModel& model, OpticsPanelState& state);
// The right pane's two tabs; `width` the pane's width, `height` the panel's
// available height.
void draw_optimizer_tab(WorkstationModel& model, const LabView& view, OpticsPanelState& state, float width,
                        float height);
void draw_matrix_tab(const LabView& view, OpticsPanelState& state, float width);
// The optimizer's heat map of `result` in a frame at (`x`, `y`), `width` ×
// `height`: the cell `selected` ringed, the cell `hovered` outlined. Draws
// into the current window and takes no input.
void draw_merit_map(const authoring::AngleMeritResult& result, float x, float y, float width, float height,
                    std::optional<std::size_t> selected, std::optional<std::size_t> hovered);

}  // namespace orvel::shell::desktop::detail
