#pragma once

// What the dockspace and the inspector keep from one frame to the next in
// the frame context (see frame_context.hpp): the values alone, so that the
// context can hold them below the panes and the frame that draw them.

#include <cstdint>
#include <string>

namespace orvel::shell::desktop::detail {

// The area the docked panes fill, in screen pixels.
struct DockArea {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// The inspector's memory between frames.
struct InspectorPaneState {
  std::int32_t opening_frames = 0;
  std::string subject;
  std::string replay_design_id;
  float footer_height = 0.0f;
  // The body's scroll asked for by a wheel over the transform footer, for
  // the next frame; negative when none.
  float footer_scroll_y = -1.0f;
};

// The Diagnostics details popup's memory between frames.
struct DetailsPopupState {
  bool was_open = false;
  bool pressed_on_button = false;
};

// The inspector's memory of the model's scroll requests: the last one it
// satisfied and for how many more frames that reveal is repeated.
struct InspectorReveal {
  std::uint64_t revealed = 0;
  std::int32_t settling = 0;
};

}  // namespace orvel::shell::desktop::detail
