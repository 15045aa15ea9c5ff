// Buttons, choices, status lines and the reason under a button that cannot
// act: the nodes that are not text boxes. Each writes its ledger entries and
// sends the user's act through `act`.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// Pushed by draw_button for inline buttons and by draw_choices around its whole row, so the widths
// measured there match the pills that get drawn.
constexpr ImVec2 inline_padding(9.0f, 4.0f);
constexpr ImVec4 primary_button = theme::palette::node_primary_button;
constexpr ImVec4 primary_hovered = theme::palette::node_primary_hovered;
constexpr ImVec4 primary_border = theme::palette::node_primary_border;
using theme::palette::select_pill_bg;
using theme::palette::select_pill_hover;
constexpr ImVec4 pill_text_selected = theme::palette::pill_text_selected;
constexpr ImVec4 pill_text = theme::palette::pill_text;
constexpr ImVec4 reason_colour = theme::palette::reason_text;
constexpr ImVec4 refused_colour = theme::palette::refusal_text;
constexpr ImU32 segment_frame = theme::palette::inset_outline;
constexpr ImU32 switch_on = theme::palette::switch_on;
constexpr ImU32 switch_hovered = theme::palette::switch_hovered;
constexpr ImU32 switch_off = theme::palette::switch_off;
constexpr ImU32 switch_outline_on = theme::palette::accent;
constexpr ImU32 switch_outline_off = theme::palette::inset_outline;
constexpr ImU32 switch_knob = theme::palette::switch_knob;
// These ids get the primary colours in draw_button, but only while enabled, not inline and not
// selected.
constexpr std::array<std::string_view, 4> primary_ids = {ids::transform_apply, ids::live_facet_commit,
                                                         ids::modal_copy_name_make, ids::modal_new_design_create};

float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

bool primary(std::string_view id) { return std::find(primary_ids.begin(), primary_ids.end(), id) != primary_ids.end(); }

// Looks at direct children only; pass_focus_to_button uses it to tell whether there is a button to
// hand the focus to.
bool has_button_child(const Node& node) {
  return std::any_of(node.children.begin(), node.children.end(),
                     [](const Node& child) { return child.role == Role::button; });
}

// The mirror setting's switch: a track with a knob and the text beside it.
bool draw_switch(const Node& node, const std::string& text, bool enabled) {
  const bool on = node.value == "on" || has(node, State::selected);
  const float height = ImGui::GetFrameHeight();
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // One invisible item covers track and text, so a click on the words also flips the switch. The
  // 48 px beside the text hold the 34 px track, the 8 px gap and 6 px to spare.
  const bool pressed = ImGui::InvisibleButton(("##" + node.id).c_str(), ImVec2(size.x + 48.0f, height));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 track(at.x, at.y + std::floor((height - 18.0f) / 2.0f));
  const ImVec2 track_end = track + ImVec2(34.0f, 18.0f);
  list->AddRectFilled(track, track_end, on ? switch_on : hovered ? switch_hovered : switch_off, 9.0f);
  list->AddRect(track, track_end, on ? switch_outline_on : switch_outline_off, 9.0f, 0, 1.0f);
  // The knob's centre keeps 9 px, half the track's height, from the end it rests at; with a radius
  // of 7 that leaves a 2 px rim.
  const float knob_x = on ? track_end.x - 9.0f : track.x + 9.0f;
  list->AddCircleFilled(ImVec2(knob_x, track.y + 9.0f), 7.0f, switch_knob, 16);
  list->AddText(ImVec2(track_end.x + 8.0f, at.y + std::floor((height - size.y) / 2.0f)),
                ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
  tooltip(node);
  record(node, text, enabled);
  frame_ledger().back().text_width = size.x;
  frame_ledger().back().room_width = size.x + 48.0f - 2.0f * ImGui::GetStyle().FramePadding.x;
  return pressed && enabled;
}

}  // namespace

// Greedy wrap at blanks: a word joins the current line while the joined text still fits, else the
// line is flushed and the word starts the next. A single word wider than the width is kept whole
// on its own line, so the result can still be too wide. If "Apply to" fits and "Apply to all" does
// not, the result is "Apply to", a newline, then "all".
std::string wrap_button_label(std::string_view text, float width) {
  std::string out;
  std::string line;
  std::size_t at = 0;
  // The test admits at == size so that an empty text or a trailing blank gets one last pass with
  // an empty word. For "ab cd" at goes 0, 3, 6 and stops, since the last word leaves it one past
  // the size of 5; substr therefore never starts beyond the end.
  while (at <= text.size()) {
    const std::size_t blank = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, blank - at);
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && text_width(joined) > width) {
      out += out.empty() ? line : "\n" + line;
      line = std::string(word);
    } else {
      line = joined;
    }
    at = blank + 1;
  }
  if (!line.empty()) out += out.empty() ? line : "\n" + line;
  return out;
}

// Returns what follows the first marker in the description, so "Joins parts. Unavailable: pick
// two" gives "pick two". Without the marker the result is empty, and draw_reason then draws
// nothing.
std::string disabled_reason(const Node& node) {
  constexpr std::string_view marker = "Unavailable: ";
  const std::size_t at = node.description.find(marker);
  return at == std::string::npos ? std::string() : node.description.substr(at + marker.size());
}

void draw_reason(const Node& node) {
  if (can(node, ActionKind::invoke)) return;
  const std::string reason = disabled_reason(node);
  if (reason.empty()) return;
  ImGui::PushStyleColor(ImGuiCol_Text, reason_colour);
  text_wrapped(reason, 0.0f);
  ImGui::PopStyleColor();
  // The rectangle of the reason text just drawn; another item submitted before this line would
  // replace it.
  const ImRect item = GImGui->LastItemData.Rect;
  LedgerEntry entry;
  entry.id = node.id;
  entry.text = reason;
  entry.enabled = false;
  entry.part = true;
  entry.x = item.Min.x;
  entry.y = item.Min.y;
  entry.w = item.GetWidth();
  entry.h = item.GetHeight();
  entry.mark = "reason";
  frame_ledger().push_back(clipped(std::move(entry)));
}

// Draws one button and records it under its full display text, even when the visible label is
// wrapped or cut down to the value. The node is read again after act returns, here and in
// draw_choices, so the caller must keep it alive across the call.
void draw_button(WorkstationModel& model, const Node& node, bool inline_, bool show_reason) {
  const bool enabled = can(node, ActionKind::invoke);
  std::string text = display(node);
  std::string shown = text;
  if (inline_) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, inline_padding);
  // A reference, so it sees the inline padding pushed above. Every use of FramePadding below has
  // to come before the matching pop, or the room recorded would be measured with the wrong
  // padding.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float available = ImGui::GetContentRegionAvail().x;
  const bool narrow = available < text_width(text) + 2.0f * style.FramePadding.x;
  if (inline_ && narrow) {
    shown = wrap_button_label(text, available - 2.0f * style.FramePadding.x);
  } else if (!inline_ && narrow && !node.name.empty() && !field_text(node).empty()) {
    // A full-size button too narrow for name and value puts the name on a line above and keeps
    // only the value on the button. With either of them empty the label stays as it is.
    text_wrapped(node.name + ":", 0.0f);
    shown = field_text(node);
  }
  // Comes after the name line and just before the widget, so that the button, not the text above
  // it, is the next item.
  if (focus_requested_for(node.id)) keyboard_focus_here();
  bool pressed = false;
  if (!inline_ && node.id == ids::live_facet_mirror) {
    ImGui::BeginDisabled(!enabled);
    pressed = draw_switch(node, text, enabled);
    ImGui::EndDisabled();
  } else {
    // Dear ImGui builds the id only from the part starting at "###", so the button keeps its
    // identity when the label wraps or its value changes between frames.
    const std::string label = shown + "###" + node.id;
    // Counts the pushed colours for the pop below, and being above zero also selects the medium
    // face. A new push in either branch must raise it.
    int colours = 0;
    const bool selected = has(node, State::selected);
    if (selected) {
      ImGui::PushStyleColor(ImGuiCol_Button, select_pill_bg);
      colours = 1;
    } else if (enabled && !inline_ && primary(node.id)) {
      ImGui::PushStyleColor(ImGuiCol_Button, primary_button);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, primary_hovered);
      ImGui::PushStyleColor(ImGuiCol_Border, primary_border);
      colours = 3;
    }
    ImVec2 size(0.0f, 0.0f);
    // A zero size lets Dear ImGui fit the button to its label. With the cut probe on, the undo
    // button gets the bare text width, so its room falls short by the padding: 40 px of text with
    // 8 px padding leaves 24.
    if (!inline_ && ids::parse_strip_command(node.id) == "edit.undo" && ui_probes().cut) size.x = text_width(shown);
    {
      // Selected and primary buttons speak in the medium face.
      const theme::FontGuard medium(colours > 0 ? theme::fonts().medium : nullptr);
      ImGui::BeginDisabled(!enabled);
      pressed = ImGui::Button(label.c_str(), size);
      ImGui::EndDisabled();
    }
    ImGui::PopStyleColor(colours);
    tooltip(node);
    const float button_width = ImGui::GetItemRectSize().x;
    record(node, text, enabled);
    // The last argument stops the measuring at "##", so the id part of the label is not counted as
    // visible text.
    frame_ledger().back().text_width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x;
    frame_ledger().back().room_width = button_width - 2.0f * style.FramePadding.x;
  }
  if (inline_) ImGui::PopStyleVar();
  if (pressed && enabled) act(model, node.id, ActionKind::invoke, "");
  // Inline buttons never show a reason, whatever show_reason says. draw_choices relies on this: it
  // reads the last item after draw_button and needs the pill's rectangle, not that of a reason
  // text.
  if (show_reason && !inline_) draw_reason(node);
}

// Lays the children out as pills in one of two ways: a framed segment when all fit on one line,
// else loose pills that wrap. Each pill is a draw_button call, after which its ledger entry is
// completed here.
void draw_choices(WorkstationModel& model, const Node& node) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, inline_padding);
  ImGuiWindow* window = GImGui->CurrentWindow;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float right = window->Pos.x + ImGui::GetContentRegionMax().x;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float total = 0.0f;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    total += text_width(display(node.children[i])) + 2.0f * style.FramePadding.x + (i > 0 ? 2.0f : 0.0f);
  }
  // Needs two or more choices and 2 px of margin inside the frame on each side. Texts of 30, 40
  // and 50 px with 9 px padding take 48 + 58 + 68, plus two gaps of 2, so 178, and fit when 182 px
  // are free.
  const bool segmented = node.children.size() > 1 && start.x + total + 4.0f <= right;
  if (segmented) ImGui::SetCursorScreenPos(ImVec2(start.x + 2.0f, start.y));
  ImVec2 far_corner = start;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const Node& choice = node.children[i];
    // Pill width plus one gap. The wrap test below adds it to the previous pill's right edge, so a
    // 58 px pill with 8 px spacing after an edge at 200 stays on the line only if the right limit
    // is at least 266.
    const float pill = text_width(display(choice)) + 2.0f * style.FramePadding.x + (segmented ? 2.0f : style.ItemSpacing.x);
    if (i > 0) {
      if (segmented) {
        ImGui::SameLine(0.0f, 2.0f);
      } else if (right >= pill + GImGui->LastItemData.Rect.Max.x) {
        ImGui::SameLine();
      }
    }
    const bool selected = has(choice, State::selected);
    const ImVec4 fill = ImGui::ColorConvertU32ToFloat4(choice_fill_colour(selected));
    // Only the pointer lights a pill: ImGui also counts the keyboard's focus
    // as hovering, which would give a focused choice the fill of another.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The gap counted in pill is taken off again, so the space between two pills lights neither.
    const bool pointed = ImGui::IsMouseHoveringRect(
        at, at + ImVec2(pill - (segmented ? 2.0f : style.ItemSpacing.x), ImGui::GetFrameHeight()));
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                          !pointed ? fill : selected ? select_pill_hover : style.Colors[ImGuiCol_ButtonHovered]);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive,
                          !pointed ? fill : selected ? select_pill_hover : style.Colors[ImGuiCol_ButtonActive]);
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? pill_text_selected : pill_text);
    ImGui::PushStyleColor(ImGuiCol_Border,
                          !selected && !segmented ? style.Colors[ImGuiCol_Border] : theme::palette::clear);
    // The vertices this choice draws, its mark included: pills stand 2 px
    // apart, so a chosen neighbour's mark reaches this one's edges.
    const std::int32_t first_vertex = window->DrawList->VtxBuffer.Size;
    draw_button(model, choice, true, true);
    // Must match the five pushes above, and stands before the continue below so that the colour
    // stack is balanced on that path too.
    ImGui::PopStyleColor(5);
    const ImRect item = GImGui->LastItemData.Rect;
    far_corner = ImMax(far_corner, item.Max);
    // Without an entry of its own at the back of the ledger, the choice must not mark up some
    // other node's entry.
    if (frame_ledger().empty() || frame_ledger().back().id != choice.id) continue;
    LedgerEntry& entry = frame_ledger().back();
    entry.mark = "choice";
    entry.draw_list = window->DrawList;
    entry.first_vertex = first_vertex;
    // The probes part what is drawn from what is recorded: no_underline drops both outline and
    // "chosen" entry for a selected choice, focus_as_chosen gives both to a focused one, and
    // underline_undrawn keeps the entry but leaves out the outline.
    const bool chosen = (selected && !ui_probes().no_underline) || (ui_probes().focus_as_chosen && has(choice, State::focused));
    if (chosen && !ui_probes().underline_undrawn) {
      window->DrawList->AddRect(item.Min, item.Max, choice_underline_colour(), 4.0f, 0, 1.25f);
    }
    // Taken after the outline, so the vertex range covers it as well as the pill.
    entry.end_vertex = window->DrawList->VtxBuffer.Size;
    if (!chosen) continue;
    // A copy by value, since push_back may move the entries and leave the reference above
    // dangling.
    LedgerEntry copy = frame_ledger().back();
    copy.part = true;
    copy.action = can(choice, ActionKind::invoke) ? ActionKind::invoke : ActionKind::focus;
    copy.mark = "chosen";
    frame_ledger().push_back(std::move(copy));
  }
  if (segmented && !node.children.empty()) {
    // Drawn last, when far_corner has grown over every pill; it reaches 2 px beyond them on each
    // side, matching the offset given to the first pill.
    window->DrawList->AddRect(ImVec2(start.x, start.y - 2.0f), far_corner + ImVec2(2.0f, 2.0f), segment_frame, 5.0f, 0,
                              1.0f);
  }
  ImGui::PopStyleVar();
}

// Draws the choices as a drop-down list. The options get ledger entries only while the list is
// open; the node's own entry is written either way, after the list has ended.
void draw_choice(WorkstationModel& model, const Node& node, float width) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(node.name.c_str());
  ImGui::SameLine();
  ImGui::SetNextItemWidth(width);
  ImGui::BeginDisabled(!has(node, State::enabled));
  if (ImGui::BeginCombo(("##" + node.id).c_str(), field_text(node).c_str())) {
    for (const Node& choice : node.children) {
      const bool enabled = can(choice, ActionKind::invoke);
      const std::string text = display(choice);
      // Taken before the Selectable, whose rectangle may reach beyond its text. The entry uses
      // this edge and the text's width, so it describes the words and not the whole row.
      const float left = ImGui::GetCursorScreenPos().x;
      const bool chosen = ImGui::Selectable((text + "##" + choice.id).c_str(), has(choice, State::selected),
                                            enabled ? 0 : ImGuiSelectableFlags_Disabled);
      tooltip(choice);
      const ImRect item = GImGui->LastItemData.Rect;
      LedgerEntry entry;
      entry.id = choice.id;
      entry.text = text;
      entry.enabled = enabled;
      entry.item_id = GImGui->LastItemData.ID;
      entry.x = left;
      entry.y = item.Min.y;
      entry.w = text_width(text);
      entry.h = item.GetHeight();
      entry.mark = "option";
      frame_ledger().push_back(clipped(std::move(entry)));
      if (chosen && enabled) act(model, choice.id, ActionKind::invoke, "");
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  tooltip(node);
  record(node, display(node), has(node, State::enabled));
}

// Draws the name above a choice group and flags its entry as the one naming the node. A refused
// group gets a second entry for the mark, copied from the first with names_node cleared so that
// only the name carries the flag.
void draw_choice_name(const Node& node) {
  const bool invalid = has(node, State::invalid);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Text, invalid ? refused_colour : ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  ImGui::TextUnformatted(node.name.c_str());
  ImGui::PopStyleColor();
  tooltip(node);
  record_text(node, node.name, at);
  frame_ledger().back().names_node = true;
  if (!invalid) return;
  // No spacing, because the mark's text brings its own leading blank.
  ImGui::SameLine(0.0f, 0.0f);
  const ImVec2 mark_at = ImGui::GetCursorScreenPos();
  ImGui::TextColored(refused_colour, " (refused)");
  LedgerEntry copy = frame_ledger().back();
  copy.part = true;
  copy.marker = true;
  copy.names_node = false;
  copy.text = " (refused)";
  const ImVec2 size = ImGui::CalcTextSize(" (refused)");
  copy.x = mark_at.x;
  copy.y = mark_at.y;
  copy.w = size.x;
  copy.h = size.y;
  copy.mark = "invalid";
  frame_ledger().push_back(std::move(copy));
}

namespace {

// The "name:" before a status value, in the status colour for a warning.
void status_name(const Node& node, ImVec4 colour) {
  if (node.name.empty()) return;
  ImGui::PushStyleColor(ImGuiCol_Text, node.warning ? colour : ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  const std::string name = node.name + ":";
  ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
  ImGui::PopStyleColor();
  // Leaves the cursor on the name's line, where the callers draw the value; with an empty name the
  // value starts at the line's beginning.
  ImGui::SameLine();
}

// A status line's entry, from where its name began.
void record_status(const Node& node, ImVec2 start, float width, float bottom) {
  LedgerEntry entry;
  entry.id = node.id;
  entry.text = display(node);
  entry.item_id = GImGui->LastItemData.ID;
  entry.x = start.x;
  entry.y = start.y;
  entry.w = width;
  entry.h = bottom - start.y;
  frame_ledger().push_back(clipped(std::move(entry)));
}

// Flags a pending focus request for a status line so that it is passed on to a button below it.
// The draw_status functions call it first, before any child button is drawn.
void pass_focus_to_button(const Node& node) {
  AppliedFocus& focus = applied_focus();
  // The viewport is a focus stop of its own, its keys the camera's: handed
  // to its first view button, Enter would change the view while the model
  // still holds the viewport focused.
  if (node.role == Role::viewport) return;
  if (focus.pending > 0 && focus.id == node.id && has_button_child(node)) focus.pass_on = true;
}

}  // namespace

void draw_status(const Node& node, ImVec4 colour) {
  pass_focus_to_button(node);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  status_name(node, colour);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text_wrapped(field_text(node), 0.0f);
  ImGui::PopStyleColor();
  tooltip(node);
  const ImRect value = GImGui->LastItemData.Rect;
  // The second width includes the name: with the line starting at 10 and the value spanning 70 to
  // 120, it gives 110 rather than 50.
  record_status(node, start, std::max(value.GetWidth(), value.Max.x - start.x), value.Max.y);
}

// Like draw_status, but later lines return to the left edge under the name instead of staying in
// the value's column.
void draw_status_flowing(const Node& node, ImVec4 colour) {
  pass_focus_to_button(node);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = GImGui->CurrentWindow->Pos.x + ImGui::GetContentRegionMax().x;
  status_name(node, colour);
  const float least = 4.0f * text_width("M");
  // The first line has only the room after the name. With the right edge at 400, the start at 100
  // and the name ending at 160, first is 236 and rest is 296; both are held to at least four "M"
  // widths.
  const float first = std::max(right - ImGui::GetCursorScreenPos().x - 4.0f, least);
  const float rest = std::max(right - start.x - 4.0f, least);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text_wrapped_flowing(field_text(node), first, rest);
  ImGui::PopStyleColor();
  tooltip(node);
  const WrapEntry& wrapped = frame_wraps().back();
  record_status(node, start, wrapped.x + wrapped.w - start.x, GImGui->LastItemData.Rect.Max.y);
}

// Works out the height of a status line without drawing it, so its name width and spacing must
// stay in step with status_name. Child buttons are not counted. Three lines of 17 px with 4 px
// spacing give 55, and an empty value still counts as one line.
float status_height(const Node& node, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  if (!node.name.empty()) width -= text_width(node.name + ":") + style.ItemSpacing.x;
  const float limit = std::max(width, 4.0f * text_width("M"));
  const std::string value = field_text(node);
  const auto lines = wrap_text(value, limit, [](std::string_view text) { return text_width(text); });
  const float line = ImGui::GetTextLineHeight();
  const float height = lines.empty() ? line : static_cast<float>(lines.size()) * line;
  return height + style.ItemSpacing.y;
}

// The focus request is handled before the item and focus_after_item right after it, while the row
// is still the last item. The id after "###" keeps the row's identity when its label changes.
bool draw_tree_selectable(std::string_view node_id, std::string_view label, bool selected, ImVec2 size) {
  if (focus_requested_for(node_id)) keyboard_focus_here();
  const std::string text = std::string(label) + "###" + std::string(node_id);
  const bool clicked = ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_None, size);
  focus_after_item(node_id);
  return clicked;
}

}  // namespace orvel::shell::desktop::detail
