// The Cut Studio's window: the left column of mode, shape rows and
// parameters, the right column of the face-up plan, the angular-return map,
// the readings and the create buttons. The preview is rebuilt only in a
// frame in which something changed; every other frame draws what is stored.
// Every item of this window stays out of the drawn-item ledger: its name
// begins with "Cut Studio".

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "optics/materials.hpp"
#include "shell/desktop/studios/cut/cut_studio.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

namespace display = domain::display;

// ImGui derives the window's ID from this title, so rewording it makes a different window as far
// as ImGui's remembered state goes.
constexpr const char* cut_studio_title = "Cut Studio  —  Preforms & Parametric Families";

// A font when loaded, else the current one: the text keeps its size.
ImFont* face_or_current(ImFont* font) { return font != nullptr ? font : ImGui::GetFont(); }

void draw_section_kicker(const char* text) {
  // The text goes straight to the draw list, which does not move the layout cursor. The Dummy
  // below reserves the 16-pixel line, without which the next item would be drawn over the heading.
  ImFont* font = face_or_current(theme::fonts().caption);
  ImGui::GetWindowDrawList()->AddText(font, 11.0f, ImGui::GetCursorScreenPos(), theme::palette::section_kicker, text);
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, 16.0f));
}

// Draws one selectable row by hand. An invisible button takes the hover and click and advances the
// layout, then the card, label and subtitle are painted at the position saved before it. Returns
// true in the frame of the click; the caller changes the selection, so the highlight follows in
// the next frame.
bool draw_family_row(const char* id, std::string_view label, std::string_view subtitle, bool selected,
                     float width) {
  constexpr float height = 28.0f;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The button's own label is the same in each row, so the pushed id is what tells the rows apart.
  ImGui::PushID(id);
  const bool clicked = ImGui::InvisibleButton("##fam_row", ImVec2(width, height));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + width, p.y + height);
  // Selection takes precedence over hovering, so the chosen row looks the same with the mouse over
  // it.
  const ImU32 fill = selected  ? ImGui::GetColorU32(theme::palette::select_pill_bg)
                     : hovered ? theme::palette::choice_card_hovered
                               : theme::palette::choice_card;
  draw->AddRectFilled(p, q, fill, 5.0f);
  if (selected) {
    draw->AddRect(p, q, theme::palette::focus_outline, 5.0f, 0, 1.2f);
  } else {
    draw->AddRect(
        p, q,
        hovered ? theme::palette::choice_card_outline_hovered : theme::palette::choice_card_outline,
        5.0f, 0, 1.0f);
  }
  ImFont* label_font = selected ? face_or_current(theme::fonts().medium) : ImGui::GetFont();
  // The medium face brings its own size only when it is loaded. Otherwise label_font is the
  // current font and must be drawn at the current size. The size also centres the label
  // vertically.
  const float label_size = selected && theme::fonts().medium != nullptr ? label_font->LegacySize : ImGui::GetFontSize();
  draw->AddText(
      label_font, label_size, ImVec2(p.x + 11.0f, p.y + std::floor((height - label_size) / 2.0f)),
      selected ? theme::palette::choice_card_title_selected : theme::palette::choice_card_title,
      label.data(), label.data() + label.size());
  if (!subtitle.empty()) {
    ImFont* small = face_or_current(theme::fonts().small);
    // The measured size places the subtitle: its right edge sits 10 pixels inside the row.
    const ImVec2 size = small->CalcTextSizeA(11.5f, 180.0f, 0.0f, subtitle.data(), subtitle.data() + subtitle.size());
    draw->AddText(small, 11.5f,
                  ImVec2(q.x - 10.0f - size.x, p.y + std::floor((height - size.y) / 2.0f)),
                  selected ? theme::palette::choice_card_subtitle_selected
                           : theme::palette::choice_card_subtitle,
                  subtitle.data(), subtitle.data() + subtitle.size());
  }
  return clicked;
}

// The scrubber takes and gives the value as shown; the state keeps its
// own units.
bool draw_stepper_row(CutStudioState& state, const CutStepperRow& row) {
  // The suffix and the number of decimals are read off the formatted value, so the scrubber shows
  // the number as the rest of the row's text rules do.
  const StepperFormat format = stepper_format(stepper_value_text(state, row));
  double shown = stepper_shown_value(state, row);
  // Step and limits are multiplied by the row's scale so that they are in the same units as the
  // shown value. With a scale of 100, a step of 0.01 is passed as 1. On false nothing is written
  // back, so an idle row leaves the state alone.
  if (!draw_pro_scrubber_row(row.id, row.label, shown, row.step * row.scale, row.minimum * row.scale,
                             row.maximum * row.scale, format.suffix, format.decimals, nullptr)) {
    return false;
  }
  set_stepper_value(state, row, shown);
  return true;
}

// A disabled label, then a segmented control at the column's right.
int draw_labelled_segments(const char* label, const char* id, const std::vector<std::string>& labels, int selected,
                           float column_width, float width) {
  ImGui::Spacing();
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("%s", label);
  // The argument is an x position in the column, not a gap, so controls line up whatever their
  // labels' lengths. In a 374-pixel column they start at 194.
  ImGui::SameLine(column_width - 180.0f);
  return draw_segmented_control(id, labels, selected, width, 0.0f);
}

void draw_material_row(CutStudioState& state) {
  const int picked = draw_material_picker("##cs_material", "##cs_mat_pop", state.material_index, 170.0f, false);
  // A negative result means nothing was picked in this frame; the other pickers and segmented
  // controls here follow the same rule.
  if (picked >= 0) choose_cut_material(state, picked, optics::materials());
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::TextDisabled("RI %s", ri_text(state.refractive_index).c_str());
}

void draw_step_tiers(CutStudioState& state, float L) {
  // Segments count from 0 and steps from 2: three steps select "P3" at position 1, and clicking
  // "P4" returns 2, stored as 4. The clamp affects the highlight alone; an out-of-range count
  // stays in the state until a segment is clicked.
  const int pavilion = draw_labelled_segments("Pav / Crn Steps", "cs_ps", {"P2", "P3", "P4"},
                                              std::clamp(state.pavilion_steps - 2, 0, 2), L, 98.0f);
  if (pavilion >= 0) {
    state.pavilion_steps = pavilion + 2;
    // The flag only asks for a rebuild. draw_cut_studio has already passed its check in this
    // frame, so the new preview appears in the next one.
    state.regenerate = true;
  }
  ImGui::SameLine(0.0f, 8.0f);
  // The two controls and their gap take 98 + 8 + 70 = 176 pixels, the width the gear and symmetry
  // controls use.
  const int crown = draw_segmented_control("cs_cs", {"C2", "C3"}, std::clamp(state.crown_steps - 2, 0, 1), 70.0f);
  if (crown >= 0) {
    state.crown_steps = crown + 2;
    state.regenerate = true;
  }
}

void draw_parameters(CutStudioState& state, float L) {
  // The rows are taken before any is drawn: a change redraws next frame.
  for (const CutStepperRow& row : cut_stepper_rows(state)) {
    // The step tiers have no row of their own; they are placed before the row whose id is "pav".
    // If that id changes, this comparison must change with it.
    if (std::string_view(row.id) == "pav" && shows_step_tiers(state)) draw_step_tiers(state, L);
    draw_stepper_row(state, row);
  }

  // No line is drawn when the rules return none. A pavilion angle below the critical one gets the
  // warning colour at normal size, otherwise the text is small and dimmed.
  if (const std::optional<CriticalAngleLine> line = critical_angle_line(state.refractive_index, state.pavilion_angle)) {
    ImGui::Spacing();
    if (line->pavilion_below) {
      ImGui::TextColored(theme::palette::warning_text, "%s", line->text.c_str());
    } else {
      theme::FontGuard small(theme::fonts().small);
      ImGui::TextDisabled("%s", line->text.c_str());
    }
  }
}

void draw_left_column(CutStudioState& state, float L) {
  const int mode = draw_segmented_control("cs_mode", {"Parametric Families", "Level-Girdle Preforms"},
                                          state.mode == 1 ? 1 : 0, L - 4.0f, 26.0f);
  // Clicking the segment that is already active is ignored, so the mode rules run only on a real
  // change of mode.
  if (mode >= 0 && mode != state.mode) choose_cut_mode(state, mode);
  ImGui::Dummy(ImVec2(0.0f, 10.0f));
  draw_section_kicker(state.mode == 1 ? "PREFORM SHAPE" : "CUT FAMILY");
  // The rows and the chosen index are read after the mode switch above, so both belong to the new
  // mode in the same frame. Any mode other than 1 counts as the families.
  const auto rows = cut_shape_rows(state.mode);
  const std::int32_t chosen = state.mode == 1 ? state.preform : state.family;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string id = "cs_row" + std::to_string(i);
    if (draw_family_row(id.c_str(), rows[i].label, rows[i].subtitle, static_cast<std::int32_t>(i) == chosen,
                        L - 4.0f)) {
      choose_cut_shape(state, static_cast<std::int32_t>(i));
    }
  }
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  draw_section_kicker("PARAMETERS");
  draw_material_row(state);

  const int gear = draw_labelled_segments("Index Gear", "cs_gear", {"64##g", "72##g", "96##g", "120##g"},
                                          gear_segment(state.gear), L, 176.0f);
  if (gear >= 0) {
    state.gear = gear_of_segment(gear);
    state.regenerate = true;
  }
  const SymmetryChoice symmetry = symmetry_choice(state);
  // Only the two kinds of choice need a control. six_to_twelve offers four folds, the other kind
  // three.
  if (symmetry != SymmetryChoice::none) {
    // The label lists must keep the order that fold_segment and fold_of_segment use for the same
    // choice, because only a position passes between them and the control. The separate ids keep
    // the two controls distinct.
    const bool four = symmetry == SymmetryChoice::six_to_twelve;
    const int fold = draw_labelled_segments(
        "Symmetry", four ? "cs_fold4" : "cs_fold3",
        four ? std::vector<std::string>{"6x##f", "8x##f", "10x##f", "12x##f"}
             : std::vector<std::string>{"8x##f", "12x##f", "16x##f"},
        fold_segment(symmetry, state.fold), L, 176.0f);
    if (fold >= 0) {
      state.fold = fold_of_segment(symmetry, fold);
      state.regenerate = true;
    }
  }
  draw_parameters(state, L);
}

// Paints the plan at the cursor. facet_plan receives the square's screen position, so its outlines
// can go to the draw list without further conversion.
void draw_facet_plan(const geometry::Solid& solid, float side) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 q(p.x + side, p.y + side);
  draw->AddRectFilled(p, q, theme::palette::picture_well, 6.0f);
  draw->AddRect(p, q, theme::palette::inset_outline, 6.0f, 0, 1.0f);
  const FacetPlan plan = facet_plan(solid, p.x, p.y, side);
  // One buffer serves each outline in turn. That works because the draw list turns the points into
  // its own vertices during the call and keeps no pointer to them.
  std::vector<ImVec2> points;
  const auto as_points = [&](const std::vector<PlanPoint>& outline) {
    points.clear();
    for (const PlanPoint& point : outline) points.emplace_back(point.x, point.y);
  };
  // The downward faces are filled and come first, so that the upper outlines stay visible on top.
  // The fill call expects convex outlines.
  for (const std::vector<PlanPoint>& outline : plan.lower) {
    as_points(outline);
    draw->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), theme::palette::plan_lower_fill);
    draw->AddPolyline(points.data(), static_cast<int>(points.size()),
                      theme::palette::plan_lower_outline, ImDrawFlags_Closed, 1.0f);
  }
  for (const std::vector<PlanPoint>& outline : plan.upper) {
    as_points(outline);
    draw->AddPolyline(points.data(), static_cast<int>(points.size()),
                      theme::palette::plan_upper_outline, ImDrawFlags_Closed, 1.25f);
  }
  // Without the small face the caption is left out, not drawn in another font.
  if (theme::fonts().small != nullptr) {
    draw->AddText(theme::fonts().small, 12.0f, ImVec2(p.x + 8.0f, p.y + 6.0f),
                  theme::palette::plan_caption, "Face-Up Facet Plan");
  }
  // Draw-list calls take no layout space; this item is what lets the caller put the map beside the
  // plan with SameLine.
  ImGui::Dummy(ImVec2(side, side));
}

void draw_create_buttons(WorkstationModel& model, CutStudioState& state, OpticsPanelState& lab) {
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::primary_button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::primary_button_hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::primary_button_active);
  const bool create = ImGui::Button("Create Design");
  // The colours are popped between the two buttons, so only the first has the primary look. The
  // count must match the three pushes.
  ImGui::PopStyleColor(3);
  ImGui::SameLine(0.0f, 8.0f);
  const bool create_and_open = ImGui::Button("Create & Open Optical Lab");
  // Both buttons are drawn before either action runs, and the message is read after it, so the
  // outcome shows in the same frame. The null pointer is what keeps plain creation away from the
  // lab.
  if (create) create_cut_design(model, state, nullptr);
  if (create_and_open) create_cut_design(model, state, &lab);
  if (!state.add_message.empty()) {
    ImGui::SameLine(0.0f, 12.0f);
    const ImVec4 colour = state.add_failed ? theme::palette::failure_text : theme::palette::success_text;
    ImGui::TextColored(colour, "%s", state.add_message.c_str());
  }
}

void draw_right_column(WorkstationModel& model, CutStudioState& state, OpticsPanelState& lab, float width,
                       float height) {
  {
    theme::FontGuard semibold(theme::fonts().semibold);
    ImGui::TextUnformatted(state.preview_design ? state.preview_design->name.c_str() : "Preview");
  }
  ImGui::Spacing();
  // Without a design and a solid the column ends at the status text, so the create buttons cannot
  // be pressed for a failed preview. A missing report is milder and is handled below.
  if (!state.preview_design || !state.preview_solid) {
    ImGui::TextColored(theme::palette::error_text, "%s", state.status_text.c_str());
    return;
  }
  const float side = cut_plan_side(height, width);
  draw_facet_plan(*state.preview_solid, side);
  ImGui::SameLine(0.0f, 10.0f);
  if (state.preview_report) {
    draw_crisp_optical_map(state.preview_report->angular_map, side, "ANGULAR RETURN");
  } else {
    // An empty square of the map's size keeps the readings in place when there is no report.
    ImGui::Dummy(ImVec2(side, side));
  }
  ImGui::Spacing();
  draw_instrument_grid("cs_stats", cut_instrument_cells(state), 4, width - 4.0f, 50.0f);
  if (state.has_dimensions) {
    ImGui::Spacing();
    theme::FontGuard small(theme::fonts().small);
    ImGui::TextDisabled("%s", cut_ratios_line(state).c_str());
  }
  draw_create_buttons(model, state, lab);
}

}  // namespace

void draw_cut_studio(WorkstationModel& model, CutStudioState& state, OpticsPanelState& lab) {
  if (!state.open) return;
  const ImGuiWindowFlags flags =
      place_studio_window(state, ImVec2(900.0f, 580.0f), ImVec2(40.0f, 48.0f), ImGuiWindowFlags_NoCollapse);
  // Outside the embedded layout ImGui clears state.open itself when the close box is clicked. The
  // current frame is still drawn to its end, and the next one returns at the top.
  bool* close_box = state.embedded ? nullptr : &state.open;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, state.embedded ? 0.0f : 6.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, theme::palette::studio_window);
  const bool visible = ImGui::Begin(cut_studio_title, close_box, flags);
  // Begin has already read the padding, rounding and background, so the styles are popped at once.
  // Doing it before the visibility test keeps the style stacks balanced on both paths.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  // ImGui requires End even when Begin returns false. Leaving here also keeps a pending regenerate
  // flag, so the rebuild waits until the window is visible.
  if (!visible) {
    ImGui::End();
    return;
  }
  // The preview is rebuilt on the UI thread, and only after a change.
  if (state.regenerate) regenerate_preview(state);

  const ImVec2 available = ImGui::GetContentRegionAvail();
  const CutColumns columns = cut_columns(available.x);
  if (ImGui::BeginChild("##cut_studio_left", ImVec2(columns.left, available.y), ImGuiChildFlags_None)) {
    draw_left_column(state, columns.left);
  }
  // EndChild must be called whatever BeginChild returned, hence its place outside the condition.
  ImGui::EndChild();
  // This gap is the 14 pixels that cut_columns subtracts; the two must agree.
  ImGui::SameLine(0.0f, 14.0f);
  if (ImGui::BeginChild("##cut_studio_right", ImVec2(columns.right, available.y), ImGuiChildFlags_None)) {
    draw_right_column(model, state, lab, columns.right, available.y);
  }
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace orvel::shell::desktop::detail
