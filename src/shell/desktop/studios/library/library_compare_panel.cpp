// The Pattern Library & Compare window: the library tab's search, shape
// chips, folder row and grid of cards, and the compare tab's shared
// material, pins, stone cards and table. Every item of this window stays out
// of the drawn-item ledger: its name begins with "Pattern Library".

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shell/desktop/studios/library/library_compare.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImU32 card_fill = theme::palette::studio_card;
constexpr ImU32 card_outline = theme::palette::card_outline;

// Keeps the order of library_shape_chips, because draw_search_row uses the clicked position as an
// index into that list.
std::vector<std::string> chip_labels() {
  std::vector<std::string> labels;
  for (const std::string_view chip : library_shape_chips()) labels.emplace_back(chip);
  return labels;
}

int chip_position(const std::string& shape) {
  const auto chips = library_shape_chips();
  const auto found = std::find(chips.begin(), chips.end(), shape);
  // A shape that is not among the chips highlights the first one; the stored shape itself is not
  // changed.
  return found == chips.end() ? 0 : int(found - chips.begin());
}

ImVec2 at(const std::array<float, 2>& point) { return ImVec2(point[0], point[1]); }

// A square top view of the stone, `side` wide, with an optional label.
void draw_wireframe_box(const geometry::Solid* solid, float side, const char* label) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + side, min.y + side);
  draw->AddRectFilled(min, max, theme::palette::picture_well, 6.0f);
  draw->AddRect(min, max, theme::palette::inset_outline, 6.0f, 0, 1.0f);
  // The outlines come back in screen pixels relative to this box's corner. A missing solid gives
  // no faces, so only the empty well, its border and any label are drawn.
  const PlanFaces faces = plan_faces(solid, min.x, min.y, side, label != nullptr);
  std::vector<ImVec2> points;
  // Refills the shared buffer. The draw list has finished with the previous outline's points by
  // the time its calls return.
  const auto points_of = [&](const PlanOutline& outline) {
    points.clear();
    for (const auto& corner : outline) points.push_back(at(corner));
  };
  for (const PlanOutline& outline : faces.lower) {
    points_of(outline);
    // The fill expects a convex outline with its corners in order, which is why the faces keep
    // their loop order.
    draw->AddConvexPolyFilled(points.data(), int(points.size()), theme::palette::plan_lower_fill);
    draw->AddPolyline(points.data(), int(points.size()), theme::palette::plan_lower_outline, ImDrawFlags_Closed, 1.0f);
  }
  for (const PlanOutline& outline : faces.upper) {
    points_of(outline);
    draw->AddPolyline(points.data(), int(points.size()), theme::palette::plan_upper_outline, ImDrawFlags_Closed, 1.15f);
  }
  if (label != nullptr) {
    ImFont* font = theme::fonts().small != nullptr ? theme::fonts().small : ImGui::GetFont();
    draw->AddText(font, 11.5f, ImVec2(min.x + 8.0f, min.y + 5.0f), theme::palette::library_plan_caption, label);
  }
  // Makes the box a layout item of its full size, so that a following SameLine places the next
  // drawing to its right.
  ImGui::Dummy(ImVec2(side, side));
}

// ---- The library tab ----------------------------------------------------------------

void draw_search_row(LibraryCompareState& state) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("Search:");
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::SetNextItemWidth(180.0f);
  // ImGui edits the state's buffer in place, limited by its size, so there is no result to copy
  // back. The filter reads the new text later in this same frame.
  ImGui::InputTextWithHint("##lib_search", "Name, shape, notes...", state.search.data(), state.search.size());
  ImGui::SameLine(0.0f, 12.0f);
  const int chip = draw_segmented_control("lib_shapes", chip_labels(), chip_position(state.shape));
  // A negative result means no chip was clicked, so the stored shape stays.
  if (chip >= 0) state.shape = std::string(library_shape_chips()[std::size_t(chip)]);
}

void draw_folder_row(LibraryCompareState& state) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("Local Folder (.asc/.gcs):");
  ImGui::SameLine(0.0f, 6.0f);
  // The 198 pixels leave room for what follows on the line: two 6-pixel gaps and buttons of 96 and
  // 88 make 196. In a narrow window the field stops shrinking at 140.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 198.0f, 140.0f));
  ImGui::InputTextWithHint("##lib_folder", "Browse or enter a folder to index .asc / .gcs designs",
                           state.folder.data(), state.folder.size());
  ImGui::SameLine(0.0f, 6.0f);
  // The click is only recorded in the state; no dialog is opened while this row is being drawn.
  if (ImGui::Button("Browse...", ImVec2(96.0f, 0.0f))) state.browse_requested = true;
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Choose a local folder of GemCad (.asc) or Gem Cut Studio (.gcs) designs");
  }
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Scan", ImVec2(88.0f, 0.0f))) press_scan(state);
  if (!state.status.empty()) {
    const ImVec4 colour = state.status_is_error ? theme::palette::message_failed_text
                                                : theme::palette::message_done_text;
    // Passing the text through "%s" prints a percent sign in it literally instead of reading it as
    // a format.
    ImGui::TextColored(colour, "%s", state.status.c_str());
  }
  ImGui::Spacing();
}

// Draws one card and carries out its buttons. The index is a position in state.entries, not in the
// filtered list, because opening and pinning look the entry up by it.
void draw_card(WorkstationModel& model, LibraryCompareState& state, std::size_t index, float width) {
  const authoring::LibraryEntry& entry = state.entries[index];
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The background goes to the parent window's draw list before the child begins, so the child's
  // content lies over it. Its 136 pixels must match the child's height below.
  draw->AddRectFilled(min, ImVec2(min.x + width, min.y + 136.0f), card_fill, 6.0f);
  draw->AddRect(min, ImVec2(min.x + width, min.y + 136.0f), card_outline, 6.0f, 0, 1.0f);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  // The child's name is the same for each card; the id pushed by draw_library_tab keeps them
  // apart.
  if (ImGui::BeginChild("##card", ImVec2(width, 136.0f), ImGuiChildFlags_None, flags)) {
    ImGui::SetCursorPos(ImVec2(8.0f, 8.0f));
    draw_wireframe_box(entry.solid ? &*entry.solid : nullptr, 92.0f, nullptr);
    // Positions are relative to the child: the drawing starts at 8 and is 92 wide, so the text
    // begins after another 8 pixels, at 108.
    ImGui::SetCursorPos(ImVec2(108.0f, 8.0f));
    ImGui::BeginGroup();
    // The wrap position is also measured from the child's left edge. A long name breaks into
    // further lines instead of running past the card's border.
    ImGui::PushTextWrapPos(width - 8.0f);
    {
      theme::FontGuard semibold(theme::fonts().semibold);
      ImGui::TextUnformatted(entry.name.c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::TextColored(theme::palette::library_card_facts, "%s", library_card_facts(entry).c_str());
    ImGui::TextDisabled("%s", library_card_ratio(entry).c_str());
    ImGui::EndGroup();

    ImGui::SetCursorPos(ImVec2(8.0f, 106.0f));
    if (draw_studio_chip("Open in Project", theme::palette::primary_pill, theme::palette::primary_pill_border,
                         ImVec2(112.0f, 24.0f))) {
      open_entry_in_project(model, state, index);
    }
    ImGui::SameLine(0.0f, 6.0f);
    // The last argument names the slot: false pins to A, true to B. The same convention holds for
    // pin_shown_design.
    if (ImGui::Button("Pin A", ImVec2(52.0f, 24.0f))) pin_entry(state, index, false);
    ImGui::SameLine(0.0f, 4.0f);
    if (ImGui::Button("Pin B", ImVec2(52.0f, 24.0f))) pin_entry(state, index, true);
  }
  ImGui::EndChild();
}

void draw_library_tab(WorkstationModel& model, LibraryCompareState& state) {
  draw_search_row(state);
  // A finished scan is taken before the folder row and the filter run, so the status line and the
  // cards below show the same result.
  take_scan_result(state);
  start_pending_scan(state);
  draw_folder_row(state);

  // The matches are indices into state.entries, so they are computed after the scan result is
  // taken in and used within this frame only.
  const std::vector<std::size_t> matches = library_matches(state);
  const float height = std::max(ImGui::GetContentRegionAvail().y, 200.0f);
  if (ImGui::BeginChild("##LibraryGrid", ImVec2(0.0f, height), ImGuiChildFlags_None)) {
    if (matches.empty()) {
      ImGui::TextDisabled("No patterns match the current filter.");
    } else {
      // Measured inside the child, since that is the width the cards really have.
      const float available = ImGui::GetContentRegionAvail().x;
      const int columns = library_grid_columns(available);
      const float width = library_card_width(available, columns);
      for (std::size_t j = 0; j < matches.size(); ++j) {
        // A card stays on the current line unless its position is a multiple of the column count.
        // With 3 columns, cards 0, 3 and 6 start new lines. The 10-pixel gap is the one
        // library_card_width allows for.
        if (j % std::size_t(columns) != 0) ImGui::SameLine(0.0f, 10.0f);
        // The id comes from the entry's index and not from its place in the grid, so a card keeps
        // its identity while the filter changes around it.
        ImGui::PushID(int(matches[j]));
        draw_card(model, state, matches[j], width);
        ImGui::PopID();
      }
    }
  }
  ImGui::EndChild();
}

// ---- The compare tab ----------------------------------------------------------------

ImVec4 tone_colour(DeltaTone tone) {
  switch (tone) {
    case DeltaTone::better: return theme::palette::better_text;
    case DeltaTone::worse: return theme::palette::worse_text;
    // Neutral leaves the switch for the shared return below, which also covers a value outside the
    // enumerators.
    case DeltaTone::neutral: break;
  }
  return theme::palette::neutral_figure;
}

// Must be called between BeginTable and EndTable of a table with four columns, since it fills the
// cells by column number.
void draw_delta_row(const CompareRow& row) {
  constexpr ImVec4 stone = theme::palette::library_stone_text;
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextUnformatted(row.label.c_str());
  ImGui::TableSetColumnIndex(1);
  ImGui::TextColored(stone, "%s", row.a.c_str());
  ImGui::TableSetColumnIndex(2);
  ImGui::TextColored(stone, "%s", row.b.c_str());
  ImGui::TableSetColumnIndex(3);
  // The sign alone does not decide the colour: the row says whether a higher figure is better, so
  // a fall can count as an improvement.
  ImGui::TextColored(tone_colour(delta_tone(row.delta, row.higher_is_better)), "%s", row.delta_text.c_str());
}

void draw_compare_card(const char* id, const char* heading, const authoring::CompareSnapshot& snapshot, float width,
                       float height, float drawing) {
  // The card's corner is taken before the child begins, because the background is painted on the
  // parent's draw list and has to lie under the content.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(min, ImVec2(min.x + width, min.y + height), card_fill, 6.0f);
  draw->AddRect(min, ImVec2(min.x + width, min.y + height), card_outline, 6.0f, 0, 1.0f);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar;
  if (ImGui::BeginChild(id, ImVec2(width, height), ImGuiChildFlags_None, flags)) {
    ImGui::SetCursorPos(ImVec2(12.0f, 8.0f));
    {
      theme::FontGuard semibold(theme::fonts().semibold);
      ImGui::TextUnformatted(compare_card_title(heading, snapshot).c_str());
    }
    ImGui::SetCursorPos(ImVec2(12.0f, 26.0f));
    ImGui::TextDisabled("%s", compare_card_facts(snapshot).c_str());
    ImGui::SetCursorPos(ImVec2(10.0f, 44.0f));
    // The drawing starts 44 pixels down, and draw_compare_tab makes the card 48 taller than the
    // drawing, which leaves 4 pixels below it. A snapshot without a solid shows the empty well.
    draw_wireframe_box(snapshot.solid ? &*snapshot.solid : nullptr, drawing, "Face-Up Plan");
    ImGui::SameLine(0.0f, 8.0f);
    draw_crisp_optical_map(snapshot.angular_map, drawing, "Angular Return");
  }
  ImGui::EndChild();
}

void draw_material_choice(LibraryCompareState& state) {
  const auto table = compare_materials();
  // An out-of-range stored material is shown as the nearest row without being rewritten. The table
  // must have at least one row for the upper limit to make sense.
  const std::size_t row = std::size_t(std::clamp<std::int32_t>(state.material, 0, std::int32_t(table.size()) - 1));
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("Shared Material:");
  ImGui::SameLine(0.0f, 6.0f);
  const std::string label(table[row].label);
  // ImGui hides the part after "##" but counts it in the ID. The width is therefore measured from
  // the plain label, plus 28 pixels for the frame.
  const std::string button = label + "##cmp_mat";
  if (ImGui::Button(button.c_str(), ImVec2(ImGui::CalcTextSize(label.c_str()).x + 28.0f, 0.0f))) {
    ImGui::OpenPopup("##CompareMatPopup");
  }
  if (ImGui::BeginPopup("##CompareMatPopup")) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::string item(table[i].label);
      if (ImGui::MenuItem(item.c_str(), nullptr, i == row)) choose_compare_material(state, std::int32_t(i));
    }
    ImGui::EndPopup();
  }
}

void draw_compare_tab(WorkstationModel& model, LibraryCompareState& state, const CompareEvaluator& evaluate) {
  // Runs before anything is drawn, so both cards and the table use the same evaluated snapshots.
  // It runs again in each frame in which this tab is shown.
  refresh_compare(state, evaluate);
  draw_material_choice(state);
  ImGui::SameLine(0.0f, 12.0f);
  if (ImGui::Button("Active → A")) pin_shown_design(state, model.shown_design(), false);
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Active → B")) pin_shown_design(state, model.shown_design(), true);
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Swap A ↔ B")) swap_compare_pins(state);

  ImGui::Spacing();
  const float card_width = (ImGui::GetContentRegionAvail().x - 12.0f) / 2.0f;
  // Two drawings have to fit in a card with 28 pixels left for margins and gap. Cards of 530 would
  // allow 251, which the limit cuts to 178, giving a card height of 226.
  const float drawing = std::clamp((card_width - 28.0f) / 2.0f, 110.0f, 178.0f);
  const float card_height = drawing + 48.0f;
  draw_compare_card("##CmpCardA", "STONE A", state.snapshot_a, card_width, card_height, drawing);
  ImGui::SameLine(0.0f, 12.0f);
  draw_compare_card("##CmpCardB", "STONE B", state.snapshot_b, card_width, card_height, drawing);

  ImGui::Spacing();
  const float height = std::max(ImGui::GetContentRegionAvail().y, 120.0f);
  if (ImGui::BeginChild("##CompareTableWrap", ImVec2(0.0f, height), ImGuiChildFlags_None)) {
    // Cell padding has to be set before BeginTable. The push and pop stand outside the table's
    // condition, so they match even when no table is drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12.0f, 6.0f));
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersOuterV |
                                      ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_PadOuterX;
    if (state.snapshot_a.valid && state.snapshot_b.valid && ImGui::BeginTable("##CompareTable", 4, flags)) {
      // The stretch weights share the table's width: 1.8 of 4.8, or 37.5%, goes to the metric's
      // name and about 21% to each other column.
      ImGui::TableSetupColumn("Optical & Geometry Metric", ImGuiTableColumnFlags_WidthStretch, 1.8f);
      ImGui::TableSetupColumn("Stone A", ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableSetupColumn("Stone B", ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableSetupColumn("Delta (B vs A)", ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableHeadersRow();
      for (const CompareRow& row : compare_rows(state.snapshot_a, state.snapshot_b)) draw_delta_row(row);
      ImGui::EndTable();
    } else if (!(state.snapshot_a.valid && state.snapshot_b.valid)) {
      // The hint depends on the snapshots and not on BeginTable, which can also return false
      // merely because the table is clipped.
      ImGui::TextDisabled("Pin two valid designs to A and B to compare metrics side-by-side.");
    }
    ImGui::PopStyleVar();
  }
  ImGui::EndChild();
}

}  // namespace

void draw_library_compare(WorkstationModel& model, LibraryCompareState& state, const CompareEvaluator& evaluate) {
  if (!state.open) return;
  load_library_entries(state, model.shown_design());

  // The close box writes to this copy, which is stored back right after Begin. In the embedded
  // layout there is no close box and the value stays true.
  bool close_open = state.open;
  const ImGuiWindowFlags flags =
      place_studio_window(state, ImVec2(1100.0f, 690.0f), ImVec2(24.0f, 24.0f),
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, state.embedded ? 0.0f : 6.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, theme::palette::studio_window);
  // ImGui takes the ID from "###" onward, so the visible title can be reworded without the window
  // losing its remembered state.
  const bool visible =
      ImGui::Begin("Pattern Library & Compare###LibraryCompare", state.embedded ? nullptr : &close_open, flags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  // Stored before the early return, so that closing takes effect even in a frame in which the
  // window is not visible.
  state.open = close_open;
  if (!visible) {
    // End pairs with Begin whatever Begin returned; leaving it out would break ImGui's window
    // stack.
    ImGui::End();
    return;
  }

  const int tab = draw_segmented_control("lib_tabs", {"Pattern Library", "Side-by-Side Compare"},
                                         state.tab != 0 ? 1 : 0, 320.0f, 26.0f);
  if (tab >= 0) state.tab = tab;
  ImGui::SameLine(0.0f, 16.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("%s", pinned_names_line(state).c_str());
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();

  // The click was stored above, so the newly chosen tab is drawn in this same frame. Only the tab
  // shown does its work: scans are taken in by one, and stones are evaluated by the other.
  if (state.tab == 1) {
    draw_compare_tab(model, state, evaluate);
  } else {
    draw_library_tab(model, state);
  }
  ImGui::End();
}

}  // namespace orvel::shell::desktop::detail
