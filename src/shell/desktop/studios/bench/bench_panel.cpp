// The Bench window: its placement and look, the header row with the dop,
// the look and the machine profile, the tool row with the pass, the lap,
// the cheater and the diagram view, and the two columns below.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Runs the Bench window once per frame from draw_bench_mode: begin the window, refresh the cached
// plan for the shown design, apply the keys, then draw the header, the tool row and the two
// columns. BenchPanelState is shared by all of these; controls write their choice into it and
// whatever is drawn later reads it. The refresh has to precede everything that reads state.plan,
// and the keys come before the drawing so that a marked notch shows in the same frame. Style
// colours and variables pushed at the start stay in force until the window ends.
constexpr const char* bench_window_name = "Bench Mode — Cutting Assistant###BenchMode";
// state.lap is a position in this list, so 3 means "3000"; reordering the entries changes what a
// stored lap means.
const std::vector<std::string> grit_views = {"260", "600", "1200", "3000", "Polish"};
// state.view is a position in this list. The part after ## is not shown and only keeps the
// control's ID distinct.
const std::vector<std::string> view_views = {"Auto##view_auto", "Pavilion##view_pav", "Crown##view_crn"};

ImVec4 by_look(bool daylight, ImVec4 day, ImVec4 dark) { return daylight ? day : dark; }

// Pushes ten colours and pops none. Both places that leave the window pop exactly ten, so adding
// or removing a push here means changing both counts.
void push_window_look(bool daylight) {
  const ImVec4 background = by_look(daylight, theme::palette::bench_window_day, theme::palette::studio_window);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
  // The columns are child windows; giving them the window's background makes them blend in.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, background);
  ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::bench_text.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, theme::palette::bench_text_disabled.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::bench_button.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                        theme::palette::bench_button_hovered.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::bench_button_active.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, theme::palette::bench_frame.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::bench_border.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_Separator, theme::palette::bench_separator.in(daylight));
}

// Begins the window, placed as the workstation asks; false when it is not
// visible (everything pushed is popped then).
bool begin_bench_window(BenchPanelState& state) {
  // Space, Enter and the arrows belong to the walk here: with keyboard
  // navigation on, Space would also press whichever button the navigation
  // cursor rests on, and the arrows would move that cursor.
  const ImGuiWindowFlags flags = place_studio_window(
      state, ImVec2(1060.0f, 680.0f), ImVec2(24.0f, 24.0f),
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
          ImGuiWindowFlags_NoNavInputs);
  // These two variables are pushed before Begin because it reads the padding and rounding; they
  // are matched by the PopStyleVar(2) calls.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, state.embedded ? 0.0f : 6.0f);
  push_window_look(state.daylight);
  // Begin clears this copy when the close button is pressed. Embedded, it gets a null pointer
  // instead, so there is no close button and state.open keeps its value.
  bool open = state.open;
  // The ID is what follows ###, so the visible title can change without the window losing its
  // saved place.
  const bool visible = ImGui::Begin(bench_window_name, state.embedded ? nullptr : &open, flags);
  state.open = open;
  // ImGui wants End even after Begin returns false. The caller must therefore not call
  // end_bench_window in this case, or the stacks would be popped twice.
  if (!visible) {
    ImGui::End();
    ImGui::PopStyleColor(10);
    ImGui::PopStyleVar(2);
  }
  return visible;
}

void end_bench_window() {
  ImGui::End();
  ImGui::PopStyleColor(10);
  ImGui::PopStyleVar(2);
}

// The Bench stands over the panes and its keys are the walk's: while it
// holds the focus (the frame gives it back whatever keyboard focus is left
// beneath it) it claims the keyboard, so the frame hands neither Enter nor
// the arrows to the covered tree's focused row (which would select it and
// pull the focus away from the Bench).
bool hold_keyboard() {
  const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  // The claim lasts for one frame only, so it is renewed on each frame the focus is held.
  if (focused) ImGui::SetNextFrameWantCaptureKeyboard(true);
  return focused;
}

void take_keys(BenchPanelState& state) {
  // The machine profile's popup holds the keyboard while open: Space and
  // Enter press its controls then, and cut nothing behind it.
  const bool focused = hold_keyboard() && window_holds_keys();
  const bool typing = ImGui::GetIO().WantTextInput;
  // The false turns off key repeat, so holding Space marks one pass and not a run of them.
  const bool mark = ImGui::IsKeyPressed(ImGuiKey_Space, false) || ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                    ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
  const BenchKey key = bench_key(focused, typing, mark, ImGui::IsKeyPressed(ImGuiKey_RightArrow, false),
                                 ImGui::IsKeyPressed(ImGuiKey_LeftArrow, false));
  apply_bench_key(state.assistant, key);
}

void draw_machine_profile(BenchPanelState& state) {
  // EndPopup may be called only when BeginPopup returned true, so a closed popup leaves at once.
  if (!ImGui::BeginPopup("##BenchMachineProfile")) return;
  // push_window_look does not set the popup's background, so the popup keeps the night text, and
  // the night pills below, even in daylight.
  ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::bench_text.night);
  ImGui::TextUnformatted("Physical Faceting Machine Profile");
  ImGui::Separator();
  ImGui::TextDisabled("Index Gear:");
  MachinePreferences& machine = state.machine;
  // A gear outside these five leaves every pill unselected and stays as it is until one is
  // pressed.
  for (const std::uint32_t gear : {64u, 72u, 80u, 96u, 120u}) {
    ImGui::SameLine(0.0f, 4.0f);
    const std::string label = std::to_string(gear);
    if (draw_bench_pill(label.c_str(), machine.index_gear == gear, theme::palette::bench_gear_pill,
                        theme::palette::bench_gear_pill_border, 0.0f, 0.0f, false)) {
      machine.index_gear = gear;
    }
  }
  ImGui::Checkbox("Clockwise-increasing index gear (Ultra Tec / Facetron)", &machine.clockwise_index);
  ImGui::Checkbox("45° Table Adapter mounted for 0.00° table", &machine.has_45_table_adapter);
  // SliderScalar reads its limits through untyped pointers, so they must be doubles like the
  // values they bound.
  const double quill_range[] = {2.0, 15.0};
  const double margin_range[] = {0.5, 5.0};
  ImGui::SliderScalar("Min Safe Quill Angle (°)", ImGuiDataType_Double, &machine.min_quill_angle_deg, &quill_range[0],
                      &quill_range[1]);
  ImGui::SliderScalar("Critical Angle Margin (°)", ImGuiDataType_Double, &machine.critical_angle_margin_deg,
                      &margin_range[0], &margin_range[1]);
  ImGui::PopStyleColor();
  ImGui::EndPopup();
}

// Sets the bar and its label against the right edge, or just after the previous item when the row
// is too full.
void draw_progress(const BenchPanelState& state, float start_width) {
  const bool day = state.daylight;
  const std::uint64_t total = bench_total_notches(state.assistant);
  const std::uint64_t cut = bench_cut_notches(state.assistant);
  const std::string label = bench_progress_label(state.assistant);
  // The bar takes 18 percent of the window's starting width within limits: 700 gives 126, 1032
  // gives the cap of 165 and 400 the floor of 90.
  const float w = std::clamp(0.18f * start_width, 90.0f, 165.0f);
  const float right = ImGui::GetWindowContentRegionMax().x;
  const float x = right - (w + 10.0f + ImGui::CalcTextSize(label.c_str()).x);
  // Returning to the row first makes GetCursorPosX report where the last item ended, which the
  // test below needs.
  ImGui::SameLine();
  if (x > ImGui::GetCursorPosX() + 12.0f) {
    ImGui::SetCursorPosX(x);
  } else {
    ImGui::SameLine(0.0f, 10.0f);
  }
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, theme::palette::bench_progress);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, theme::palette::bench_progress_track.in(day));
  // Without notches the bar stays empty instead of dividing by zero; 24 of 96 gives 0.25.
  const float fraction = total == 0 ? 0.0f : static_cast<float>(cut) / static_cast<float>(total);
  // The empty overlay suppresses the percentage ImGui would otherwise print on the bar.
  ImGui::ProgressBar(fraction, ImVec2(w, ImGui::GetFrameHeight()), "");
  ImGui::PopStyleColor(2);
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::TextColored(theme::palette::bench_progress_label.in(day), "%s", label.c_str());
}

void draw_header(const domain::Design& design, BenchPanelState& state, float start_width) {
  const bool day = state.daylight;
  bench::CuttingAssistant& assistant = state.assistant;
  ImGui::PushFont(bench_face(theme::fonts().semibold), 15.0f);
  // A plan without a title shows the design's own name.
  ImGui::TextUnformatted(state.plan.title.empty() ? design.name.c_str() : state.plan.title.c_str());
  ImGui::PopFont();
  ImGui::SameLine(0.0f, 10.0f);
  // A gear of 0 means the plan sets none, so the default is shown.
  const std::uint32_t gear = state.plan.gear == 0 ? plan::default_gear : state.plan.gear;
  ImGui::TextColored(theme::palette::bench_machine_name.in(day), "%s",
                     (std::to_string(gear) + " Index").c_str());

  ImGui::SameLine(0.0f, 12.0f);
  const bool crown = assistant.half_on_dop == bench::HalfOnDop::crown;
  const ImVec4 fill = crown ? theme::palette::bench_crown_pill : theme::palette::bench_pavilion_pill;
  const ImVec4 border = crown ? theme::palette::blue_pill_border : theme::palette::bench_pavilion_pill_border;
  // The pill is always drawn as selected, since it shows a state and a press switches to the other
  // half.
  if (draw_bench_pill(crown ? "Dop: Crown" : "Dop: Pavilion", true, fill, border, 0.0f, 0.0f, day)) {
    flip_bench_dop(assistant);
  }
  ImGui::SameLine(0.0f, 8.0f);
  // The window's colours were pushed before this press, so they follow on the next frame.
  if (draw_status_toggle(day ? "Daylight: ON" : "Daylight: OFF", day, 0.0f, 0.0f, day)) state.daylight = !day;
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Switch between Dark Bench (loupe dark-adaptation) and High-Contrast Daylight Bench (anti-glare)");
  }
  ImGui::SameLine(0.0f, 6.0f);
  if (draw_bench_pill("Machine Profile", false, theme::palette::bench_profile_pill,
                      theme::palette::blue_pill_border, 0.0f, 0.0f, day)) {
    // The name must match the one in BeginPopup, and both calls must run at the same ID level,
    // which is why the popup is drawn from this same window.
    ImGui::OpenPopup("##BenchMachineProfile");
  }
  draw_progress(state, start_width);
  draw_machine_profile(state);
}

// The segmented controls return the position pressed, or a negative number when nothing was, so a
// result of 0 is a real choice and the tests use >= 0.
void draw_tool_row(BenchPanelState& state) {
  const bool day = state.daylight;
  ImGui::Spacing();
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("Pass:");
  ImGui::SameLine(0.0f, 6.0f);
  const int pass = draw_segmented_control("bench_pass", bench_pass_labels(state.assistant),
                                          static_cast<int>(state.assistant.active_pass), 0.0f, 0.0f, day,
                                          theme::palette::bench_pass_accent, theme::palette::bench_pass_accent_border);
  // A pass goes through choose_bench_pass, unlike the lap and the view, which are written straight
  // into the state.
  if (pass >= 0) choose_bench_pass(state, pass);

  ImGui::SameLine(0.0f, 12.0f);
  ImGui::TextDisabled("Lap:");
  ImGui::SameLine(0.0f, 6.0f);
  if (const int lap = draw_segmented_control("bench_lap", grit_views, state.lap, 0.0f, 0.0f, day); lap >= 0) {
    state.lap = lap;
  }

  ImGui::SameLine(0.0f, 14.0f);
  ImGui::TextDisabled("Cheater:");
  ImGui::SameLine(0.0f, 6.0f);
  // The step is applied before the reading is drawn, so this button shows its effect in the same
  // frame.
  if (ImGui::Button("-0.25##cheat_dn")) state.cheater = bench_cheater_moved(state.cheater, -0.25);
  ImGui::SameLine(0.0f, 6.0f);
  // The tolerance lets a tiny rounding remainder count as zero; the Zero button uses the same
  // limit and is hidden then.
  const bool zero = std::abs(state.cheater) < 1e-6;
  const ImVec4 colour = zero ? theme::palette::bench_reading_zero.in(day)
                             : theme::palette::bench_reading.in(day);
  ImGui::TextColored(colour, "%s", bench_cheater_text(state.cheater).c_str());
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("+0.25##cheat_up")) state.cheater = bench_cheater_moved(state.cheater, 0.25);
  if (std::abs(state.cheater) > 1e-6) {
    ImGui::SameLine(0.0f, 6.0f);
    if (ImGui::Button("Zero##cheat_zero")) state.cheater = 0.0;
  }

  // The width is measured before drawing so the control can end at the right edge; when that would
  // crowd the cheater buttons, it follows them with a gap of 10 pixels.
  const float w = measure_segmented_control_width(view_views);
  const float x = ImGui::GetWindowContentRegionMax().x - w;
  ImGui::SameLine();
  if (x > ImGui::GetCursorPosX() + 10.0f) {
    ImGui::SetCursorPosX(x);
  } else {
    ImGui::SameLine(0.0f, 10.0f);
  }
  if (const int view = draw_segmented_control("bench_view", view_views, state.view, 0.0f, 0.0f, day); view >= 0) {
    state.view = view;
  }
}

}  // namespace

// A font that was not loaded falls back to ImGui's current one, so callers may use the result
// without a check.
ImFont* bench_face(ImFont* face) { return face != nullptr ? face : ImGui::GetFont(); }

float bench_text_width(ImFont* face, float size, std::string_view text) {
  // A string_view need not end in a zero, so the end is passed explicitly; FLT_MAX means no limit
  // on the width.
  return bench_face(face)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The fill and border apply only when selected; otherwise the pill is a plain button in the tool
// colours and both are ignored. A width or height of 0 lets the button size itself to the label.
bool draw_bench_pill(const char* label, bool selected, ImVec4 fill, ImVec4 border, float width, float height,
                     bool daylight) {
  if (selected) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::text_on_accent);
    const bool clicked = draw_studio_chip(label, fill, border, ImVec2(width, height));
    ImGui::PopStyleColor();
    return clicked;
  }
  ImGui::PushStyleColor(ImGuiCol_Button, by_look(daylight, theme::palette::bench_button_day,
                                                 theme::palette::bench_tool_button_night));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::bench_tool_button_hovered.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::bench_tool_button_active.in(daylight));
  ImGui::PushStyleColor(ImGuiCol_Border, by_look(daylight, theme::palette::bench_tool_border_day,
                                                 theme::palette::bench_border_night));
  ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::bench_tool_text.in(daylight));
  const bool clicked = ImGui::Button(label, ImVec2(width, height));
  // Matches the five pushes above.
  ImGui::PopStyleColor(5);
  return clicked;
}

void draw_bench_mode(WorkstationModel& model, BenchPanelState& state) {
  if (!state.open) return;
  // A window that is not visible has already been closed and its styles popped; every return after
  // this point has to call end_bench_window.
  if (!begin_bench_window(state)) return;
  // Taken before anything is drawn, while the full width is still available, because the progress
  // bar scales with it.
  const float start_width = ImGui::GetContentRegionAvail().x;

  const domain::Design* design = model.shown_design();
  if (design == nullptr) {
    ImGui::Spacing();
    ImGui::TextDisabled("Open or generate a gemstone design to start Bench Mode.");
    end_bench_window();
    return;
  }
  refresh_bench_cache(model.work(), *design, state);
  take_keys(state);
  draw_header(*design, state, start_width);
  draw_tool_row(state);
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  // Stops before the columns, so they are drawn only for a plan with at least one step.
  if (state.plan.steps.empty()) {
    ImGui::TextDisabled("This design has no cutting steps yet.");
    end_bench_window();
    return;
  }

  const ImVec2 region = ImGui::GetContentRegionAvail();
  // The left column takes 47 percent within limits: a region of 1032 gives 485 and leaves 537 for
  // the right after the gap of 10, while 700 gives the floor of 340 and 1200 the cap of 520.
  const float left = std::clamp(0.47f * region.x, 340.0f, 520.0f);
  const float height = std::max(region.y, 260.0f);
  constexpr ImGuiWindowFlags column_flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNavInputs;
  if (ImGui::BeginChild("##BenchLeft", ImVec2(left, height), ImGuiChildFlags_None, column_flags)) {
    draw_bench_step_column(*design, state);
  }
  // Unlike EndPopup, EndChild is due whatever BeginChild returned, so it stands outside the if.
  ImGui::EndChild();
  ImGui::SameLine(0.0f, 10.0f);
  if (ImGui::BeginChild("##BenchRight", ImVec2(std::max(region.x - left - 10.0f, 240.0f), height),
                        ImGuiChildFlags_None, column_flags)) {
    draw_bench_diagram_column(state);
  }
  ImGui::EndChild();
  end_bench_window();
}

}  // namespace orvel::shell::desktop::detail
