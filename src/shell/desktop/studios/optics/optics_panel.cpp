// The Optical Lab's window: the header row (material, RI, dispersion, head
// shadow, critical angle), the left pane of face-up judges with the mesh
// export row, and the right pane's two tabs. Every item of this window stays
// out of the drawn-item ledger: its name begins with "Optical Lab".

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "optics/optics.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImVec4 error_red = theme::palette::error_text;

void draw_material_button(OpticsPanelState& state) {
  const int picked = draw_material_picker("##optics_material", "##optics_mat_pop", state.material_index, 168.0f, true);
  // Row 0 is a valid choice, so the test is for zero or more; -1 means that nothing was picked
  // this frame.
  if (picked >= 0) choose_material(state, picked, optics::materials());
}

// A label, a minus stepper, the value and a plus stepper on one line; -1 or
// +1 for a pressed stepper, else 0.
int draw_stepped_value(const char* label, const char* dec_id, const char* inc_id, const std::string& value,
                       ImFont* value_font) {
  int step = 0;
  ImGui::TextDisabled("%s", label);
  ImGui::SameLine(0.0f, 6.0f);
  if (draw_stepper_button(dec_id, false, 22.0f)) step = -1;
  ImGui::SameLine(0.0f, 4.0f);
  {
    // The braces end the guard after the value, so the plus stepper is drawn in the font that was
    // set before.
    theme::FontGuard face(value_font);
    ImGui::TextUnformatted(value.c_str());
  }
  ImGui::SameLine(0.0f, 4.0f);
  if (draw_stepper_button(inc_id, true, 22.0f)) step = +1;
  return step;
}

// Lays the controls out on one line and writes each choice into `state` at once. Later steps of
// the same frame, the critical angle here and refresh_analysis in draw_optics_lab, therefore see
// the new values.
void draw_header(OpticsPanelState& state) {
  draw_material_button(state);

  ImGui::SameLine(0.0f, 14.0f);
  // The step is -1, 0 or +1, and 0 reads as false, so step_ri runs only on a press.
  if (const int step = draw_stepped_value("RI", "##ri_dec", "##ri_inc", ri_text(state.ri), theme::fonts().semibold)) {
    step_ri(state, step);
  }
  ImGui::SameLine(0.0f, 14.0f);
  if (const int step = draw_stepped_value("Disp", "##disp_dec", "##disp_inc", dispersion_text(state.dispersion),
                                          nullptr)) {
    step_dispersion(state, step);
  }

  ImGui::SameLine(0.0f, 14.0f);
  ImGui::TextDisabled("Head");
  ImGui::SameLine(0.0f, 6.0f);
  // The order of these labels must match head_segment and head_for_segment, which turn degrees
  // into a segment and back.
  const int head = draw_segmented_control("opt_head", {"Off##hs0", "12°##hs12", "15°##hs15"},
                                          head_segment(state.head_shadow_deg));
  if (head >= 0) state.head_shadow_deg = head_for_segment(head);

  // Computed after the RI stepper, so the text follows a press in the same frame. The result is
  // empty when there is no critical angle, and otherwise is in radians.
  const std::optional<double> critical = optics::critical_angle(state.ri);
  ImGui::SameLine();
  bool drawn = false;
  if (critical) {
    const std::string text = "Critical " + deg_text(base::degrees(*critical));
    // Right-aligns the text. Both this x and GetCursorPosX are relative to the window, so they can
    // be compared: with the content ending at 900 and a text of 100, x is 800 and the text shows
    // only while the cursor is left of 788.
    const float x = ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(text.c_str()).x;
    if (x > ImGui::GetCursorPosX() + 12.0f) {
      ImGui::SetCursorPosX(x);
      ImGui::TextColored(theme::palette::optics_warning_text, "%s", text.c_str());
      drawn = true;
    }
  }
  // SameLine above has kept the header's line open. If no text was placed there, NewLine ends it,
  // so that the spacing and separator start below the header.
  if (!drawn) ImGui::NewLine();
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
}

// Paints the track, then the segments, then the outline, which stays visible over the segments'
// edges. Segment positions are relative to the bar's left edge.
void draw_energy_bar(const optics::OpticalReport& report, float width) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 end(at.x + width, at.y + 10.0f);
  draw->AddRectFilled(at, end, theme::palette::energy_bar_track, 4.0f);
  for (const BarSegment& segment : energy_segments(report, width)) {
    draw->AddRectFilled(ImVec2(at.x + segment.left, at.y),
                        ImVec2(at.x + segment.left + segment.width, at.y + 10.0f), segment.colour);
  }
  draw->AddRect(at, end, theme::palette::card_outline, 4.0f, 0, 1.0f);
  // Draw-list shapes take no room in the layout; without this item the next line would be drawn
  // over the bar.
  ImGui::Dummy(ImVec2(width, 10.0f));
}

void draw_export_row(WorkstationModel& model, OpticsPanelState& state) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("3D CAD");
  ImGui::SameLine(0.0f, 8.0f);
  if (draw_stepper_button("##w_dec", false)) state.export_width_mm = width_stepped(state.export_width_mm, -1);
  ImGui::SameLine(0.0f, 5.0f);
  ImGui::TextUnformatted(width_text(state.export_width_mm).c_str());
  ImGui::SameLine(0.0f, 5.0f);
  if (draw_stepper_button("##w_inc", true)) state.export_width_mm = width_stepped(state.export_width_mm, +1);

  // Called before the two buttons, so a press below only raises a flag, which this call meets on
  // the next frame. A width stepped just above is already in `state`.
  write_pending_exports(model, state);

  ImGui::SameLine(0.0f, 10.0f);
  if (ImGui::Button("Export OBJ...")) state.export_obj_requested = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Export watertight Wavefront .OBJ mesh scaled to exact millimetres");
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Export STL...")) state.export_stl_requested = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Export watertight binary .STL mesh scaled to exact millimetres");
  // An empty message means there is no outcome to show, and `export_failed` is read only when
  // there is one.
  if (!state.export_message.empty()) {
    ImGui::SameLine(0.0f, 10.0f);
    theme::FontGuard small(theme::fonts().small);
    const ImVec4 colour = state.export_failed ? theme::palette::failure_text : theme::palette::success_text;
    ImGui::TextColored(colour, "%s", state.export_message.c_str());
  }
}

void draw_left_pane(WorkstationModel& model, OpticsPanelState& state, float lw, float h) {
  {
    theme::FontGuard semibold(theme::fonts().semibold);
    ImGui::TextUnformatted("Face-Up Optical Judges");
  }
  ImGui::Spacing();
  // The clamp keeps an out-of-range kind on a real segment. The same clamp guards the index into
  // `maps` below, whose order must match these labels.
  const int map = draw_segmented_control("opt_map", {"Angular", "COS", "ISO", "Leakage"},
                                         std::clamp(state.map_kind, 0, 3));
  if (map >= 0) state.map_kind = map;
  ImGui::Spacing();
  // Without a report the pane ends here with the error text, so the code below may dereference it.
  // The export row isn't drawn then either, and write_pending_exports isn't called.
  if (!state.report) {
    ImGui::TextColored(error_red, "%s", state.analysis_error.c_str());
    return;
  }
  const optics::OpticalReport& report = *state.report;
  const optics::DiagnosticMap* maps[] = {&report.angular_map, &report.cos_map, &report.iso_map,
                                         &report.leakage_map};
  // Leaves 268 pixels of height for what stands around the map, then holds the side between 146
  // and 218. With h = 450 and lw = 300 it is min(182, 292) = 182; a very low pane still gets 146.
  const float side = std::clamp(std::min(h - 268.0f, lw - 8.0f), 146.0f, 218.0f);
  // Centres the map: a side of 182 in a pane of 300 moves it 59 pixels right. The test keeps a
  // pane narrower than the map from pushing it left.
  if ((lw - side) / 2.0f > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (lw - side) / 2.0f);
  draw_crisp_optical_map(*maps[std::clamp(state.map_kind, 0, 3)], side);
  ImGui::Spacing();

  draw_energy_bar(report, lw - 4.0f);
  {
    theme::FontGuard small(theme::fonts().small);
    // The colours name bands of returned light: red for 15° to 45°, green beyond 45° and blue
    // within 15°. "Leak" is the same `windowing` figure that the grid below shows as WINDOWING.
    ImGui::TextColored(theme::palette::optics_red_return, "Red %s", pct_text(report.return_15_to_45).c_str());
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::TextColored(theme::palette::optics_green_return, "Green %s", pct_text(report.return_beyond_45).c_str());
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::TextColored(theme::palette::optics_blue_return, "Blue %s", pct_text(report.return_within_15).c_str());
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::TextDisabled("Leak %s", pct_text(report.windowing).c_str());
  }
  ImGui::Spacing();

  // Only the windowing cell can carry a colour, and only above 0.15: a share of 0.16 gets the
  // warning, exactly 0.15 does not.
  const std::vector<InstrumentCell> cells{
      {"COS BRIGHT", pct_text(report.cos_brightness), "", 0},
      {"ISO BRIGHT", pct_text(report.iso_brightness), "", 0},
      {"19-TILT", pct_text(report.tilt_brightness), "", 0},
      {"SCINTILLATION", pct_text(report.scintillation), "", 0},
      {"DISP / FIRE", pct_text(report.fire), "", 0},
      {"WINDOWING", pct_text(report.windowing), "", report.windowing > 0.15 ? theme::palette::windowing_warning : 0u},
  };
  draw_instrument_grid("opt_metrics", cells, 3, lw - 4.0f, 52.0f);
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  draw_export_row(model, state);
}

void draw_right_pane(WorkstationModel& model, const LabView& view, OpticsPanelState& state, float rw,
                     float h) {
  // A stored value other than 1 counts as the optimizer, both here and in the branch below.
  const int tab = draw_segmented_control("opt_rtab", {"Crown × Pavilion Optimizer", "8-Material Compatibility Matrix"},
                                         state.right_tab == 1 ? 1 : 0, rw - 4.0f, 26.0f);
  if (tab >= 0) {
    // Choosing the matrix is the user asking for it: an empty one (a
    // cancelled computation) may run again.
    if (tab == 1 && state.right_tab != 1) ask_matrix_again(state);
    state.right_tab = tab;
  }
  ImGui::Spacing();
  if (state.right_tab == 1) {
    draw_matrix_tab(view, state, rw);
  } else {
    draw_optimizer_tab(model, view, state, rw, h);
  }
}

}  // namespace

int draw_material_picker(const char* button, const char* popup, std::int32_t chosen, float width,
                         bool medium_label) {
  const auto table = optics::materials();
  ImGui::AlignTextToFramePadding();
  {
    theme::FontGuard font(medium_label ? theme::fonts().medium : nullptr);
    ImGui::TextDisabled("Material");
  }
  ImGui::SameLine();
  // ImGui hides a label's text from "##" on, so the button shows the material alone while the id
  // given in `button` still sets it apart from other buttons.
  const std::string label = material_label(chosen, table) + "   " + button;
  if (ImGui::Button(label.c_str(), ImVec2(width, 0.0f))) ImGui::OpenPopup(popup);
  // GetItemRectMin and GetItemRectMax describe the last item, so they must be read before another
  // one is submitted.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // The drop-down mark is painted over the button, centred 11 pixels from its right edge. Its
  // third corner has the larger y, so it points down.
  const ImVec2 centre(max.x - 11.0f, (min.y + max.y) * 0.5f);
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(centre.x - 3.5f, centre.y - 1.8f),
                                                ImVec2(centre.x + 3.5f, centre.y - 1.8f),
                                                ImVec2(centre.x, centre.y + 2.6f), theme::palette::dropdown_arrow);
  int picked = -1;
  // OpenPopup and BeginPopup must run under the same ImGui id stack to mean the same popup, so no
  // PushID may come between them. On frames while it is closed the list is skipped and `picked`
  // stays -1.
  if (ImGui::BeginPopup(popup)) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::string item = material_item_text(table[i]);
      if (ImGui::MenuItem(item.c_str(), nullptr, static_cast<std::int32_t>(i) == chosen)) {
        picked = static_cast<int>(i);
      }
    }
    ImGui::EndPopup();
  }
  return picked;
}

// Sets up the state first, then the window, then the header and the two panes. The one LabView
// taken here serves the whole frame.
void draw_optics_lab(WorkstationModel& model, OpticsPanelState& state) {
  if (!state.open) return;
  const LabView view = lab_view(model);
  follow_design(view, state);
  // Results are taken in before anything is drawn, so both panes work from them in this frame.
  take_analysis(state);
  take_sweep(state);
  take_matrix(state);

  // Position and size are set anew each frame, so the window follows its embedding area; the flags
  // stop the user from moving or resizing it.
  ImGui::SetNextWindowPos(ImVec2(state.embed_position[0], state.embed_position[1]));
  ImGui::SetNextWindowSize(ImVec2(state.embed_size[0], state.embed_size[1]));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDocking;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, theme::palette::studio_window);
  const bool visible = ImGui::Begin("Optical Lab  —  Judges & Angle Optimizer", nullptr, flags);
  // Begin has already used the padding, rounding and background, so they are popped here, before
  // the early returns, and the child windows don't inherit them.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  if (!visible) {
    // ImGui wants End after every Begin, even one that returned false, so each early return below
    // makes the call itself.
    ImGui::End();
    return;
  }
  if (view.design == nullptr) {
    ImGui::TextDisabled("Open or create a design to run optical analysis.");
    ImGui::End();
    return;
  }
  draw_header(state);
  // After the header, so that a material, RI, dispersion or head-shadow change of this frame is in
  // `state`, and before the left pane, which reads the report.
  refresh_analysis(view, state);

  const ImVec2 available = ImGui::GetContentRegionAvail();
  // The left pane takes 43% of the width, but at least 300. Of 1000 pixels it gets 430, and the
  // right pane 1000 - 430 - 14 = 556, where 14 is the gap given to SameLine below.
  const float lw = std::max(std::floor(available.x * 0.43f), 300.0f);
  const float h = available.y;
  if (ImGui::BeginChild("##optics_left", ImVec2(lw, h), ImGuiChildFlags_None)) {
    draw_left_pane(model, state, lw, h);
  }
  // Like End, EndChild is due whatever BeginChild returned, so it stands outside the `if`.
  ImGui::EndChild();
  ImGui::SameLine(0.0f, 14.0f);
  // The right pane's minimum of 320 holds even when less is left over: at 500 pixels the left pane
  // takes 300 and this one still asks for 320.
  const float rw = std::max(available.x - lw - 14.0f, 320.0f);
  if (ImGui::BeginChild("##optics_right", ImVec2(rw, h), ImGuiChildFlags_None)) {
    draw_right_pane(model, view, state, rw, h);
  }
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace orvel::shell::desktop::detail
