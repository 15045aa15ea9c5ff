#pragma once

// The facet table of "facet.table", drawn from the frame's snapshot (see
// node_widgets.hpp) into the current window; a click goes back to the
// model. UI thread only.

#include <cstdint>
#include <string>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The facet table's memory between frames: the row it keeps in view and
// the model's scroll requests it served.
struct TableState {
  std::string anchor_id;           // the anchor row on the previous frame
  std::uint64_t anchor_index = 0;  // its position among the rows then
  std::string scroll_target;       // the row being brought to the top; empty when none
  std::int32_t settle_frames = 0;  // frames the target has already stood in place
  std::uint64_t reveal_served = 0;
};

// Draws the caption and the table of "facet.table" into the current window:
// the row of the replay step, else the first selected facet, else the first
// facet of the tier selected in the project tree is brought under the
// header when it changes; the user's own scrolling wins; a row is never
// left half under the header; a click selects the row's facet.
void draw_facet_table(WorkstationModel& model, TableState& state);

// The row the table keeps in view and its position among the rows (with
// none, an empty id and the number of rows).
struct TableAnchor {
  std::string id;
  std::uint64_t index = 0;
};
TableAnchor facet_table_anchor(const Node& table, const std::string& selected_tier);

// Up and Down while the keyboard is on the table: the facet of the row
// before or after the current one (the selected facet's row, else the
// anchor's, which the first key selects) is selected, as in a list, and the
// keyboard stays on the table. False when the keyboard is elsewhere or the
// table has no row.
bool walk_facet_table(WorkstationModel& model, bool backward);

}  // namespace orvel::shell::desktop::detail
