// The one entry that draws any semantic node with its subtree when no panel
// has a drawing of its own for it: the widget follows the node's role and
// content, and every choice ends in the field, button, choice or status
// widgets, which write the ledger.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImVec4 warning_colour = theme::palette::caution_text;
constexpr ImVec4 status_colour = theme::palette::plain_text;

std::vector<std::pair<std::string, OwnDrawing>>& own_drawings() { return frame_context().widgets.own_drawings; }

OwnDrawing own_drawing(std::string_view node_id) {
  for (const auto& [id, drawing] : own_drawings()) {
    if (id == node_id) return drawing;
  }
  return nullptr;
}
constexpr ImU32 tier_mark_bar = theme::palette::tier_mark_bar;

bool has_selected_button(const Node& node) {
  return std::any_of(node.children.begin(), node.children.end(), [](const Node& child) {
    return child.role == Role::button && has(child, State::selected);
  });
}

void draw_row(WorkstationModel& model, const Node& node) {
  ImGuiContext& g = *GImGui;
  ImGui::PushID(node.id.c_str());
  const std::string text = display(node);
  const float width = std::max(ImGui::GetContentRegionAvail().x, 4.0f * ImGui::CalcTextSize("M").x);
  const auto lines = wrap_text(text, width, [](std::string_view piece) {
    return ImGui::CalcTextSize(piece.data(), piece.data() + piece.size(), false).x;
  });
  const float height = static_cast<float>(std::max<std::size_t>(lines.size(), 1)) * ImGui::GetTextLineHeight();
  if (focus_requested_for(node.id)) keyboard_focus_here();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  if (ImGui::Selectable("##row", has(node, State::selected), ImGuiSelectableFlags_None, ImVec2(width, height))) {
    act(model, node.id, ActionKind::select, "");
  }
  // The text over the row, wrapped by the one rule; the row stays the item
  // the ledger and the hover checks below speak of.
  const ImGuiLastItemData row = g.LastItemData;
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(top_left);
  text_wrapped(text, width);
  const float text_width = g.LastItemData.Rect.GetWidth();
  ImGui::SetCursorScreenPos(after);
  g.LastItemData = row;
  record(node, text, true);
  LedgerEntry& entry = frame_ledger().back();
  if (entry.id == node.id) {
    entry.w = std::min(entry.w, text_width);
    if (!entry.clipped) entry.cut_h = entry.x + entry.w > g.CurrentWindow->ClipRect.Max.x + 0.5f;
  }
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && can(node, ActionKind::invoke)) {
    act(model, node.id, ActionKind::invoke, "");
  }
  tooltip(node);
  ImGui::PopID();
  for (const Node& child : node.children) draw_node(model, child);
}

void draw_status_node(WorkstationModel& model, const Node& node) {
  draw_status(node, node.warning ? warning_colour : status_colour);
  const LedgerEntry status = frame_ledger().back();
  if (has(node, State::collapsed)) return;
  bool first = true;
  bool focused_button = false;
  float bottom = status.y + status.h;
  const auto& snapshot = cached_snapshot();
  for (const Node& child : node.children) {
    if (child.role != Role::button) continue;
    if (!first) ImGui::SameLine();
    first = false;
    draw_button(model, child, true, true);
    bottom = GImGui->LastItemData.Rect.Max.y;
    if (snapshot != nullptr && snapshot->focus == child.id) focused_button = true;
  }
  if (focused_button && !in_clips(status)) {
    ImGui::ScrollToRect(GImGui->CurrentWindow,
                        ImRect(ImVec2(status.x, status.y - 6.0f), ImVec2(status.x + status.w, bottom + 6.0f)),
                        ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  for (const Node& child : node.children) {
    if (child.role != Role::button) draw_node(model, child);
  }
}

}  // namespace

void set_own_drawing(std::string_view node_id, OwnDrawing drawing) {
  for (auto& [id, held] : own_drawings()) {
    if (id == node_id) {
      held = drawing;
      return;
    }
  }
  own_drawings().emplace_back(std::string(node_id), drawing);
}

void draw_node(WorkstationModel& model, const Node& node) {
  // Nodes with a drawing of their own, which the panes handed over.
  if (const OwnDrawing drawing = own_drawing(node.id); drawing != nullptr) {
    drawing(model);
    return;
  }
  switch (node.role) {
    case Role::numeric_field:
    case Role::text_field:
      draw_field(model, node, 0.0f);
      if (!node.children.empty()) draw_choices(model, node);
      return;
    case Role::choice_group:
      draw_choice_name(node);
      draw_choices(model, node);
      mark_refused(model, node);
      return;
    case Role::button:
    // Menu items reach this drawing only while no menu bar or command strip
    // draws them; drawn as status lines they would look enabled whatever
    // they offer.
    case Role::menu_item:
      draw_button(model, node, false, true);
      return;
    default:
      break;
  }
  if (node.role == Role::row && can(node, ActionKind::select)) {
    draw_row(model, node);
    return;
  }
  if (has_selected_button(node)) {
    // A labelled set of choices made of buttons.
    const std::string text = display(node);
    ImGui::TextDisabled("%s", text.c_str());
    tooltip(node);
    record(node, text, true);
    ImGui::SameLine();
    draw_choices(model, node);
    return;
  }
  if (node.id == ids::inspector_tier_mark) {
    ImGui::Indent();
    draw_status(node, warning_colour);
    if (!frame_ledger().empty()) {
      const LedgerEntry& mark = frame_ledger().back();
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(mark.x - 7.0f, mark.y + 1.0f),
                                                ImVec2(mark.x - 4.0f, mark.y + mark.h - 1.0f), tier_mark_bar);
    }
    ImGui::Unindent();
    return;
  }
  draw_status_node(model, node);
}

}  // namespace orvel::shell::desktop::detail
