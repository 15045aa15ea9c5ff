#pragma once

// The screen audit: after a scripted step's frame is rendered, does what was
// drawn (the ledger, the item hooks, the wrap cache, the tooltips, Dear
// ImGui's focus and the frame's draw data) agree with the semantic tree it
// was drawn from? The answer is one line, the first disagreement found, or
// the empty text. The audit only reads; it never changes the frame's state.
//
// The checks run over an `AuditView`, everything the audit reads gathered in
// one record, so that each rule can be driven by a small synthetic frame;
// `screen_audit` gathers the view from the live frame and is the one entry
// the runner calls.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Every answer the audit can give. Each phrase is a pattern whose "{}" are
// filled in order: most begin with the node id.
enum class Finding : std::uint8_t {
  not_in_tree,
  cut_at_edge,
  covered,
  whole_text_cut,
  ellipsis_alone,
  part_action,
  cut_top_bottom,
  shows_code,
  too_narrow,
  off_screen,
  tree_labels,
  tree_names,
  enabled_on_screen,
  disabled_on_screen,
  tree_says,
  wrapped_wider,
  broken_mid_word,
  wrapped_by_hand,
  wrap_broken_again,
  wrap_left_of_first,
  wrap_drawn_over,
  tooltip_wide,
  tooltip_past_edge,
  focus_differs,
  focus_without_node,
  caret_read_only,
  invalid_unmarked,
  invalid_unquoted,
  invalid_not_shown,
  covered_by_tooltip,
  covers_stone,
  drawn_without_node,
  scrolled_without_node,
  offered_not_drawn,
  // The panels' and the viewport's own checks.
  no_gem_view,
  gem_view_not_filling,
  stone_not_filling,
  hidden_by_presentation,
  behind_heading,
  row_untinted,
  row_hue_only,
  design_marked_not_current,
  current_design_unmarked,
  scrolled_row_on_screen,
  choice_marked_not_chosen,
  chosen_unmarked,
  below_miscounted,
  focused_chosen_fill,
  focused_choice_fill,
  row_mark_near,
  viewport_ring_missing,
  viewport_ring_hidden,
  label_mark_wrong,
  selection_mark_wrong,
  meet_without_place,
  meet_without_ring,
  pinned_not_drawn,
  pinned_out_of_view,
  header_too_tall,
  notice_not_in_header,
  labels_none_but_drawn,
  labels_on_none_drawn,
  highlighted_not_one,
  highlighted_not_named,
  highlighted_not_drawn,
  under_highlighted_label,
  focused_not_drawn,
  focused_without_ring,
  focused_not_in_view,
  bare_labels,
  menu_not_drawn,
  tree_item_not_drawn,
  title_differs,
  viewport_scrolls,
  row_out_of_table,
  mast_out_of_view,
  pane_parted,
};

inline constexpr std::array<std::string_view, 77> finding_patterns{
    "{} (not in the tree)",
    "{} (cut off at the panel's edge)",
    "{} (covered by {})",
    "{} (a whole text cut: {} px in {} px)",
    "{} (an ellipsis with no whole text one step away)",
    "{} (a part offers an action the node lacks)",
    "{} (cut off at the panel's top or bottom)",
    "{} (shows a code: \"{}\")",
    "{} (drawn too narrow to read: {} px)",
    "{} (drawn off screen)",
    "{} (shows \"{}\", the tree labels it \"{}\")",
    "{} (shows \"{}\", tree names it \"{}\")",
    "{} (enabled on screen)",
    "{} (disabled on screen)",
    "{} (shows \"{}\", tree says \"{}\")",
    "\"{}\" (a wrapped line wider than its {} px)",
    "\"{}\" (broken mid-word, in \"{}\")",
    "{} (wrapped over lines, not by the one wrapping rule)",
    "\"{}\" (drawn over {} lines, wrapped to {})",
    "\"{}\" (a continuation line starting left of its first line)",
    "\"{}\" (drawn over \"{}\")",
    "{} (a tooltip {} px wide, past 40 em)",
    "{} (a tooltip past the window's edge)",
    "{} (ImGui's focus) vs {} (the model's)",
    "\"{}\" (ImGui's focus, drawn without a node)",
    "{} (a caret in a read-only field)",
    "{} (invalid, with no mark drawn)",
    "{} (invalid, the typed value not quoted beneath it)",
    "{} (invalid, the field does not show the value typed)",
    "{} (covered by a tooltip)",
    "{} (covers the stone)",
    "\"{}\" in {} (drawn without a semantic node)",
    "item 0x{} at ({}, {}) in {}, scrolled out of view (drawn without a semantic node)",
    "{} (offered by the tree, not drawn)",
    "{} (the presentation view, with no Gem view drawn)",
    "{} (the presentation view's Gem view does not fill the window: {},{} {}x{} in {}x{})",
    "{} (the presentation view's stone does not fill the window: drawn {},{} to {},{})",
    "{} (focusable, hidden by the presentation view)",
    "{} (half behind the table's heading)",
    "{} (a row of the selected tier, not tinted)",
    "{} (a selected row marked by hue alone)",
    "{} (a design marked current that is not)",
    "{} (the current design, drawn unmarked)",
    "{} (a scrolled-off row with on-screen bounds)",
    "{} (a choice marked chosen that is not chosen)",
    "{} (a chosen choice drawn without its mark)",
    "{} (said {} gears, {} splits, {} tier changes; rows below the clip: {}, {}, {})",
    "{} (a focused chosen choice drawn without the chosen fill)",
    "{} (a focused choice drawn in another fill than a choice not chosen)",
    "{} (a row's mark {} px from its cut step)",
    "{} (focused, but no focus ring drawn)",
    "{} (the focus ring hidden at the presentation view's edge)",
    "{} (a facet label whose mark is not the selection: {})",
    "{} (a viewport whose selection mark is not the selection)",
    "{} (picked, with no place on the stone)",
    "{} (picked, with no ring on the stone)",
    "{} (pinned, not drawn)",
    "{} (pinned, out of view)",
    "{} (the header takes {}% of the Inspector)",
    "{} (the newest notice, not in the header)",
    "{} (says no label fits, but labels are drawn)",
    "{} (on, but no facet label drawn)",
    "{} ({} highlighted, not one)",
    "{} (highlighted, but Status names {})",
    "{} (highlighted, not drawn)",
    "{} (under the highlighted label)",
    "{} (focused, not drawn)",
    "{} (focused, with no ring on screen)",
    "{} (focused, not wholly in view{})",
    "{} (bare index labels on {} tiers: {})",
    "{} (a menu with a node, drawn without it)",
    "{} (\"{}\" in the tree, drawn without its node)",
    "{} (the title bar reads \"{}\", the node \"{}\")",
    "{} (the viewport scrolls)",
    "{} (a {} row, out of the table's view)",
    "{} (the mast's values, out of view)",
    "{} (its pane drawn from y = {}, the node at y = {})",
};

// The finding's pattern with its "{}" filled in order by `pieces`.
std::string finding_text(Finding finding, std::initializer_list<std::string_view> pieces);

// A measure as the audit prints it: its fraction dropped toward zero, held
// to a signed 32-bit integer.
std::string whole_pixels(float value);

// Everything the audit reads of one rendered frame.
// A docked pane as drawn: the node of its region, the y its content (its
// header first) is drawn from, its top less its scroll, and how far below
// that its region may begin (the pane's padding).
struct PaneDrawn {
  std::string node;
  float content_top = 0.0f;
  float inset = 0.0f;
};

struct AuditView {
  const TreeSnapshot* tree = nullptr;
  std::string_view window_title;
  const std::vector<LedgerEntry>* ledger = nullptr;
  const std::vector<DrawnItem>* items = nullptr;
  const std::vector<WrapEntry>* wraps = nullptr;
  const std::vector<TooltipEntry>* tooltips = nullptr;
  ImVec2 display{0.0f, 0.0f};
  float em = 0.0f;  // the width of "abcdefghij" over 10
  float line_height = 0.0f;
  // The drawn width of a text in the frame's font.
  std::function<float(std::string_view)> measure;
  // The drawn width of a text in the face and size a wrapped text was
  // broken and drawn in; without it, `measure`.
  std::function<float(const WrapEntry&, std::string_view)> measure_wrapped;
  ImGuiID nav_focus = 0;
  ImGuiID active_item = 0;
  std::vector<ImRect> tooltip_windows;
  const ImDrawData* draw_data = nullptr;
  // What the panels' and the viewport's checks read besides.
  ImVec2 mouse{-FLT_MAX, -FLT_MAX};
  float item_spacing_y = 0.0f;
  const std::vector<std::string>* bare_label_tiers = nullptr;
  const std::optional<std::set<std::string>>* selection_expected = nullptr;
  // The outline the viewport draws around a selected facet's label.
  ImU32 label_outline = 0;
  // The docked panes that recorded a region this frame.
  std::vector<PaneDrawn> panes;
  // Where the list of hooked items goes when asked for; null: nowhere.
  std::ostream* ledger_debug = nullptr;
};

// The nodes of a tree by id; the first met depth first keeps an id.
using AuditNodes = std::map<std::string_view, const Node*>;

// The checks that know particular panels: the presentation view and the
// viewport, the facet table, the project tree, choices, the transform and
// live facet panels and the model's focus. The first that fails answers.
std::string audit_panels(const AuditView& view, const AuditNodes& nodes);

// Whether ORVEL_UI_LEDGER_DEBUG asks for the list of hooked items: set and
// not empty, like every other variable.
bool ledger_debug_requested();

// The first disagreement between the view's screen and its tree, or "".
std::string audit_screen(const AuditView& view);

// The first shown item that no ledger entry accounts for, or "".
std::string item_without_node(const std::set<std::uint32_t>& ledger_item_ids,
                              const std::vector<DrawnItem>& items);

// The audit of the frame Dear ImGui has just rendered, read from the live
// context and the widgets' per-frame collections. Call after `Render` and
// `mark_covered`, before the next `begin_frame`.
std::string screen_audit(const TreeSnapshot& tree, std::string_view window_title);
// The view `screen_audit` reads, gathered from the live context; none
// without a context or a font. It refers to the tree and the title given,
// which must outlive it.
std::optional<AuditView> live_audit_view(const TreeSnapshot& tree, std::string_view window_title);

// ---- Draw-data observers ------------------------------------------------------
// Pure functions of the entry and the draw data given; with no draw data
// each gives its negative answer (but `seen_in_draw_data`, see there).

// Whether the entry's own draw list put a vertex inside its rectangle and
// strictly inside the drawing command's clip; without draw data, draw list
// or text, whether the entry is not clipped.
bool seen_in_draw_data(const ImDrawData* data, const LedgerEntry& entry);
// The colour of the first vertex within the entry's rectangle grown by 0.5:
// of the entry's own vertices when it noted their range, as a choice does.
std::optional<ImU32> fill_observed(const ImDrawData* data, const LedgerEntry& entry);
std::optional<float> row_mark_right(const ImDrawData* data, const LedgerEntry& entry);
std::optional<ImRect> focus_ring_drawn(const ImDrawData* data);
// The user images (a texture id without texture data: never the font
// atlas), each vertex held to its command's clip.
std::optional<ImRect> stone_image_drawn(const ImDrawData* data);
bool label_outline_observed(const ImDrawData* data, const LedgerEntry& entry, ImU32 outline_colour);
bool meet_ring_observed(const ImDrawData* data, const LedgerEntry& entry);
bool ring_observed(const ImDrawData* data, const LedgerEntry& entry);
// Whether the choice's chosen outline spans it, read from its own vertices
// when it noted their range.
bool choice_marked(const ImDrawData* data, const LedgerEntry& entry);

struct RowVertices {
  float lowest_y = 0.0f;
  float clip_bottom = 0.0f;
};
std::optional<RowVertices> row_vertex_scan(const ImDrawData* data, const LedgerEntry& entry);

}  // namespace orvel::shell::desktop::detail
