#pragma once

// The live facet inspector: the node "live-facet" of the frame's snapshot
// drawn as a header card that always stays in view (the tier's title, the
// landing block, the status line, the notices and warnings that fit, Cut
// and Cancel and, while points are locked, the angle, index and depth
// fields) above a scrolling body holding everything else. Header lines
// with no room move to the top of the body, and the model hears which, so
// that it can offer the "more lines below" button.
//
// The panel reads the model only through the open session, the frame's
// snapshot and the pending scroll request, and writes back only what did
// not fit and the node widgets' acts. UI thread only, inside a frame that
// took its snapshot; the flags below are per process, one UI per process.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// One candidate line of the header and how tall it would be drawn.
struct HeaderLine {
  std::string id;
  float height = 0.0f;
};

struct HeaderLayout {
  std::vector<std::string> shown;     // in line order
  std::vector<std::string> overflow;  // in line order
};

// Stacks `lines` in order while they fit in `budget`, keeping room for the
// more button (`more_height`) under every line but the last; once one line
// overflows, every later one does too, so the header never skips a line
// for a smaller one after it. A NaN height never fits.
HeaderLayout layout_header(const std::vector<HeaderLine>& lines, float budget, float more_height);

// Whether a numeric field was being typed into during this frame's drawing
// (the header clears it first thing each frame).
bool live_number_typing();

// True while points are locked and keyboard focus is on a pinned child of
// "live-facet": the body then flattens its navigation into the header's.
bool& header_ring();
bool live_facet_header_ring();

// Draws the header; nothing without an open session. Must be called before
// the body in each frame: the body reads what the header decided.
void draw_live_facet_header(WorkstationModel& model);
// Draws every control the header did not, and carries out the model's
// scroll request once: `last_revealed` is the number of the last request
// carried out, kept by the caller across frames.
void draw_live_facet_body(WorkstationModel& model, std::uint64_t& last_revealed);
// The inspector's outcome lines: the export line always and the refusal
// unless one of the inspector's fields shows it itself. True when it drew
// either.
bool draw_inspector_outcome(WorkstationModel& model);

// The whole panel as the inspector draws it: the header, then the body in
// the child region "##inspector.body" filling the height left. False, with
// nothing drawn, when no live facet session is open.
bool draw_live_facet_panel(WorkstationModel& model, std::uint64_t& last_revealed);

}  // namespace orvel::shell::desktop::detail
