// The rough and the placed stone from the top, the front and the side, all
// three at one scale so that their sizes compare at a glance, each with a
// 2 mm bar, and the legend of their colours. Pure drawing: nothing changes.

#include <imgui.h>

#include <vector>

#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Paints one frame of the three projections straight into the current window's draw list.
// draw_rough_ortho_views takes sizes and one shared scale from ortho_layout, and
// draw_ortho_projection turns them into a ViewFrame that maps millimetre points to screen pixels.
// Within a view the order of painting is the stacking: card, axes, rough, placed stone, caption,
// bar. Draw-list calls do not move ImGui's layout cursor, so each view and the legend end with a
// Dummy that claims their space; without it the next part would land on top.
constexpr ImU32 label_colour = theme::palette::rough_view_label;

ImFont* caption_face() { return theme::fonts().caption != nullptr ? theme::fonts().caption : ImGui::GetFont(); }

// `origin` is the screen pixel where the model's zero point lands, `scale` is pixels per
// millimetre, and `view` picks the two axes through ortho_coordinates.
struct ViewFrame {
  ImVec2 origin;
  float scale;
  int view;

  ImVec2 at(const geometry::Vec3& point) const {
    const std::array<double, 2> ab = ortho_coordinates(view, point);
    // Screen y grows downward, so the second coordinate is subtracted: with origin (200, 150) and
    // scale 10, view coordinates (2, 3) land at (220, 120).
    return {origin.x + static_cast<float>(ab[0]) * scale, origin.y - static_cast<float>(ab[1]) * scale};
  }
};

void draw_rough_triangles(ImDrawList* draw, const authoring::RoughMesh& rough, const ViewFrame& frame) {
  const std::size_t count = rough.vertices.size();
  for (const auto& [a, b, c] : rough.triangles) {
    // One index past the vertex list drops the whole triangle, as the lookups below are unchecked.
    if (a >= count || b >= count || c >= count) continue;
    const ImVec2 pa = frame.at(rough.vertices[a]);
    const ImVec2 pb = frame.at(rough.vertices[b]);
    const ImVec2 pc = frame.at(rough.vertices[c]);
    draw->AddTriangleFilled(pa, pb, pc, theme::palette::rough_mesh_fill);
    draw->AddTriangle(pa, pb, pc, theme::palette::rough_mesh_edge, 1.0f);
  }
}

// `outside` marks the corners outside the rough: red, as the legend's
// "Protruding"; a corner inside but within the margin takes "Tight".
void draw_placed_stone(ImDrawList* draw, const geometry::Solid& solid, const authoring::RoughFitEvaluation& e,
                       const std::vector<bool>& outside, const ViewFrame& frame) {
  // One colour pair serves the whole stone, chosen by the overall verdict; single corners get
  // their own marks in the second loop.
  const ImU32 fill = e.clear ? theme::palette::rough_view_safe_fill : theme::palette::rough_view_tight_fill;
  const ImU32 outline = e.clear ? theme::palette::rough_view_safe_outline : theme::palette::rough_view_tight_outline;
  std::vector<ImVec2> points;
  for (const geometry::Face& face : solid.faces) {
    if (face.loop.size() < 3) continue;
    points.clear();
    for (const std::uint64_t i : face.loop) {
      // The solid supplies only the face loops; positions come from the evaluation. The indices
      // match because the caller has checked with placed_stone_drawable that there is one placed
      // point per solid vertex.
      if (i < e.placed_vertices.size()) points.push_back(frame.at(e.placed_vertices[i]));
    }
    // Counted again because indices skipped above can leave fewer than three points.
    if (points.size() < 3) continue;
    draw->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), fill);
    draw->AddPolyline(points.data(), static_cast<int>(points.size()), outline, ImDrawFlags_Closed, 1.25f);
  }
  // Marks come in a second pass so that no face covers them. The shorter of the two lists bounds
  // the loop, which indexes both.
  const std::size_t flagged = std::min(e.placed_vertices.size(), e.vertex_clear.size());
  for (std::size_t i = 0; i < flagged; ++i) {
    if (e.vertex_clear[i]) continue;
    const ImVec2 p = frame.at(e.placed_vertices[i]);
    // A corner past the end of `outside` counts as outside, so an empty list turns every corner
    // that is not clear red rather than "Tight".
    const bool out = i >= outside.size() || outside[i];
    draw->AddCircleFilled(p, 4.0f, out ? theme::palette::rough_view_point : theme::palette::rough_tight_point, 14);
    draw->AddCircle(p, 6.5f, out ? theme::palette::rough_view_point_ring : theme::palette::rough_tight_point_ring,
                    16, 1.2f);
  }
}

// Draws one view at the cursor. A null `solid`, or an evaluation that does not match it, leaves
// the rough alone in the view.
void draw_ortho_projection(const authoring::RoughMesh& rough, const geometry::Solid* solid,
                           const authoring::RoughFitEvaluation& evaluation, const std::vector<bool>& outside, int view,
                           const char* label, float width, float height, float scale) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 end(p.x + width, p.y + height);
  // Intersects with the window's own clip, so a mesh larger than the view cannot spill over its
  // neighbours. The PopClipRect at the end must stay paired with it.
  draw->PushClipRect(p, end, true);
  draw->AddRectFilled(p, end, theme::palette::inset_fill, 6.0f);
  draw->AddRect(p, end, theme::palette::inset_outline, 6.0f, 0, 1.0f);
  // The zero point sits 5 px below the middle, to balance the caption at the top: in a view 300 px
  // high it is 155 px down.
  const ViewFrame frame{ImVec2(p.x + width / 2.0f, p.y + height / 2.0f + 5.0f), scale, view};
  draw->AddLine(ImVec2(p.x + 10.0f, frame.origin.y), ImVec2(p.x + width - 10.0f, frame.origin.y),
                theme::palette::rough_view_axis, 1.0f);
  draw->AddLine(ImVec2(frame.origin.x, p.y + 22.0f), ImVec2(frame.origin.x, p.y + height - 10.0f),
                theme::palette::rough_view_axis, 1.0f);
  draw_rough_triangles(draw, rough, frame);
  if (solid != nullptr && placed_stone_drawable(evaluation, *solid)) {
    draw_placed_stone(draw, *solid, evaluation, outside, frame);
  }

  ImFont* face = caption_face();
  draw->AddText(face, 11.5f, ImVec2(p.x + 8.0f, p.y + 6.0f), label_colour, label);
  if (scale_bar_drawn(scale, width)) {
    const float y = p.y + height - 12.0f;
    // The bar ends 10 px from the right edge and is two millimetres long at the view's scale: at
    // 15 px per mm in a 300 px view it runs from 260 to 290.
    const float left = p.x + width - 2.0f * scale - 10.0f;
    const float right = p.x + width - 10.0f;
    draw->AddLine(ImVec2(left, y), ImVec2(right, y), theme::palette::rough_view_scale, 1.5f);
    draw->AddLine(ImVec2(left, y - 3.0f), ImVec2(left, y + 3.0f), theme::palette::rough_view_scale, 1.2f);
    draw->AddLine(ImVec2(right, y - 3.0f), ImVec2(right, y + 3.0f), theme::palette::rough_view_scale, 1.2f);
    draw->AddText(face, 10.5f, ImVec2(left, y - 14.0f), theme::palette::rough_view_scale, "2 mm");
  }
  draw->PopClipRect();
  ImGui::Dummy(ImVec2(width, height));
}

void draw_legend() {
  struct Entry {
    const char* text;
    ImU32 colour;
  };
  constexpr Entry entries[] = {{"Rough", theme::palette::rough_legend_rough},
                               {"Safe Fit", theme::palette::rough_legend_safe},
                               {"Tight", theme::palette::rough_legend_tight},
                               {"Protruding", theme::palette::rough_legend_protruding}};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float x = start.x + 4.0f;
  const float y = start.y + 4.0f;
  for (const Entry& entry : entries) {
    draw->AddRectFilled(ImVec2(x, y + 2.0f), ImVec2(x + 10.0f, y + 12.0f), entry.colour, 2.5f);
    draw->AddText(ImVec2(x + 14.0f, y), theme::palette::rough_legend_text, entry.text);
    // Moves past the 10 px swatch and its 4 px gap, the text, and 14 px before the next entry: a
    // 40 px text advances x by 68.
    x += 14.0f + ImGui::CalcTextSize(entry.text).x + 14.0f;
  }
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, 20.0f));
}

}  // namespace

void draw_rough_ortho_views(const RoughStudioState& state) {
  if (!state.rough) return;
  const ImVec2 available = ImGui::GetContentRegionAvail();
  const OrthoLayout layout = ortho_layout(available.x, available.y, *state.rough, state.placement.width_mm);
  const geometry::Solid* solid = state.solid ? &*state.solid : nullptr;
  // Worked out once and shared, so a corner carries the same mark in all three views.
  const std::vector<bool> outside = corners_outside(state);
  draw_ortho_projection(*state.rough, solid, state.evaluation, outside, 0, "TOP VIEW (X - Y)", available.x,
                        layout.top_height, layout.scale);
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  draw_ortho_projection(*state.rough, solid, state.evaluation, outside, 1, "FRONT VIEW (X - Z)", layout.half_width,
                        layout.bottom_height, layout.scale);
  // The 8 px gap is the one ortho_layout subtracts before halving the width: 608 px gives two
  // views of 300.
  ImGui::SameLine(0.0f, 8.0f);
  draw_ortho_projection(*state.rough, solid, state.evaluation, outside, 2, "SIDE VIEW (Y - Z)", layout.half_width,
                        layout.bottom_height, layout.scale);
  draw_legend();
}

}  // namespace orvel::shell::desktop::detail
