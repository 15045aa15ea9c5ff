// The tier and facet table: one row per facet, the interesting row kept in
// view (the replay step's, else the first selected, else the first of the
// tier selected in the project tree), the model's scroll requests for rows
// served, the user's own scrolling left alone, and no row left half hidden
// under the frozen header.
#include "shell/desktop/panes/facet_table.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImGuiTableFlags table_flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH |
                                        ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV |
                                        ImGuiTableFlags_ScrollY;
static_assert(table_flags == 0x2000740);
constexpr ImGuiItemFlags row_item_flags = ImGuiItemFlags_NoNav | ImGuiItemFlags_NoFocus;
static_assert(row_item_flags == 0x20002);

constexpr ImU32 replay_tint = theme::palette::replay_row_tint;
constexpr ImU32 selected_tint = theme::palette::selected_row_tint;
const ImVec4 caption_colour = theme::palette::panel_title_text;
const ImVec4 header_colour = theme::palette::table_header_text;

// The tier selected in the project tree: the last selected "tier." node
// of a depth-first walk; empty when none.
void last_selected_tier(const Node& node, std::string& found) {
  if (node.id.starts_with("tier.") && has(node, State::selected)) found = node.id;
  for (const Node& child : node.children) last_selected_tier(child, found);
}

std::string selected_tier(const TreeSnapshot& snapshot) {
  std::string found;
  if (const Node* tree = node_named(snapshot.root, ids::project_tree); tree != nullptr)
    last_selected_tier(*tree, found);
  return found;
}

bool controlled_by(const Node& row, std::string_view tier) {
  return std::any_of(row.relations.begin(), row.relations.end(), [tier](const Relation& relation) {
    return relation.kind == RelationKind::controlled_by && relation.target == tier;
  });
}

}  // namespace

TableAnchor facet_table_anchor(const Node& table, const std::string& tier) {
  const auto find = [&table](const auto& wanted) -> TableAnchor {
    std::uint64_t index = 0;
    for (const Node& child : table.children) {
      if (child.role != Role::row) continue;
      if (wanted(child)) return {child.id, index};
      ++index;
    }
    return {{}, index};
  };
  TableAnchor anchor = find([](const Node& row) { return has(row, State::replay_step); });
  if (anchor.id.empty()) anchor = find([](const Node& row) { return has(row, State::selected); });
  if (anchor.id.empty() && !tier.empty()) anchor = find([&tier](const Node& row) { return controlled_by(row, tier); });
  return anchor;
}

bool walk_facet_table(WorkstationModel& model, bool backward) {
  FocusGraph& focus = model.focus();
  if (focus.domain() != FocusDomain::panels || focus.focused() != ids::facet_table) return false;
  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  const Node* table = snapshot != nullptr ? node_named(snapshot->root, ids::facet_table) : nullptr;
  if (table == nullptr) return false;
  std::vector<const Node*> rows;
  for (const Node& child : table->children) {
    if (child.role == Role::row) rows.push_back(&child);
  }
  if (rows.empty()) return false;
  const application::SelectionObject& selected = model.work().selection().primary;
  std::optional<std::size_t> at;
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&selected)) {
    const std::string id = "facet." + facet->to_string();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->id == id) at = backward ? (i == 0 ? 0 : i - 1) : std::min(i + 1, rows.size() - 1);
    }
  }
  if (!at) {
    const TableAnchor anchor = facet_table_anchor(*table, selected_tier(*snapshot));
    at = anchor.id.empty() ? 0 : std::min<std::size_t>(anchor.index, rows.size() - 1);
  }
  if (const Binding* binding = shell::detail::route_binding(*rows[*at], BindingRoute::row_click)) {
    // A refusal is worded by the model, not here.
    (void)model.dispatch(binding->command, binding->argument);
  }
  // Selecting a facet shows its tier in the project tree; the keyboard
  // walking the table stays on it.
  focus.activate(FocusDomain::panels, ids::facet_table);
  return true;
}

namespace {

// One cell drawn from the row's child whose id ends in `suffix`.
void draw_cell(const Node& row, std::string_view suffix) {
  for (const Node& cell : row.children) {
    if (!cell.id.ends_with(suffix)) continue;
    text_wrapped(cell.value, 0.0f);
    record(cell, cell.value, true);
    return;
  }
}

// What one frame of the table learned while drawing its rows.
struct RowsSeen {
  bool any = false;
  bool first = true;
  float top = 0.0f;      // content position of the first row
  float covered = 0.0f;  // first row cut by the header, as a screen position
  float reach = 0.0f;    // content position of the last row the scroll can bring to the top
  bool cut = false;
  bool target_seen = false;
};

void draw_row(WorkstationModel& model, const Node& row, TableState& state, float header_bottom, RowsSeen& seen) {
  ImGuiWindow* window = GImGui->CurrentWindow;
  const ImGuiStyle& style = ImGui::GetStyle();
  const bool replay = has(row, State::replay_step);
  const bool selected = !replay && has(row, State::selected) && !ui_probes().untinted;
  const bool tinted = replay || selected;
  if (tinted) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, replay ? replay_tint : selected_tint);
  const bool marked = tinted && !ui_probes().hue_only;

  ImGui::TableSetColumnIndex(0);
  if (marked) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float left = at.x - style.CellPadding.x;
    window->DrawList->AddRectFilled(ImVec2(left, at.y), ImVec2(left + 3.0f, at.y + ImGui::GetTextLineHeight()),
                                    row_mark_colour(replay));
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 4.0f);
  draw_cell(row, ".cut");

  ImGui::TableSetColumnIndex(1);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float y = p.y;
  const float scroll = ImGui::GetScrollY();
  if (seen.first) {
    seen.top = y + scroll;
    seen.first = false;
  }
  seen.any = true;
  // A row beyond the scroll's end cannot reach the top: scrolling to the end
  // would leave the row above half under the header, so such a row stops at
  // the last row that can stand at the top.
  const float start = y + scroll - seen.top;
  if (start <= ImGui::GetScrollMaxY() + 0.5f) seen.reach = std::max(0.0f, start);
  const float reachable = seen.reach;
  const float name_height = ImGui::CalcTextSize(row.name.c_str(), nullptr, false, ImGui::GetContentRegionAvail().x).y;
  ImGui::PushItemFlag(row_item_flags, true);
  const std::string label = "##" + row.id;
  const bool clicked = ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_SpanAllColumns, ImVec2(0.0f, name_height));
  ImGui::PopItemFlag();
  const ImGuiID item = ImGui::GetItemID();
  if (clicked) {
    if (GImGui->NavId == item) ImGui::SetNavID(0, GImGui->NavLayer, 0, ImRect());
    // A refusal is worded by the model, not here.
    if (const Binding* binding = shell::detail::route_binding(row, BindingRoute::row_click)) {
      (void)model.dispatch(binding->command, binding->argument);
    }
  }
  ImGui::SetCursorScreenPos(p);
  text_wrapped(row.name, 0.0f);
  record_area(row, row.name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());

  LedgerEntry& entry = frame_ledger().back();
  if (entry.id == row.id) {
    entry.item_id = item;
    entry.names_node = true;
    if (!entry.clipped && entry.y < header_bottom - 0.5f) {
      if (entry.y + entry.h <= header_bottom) {
        entry.clipped = true;
      } else {
        entry.cut_v = true;
        entry.behind_heading = true;
        if (!seen.cut) seen.covered = y;
        seen.cut = true;
      }
    }
    // A row the table's bottom edge cuts shows none of its letters until
    // about half its first line is inside: until then it is reported off
    // screen, as it looks.
    if (!entry.clipped && entry.y + 0.5f * ImGui::GetTextLineHeight() > entry.clip_bottom) {
      entry.clipped = true;
      entry.visible_fraction = 0.0f;
    }
    if (tinted) entry.mark = !marked ? "hue-only" : replay ? "replay" : "selected-tier";
  }

  const float bottom = window->Pos.y + window->Size.y;
  const bool fully_visible = !(y < header_bottom || y + ImGui::GetTextLineHeight() > bottom);
  if (state.scroll_target == row.id) {
    const float wanted = reachable;
    if (std::abs(wanted - scroll) >= 1.0f) {
      ImGui::SetScrollY(wanted);
      state.settle_frames = 0;
    } else if (state.settle_frames >= 2) {
      state.scroll_target.clear();
      state.settle_frames = 0;
    } else {
      ++state.settle_frames;
    }
    seen.target_seen = true;
  }
  if (const auto request = model.scroll_requested();
      request && request->sequence != state.reveal_served && request->target == row.id) {
    if (!fully_visible) {
      ImGui::SetScrollY(reachable);
    } else {
      state.reveal_served = request->sequence;
    }
  }

  ImGui::TableSetColumnIndex(2);
  draw_cell(row, ".angle");
  ImGui::TableSetColumnIndex(3);
  draw_cell(row, ".index");
}

}  // namespace

void draw_facet_table(WorkstationModel& model, TableState& state) {
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (snapshot == nullptr) return;
  if (const Node* caption = node_named(snapshot->root, ids::facet_table_caption); caption != nullptr) {
    const ImVec2 before = ImGui::GetCursorScreenPos();
    ImGui::PushStyleColor(ImGuiCol_Text, caption_colour);
    text_wrapped(caption->value, 0.0f);
    ImGui::PopStyleColor();
    record_area(*caption, caption->value, before, ImGui::GetItemRectMax());
  }
  const Node* table = node_named(snapshot->root, ids::facet_table);
  if (table == nullptr) return;
  if (!ImGui::BeginTable("facets", 4, table_flags, ImVec2(0.0f, 0.0f))) return;
  record_region(*table);

  const ImGuiStyle& style = ImGui::GetStyle();
  for (const Node& header : table->children) {
    if (header.role != Role::column_header) continue;
    if (header.id == ids::facet_table_header_cut) {
      const float width = ImGui::CalcTextSize(header.name.c_str()).x + 2.0f * style.CellPadding.x + 4.0f;
      ImGui::TableSetupColumn(header.name.c_str(), ImGuiTableColumnFlags_WidthFixed, width);
    } else {
      ImGui::TableSetupColumn(header.name.c_str());
    }
  }
  ImGui::TableSetupScrollFreeze(0, 1);

  float header_bottom = 0.0f;
  {
    const theme::FontGuard face(theme::fonts().medium);
    ImGui::PushStyleColor(ImGuiCol_Text, header_colour);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    int column = 0;
    for (const Node& header : table->children) {
      if (header.role != Role::column_header) continue;
      if (!ImGui::TableSetColumnIndex(column++)) continue;
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The rows are walked by the model's keys; a header is never a stop.
      ImGui::PushItemFlag(row_item_flags, true);
      ImGui::TableHeader(header.name.c_str());
      ImGui::PopItemFlag();
      record_text(header, header.name, at);
      header_bottom = std::max(header_bottom, ImGui::GetItemRectMax().y);
    }
    ImGui::PopStyleColor();
  }

  const TableAnchor anchor = facet_table_anchor(*table, selected_tier(*snapshot));
  if (anchor.id != state.anchor_id || anchor.index != state.anchor_index) {
    state.scroll_target = anchor.id;
    state.settle_frames = 0;
  }
  state.anchor_id = anchor.id;
  state.anchor_index = anchor.index;

  // The user's own scrolling wins over any target.
  ImGuiWindow* window = GImGui->CurrentWindow;
  const bool wheel = ImGui::IsWindowHovered() && ImGui::GetIO().MouseWheel != 0.0f;
  const bool dragging = GImGui->ActiveId != 0 && GImGui->ActiveId == ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y);
  const bool user_scrolled = wheel || dragging;
  if (user_scrolled) state.scroll_target.clear();

  RowsSeen seen;
  for (const Node& child : table->children) {
    if (child.role == Role::column_header || child.id == ids::facet_table_caption) continue;
    ImGui::TableNextRow();
    if (child.role == Role::row) {
      draw_row(model, child, state, header_bottom, seen);
      continue;
    }
    ImGui::TableSetColumnIndex(1);
    const std::string text = display(child);
    ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
    text_wrapped(text, 0.0f);
    ImGui::PopStyleColor();
    record(child, text, true);
  }
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::Dummy(ImVec2(0.0f, 2.0f * ImGui::GetTextLineHeightWithSpacing()));
  if (!seen.target_seen) {
    state.scroll_target.clear();
    state.settle_frames = 0;
  }

  if (ui_probes().half_row) {
    ImGui::SetScrollY(0.5f * ImGui::GetTextLineHeightWithSpacing());
  } else if (seen.any && !user_scrolled && seen.cut && state.scroll_target.empty()) {
    // Snap the row the header half covers to start just below it.
    const float scroll = ImGui::GetScrollY();
    ImGui::SetScrollY(std::clamp(seen.covered + scroll - seen.top, 0.0f, ImGui::GetScrollMaxY()));
  }
  ImGui::EndTable();
}

}  // namespace orvel::shell::desktop::detail
