#pragma once

// The modal dialogs and the job window over everything else, drawn from the
// frame's snapshot (see node_widgets.hpp); every act goes back to the model.
// UI thread only.

#include <string_view>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// A modal's width on a display `display_width` wide: a margin of 24 on each
// side, never wider than 560.
float modal_width(float display_width);
// Draw the modal of "modal.new-design" or "modal.close" while the frame's
// snapshot holds it; nothing otherwise.
void draw_new_design_dialog(WorkstationModel& model);
void draw_close_question(WorkstationModel& model);
// The overlays of "window.project" (the job window and the modals), drawn
// after everything else; a modal whose node left the tree is closed.
void draw_overlays(WorkstationModel& model);
// The fraction a progress bar's value text stands for, read in the C
// locale's form whatever the process's locale; 0 for text that is no number.
float progress_fraction(std::string_view text);

}  // namespace orvel::shell::desktop::detail
