// The Rough Studio's window: the header (tabs, "3D Envelope", material,
// rough shape and size, file browse and the outcome line) and the fit tab
// (the four readouts, auto-fit, the width written back, the pose steppers
// and the three views). Its items stay out of the drawn-item ledger: the
// window's name begins with "Rough Studio".

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Draws the studio's window for one frame and turns clicks into calls on the state.
// draw_rough_studio runs the sequence: window, rough and solid, two header lines, browse row, then
// the body for the chosen tab. The header comes before the body, so a tab picked there can already
// decide what is drawn below. The fit tab puts controls in a left child and the orthographic views
// in a right one, both working on the same RoughStudioState. Most edits go through functions such
// as choose_habit or placement_changed, while the envelope toggle, the browse flag and the
// steppers write the state directly.
constexpr ImVec4 message_failed_colour = theme::palette::message_failed_text;
constexpr ImVec4 message_done_colour = theme::palette::message_done_text;

// Draws one pose row and returns the scrubber's result, which the caller takes as "changed".
// `value` refers into `placement`, so the scrubber edits the pose in place.
bool draw_stepper_row(const RoughStepperRow& row, authoring::RoughPlacement& placement) {
  double& value = row.value(placement);
  const std::string text = row.degrees ? rough_deg_text(value) : rough_mm_text(value);
  // The unit is read back from the formatted text, so suffix and decimals follow the same choice
  // of degrees or millimetres as the readout.
  const ScrubberUnit unit = scrubber_unit(text);
  // A string_view need not end in a null, and the scrubber takes a C string.
  const std::string suffix(unit.suffix);
  return draw_pro_scrubber_row(row.id, row.label, value, row.step, row.minimum, row.maximum, suffix.c_str(),
                               unit.decimals, nullptr);
}

void draw_material_button(RoughStudioState& state, float width) {
  const RoughMaterial& material = rough_material(state.material);
  // ImGui hides what follows "##" but still counts it in the button's ID.
  const std::string label = std::string(material.label) + "##rmat_btn";
  if (ImGui::Button(label.c_str(), ImVec2(width, 26.0f))) ImGui::OpenPopup("##RoughMatPopup");
  if (ImGui::BeginPopup("##RoughMatPopup")) {
    const auto table = rough_materials();
    for (std::size_t i = 0; i < table.size(); ++i) {
      // The table position is the stored material, so reordering the table changes what a saved
      // index means.
      if (ImGui::MenuItem(table[i].label, nullptr, static_cast<std::int32_t>(i) == state.material)) {
        choose_rough_material(state, static_cast<std::int32_t>(i));
      }
    }
    ImGui::EndPopup();
  }
}

void draw_header_first_line(RoughStudioState& state) {
  // Any `tab` other than 1 shows the first segment, matching the body, which draws the fit tab for
  // every value but 1. A negative result means that nothing was picked.
  const int tab = draw_segmented_control("rough_tabs", {"Fit Active Design", "Best Cut Wizard"},
                                         state.tab == 1 ? 1 : 0, 304.0f, 26.0f);
  if (tab >= 0) choose_rough_tab(state, tab);

  const char* toggle = state.show_envelope ? "3D Envelope: ON" : "3D Envelope: OFF";
  const float toggle_width = ImGui::CalcTextSize(toggle).x + 34.0f;
  const float button_width = ImGui::CalcTextSize(rough_material(state.material).label).x + 26.0f;
  ImGui::SameLine(0.0f, 10.0f);
  const float x = ImGui::GetWindowContentRegionMax().x - (toggle_width + 8.0f + button_width);
  // Right-aligns the pair but never moves left, so in a narrow window it follows the tabs instead
  // of covering them. With a right edge at 1066 and widths of 150 and 110, x is 1066 - 268 = 798.
  if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
  if (draw_status_toggle(toggle, state.show_envelope, toggle_width, 26.0f)) {
    state.show_envelope = !state.show_envelope;
  }
  ImGui::SameLine(0.0f, 8.0f);
  draw_material_button(state, button_width);
}

void draw_header_second_line(RoughStudioState& state) {
  ImGui::Spacing();
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("Rough:");
  ImGui::SameLine(0.0f, 6.0f);
  std::vector<std::string> labels;
  // Labels are added in table order, so the segment picked is also the habit's position in
  // rough_habits.
  for (const RoughHabit& habit : rough_habits()) labels.emplace_back(habit.label);
  const int habit = draw_segmented_control("rough_habits", labels, habit_segment(state));
  if (habit >= 0) choose_habit(state, habit);

  ImGui::SameLine(0.0f, 10.0f);
  ImGui::TextDisabled("Size:");
  ImGui::SameLine(0.0f, 6.0f);
  if (draw_stepper_button("##rsize_dn", false, 22.0f)) step_rough_size(state, -1);
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextUnformatted(rough_mm_text(state.preset_size_mm).c_str());
  ImGui::SameLine(0.0f, 6.0f);
  if (draw_stepper_button("##rsize_up", true, 22.0f)) step_rough_size(state, +1);
}

void draw_browse_and_message(RoughStudioState& state) {
  ImGui::SameLine(0.0f, 10.0f);
  const float x = ImGui::GetWindowContentRegionMax().x - 128.0f;
  if (x > ImGui::GetCursorPosX() + 6.0f) ImGui::SetCursorPosX(x);
  // Only raises a flag; no picker opens while the window is being drawn.
  if (ImGui::Button("Browse .obj/.stl...", ImVec2(128.0f, 0.0f))) state.browse_requested = true;
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s",
                      "Open native file picker to load a scanned .obj or .stl rough mesh (mm) — or drag & drop "
                      "anywhere");
  }
  if (!state.message.empty()) {
    // The text goes through "%s" so that a percent sign in it, as a file name may hold, is not
    // read as a format.
    ImGui::TextColored(state.message_failed ? message_failed_colour : message_done_colour, "%s",
                       state.message.c_str());
  }
  ImGui::Separator();
  ImGui::Spacing();
}

void draw_fit_left(WorkstationModel& model, RoughStudioState& state) {
  const float a = ImGui::GetContentRegionAvail().x;
  // The tiles are drawn before the controls, so a change made below reaches them in the next
  // frame, while the views in the right pane are drawn afterwards and can use it at once.
  draw_instrument_grid("rough_kpis", rough_fit_cells(state), 2, a, 60.0f);
  ImGui::Spacing();
  if (draw_studio_chip("Auto-Fit Max Carat", theme::palette::primary_pill, theme::palette::primary_pill_border,
                       ImVec2(a, 30.0f))) {
    run_auto_fit(state);
  }
  ImGui::Spacing();
  // Leaves 96 px for the 6 px gap and the 90 px Reset button: a pane of 400 gives 304 + 6 + 90.
  if (draw_studio_chip("Apply Width to Design", theme::palette::apply_pill, theme::palette::apply_pill_border,
                       ImVec2(std::max(a - 96.0f, 120.0f), 26.0f))) {
    apply_width_to_design(model, state);
  }
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Reset Pose", ImVec2(90.0f, 26.0f))) reset_pose(state);
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  bool first = true;
  for (const RoughStepperRow& row : rough_stepper_rows()) {
    // A row with a heading starts a group; rows without one continue the group above.
    if (row.heading != nullptr) {
      if (!first) ImGui::Spacing();
      ImGui::TextDisabled("%s", row.heading);
    }
    first = false;
    // Called after the new value is already in the placement; `row` tells it which field moved.
    if (draw_stepper_row(row, state.placement)) placement_changed(state, row);
  }
}

void draw_fit_view(WorkstationModel& model, RoughStudioState& state) {
  const ImVec2 available = ImGui::GetContentRegionAvail();
  // The controls take 39 per cent of the width within fixed limits: 1000 px gives 390 on the left
  // and 600 on the right after the 10 px gap.
  const float left = std::clamp(0.39f * available.x, 315.0f, 420.0f);
  const float height = std::max(available.y, 260.0f);
  if (ImGui::BeginChild("##RoughLeft", ImVec2(left, height), ImGuiChildFlags_None)) draw_fit_left(model, state);
  // EndChild is due whatever BeginChild returned, so it stands outside the condition.
  ImGui::EndChild();
  ImGui::SameLine(0.0f, 10.0f);
  const float right = std::max(available.x - left - 10.0f, 260.0f);
  if (ImGui::BeginChild("##RoughRight", ImVec2(right, height), ImGuiChildFlags_None,
                        ImGuiWindowFlags_NoScrollbar)) {
    draw_rough_ortho_views(state);
  }
  ImGui::EndChild();
}

// Placed and sized by the workstation when embedded; otherwise a floating
// window the user may close. False when there is nothing to draw into.
bool begin_rough_window(RoughStudioState& state) {
  const ImGuiWindowFlags flags =
      place_studio_window(state, ImVec2(1080.0f, 680.0f), ImVec2(24.0f, 24.0f),
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse);
  // With a null pointer ImGui shows no close button; otherwise Begin clears `state.open` when the
  // user closes the window, and the next frame draws nothing.
  bool* close = state.embedded ? nullptr : &state.open;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, state.embedded ? 0.0f : 6.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, theme::palette::studio_window);
  // Only the part from "###" on forms the window's ID, so the visible title can change without
  // ImGui losing its position.
  const bool visible = ImGui::Begin("Rough Studio — Rough Fitting & Yield###RoughStudio", close, flags);
  // Popped before visibility is tested, so the style stacks balance on both paths.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  // ImGui wants an End for every Begin, even a false one. It is done here, so the caller ends the
  // window only after a true result.
  if (!visible) ImGui::End();
  return visible;
}

}  // namespace

void draw_rough_studio(WorkstationModel& model, RoughStudioState& state) {
  if (!state.open) return;
  // Runs before the window is begun, so it also happens while the window is collapsed.
  take_ranking(state);
  if (!begin_rough_window(state)) return;
  if (model.shown_design() == nullptr) {
    ensure_rough_and_solid(model, state);
    ImGui::Spacing();
    ImGui::TextDisabled("Open or generate a gemstone design to fit in rough.");
    ImGui::End();
    return;
  }
  ensure_rough_and_solid(model, state);
  take_wizard_request(state);

  draw_header_first_line(state);
  draw_header_second_line(state);
  // Comes after the header's choices and before the message line, so an outcome it sets is shown
  // in this frame.
  load_pending_rough(state);
  draw_browse_and_message(state);

  // The wizard does not need the active design to form a solid; only the fit tab does.
  if (state.tab == 1) {
    draw_rough_wizard(model, state);
  } else if (state.solid) {
    draw_fit_view(model, state);
  } else {
    ImGui::TextDisabled("Active design does not close into a bounded solid.");
  }
  ImGui::End();
}

}  // namespace orvel::shell::desktop::detail
