// The Optical Lab's right pane: the crown × pavilion optimizer with its heat
// map (drawn by merit_map.cpp) and the chosen candidate, and the
// eight-material matrix.

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "domain/display.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

namespace display = domain::display;

// Maps a sine from -1..1 to 0..1, so the bar swings back and forth about every 1.3 seconds (2π /
// 5). It shows that work is going on, not how much is done.
float pulse() { return static_cast<float>(std::sin(ImGui::GetTime() * 5.0) * 0.5 + 0.5); }

// Rounds to whole milliseconds, so 12.5 gives "13 ms", and shows a negative time as "0 ms".
std::string whole_ms(double ms) {
  char buffer[32];
  // to_chars writes no terminating null, so the string below is built up to `end`. The 32
  // characters hold any `long long`, sign included.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::llround(std::max(ms, 0.0)));
  if (error != std::errc{}) return " ms";
  return std::string(buffer, end) + " ms";
}

void draw_sweep_controls(const LabView& view, OpticsPanelState& state) {
  const int preset = draw_segmented_control("opt_preset", {"Balanced", "Brightness", "Fire", "Yield"},
                                            std::clamp(state.merit_preset, 0, 3));
  if (preset >= 0) state.merit_preset = preset;
  ImGui::SameLine(0.0f, 10.0f);
  // Choices other than 0 and 2 show as the middle 9×9 segment, so an unexpected value still has
  // one lit.
  const int shown_grid = state.grid_choice == 0 ? 0 : (state.grid_choice == 2 ? 2 : 1);
  const int grid = draw_segmented_control("opt_grid", {"7×7", "9×9", "11×11"}, shown_grid);
  if (grid >= 0) state.grid_choice = grid;
  ImGui::SameLine(0.0f, 10.0f);
  // While a sweep runs, Cancel takes the place of Run Sweep, so this row can't start a second one.
  if (state.sweep_slot.busy()) {
    ImGui::ProgressBar(pulse(), ImVec2(110.0f, 0.0f), "Sweeping...");
    ImGui::SameLine(0.0f, 6.0f);
    if (ImGui::SmallButton("Cancel##sw_cancel")) cancel_sweep(view, state);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::optics_tab_selected);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::optics_tab_selected_hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::optics_tab_selected_active);
    const bool pressed = ImGui::Button("Run Sweep");
    // Popped before the press is handled, so the three pushed colours are matched on both
    // outcomes.
    ImGui::PopStyleColor(3);
    if (pressed && view.design != nullptr) run_sweep(*view.design, state);
  }
  ImGui::Spacing();
}

void draw_cell_tooltip(const authoring::AngleMeritCandidate& c) {
  ImGui::BeginTooltip();
  {
    theme::FontGuard semibold(theme::fonts().semibold);
    ImGui::Text("Crown %s  |  Pavilion %s", deg_text(c.crown_degrees).c_str(), deg_text(c.pavilion_degrees).c_str());
  }
  // An invalid candidate shows its angles only; its merit and other figures are left out.
  if (c.valid) {
    ImGui::Text("Merit: %s   (COS %s  |  Tilt %s)", pct_text(c.merit).c_str(), pct_text(c.cos_brightness).c_str(),
                pct_text(c.tilt_brightness).c_str());
    ImGui::Text("Fire: %s   |   Windowing: %s   |   Vol/W³: %s", pct_text(c.fire).c_str(),
                pct_text(c.leakage).c_str(), display::shown(display::Quantity::ratio, c.volume_ratio, '.').c_str());
    if (c.on_pareto_front) ImGui::TextColored(theme::palette::optics_pareto_text, "Pareto optimal");
    if (c.below_critical) ImGui::TextColored(theme::palette::warning_text, "Below material critical angle");
  } else {
    ImGui::TextDisabled("Invalid geometry at this combination");
  }
  ImGui::EndTooltip();
}

// Needs `state.sweep` to hold a result, which draw_optimizer_tab checks first. One invisible
// button covers the whole grid and takes the mouse, the cell is worked out from the pointer's
// position, and draw_merit_map then paints over the same area.
void draw_heat_map(OpticsPanelState& state, float w, float h) {
  const authoring::AngleMeritResult& result = *state.sweep;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float f = heat_frame_height(h);
  // The same arguments as in draw_merit_map, so that the mouse area and the painted cells
  // coincide.
  const HeatGrid grid = heat_grid(at.x, at.y, w, f, result.crown_steps, result.pavilion_steps);
  ImGui::SetCursorScreenPos(ImVec2(grid.gx, grid.gy));
  // Becomes the item that the hover and click tests below ask about, so no other item may come
  // between. ImGui asserts that neither side of its size is zero.
  ImGui::InvisibleButton("##merit_heatmap_grid", ImVec2(grid.width, grid.height));
  std::optional<std::size_t> hovered;
  if (ImGui::IsItemHovered()) hovered = cell_at(grid, ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y);
  // A grid may have more cells than there are candidates: with 80 of them in a 9×9 grid, the last
  // cell has index 80 and is dropped. Past this line a set `hovered` is safe to use as an index.
  if (hovered && *hovered >= result.candidates.size()) hovered.reset();
  // A click where no candidate lies still reaches click_cell, with an empty index.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) click_cell(state, hovered);
  // The selection is read after the click was handled, so a newly chosen cell is ringed in the
  // same frame.
  draw_merit_map(result, at.x, at.y, w, f, state.selected_candidate, hovered);
  if (hovered) draw_cell_tooltip(result.candidates[*hovered]);
  // The button left the cursor at the grid's end, not the frame's. This puts what follows 4 pixels
  // under the frame, at its left edge.
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + f + 4.0f));
}

void draw_chosen(WorkstationModel& model, OpticsPanelState& state, float w) {
  const authoring::AngleMeritResult& result = *state.sweep;
  // The index is checked against the present result, since a selection may be missing or lie
  // beyond a shorter list; the card is then left out.
  if (!state.selected_candidate || *state.selected_candidate >= result.candidates.size()) return;
  const authoring::AngleMeritCandidate& c = result.candidates[*state.selected_candidate];
  const authoring::AngleMeritCandidate& base = result.baseline;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The card is painted before its contents so that the text lies on top. Its height is fixed at
  // 112 pixels and doesn't grow, so another line of text needs a larger figure here and in the
  // outline.
  draw->AddRectFilled(at, ImVec2(at.x + w, at.y + 112.0f), theme::palette::studio_card, 6.0f);
  draw->AddRect(at, ImVec2(at.x + w, at.y + 112.0f), theme::palette::card_outline, 6.0f, 0, 1.0f);
  ImGui::SetCursorScreenPos(ImVec2(at.x + 12.0f, at.y + 8.0f));
  ImGui::BeginGroup();
  {
    theme::FontGuard semibold(theme::fonts().semibold);
    ImGui::Text("Crown %s → %s    Pavilion %s → %s", deg_text(base.crown_degrees).c_str(),
                deg_text(c.crown_degrees).c_str(), deg_text(base.pavilion_degrees).c_str(),
                deg_text(c.pavilion_degrees).c_str());
  }
  {
    theme::FontGuard small(theme::fonts().small);
    ImGui::Text("Merit %s ", pct_text(c.merit).c_str());
    ImGui::SameLine(0.0f, 0.0f);
    // A difference of merits, not a ratio: 0.62 against a baseline of 0.58 gives +0.04. No change
    // counts as a gain and takes that colour.
    const double gain = c.merit - base.merit;
    ImGui::TextColored(gain >= 0.0 ? theme::palette::optics_gain_text : theme::palette::optics_loss_text, "(%s)",
                       signed_pct_text(gain).c_str());
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::TextDisabled("COS %s  •  Tilt %s  •  Fire %s  •  Leak %s", pct_text(c.cos_brightness).c_str(),
                        pct_text(c.tilt_brightness).c_str(), pct_text(c.fire).c_str(), pct_text(c.leakage).c_str());
    ImGui::TextDisabled("Yield Vol/W³ %s (base %s)%s%s",
                        display::shown(display::Quantity::ratio, c.volume_ratio, '.').c_str(),
                        display::shown(display::Quantity::ratio, base.volume_ratio, '.').c_str(),
                        c.on_pareto_front ? "   •   Pareto optimal" : "",
                        c.below_critical ? "   •   Below critical angle" : "");
  }
  ImGui::Spacing();
  bool in_place = false;
  bool as_copy = false;
  // Disabled buttons never report a press, so an invalid candidate can't reach apply_chosen from
  // here.
  ImGui::BeginDisabled(!c.valid);
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::primary_button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::primary_button_hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::primary_button_active);
  in_place = ImGui::Button("Apply Angles");
  ImGui::PopStyleColor(3);
  ImGui::SameLine(0.0f, 8.0f);
  as_copy = ImGui::Button("Apply to a Copy");
  ImGui::EndDisabled();
  if (!state.apply_message.empty()) {
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::TextColored(state.apply_failed ? theme::palette::failure_text : theme::palette::success_text, "%s",
                       state.apply_message.c_str());
  }
  ImGui::EndGroup();
  // Applied last: the Work changes after everything of this frame was read.
  if (in_place || as_copy) apply_chosen(model, state, as_copy);
}

}  // namespace

void draw_optimizer_tab(WorkstationModel& model, const LabView& view, OpticsPanelState& state, float width,
                        float height) {
  const float w = width - 4.0f;
  draw_sweep_controls(view, state);
  // Follows the controls, so a preset, grid choice, run or cancel made this frame is already in
  // `state` when it decides.
  auto_start_sweep(view, state);
  // Without a result the tab ends at the error text. The heat map and the chosen card dereference
  // `state.sweep`, so they must stay below this return.
  if (!state.sweep) {
    ImGui::TextColored(theme::palette::error_text, "%s", state.sweep_error.c_str());
    return;
  }
  const authoring::AngleMeritResult& result = *state.sweep;
  {
    theme::FontGuard small(theme::fonts().small);
    ImGui::TextDisabled("Sweeping %s (Crown) × %s (Pavilion)  •  %zu Pareto  •  %s", result.crown_tier_name.c_str(),
                        result.pavilion_tier_name.c_str(), result.pareto.size(), whole_ms(result.elapsed_ms).c_str());
  }
  draw_heat_map(state, w, height);
  draw_chosen(model, state, w);
}

void draw_matrix_tab(const LabView& view, OpticsPanelState& state, float width) {
  // Called on each frame that draws this tab; with the optimizer tab open, draw_right_pane never
  // gets here.
  refresh_material_matrix(view, state);
  // The progress row stands above the table and doesn't replace it: rows present in `state` are
  // still drawn while the work runs.
  if (state.matrix_slot.busy()) {
    ImGui::ProgressBar(pulse(), ImVec2(180.0f, 0.0f), "Evaluating 8 materials...");
    ImGui::SameLine(0.0f, 8.0f);
    if (ImGui::SmallButton("Cancel##mat_cancel")) cancel_matrix(state);
  }
  {
    theme::FontGuard small(theme::fonts().small);
    ImGui::TextDisabled("Current angles evaluated across 8 gem materials — click Optimize to adapt");
  }
  ImGui::Spacing();
  {
    theme::FontGuard small(theme::fonts().small);
    ImGui::TextDisabled("Material");
    // SameLine with an offset measures from the window's left side, not from the item before. The
    // rows below use the same 136, 184, 240, 294 and 344, so a column moved here must be moved
    // there too.
    ImGui::SameLine(136.0f);
    ImGui::TextDisabled("RI");
    ImGui::SameLine(184.0f);
    ImGui::TextDisabled("Crit");
    ImGui::SameLine(240.0f);
    ImGui::TextDisabled("COS");
    ImGui::SameLine(294.0f);
    ImGui::TextDisabled("Leak");
    ImGui::SameLine(344.0f);
    ImGui::TextDisabled("Fire");
  }
  ImGui::Separator();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Holds the pressed row's index until the loop is over.
  std::optional<std::size_t> optimize;
  for (std::size_t i = 0; i < state.matrix_rows.size(); ++i) {
    const MaterialMatrixRow& row = state.matrix_rows[i];
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The fill and the leak marker go first, under the text. A row is 34 pixels high and the next
    // starts 37 below, which leaves a gap of 3; row 2 thus begins 74 under row 0.
    draw->AddRectFilled(at, ImVec2(at.x + width - 4.0f, at.y + 34.0f), matrix_row_fill(row.ri, state.ri, i), 4.0f);
    draw->AddRectFilled(ImVec2(at.x + 2.0f, at.y + 7.0f), ImVec2(at.x + 5.0f, at.y + 27.0f),
                        leak_marker_colour(row.leak), 1.5f);
    ImGui::SetCursorScreenPos(ImVec2(at.x + 10.0f, at.y + 8.0f));
    // Each row has a button labelled "Optimize"; the row's index on the id stack keeps ImGui from
    // treating them as one.
    ImGui::PushID(static_cast<int>(i));
    {
      theme::FontGuard medium(theme::fonts().medium);
      ImGui::TextUnformatted(short_material_name(row.name).c_str());
    }
    ImGui::SameLine(136.0f);
    ImGui::TextDisabled("%s", ri_text(row.ri).c_str());
    ImGui::SameLine(184.0f);
    ImGui::TextDisabled("%s", deg_text(row.critical_deg).c_str());
    ImGui::SameLine(240.0f);
    ImGui::TextUnformatted(pct_text(row.cos).c_str());
    ImGui::SameLine(294.0f);
    // Below 0.1 is low, from 0.1 up to but not including 0.25 is middle, and the rest is high: 0.1
    // itself is middle and 0.25 is high.
    const ImVec4 leak = row.leak < 0.1    ? theme::palette::leak_low
                        : row.leak < 0.25 ? theme::palette::leak_middle
                                          : theme::palette::leak_high;
    ImGui::TextColored(leak, "%s", pct_text(row.leak).c_str());
    ImGui::SameLine(344.0f);
    ImGui::TextUnformatted(pct_text(row.fire).c_str());
    // With no position for this width, the button follows the Fire figure after 8 pixels instead
    // of standing in its own column.
    if (const std::optional<float> x = optimize_button_x(width)) {
      ImGui::SameLine(*x);
    } else {
      ImGui::SameLine(0.0f, 8.0f);
    }
    if (ImGui::SmallButton("Optimize")) optimize = i;
    ImGui::PopID();
    // Sets the next row's start from this row's top, whatever height the text and button took.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 37.0f));
  }
  // Moving the cursor alone doesn't extend the window's content; an empty item after the last move
  // makes ImGui count the rows' full height.
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  // After the rows: the press changes the state the rows were drawn from.
  if (optimize) optimize_for(view, state.matrix_rows[*optimize], state);
}

}  // namespace orvel::shell::desktop::detail
