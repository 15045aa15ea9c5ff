// The Bench's right column: the stone diagram coloured by progress with
// the facet to cut next, the index dial with its pointer, the legend, the
// bench log and the reminder of the keys.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Paints the diagram column from the top down: draw_bench_diagram_column sizes a square, centres
// the dial and the stone on one shared point, then lets the legend, the notes field and the key
// line follow in normal layout. Shapes go straight into the window's draw list, which does not
// advance the layout, so Dummy items reserve their space afterwards. Later shapes cover earlier
// ones, hence the order dial, stone, pointer. One mirrored flag, taken from the chosen view,
// reaches the dial, the pointer and the caption, so that the three agree on the side shown.
ImU32 by_look(bool day, ImU32 daylight, ImU32 dark) { return day ? daylight : dark; }

// The thickness is the outline's width in pixels.
struct FaceColours {
  ImU32 outline;
  ImU32 fill;
  float thickness;
};

// Gives the colours for the faces painted in the first pass of draw_faces; the heavier outlines
// belong to the step being cut, from 1.0 for an upcoming face up to 1.4 for a cut one.
FaceColours face_colours(BenchFaceLook look, bool day) {
  switch (look) {
    case BenchFaceLook::current_cut:
      return {theme::palette::bench_face_cut_outline.in(day),
              theme::palette::bench_face_cut_fill.in(day), 1.4f};
    case BenchFaceLook::current_uncut:
      return {theme::palette::bench_face_uncut_outline.in(day),
              theme::palette::bench_face_uncut_fill.in(day), 1.35f};
    case BenchFaceLook::done:
      return {theme::palette::bench_face_done_outline.in(day),
              theme::palette::bench_face_done_fill.in(day), 1.1f};
    // An active face shares the upcoming colours only so that every look has an answer; draw_faces
    // sets active faces aside before it asks for colours.
    case BenchFaceLook::active:
    case BenchFaceLook::upcoming:
      break;
  }
  return {theme::palette::bench_face_upcoming_outline.in(day),
          theme::palette::bench_face_upcoming_fill.in(day), 1.0f};
}

// Keeps the order and number of the points, so a polygon's edges join the same corners on screen
// as in the plan.
std::vector<ImVec2> mapped(const BenchDiagramFrame& frame, const std::vector<geometry::Point2>& points) {
  std::vector<ImVec2> out;
  out.reserve(points.size());
  for (const geometry::Point2& p : points) out.push_back(frame.map(p));
  return out;
}

void draw_dial(ImDrawList* draw, const BenchPanelState& state, ImVec2 c, float R, bool mirrored) {
  const bool day = state.daylight;
  draw->AddCircle(c, R, theme::palette::bench_dial_rim.in(day), 96, 1.35f);
  draw->AddCircle(c, R - 6, theme::palette::bench_dial_inner_rim.in(day), 96, 1.0f);
  // The dial has 32 ticks whatever the gear, 11.25 degrees apart. Ticks 0, 8, 16 and 24 are major,
  // 4, 12, 20 and 28 are labelled, and the other 24 are minor.
  for (int i = 0; i < 32; ++i) {
    const ImVec2 d = bench_dial_direction(i * 2.0 * std::numbers::pi / 32.0, mirrored);
    const bool major = i % 8 == 0;
    const bool labelled = !major && i % 4 == 0;
    // Each tick ends on the rim and differs only in how far it reaches inwards: 9, 6 or 3.5
    // pixels.
    const float inner = major ? R - 9 : labelled ? R - 6 : R - 3.5f;
    const ImU32 colour = major      ? theme::palette::bench_tick_major.in(day)
                         : labelled ? theme::palette::bench_tick_labelled.in(day)
                                    : theme::palette::bench_tick_minor.in(day);
    draw->AddLine(ImVec2(c.x + d.x * inner, c.y + d.y * inner), ImVec2(c.x + d.x * R, c.y + d.y * R), colour,
                  major ? 1.6f : 1.0f);
  }
  ImFont* face = bench_face(theme::fonts().small);
  for (const BenchDialLabel& label : bench_dial_labels(state.plan.gear)) {
    // A label's tick counts on the same 32-step circle as the ticks above, not in teeth of the
    // gear, so the text lines up with its mark on any gear.
    const ImVec2 d = bench_dial_direction(label.tick * 2.0 * std::numbers::pi / 32.0, mirrored);
    const float size = label.major ? 12.5f : 11.0f;
    const float w = bench_text_width(face, size, label.text);
    // AddText takes the top left corner, so half the width and half the height are taken off to
    // centre the label 14 pixels outside the rim.
    const ImVec2 at(c.x + d.x * (R + 14) - w / 2, c.y + d.y * (R + 14) - size / 2);
    const ImU32 colour = label.major ? theme::palette::bench_tick_label_major.in(day)
                                     : theme::palette::bench_tick_label.in(day);
    draw->AddText(face, size, at, colour, label.text.c_str());
  }
}

// Works in two passes: the ordinary faces and the stone's outline first, the active faces last, so
// that neither a neighbour's edge nor the outline covers the highlight.
void draw_faces(ImDrawList* draw, const BenchPanelState& state, const plan::DiagramView& view, ImVec2 c, float r) {
  const bool day = state.daylight;
  const BenchDiagramFrame frame = bench_diagram_frame(view, c, r);
  const std::vector<ImVec2> outline = mapped(frame, view.outline);
  // Fewer than three points enclose no area; the same test guards the outline and each face below.
  if (outline.size() >= 3)
    draw->AddConvexPolyFilled(outline.data(), static_cast<int>(outline.size()),
                              theme::palette::bench_stone_backing);
  // The looks run parallel to view.faces, so looks[i] belongs to faces[i]; skipping a face must
  // not shift the index.
  const std::vector<BenchFaceLook> looks = bench_face_looks(state, view);
  std::vector<std::vector<ImVec2>> active;
  for (std::size_t i = 0; i < view.faces.size(); ++i) {
    if (view.faces[i].polygon.size() < 3) continue;
    std::vector<ImVec2> points = mapped(frame, view.faces[i].polygon);
    if (looks[i] == BenchFaceLook::active) {
      active.push_back(std::move(points));
      continue;
    }
    const FaceColours colours = face_colours(looks[i], day);
    draw->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), colours.fill);
    draw->AddPolyline(points.data(), static_cast<int>(points.size()), colours.outline, ImDrawFlags_Closed,
                      colours.thickness);
  }
  if (outline.size() >= 3) {
    draw->AddPolyline(outline.data(), static_cast<int>(outline.size()),
                      theme::palette::bench_stone_outline.in(day), ImDrawFlags_Closed, 1.6f);
  }

  const bench::CuttingAssistant& assistant = state.assistant;
  // The step stays null once current_step has run past the last step, and the notch is checked
  // separately, so the active faces are then drawn without a label instead of reading past either
  // list.
  const plan::CutStep* step =
      assistant.current_step < state.plan.steps.size() ? &state.plan.steps[assistant.current_step] : nullptr;
  const bool labelled = step != nullptr && assistant.current_notch < step->facets.size();
  // One text serves all active faces, since it names the current notch and not the single polygon.
  const std::string text =
      labelled ? domain::index_text(step->facets[assistant.current_notch].position, domain::IndexForm::plain, '.') : "";
  ImFont* face = bench_face(theme::fonts().semibold);
  for (const std::vector<ImVec2>& points : active) {
    draw->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), theme::palette::bench_face_active_fill);
    draw->AddPolyline(points.data(), static_cast<int>(points.size()),
                      theme::palette::bench_face_active_outline, ImDrawFlags_Closed, 2.4f);
    if (!labelled) continue;
    // The label sits on the average of the corners, which lies inside a convex polygon: corners
    // (0,0), (6,0) and (0,3) give (2,1).
    ImVec2 mean(0, 0);
    for (const ImVec2& p : points) mean = ImVec2(mean.x + p.x, mean.y + p.y);
    mean = ImVec2(mean.x / points.size(), mean.y / points.size());
    const ImVec2 size = face->CalcTextSizeA(13.5f, FLT_MAX, 0.0f, text.c_str());
    const ImVec2 at(mean.x - size.x / 2, mean.y - size.y / 2);
    draw->AddRectFilled(ImVec2(at.x - 4, at.y - 2), ImVec2(at.x + size.x + 4, at.y + size.y + 2),
                        theme::palette::bench_face_label_backing, 4.0f);
    draw->AddText(face, 13.5f, at, theme::palette::bench_face_label_text, text.c_str());
  }
}

// Draws nothing when bench_pointer has no notch to point at; the dot and its ring are added only
// when rim_dot is set.
void draw_pointer(ImDrawList* draw, const BenchPanelState& state, bool mirrored, ImVec2 c, float R, float r) {
  const std::optional<BenchPointer> pointer = bench_pointer(state, mirrored, c, R, r);
  if (!pointer) return;
  draw->AddTriangleFilled(pointer->tip, pointer->base_left, pointer->base_right, theme::palette::bench_pointer_fill);
  draw->AddTriangle(pointer->tip, pointer->base_left, pointer->base_right, theme::palette::bench_pointer_outline, 1.2f);
  if (pointer->rim_dot) {
    draw->AddCircleFilled(pointer->dot, 6.5f, theme::palette::bench_pointer_dot, 20);
    draw->AddCircle(pointer->dot, 9.5f, theme::palette::bench_pointer_dot_ring, 24, 1.5f);
  }
}

void draw_legend(const BenchPanelState& state, float w) {
  struct Entry {
    const char* word;
    ImU32 swatch;
  };
  static constexpr Entry entries[] = {{"Active", theme::palette::bench_legend_active},
                                      {"Cut", theme::palette::bench_legend_cut},
                                      {"Current Tier", theme::palette::bench_legend_current_tier},
                                      {"Done Tier", theme::palette::bench_legend_done_tier},
                                      {"Upcoming", theme::palette::bench_legend_upcoming}};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  float x = at.x + 4;
  for (const Entry& entry : entries) {
    draw->AddRectFilled(ImVec2(x, at.y + 5), ImVec2(x + 10, at.y + 15), entry.swatch, 2.5f);
    draw->AddText(ImVec2(x + 14, at.y + 3), theme::palette::bench_legend_text.in(state.daylight),
                  entry.word);
    // Steps past the swatch and its gap (14), the word, and 14 pixels of space: a word 40 pixels
    // wide moves the next entry by 68.
    x += 14 + ImGui::CalcTextSize(entry.word).x + 14;
  }
  // Reserves the row that was drawn by hand, so the notes field starts below it.
  ImGui::Dummy(ImVec2(w, 20));
}

}  // namespace

void draw_bench_diagram_column(BenchPanelState& state) {
  const bool day = state.daylight;
  const ImVec2 region = ImGui::GetContentRegionAvail();
  const float w = region.x;
  // What goes under the square: the legend, the log and the key reminder
  // with the spacing between them; 52 pixels alone would push the log half
  // out of the column and the reminder wholly.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float below = std::max(52.0f, 20.0f + ImGui::GetFrameHeight() + ImGui::GetTextLineHeight() +
                                          4.0f * style.ItemSpacing.y + style.ItemSpacing.y);
  // The square takes the smaller of the free height and the width but never less than 180: with
  // 460 pixels of height and 500 of width it is 460, with a width of 240 it is 240.
  const float S = std::max(std::min(std::max(region.y - below, 180.0f), w), 180.0f);
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 corner(cursor.x + std::max((w - S) / 2, 0.0f), cursor.y);
  const ImVec2 c(corner.x + S / 2, corner.y + S / 2 + 4);
  // Both radii scale with the square, leaving a ring for the pointer between stone and dial: a
  // side of 400 gives 166 for the dial and 134 for the stone, and the labels at 180 still fit in
  // the half side of 200.
  const float R = 0.415f * S;
  const float r = 0.335f * S;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 far(corner.x + S, corner.y + S);
  draw->AddRectFilled(
      corner, far, by_look(day, theme::palette::bench_diagram_fill_day, theme::palette::inset_fill),
      8.0f);
  draw->AddRect(
      corner, far,
      by_look(day, theme::palette::bench_diagram_outline_day, theme::palette::inset_outline), 8.0f,
      0, 1.1f);

  // The side comes from the step bench_shown_step picks; an empty plan has no step to index, so
  // crown stands in.
  const domain::FacetSide side =
      state.plan.steps.empty() ? domain::FacetSide::crown : state.plan.steps[bench_shown_step(state)].side;
  const plan::DiagramView* view = bench_diagram_view(state.plan, state.view, side);
  const bool mirrored = bench_view_mirrored(view);
  draw_dial(draw, state, c, R, mirrored);
  if (view != nullptr && !view->outline.empty()) {
    draw_faces(draw, state, *view, c, r);
  } else {
    draw->AddText(ImVec2(c.x - 88, c.y - 8), theme::palette::bench_diagram_empty_text, "No closed stone diagram.");
  }
  draw_pointer(draw, state, mirrored, c, R, r);
  draw->AddText(bench_face(theme::fonts().caption), 11.5f, ImVec2(corner.x + 10, corner.y + 8),
                theme::palette::bench_diagram_caption.in(day),
                mirrored ? "PAVILION VIEW" : "CROWN VIEW");
  ImGui::Dummy(ImVec2(w, S));
  ImGui::Spacing();

  draw_legend(state, w);
  ImGui::SetNextItemWidth(w);
  // Typing edits state.notes in place, and the buffer's size, which includes the closing zero,
  // limits the length.
  ImGui::InputTextWithHint("##bench_notes", "Bench log: cheater offset, witness facet, lap notes...", state.notes.data(),
                           state.notes.size());
  ImGui::TextDisabled("Space / Enter: Mark pass & advance   •   Left / Right: Step notch");
}

}  // namespace orvel::shell::desktop::detail
