#pragma once

// The transform panel of the inspector: the open transform session's node
// "transform" drawn as a header card that stays in view (title, what was
// already applied, Apply / Apply to a copy / Cancel, the status sentence
// and any refusal), a scrolling body with everything else and a footer
// that counts the rows below the visible part; and the modal that names
// the copy Apply to a copy makes.
//
// The panel never changes the session itself: every act goes through the
// node widgets, which send semantic actions to the model. UI thread only,
// inside a frame that took its snapshot (`frame_snapshot`).

#include <cstdint>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Each does nothing (and the footer height is 0) unless a transform session
// is open and the frame's snapshot holds the node "transform".
void draw_transform_header(WorkstationModel& model);
// `revealed` is the caller's memory of the last scroll request carried out;
// a request with that serial is not carried out again.
void draw_transform_body(WorkstationModel& model, std::uint64_t& revealed);
float transform_footer_height(WorkstationModel& model);
void draw_transform_footer(WorkstationModel& model);

// The whole panel as the inspector draws it: the header, then the body in
// the child region "##inspector.body" that fills the height left less the
// footer's, then the footer below it.
void draw_transform_inspector(WorkstationModel& model);
// The inspector's memory of the last scroll request it carried out.
std::uint64_t& transform_revealed();

// Draws the copy-name modal whenever the snapshot holds "modal.copy-name".
void draw_copy_name_dialog(WorkstationModel& model);

// Hands the two drawings above to the node widgets for the nodes
// "transform" and "modal.copy-name".
void hand_over_transform_drawings();

}  // namespace orvel::shell::desktop::detail
