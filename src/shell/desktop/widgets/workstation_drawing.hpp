#pragma once

// The workstation's drawing beyond the single node widgets: the menus and
// their items, the modal dialogs and the job window over everything else,
// the inspector of the selected tier and the facet table. Each draws from
// the frame's snapshot (see node_widgets.hpp) and hands every user act back
// to the model; none changes the Work itself. UI thread only.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ---- Menus -------------------------------------------------------------------

// Called with a clicked item; true when it handled the item itself, so that
// the item's own invoke is not sent.
using MenuIntercept = std::function<bool(const Node&)>;

// How an item shows its value: "on" and "off" are the values of toggles,
// which show their state as a check mark; any other value is the item's key
// chord, beside a check mark only for a selected item.
struct MenuItemLook {
  bool checked = false;
  std::string shortcut;  // empty: none
};
MenuItemLook menu_item_look(const Node& item);

// Draws the children of `menu` inside the open menu, recursing into submenus.
void draw_menu_items(WorkstationModel& model, const Node& menu, const MenuIntercept& intercept);
// Draws the children of "menu.design", with separators before the groups
// that start at editing a facet, removing a tier and committing a facet.
void draw_design_menu_items(WorkstationModel& model);

// ---- Modal dialogs and overlays ---------------------------------------------------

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

// ---- The selected tier's inspector -------------------------------------------------

// The inspector's groups: 0 the selected tier, 1 optics and material, 2
// planning size and weight, 3 proportions and lineage.
int inspector_group(std::string_view node_id);
std::string_view inspector_heading(int group);
// The group of each heading, in drawing order: one at every change of group
// among the children drawn.
std::vector<int> inspector_headings(const Node& inspector);
// The widest "name:" label among the fields of groups 1 and 2, measured by
// `measure`; 0 for a group without fields. Index 0 is unused.
std::array<float, 3> inspector_label_widths(const Node& inspector,
                                            const std::function<float(std::string_view)>& measure);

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
InspectorReveal& inspector_reveal();

// Draws the children of "inspector" under their group headings into the
// current window and carries out the scroll requests aimed at it.
void draw_selected_tier(WorkstationModel& model);

// ---- The facet table ------------------------------------------------------------------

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

}  // namespace orvel::shell::desktop::detail
