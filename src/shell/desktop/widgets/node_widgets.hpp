#pragma once

// The node widgets: how the workstation draws the semantic tree's nodes as
// Dear ImGui widgets within one frame, and what it writes down about each.
// One workstation per process, UI thread only: the state between calls is
// the frame context's (frame_context.hpp), not locked.
//
// A frame runs `begin_frame`, then `frame_snapshot` (every widget of the
// frame reads that one snapshot), then the widgets, which append to the
// per-frame collections; `mark_covered` and the readers follow before the
// next `begin_frame` empties them.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"

struct ImGuiWindow;

namespace orvel::shell::desktop::detail {

// ---- Frame state -----------------------------------------------------------

// The model's focus request the widgets are carrying out.
struct AppliedFocus {
  std::uint64_t sequence = 0;
  std::string id;
  std::int32_t pending = 0;
  bool pass_on = false;  // a status with buttons hands it to its first button
  bool has_rect = false;
  ImVec2 rect_min{0.0f, 0.0f};
  ImVec2 rect_max{0.0f, 0.0f};
  bool seen = false;
  std::int32_t misses = 0;
  // Asked again by the desktop, not by the model: ImGui's keyboard had left
  // the node the model still focuses. Dropping it tells the model nothing.
  bool renewed = false;
  // Dropped after the frames allowed without its node; a renewal, after the
  // frames allowed without its being carried out, its node drawn or not.
  bool dropped = false;
};

// One drawn thing of a node: what it showed, where, how much the window's
// clipping left of it and what covered it.
struct LedgerEntry {
  std::string id;
  std::string text;
  bool enabled = true;
  bool part = false;
  bool marker = false;
  bool names_node = false;
  ActionKind action = ActionKind::focus;
  std::uint32_t item_id = 0;
  // The item can hold ImGui's keyboard: neither left out of the keyboard's
  // walk nor disabled.
  bool navigable = false;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool clipped = false;
  float clip_bottom = 0.0f;
  float clip_top = 0.0f;
  float visible_fraction = 1.0f;
  bool cut_h = false;
  bool cut_v = false;
  float label_top = -1.0f;
  bool label_cut = false;
  bool behind_heading = false;
  bool window_scrolls = false;
  bool moved_by_command = false;
  // The window is one the user scrolled with the mouse wheel since the focus
  // last moved: the focus leaves it where the user put it.
  bool moved_by_wheel = false;
  std::string mark;
  std::string shown;
  bool draft_differs = false;
  float text_width = -1.0f;
  float room_width = -1.0f;
  bool whole_shown_below = false;
  ImDrawList* draw_list = nullptr;
  std::int32_t first_vertex = -1;
  std::int32_t end_vertex = -1;
  std::string facet;
  std::string covered_by;
};

// One item Dear ImGui reported through its item hooks.
struct DrawnItem {
  std::uint32_t id = 0;
  std::string label;
  std::string window;
  bool in_combo = false;
  bool legacy = false;       // drawn inside a legacy region
  std::string legacy_item;   // that region's ledger item
  bool exempt = false;
  bool clipped = false;
  bool navigable = true;
  // Where it stands on the screen: its top-left corner, and its size when
  // Dear ImGui reported it with its label.
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// A run of a wrapped text's lines drawn as one item, where Dear ImGui put
// it: every line of a run starts at the run's left edge.
struct WrapPiece {
  std::size_t first = 0;  // the run's first line
  std::size_t count = 0;  // how many lines it holds
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// One wrapped text: its lines as byte ranges and the limit each was wrapped
// at, and how its lines were drawn.
struct WrapEntry {
  std::string text;
  std::vector<TextLine> lines;
  std::vector<float> widths;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  std::vector<WrapPiece> pieces;
  float line_height = 0.0f;   // of the font it was drawn in
  std::uint32_t window = 0;   // the window it was drawn in
  // The face and size it was broken and drawn in; null: the frame's own.
  ImFont* font = nullptr;
  float font_size = 0.0f;
};

struct TooltipEntry {
  std::string id;
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float font_size = 0.0f;
};

void begin_frame();
std::shared_ptr<const TreeSnapshot> frame_snapshot(WorkstationModel& model);
const std::shared_ptr<const TreeSnapshot>& cached_snapshot();
WorkstationModel* frame_model();
AppliedFocus& applied_focus();
void act(WorkstationModel& model, std::string_view node_id, ActionKind kind, std::string value);
bool has(const Node& node, State state);
bool can(const Node& node, ActionKind kind);
const Node* node_named(const Node& root, std::string_view id);
std::string field_text(const Node& node);
std::string display(const Node& node);
std::vector<LedgerEntry>& frame_ledger();
std::vector<DrawnItem>& frame_items();
std::vector<WrapEntry>& frame_wraps();
std::vector<TooltipEntry>& frame_tooltips();
std::vector<std::string>& frame_bare_label_tiers();
std::optional<std::set<std::string>>& frame_selection_expected();

// ---- Drawn-item ledger -----------------------------------------------------

void record(const Node& node, std::string text, bool enabled);
void record_menu_item(const Node& node, std::string text, bool enabled);
void record_text(const Node& node, std::string text, ImVec2 pos);
void record_area(const Node& node, std::string text, ImVec2 min, ImVec2 max);
void record_marker(const Node& node, ImVec2 min, ImVec2 max);
void record_part(const Node& node, ActionKind kind);
void record_region(const Node& node);
// The place of a node whose pane draws nothing for it while a studio covers
// the pane: no ring, no focus work, no drawn bounds for the model. It lets
// the covering pass name the studio over a place the keyboard may hold.
void record_beneath_studio(const Node& node);
inline constexpr std::string_view beneath_studio_mark = "beneath-studio";
// Completes an entry from the current window (clip flags, visible share)
// and carries out the focus work the entry's node is owed.
LedgerEntry clipped(LedgerEntry entry);
void mark_covered();
bool in_clips(const LedgerEntry& entry);
bool seen(const LedgerEntry& entry);
// Whether the window covering the entry is a studio workspace's window: the
// docked panes stay drawn beneath the studio the user chose, hidden on
// purpose.
bool covered_by_studio(const LedgerEntry& entry);
std::set<ImGuiID>& scrolled_panels();
std::set<ImGuiID>& panels_moved_by_command();
std::set<ImGuiID>& panels_moved_by_wheel();
float& pending_label_top();
ImU32 focus_ring_colour();
ImU32 meet_ring_colour();
ImU32 choice_fill_colour(bool selected);
ImU32 row_mark_colour(bool replay_step);
ImU32 choice_underline_colour();

// ---- Focus, reveal and keyboard menus --------------------------------------

struct MenuKeysFrame {
  std::string chosen;
  std::vector<std::string> open;
  std::vector<std::string> close;
  bool underline_keys = false;
};

bool focus_requested_for(std::string_view node_id);
void keyboard_focus_here();
void focus_after_item(std::string_view node_id);
bool focus_pending();
bool reveal(const std::vector<std::string>& node_ids, bool by_command);
void scrolled_by_request();
// The current window was scrolled by the user's wheel this frame, also where
// the workstation turns a wheel over one window into another's scroll.
void scrolled_by_wheel();
MenuKeysFrame& menu_keys_frame();
// Once a frame, as the menu bar begins: last frame's open menus become the
// ones to close, and the model's keyboard walk (or the Alt key alone) says
// what is open, chosen and underlined now.
void renew_menu_keys(const WorkstationModel& model, bool alt_down);
void mark_menu_keys(const Node& node, bool centred);
void open_menu_by_keys(const Node& menu);
// Whether the UI has closed this menu of the bar since the keys last held it
// open, as a click outside it closes it. Such a menu is not opened again:
// the walk ends with it, as it ends when the UI closes a menu the mouse
// opened.
bool closed_by_ui(const Node& menu);
bool closed_by_keys(const Node& menu);
bool menu_or_dialog_open();
// Once a frame, after everything that can take or give back the keyboard
// has been drawn, and only while nothing over the panes holds the keys (a
// popup, menu or dialog, the keyboard walk of the menus, a press or a text
// composition under way): when ImGui's keyboard rests elsewhere than on the
// node the model focuses, which the window draws with the keyboard's frame,
// the model's focus is carried out again. With a studio shown over the
// panes (`studio`, its window; null in the design workspace) the keys are
// the studio's, and ImGui's keyboard left beneath it goes back to it.
void keep_keys_with_focus(WorkstationModel& model, ImGuiWindow* studio);
ImGuiID details_popup_id();
// Whether the window being drawn, or one of its child windows, holds the
// keyboard itself: while a popup, menu or combo it opened is open, that
// holds the keyboard and its keys are its own, so the window behind reads
// none of them. Every window that reads keys of its own asks this first.
bool window_holds_keys();

// ---- Text wrapping and tooltips --------------------------------------------

void text_wrapped(std::string_view text, float width);
// Continues on the current line: the first line at most `first_width`
// wide, the lines after it drawn under the first, reaching at most as far
// right as `rest_width` from the line's left edge.
void text_wrapped_flowing(std::string_view text, float first_width, float rest_width);
void show_tooltip(const Node& node);
void tooltip(const Node& node);

// ---- Item hooks ------------------------------------------------------------

void set_item_hooks(bool on);
bool item_hooks_on();

// ---- Field -------------------------------------------------------------------

void draw_field(WorkstationModel& model, const Node& node, float label_column);
void mark_refused(WorkstationModel& model, const Node& node);
bool field_owns_refusal(const WorkstationModel& model, const Node& node);
bool& typing_number_flag();
// True while the box that has the keyboard shows the committed value and
// nothing typed over it; cleared at the start of every frame.
bool& box_text_committed_flag();
// A text typed into the field whose box has the keyboard and not yet sent
// goes now, as it goes when a click takes the keyboard elsewhere, and the
// box lets go of the keyboard: for a key that opens something over the
// window, so that the field answers the text before anything else can.
// Nothing happens while no box has the keyboard or it holds nothing new.
void send_typed_text(WorkstationModel& model);
// Where the strip's Undo (0) and Redo (1) buttons were last drawn, as ImGui
// ids: a box that lets the keyboard go to one of them sends nothing.
std::array<ImGuiID, 2>& history_controls();
// The words under a refused field; empty when the node shows a bare mark.
std::string refusal_words(const WorkstationModel& model, const Node& node, const Node** refusal_node);

// ---- Buttons, choices and status lines ---------------------------------------

void draw_button(WorkstationModel& model, const Node& node, bool inline_, bool show_reason);
void draw_reason(const Node& node);
std::string disabled_reason(const Node& node);
void draw_choices(WorkstationModel& model, const Node& node);
void draw_choice(WorkstationModel& model, const Node& node, float width);
void draw_choice_name(const Node& node);
void draw_status(const Node& node, ImVec4 colour);
// A status whose value continues on the current line after what precedes it.
void draw_status_flowing(const Node& node, ImVec4 colour);
float status_height(const Node& node, float width);
bool draw_tree_selectable(std::string_view node_id, std::string_view label, bool selected, ImVec2 size);
// A button's label broken greedily at blanks into lines no wider than `width`.
std::string wrap_button_label(std::string_view text, float width);

// ---- Node drawing --------------------------------------------------------------

void draw_node(WorkstationModel& model, const Node& node);

// A node whose drawing a pane owns (the transform panel in the inspector,
// the copy-name dialog over the workstation): the pane hands the drawing
// over once, before the first frame, into the frame context held then, and
// `draw_node` then calls it for a node of that id instead of drawing the
// node itself. A later hand-over for the same id replaces the drawing.
using OwnDrawing = void (*)(WorkstationModel& model);
void set_own_drawing(std::string_view node_id, OwnDrawing drawing);

}  // namespace orvel::shell::desktop::detail
