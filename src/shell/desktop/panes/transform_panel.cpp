// The transform panel: the session's node "transform" drawn as a header card
// kept in view, a scrolling body and a footer that counts what is below.
// The header card is drawn behind its content after the content has been
// laid out, through a split draw list, because its height is known only then.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The ImVec4 colours are for text; the ImU32 ones are packed for the card and the bars, which are
// drawn as shapes.
constexpr ImVec4 title_colour = theme::palette::panel_title_text;
constexpr ImVec4 plain_colour = theme::palette::plain_text;
constexpr ImVec4 marked_colour = theme::palette::marked_text;
constexpr ImVec4 refusal_colour = theme::palette::refusal_text;
constexpr ImVec4 warning_colour = theme::palette::caution_text;
constexpr ImU32 card_accent = theme::palette::accent;
constexpr ImU32 margin_bar = theme::palette::margin_bar;
constexpr ImU32 rounding_bar = theme::palette::rounding_bar;
constexpr float header_indent = 6.0f;
// A row this close to the clip's bottom edge counts as shown: rounding of
// the layout must not make the footer count a row the user can read.
constexpr float below_tolerance = 0.5f;

// The header and footer draw these; the body leaves them alone.
constexpr std::array<std::string_view, 7> not_in_body{
    ids::transform_apply,   ids::transform_below,   ids::transform_status,    ids::transform_cancel,
    ids::transform_applied, ids::transform_refusal, ids::transform_apply_copy};

// substr stops at the end of a shorter text, which then compares unequal, so no length check is
// needed.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The false argument measures the whole text, including anything after a "##" that ImGui would
// hide in a label.
float text_width(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

// Looks at direct children only. The pointer refers into the panel's own list, so it must not be
// kept beyond the snapshot.
const Node* child_named(const Node& panel, std::string_view id) {
  for (const Node& child : panel.children) {
    if (child.id == id) return &child;
  }
  return nullptr;
}

// The panel's node, or null when there is nothing to draw.
const Node* panel_of(WorkstationModel& model) {
  // Without an open session nothing is drawn, even if the cached snapshot still holds a
  // "transform" node.
  if (model.editable_transform_session() == nullptr) return nullptr;
  const auto& snapshot = cached_snapshot();
  if (snapshot == nullptr) return nullptr;
  return node_named(snapshot->root, ids::transform);
}

// The content region's edge is relative to the window, so the window's position is added to
// compare it with item rectangles, which are in screen coordinates.
float window_right() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

// Whether a button with this label fits after the last item on its line.
bool fits_beside(std::string_view label) {
  // With the last item ending at 200, a label 60 wide, padding of 4 and spacing of 8, the button
  // needs the line to reach 276. This reads the last item, so it must be called before anything
  // else is submitted.
  const ImGuiStyle& style = ImGui::GetStyle();
  return ImGui::GetItemRectMax().x + text_width(label) + 2.0f * style.FramePadding.x + style.ItemSpacing.x <=
         window_right();
}

// Adds up the whole line before any of it is drawn: the name, the refused mark if there is one,
// and each choice with its padding and the spacing before it. A name of 50 and two choices of 30,
// with padding 4 and spacing 8, need 142.
bool choices_fit_beside(const Node& node) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float needed = text_width(node.name);
  if (has(node, State::invalid)) needed += text_width(" (refused)");
  for (const Node& choice : node.children) {
    needed += style.ItemSpacing.x + 2.0f * style.FramePadding.x + text_width(display(choice));
  }
  return needed <= ImGui::GetContentRegionAvail().x;
}

// The entry the last drawing wrote for `node`, among those written since
// `from`; null when it wrote none.
LedgerEntry* entry_since(std::size_t from, const Node& node) {
  // The pointer refers into the ledger's vector, so it must be used before another entry is
  // recorded, which may move the storage. Entries for parts and markers are passed over even when
  // they carry the node's id.
  std::vector<LedgerEntry>& ledger = frame_ledger();
  for (std::size_t i = from; i < ledger.size(); ++i) {
    if (ledger[i].id == node.id && !ledger[i].part && !ledger[i].marker) return &ledger[i];
  }
  return nullptr;
}

// The bar is 3 pixels wide and stands to the left of the row: for a row at x 100 it runs from 93
// to 96, one pixel short of the row at top and bottom.
void draw_bar(const LedgerEntry& row, ImU32 colour) {
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(row.x - 7.0f, row.y + 1.0f),
                                            ImVec2(row.x - 4.0f, row.y + row.h - 1.0f), colour);
}

// With the clip edge at 400, a bottom at 400.4 counts as shown and one at 400.6 as hidden. The
// edge is that of the current window, so this must be called while the body's child window is
// open.
bool hidden_below(float bottom) { return bottom > GImGui->CurrentWindow->ClipRect.Max.y + below_tolerance; }

// Copies the ids so that the probe's swap leaves the shared list alone; the span's fixed extent of
// 3 guarantees that the swapped positions exist.
std::vector<std::string_view> header_order() {
  const std::span<const std::string_view, 3> controls = transform_header_controls();
  std::vector<std::string_view> ids(controls.begin(), controls.end());
  if (ui_probes().header_reordered) std::swap(ids[1], ids[2]);
  return ids;
}

// ---- Body ---------------------------------------------------------------------

struct BelowCounts {
  // Starts at zero for each drawing of the body, is filled row by row and then handed to the
  // model.
  std::size_t gears = 0;
  std::size_t splits = 0;
  std::size_t changes = 0;
};

// A split or change row: drawn as any node, its entry given the vertices it
// drew, counted when it lies below the visible part.
void draw_counted_row(WorkstationModel& model, const Node& node, BelowCounts& counts) {
  // The vertex count before and after the drawing brackets what the row added to the list. Both it
  // and the ledger size must be read before draw_node.
  ImDrawList* list = ImGui::GetWindowDrawList();
  const std::int32_t first_vertex = list->VtxBuffer.Size;
  const std::size_t from = frame_ledger().size();
  draw_node(model, node);
  LedgerEntry* entry = entry_since(from, node);
  if (entry == nullptr) return;
  entry->draw_list = list;
  entry->first_vertex = first_vertex;
  entry->end_vertex = list->VtxBuffer.Size;
  if (!hidden_below(entry->y + entry->h)) return;
  // The caller passes only split and change rows here, so whatever is not a split is a change.
  if (ids::parse_transform_split(node.id)) {
    ++counts.splits;
  } else {
    ++counts.changes;
  }
}

// Each row shows its name, the first part of its value beside it, its buttons, and the rest of the
// value below. Rows are drawn first and counted in a second pass, once their full heights are in
// the ledger.
void draw_ranking(WorkstationModel& model, const Node& table, BelowCounts& counts) {
  text_wrapped(table.name, 0.0f);
  tooltip(table);
  record(table, table.name, true);
  // A sample name sets the column, so the values of rows with names up to that width start at the
  // same x.
  const float value_column = text_width("Gear 000");
  const bool short_rows = ui_probes().ranking_row_height;
  std::vector<std::size_t> rows;  // ledger indices of the rows' entries
  bool first = true;
  for (const Node& row : table.children) {
    if (!first) ImGui::Separator();
    first = false;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const std::int32_t first_vertex = list->VtxBuffer.Size;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float content = ImGui::GetContentRegionAvail().x;
    // Scopes ImGui ids by row, so that equal button labels in different rows do not clash.
    ImGui::PushID(row.id.c_str());
    ImGui::TextUnformatted(row.name.c_str(), row.name.c_str() + row.name.size());
    record_text(row, row.name, top);
    // Takes the entry record_text has just added, so nothing may be recorded between the two. An
    // index is kept because the buttons drawn later can add entries and move the vector's storage.
    const std::size_t row_entry = frame_ledger().size() - 1;
    // The row's own entry names its row node. It stands for the row itself,
    // not for a part of it: a row offers no action a part could stand for.
    frame_ledger()[row_entry].names_node = true;
    tooltip(row);
    float bottom = ImGui::GetItemRectMax().y;

    const std::string_view value = row.value;
    // Splits at the first "; " only: "a; b; c" gives the head "a" and the rest "b; c". A value
    // without the separator is all head.
    const std::size_t cut = value.find("; ");
    const std::string_view head = cut == std::string_view::npos ? value : value.substr(0, cut);
    const std::string_view rest = cut == std::string_view::npos ? std::string_view() : value.substr(cut + 2);
    ImGui::SameLine();
    // A name wider than the column pushes its value to the right instead of being drawn over.
    const float value_x = std::max(ImGui::GetCursorScreenPos().x, top.x + value_column);
    ImGui::SetCursorScreenPos(ImVec2(value_x, top.y));
    const float rest_width = std::max(content - value_column, 0.0f);
    if (!head.empty()) {
      text_wrapped_flowing(head, window_right() - value_x, rest_width);
      bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    }
    for (const Node& button : row.children) {
      if (fits_beside(display(button))) ImGui::SameLine();
      draw_button(model, button, true, true);
      bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    }
    if (!rest.empty()) {
      // The cursor is already below the head and the buttons; only its x is moved, so the rest
      // lines up under the start of the value.
      ImGui::SetCursorScreenPos(ImVec2(value_x, ImGui::GetCursorScreenPos().y));
      text_wrapped_flowing(rest, rest_width, rest_width);
      bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    }
    ImGui::PopID();
    // The entry is looked up again by index now that the row's buttons have been drawn.
    LedgerEntry& entry = frame_ledger()[row_entry];
    entry.draw_list = list;
    entry.first_vertex = first_vertex;
    entry.end_vertex = list->VtxBuffer.Size;
    // The height reaches the lowest thing the row drew: with its top at 100, the name ending at
    // 113, a button at 119 and the rest at 134, it is 34. The probe cuts it to one text line.
    entry.h = short_rows ? ImGui::GetTextLineHeight() : bottom - top.y;
    rows.push_back(row_entry);
  }
  const bool by_top = ui_probes().more_below_by_top;
  const float window_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight();
  for (const std::size_t index : rows) {
    const LedgerEntry& entry = frame_ledger()[index];
    // Normally a row cut by the edge counts as below, since its bottom is tested: a row from 380
    // to 410 against an edge at 400 is counted. With the probe its top is tested, and the same row
    // is not counted.
    const bool below = by_top ? entry.y >= window_bottom : hidden_below(entry.y + entry.h);
    if (below) ++counts.gears;
  }
}

// The bar is placed from the last ledger entry, so it must follow draw_status directly. The indent
// leaves room for it on the left, and Unindent must match it or the following rows would drift to
// the right.
void draw_indented_status(const Node& node, ImVec4 colour, ImU32 bar, bool with_bar) {
  ImGui::Indent();
  draw_status(node, colour);
  if (with_bar && !frame_ledger().empty()) draw_bar(frame_ledger().back(), bar);
  ImGui::Unindent();
}

// Picks the drawing by id, the first match winning, and falls back to draw_node. `previous` is the
// last child drawn in the body, or null for the first.
void draw_body_child(WorkstationModel& model, const Node& node, const Node* previous, BelowCounts& counts) {
  const std::string_view id = node.id;
  if (ids::parse_transform_split(id) || ids::parse_transform_change(id)) {
    draw_counted_row(model, node, counts);
  } else if (id == ids::transform_ranking) {
    draw_ranking(model, node, counts);
  } else if (ids::parse_transform_warning(id)) {
    draw_status(node, warning_colour);
  } else if (id == ids::transform_crown_reference || id == ids::transform_pavilion_reference) {
    ImGui::Separator();
    draw_node(model, node);
  } else if (id == ids::transform_crown_fill || id == ids::transform_pavilion_fill) {
    draw_button(model, node, true, true);
  } else if (id == ids::transform_ri) {
    ImGui::Separator();
    draw_status(node, plain_colour);
  } else if (ids::parse_transform_margin(id)) {
    draw_indented_status(node, node.warning ? warning_colour : plain_colour, margin_bar, node.warning);
  } else if (const std::optional<std::uint64_t> rounded = ids::parse_transform_rounding(id)) {
    // Rounding 0 opens the block: it alone gets the separator, the marked colour and the bar.
    const bool first = *rounded == 0;
    if (first) {
      ImGui::Separator();
      if (ui_probes().rounding_pushed_down) ImGui::Dummy(ImVec2(0.0f, ImGui::GetWindowHeight()));
    }
    draw_indented_status(node, first ? marked_colour : plain_colour, rounding_bar, first);
  } else if (id == ids::transform_next_meet) {
    draw_button(model, node, true, true);
  } else if (id == ids::transform_previous_meet) {
    // Shares the line only when the next-meet button was drawn immediately before; after any other
    // row SameLine would attach this button to that row.
    if (previous != nullptr && previous->id == ids::transform_next_meet && fits_beside(display(node))) {
      ImGui::SameLine();
    }
    draw_button(model, node, true, true);
  } else if (id == ids::transform_meets_lost) {
    // A choice group too wide for one line fails this test and is left to draw_node.
    draw_status(node, warning_colour);
  } else if (node.role == Role::choice_group && choices_fit_beside(node)) {
    draw_choice_name(node);
    ImGui::SameLine();
    draw_choices(model, node);
    mark_refused(model, node);
  } else {
    draw_node(model, node);
  }
}

}  // namespace

// ---- Header -------------------------------------------------------------------

void draw_transform_header(WorkstationModel& model) {
  // Leaves before the draw list is split, so each Split below is matched by its Merge.
  const Node* panel = panel_of(model);
  if (panel == nullptr) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  // The content goes on channel 1 and the card later on channel 0. Merge puts channel 0 first, so
  // the card lies behind the text although it is drawn after it.
  splitter.SetCurrentChannel(list, 1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float right = top.x + ImGui::GetContentRegionAvail().x;

  ImGui::Indent(header_indent);
  // The wrap position is relative to the window's content, so the screen x loses the window's
  // position and regains the scroll: a right edge at 500, an indent of 6, a window at 100 and no
  // scroll give 394.
  ImGui::PushTextWrapPos(right - header_indent - ImGui::GetWindowPos().x + ImGui::GetScrollX());
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  {
    theme::FontGuard face(theme::fonts().semibold);
    ImGui::PushStyleColor(ImGuiCol_Text, title_colour);
    text_wrapped(panel->name, right - header_indent - ImGui::GetCursorScreenPos().x);
    ImGui::PopStyleColor();
    tooltip(*panel);
    record(*panel, panel->name, true);
  }
  if (const Node* applied = child_named(*panel, ids::transform_applied)) draw_status(*applied, plain_colour);

  // Stays true until a button has actually been drawn, so that when the first control is missing
  // the next one does not join the line of the title or the applied status.
  bool first = true;
  for (const std::string_view id : header_order()) {
    const Node* button = child_named(*panel, id);
    if (button == nullptr) continue;
    if (!first && fits_beside(display(*button))) ImGui::SameLine();
    first = false;
    draw_button(model, *button, false, false);
  }
  if (const Node* status = child_named(*panel, ids::transform_status)) {
    // A status with no code, or with a code outside "status.", is shown in the refusal colour.
    const bool plain = status->code.has_value() && starts_with(status->code->string(), "status.");
    draw_status_flowing(*status, plain ? plain_colour : refusal_colour);
  }
  if (const Node* refusal = child_named(*panel, ids::transform_refusal)) {
    // When a field of the panel already shows the refusal itself, repeating it in the header is
    // avoided.
    if (!field_owns_refusal(model, *panel)) draw_status(*refusal, refusal_colour);
  }
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  ImGui::PopTextWrapPos();
  ImGui::Unindent(header_indent);
  // Read after Unindent and the closing Dummy, so the card also covers the padding below the last
  // line.
  const float bottom = ImGui::GetCursorScreenPos().y;

  splitter.SetCurrentChannel(list, 0);
  theme::draw_header_card(ImVec2(top.x - 2.0f, top.y), ImVec2(right + 2.0f, bottom), card_accent);
  splitter.Merge(list);
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
}

// ---- Body -----------------------------------------------------------------------

void draw_transform_body(WorkstationModel& model, std::uint64_t& revealed) {
  const Node* panel = panel_of(model);
  if (panel == nullptr) return;
  // Tightens the rows of the body to 2 pixels apart; it is popped before the function can return,
  // as ImGui needs its style stack balanced.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
  // The field being typed in reports its draft again while it is drawn.
  model.draft_observed({}, {});
  BelowCounts counts;
  const Node* previous = nullptr;
  for (const Node& child : panel->children) {
    if (std::find(not_in_body.begin(), not_in_body.end(), child.id) != not_in_body.end()) continue;
    draw_body_child(model, child, previous, counts);
    // Children that the header or footer draws do not become `previous`, so one lying between the
    // two meet buttons does not separate them.
    previous = &child;
  }
  ImGui::PopStyleVar();
  // Reported on every drawing, zeros included, so a count from before the user scrolled to the end
  // does not linger in the model.
  model.transform_below_observed(counts.gears, counts.splits, counts.changes);

  const std::optional<WorkstationModel::ScrollRequest> request = model.scroll_requested();
  if (request && request->sequence != revealed) {
    std::vector<std::string> ids = request->governors;
    ids.insert(ids.begin(), request->target);
    const bool by_command = request->placement == WorkstationModel::Placement::top;
    // The request is marked as carried out only when the reveal succeeds and no focus move is
    // pending; otherwise the next frame tries again. Once marked, it no longer works against the
    // user's scrolling.
    if (reveal(ids, by_command) && !focus_pending()) revealed = request->sequence;
  }
}

// ---- Footer ---------------------------------------------------------------------

float transform_footer_height(WorkstationModel& model) {
  const Node* panel = panel_of(model);
  if (panel == nullptr) return 0.0f;
  const Node* below = child_named(*panel, ids::transform_below);
  if (below == nullptr) return 0.0f;
  // Measured at the width available now, so it must be called in the window that will hold the
  // footer, not inside the body's child.
  return status_height(*below, ImGui::GetContentRegionAvail().x);
}

void draw_transform_footer(WorkstationModel& model) {
  const Node* panel = panel_of(model);
  if (panel == nullptr) return;
  if (const Node* below = child_named(*panel, ids::transform_below)) {
    draw_status(*below, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  }
}

// A reference into the frame context, so the last request carried out is remembered between
// frames.
std::uint64_t& transform_revealed() { return frame_context().panes.transform_revealed; }

void draw_transform_inspector(WorkstationModel& model) {
  // The header comes first, then the footer is measured, so that the body can take the height left
  // between them.
  if (panel_of(model) == nullptr) return;
  draw_transform_header(model);
  const float footer = transform_footer_height(model);
  // Never shorter than a few lines, so that a crowded window still shows
  // some of the body rather than a child of no height.
  const float least = 6.0f * ImGui::GetTextLineHeightWithSpacing();
  // With 400 left and a footer of 20 the body gets 380. With 60 left and lines of 17 it gets the
  // minimum of 102, and the content then runs past the window's end.
  const float height = std::max(ImGui::GetContentRegionAvail().y - footer, least);
  if (ImGui::BeginChild("##inspector.body", ImVec2(0.0f, height), ImGuiChildFlags_NavFlattened)) {
    draw_transform_body(model, transform_revealed());
  }
  // ImGui requires EndChild even when BeginChild returned false, so it stands outside the
  // condition.
  ImGui::EndChild();
  draw_transform_footer(model);
}

// ---- Copy-name modal --------------------------------------------------------------

void draw_copy_name_dialog(WorkstationModel& model) {
  // Needs no open session, unlike the panel: the dialog is shown whenever its node is in the
  // snapshot.
  const auto& snapshot = cached_snapshot();
  if (snapshot == nullptr) return;
  const Node* dialog = node_named(snapshot->root, ids::modal_copy_name);
  if (dialog == nullptr) return;
  // ImGui shows the part before "##" as the title but hashes the whole string, so OpenPopup and
  // BeginPopupModal must be given the same one.
  const std::string popup = dialog->name + "##modal.copy-name";
  ImGui::OpenPopup(popup.c_str());
  // A display narrower than the margin leaves no room at all rather than a
  // negative width.
  const float limit = std::max(std::min(ImGui::GetIO().DisplaySize.x - 48.0f, 560.0f), 0.0f);
  // A display 1000 wide gives a width between 420 and 560; one 400 wide gives a limit of 352,
  // which then serves as both minimum and maximum.
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(limit, 420.0f), 0.0f), ImVec2(limit, 100000.0f));
  // EndPopup may be called only after BeginPopupModal returned true, hence the plain return.
  if (!ImGui::BeginPopupModal(popup.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  text_wrapped(dialog->description, limit - 32.0f);
  record(*dialog, display(*dialog), true);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float left = ImGui::GetWindowPos().x;
  bool button_seen = false;
  for (const Node& child : dialog->children) {
    if (child.role == Role::button) {
      const float after = ImGui::GetItemRectMax().x + text_width(display(child)) + 2.0f * style.FramePadding.x +
                          style.ItemSpacing.x;
      // The first button starts a line of its own below the text or field before it; later ones
      // join it while they end at least 16 pixels before the width limit.
      if (button_seen && after <= left + limit - 16.0f) ImGui::SameLine();
      button_seen = true;
    }
    draw_node(model, child);
  }
  // The false argument ignores key repeat, so holding Escape dismisses once. The dismissal goes
  // through the cancel node, leaving it to the model to close the dialog.
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) act(model, ids::modal_copy_name_cancel, ActionKind::dismiss, "");
  ImGui::EndPopup();
}

// Registers the two drawings under the ids of their nodes.
void hand_over_transform_drawings() {
  set_own_drawing(ids::transform, draw_transform_inspector);
  set_own_drawing(ids::modal_copy_name, draw_copy_name_dialog);
}

}  // namespace orvel::shell::desktop::detail
