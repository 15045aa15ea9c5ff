// The optimizer's heat map of merit: its frame, the cells with their marks
// and the dashed critical-angle line, then the crit label, the design's own
// angles and the axis labels. The cells and the line seldom change while
// the lab stays open, so they are one still picture over the frame's fill.

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets/still_pictures.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// What a candidate's cell shows besides its place.
struct CellLook {
  // Packed 32-bit fill for the cell, either the merit ramp's colour or the fixed one for an
  // invalid candidate.
  std::uint32_t colour = 0;
  bool below_critical = false;
  bool pareto = false;
};

// Shared by draw_cells and by the key in draw_merit_map, so what is painted and what is compared
// come from the same rule. An invalid candidate takes the flat invalid colour and loses its
// below-critical mark, while its Pareto flag passes through unchanged.
CellLook cell_look(const MeritScale& scale, const authoring::AngleMeritCandidate& candidate) {
  return {candidate.valid ? ramp_colour(merit_position(scale, candidate.merit))
                          : theme::palette::heat_cell_invalid,
          candidate.valid && candidate.below_critical, candidate.on_pareto_front};
}

void draw_cells(ImDrawList& draw, const authoring::AngleMeritResult& result, const HeatGrid& grid,
                std::optional<std::size_t> selected, std::optional<std::size_t> hovered) {
  // The scale comes from the whole candidate list, so one changed merit can shift the colour of
  // other cells too.
  const MeritScale scale = merit_scale(result.candidates);
  for (std::size_t r = 0; r < grid.rows; ++r) {
    for (std::size_t c = 0; c < grid.columns; ++c) {
      // Candidates are read row by row: in a 9×9 grid, row 2 and column 3 give 2 * 9 + 3 = 21. The
      // selected and hovered indices count the same way.
      const std::size_t index = r * grid.columns + c;
      // A list shorter than rows × columns leaves its last cells blank instead of reading past the
      // end.
      if (index >= result.candidates.size()) continue;
      const CellLook look = cell_look(scale, result.candidates[index]);
      const CellBox box = cell_box(grid, r, c);
      const ImVec2 min(box.left + 0.5f, box.top + 0.5f);
      const ImVec2 max(box.left + grid.cell_w - 0.5f, box.top + grid.cell_h - 0.5f);
      draw.AddRectFilled(min, max, look.colour, 2.0f);
      // The tint goes over the merit colour in the same rectangle, then a strike runs from bottom
      // left to top right, so these calls must follow the fill.
      if (look.below_critical) {
        draw.AddRectFilled(min, max, theme::palette::heat_cell_below_critical, 2.0f);
        draw.AddLine(ImVec2(box.left + 3.0f, box.top + grid.cell_h - 3.0f),
                     ImVec2(box.left + grid.cell_w - 3.0f, box.top + 3.0f),
                     theme::palette::heat_cell_below_critical_strike, 1.0f);
      }
      if (look.pareto) {
        const ImVec2 dot(box.left + grid.cell_w - 5.5f, box.top + 5.5f);
        draw.AddCircleFilled(dot, 2.6f, theme::palette::pareto_dot);
        draw.AddCircle(dot, 2.6f, theme::palette::pareto_dot_ring, 10, 1.0f);
      }
      // Drawn after the fill and the marks so that they can't cover it. The one-pixel inset keeps
      // the two-pixel stroke inside the cell, which the picture's bounds rely on.
      const ImVec2 ring_min(box.left + 1.0f, box.top + 1.0f);
      const ImVec2 ring_max(box.left + grid.cell_w - 1.0f, box.top + grid.cell_h - 1.0f);
      // An empty optional equals no index, so without a selection no cell is ringed. When one cell
      // is both selected and hovered, the selection wins.
      if (selected == index) {
        draw.AddRect(ring_min, ring_max, theme::palette::heat_cell_selected, 2.5f, 0, 2.0f);
      } else if (hovered == index) {
        draw.AddRect(ring_min, ring_max, theme::palette::heat_cell_hovered, 2.5f, 0, 1.5f);
      }
    }
  }
}

void draw_critical_dashes(ImDrawList& draw, const HeatGrid& grid, float line) {
  const float bottom = grid.gy + grid.height;
  // Four pixels of dash, then four of gap. The last dash is cut at the grid's bottom: with a
  // height of 90 it starts at 88 and is 2 long.
  for (float y = grid.gy; y < bottom; y += 8.0f) {
    draw.AddLine(ImVec2(line, y), ImVec2(line, std::min(y + 4.0f, bottom)),
                 theme::palette::critical_line, 1.5f);
  }
}

// `x` is the frame's left edge, where the crown labels stand, while the pavilion labels follow the
// grid's own left edge.
void draw_axis_labels(ImDrawList& draw, const authoring::AngleMeritResult& result,
                      const HeatGrid& grid, float x) {
  ImFont* font = theme::fonts().small != nullptr ? theme::fonts().small : ImGui::GetFont();
  constexpr std::uint32_t colour = theme::palette::heat_axis_label;
  const auto text = [&](float tx, float ty, const std::string& words) {
    draw.AddText(font, 12.0f, ImVec2(tx, ty), colour, words.c_str());
  };
  const float below = grid.gy + grid.height + 6.0f;
  if (!result.pavilion_angles.empty()) {
    text(grid.gx, below, axis_angle_text(result.pavilion_angles.front()));
    text(grid.gx + grid.width * 0.5f - 28.0f, below, "Pavilion");
    text(grid.gx + grid.width - 32.0f, below, axis_angle_text(result.pavilion_angles.back()));
  }
  // Screen y grows downwards, so the last crown angle is written at the top and the first at the
  // bottom. The offsets of 6 and 12 centre and bottom-align text of 12 pixels.
  if (!result.crown_angles.empty()) {
    text(x + 6.0f, grid.gy, axis_angle_text(result.crown_angles.back()));
    text(x + 6.0f, grid.gy + grid.height * 0.5f - 6.0f, "Crown");
    text(x + 6.0f, grid.gy + grid.height - 12.0f, axis_angle_text(result.crown_angles.front()));
  }
}

}  // namespace

void draw_merit_map(const authoring::AngleMeritResult& result, float x, float y, float width,
                    float height, std::optional<std::size_t> selected,
                    std::optional<std::size_t> hovered) {
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  const ImVec2 at(x, y);
  // draw_heat_map calls heat_grid with the same arguments for its mouse area; the two calls must
  // stay alike or clicks would land on other cells than those drawn.
  const HeatGrid grid = heat_grid(x, y, width, height, result.crown_steps, result.pavilion_steps);
  const std::optional<float> line = critical_line_x(grid, result);

  StillPicture picture;
  picture.ground = [at, width, height](ImDrawList& list) {
    list.AddRectFilled(at, ImVec2(at.x + width, at.y + height), theme::palette::heat_frame, 6.0f);
    list.AddRect(at, ImVec2(at.x + width, at.y + height), theme::palette::card_outline, 6.0f, 0,
                 1.0f);
  };
  // Holds `result` and `grid` by reference, so this callback may not outlive the call.
  picture.shapes = [&result, &grid, selected, hovered, line](ImDrawList& list) {
    draw_cells(list, result, grid, selected, hovered);
    if (line) draw_critical_dashes(list, grid, *line);
  };
  // The cells, their rings and the dashes keep within the grid; the frame's
  // fill is opaque a pixel around it.
  picture.min = ImVec2(std::floor(grid.gx) - 1.0f, std::floor(grid.gy) - 1.0f);
  picture.max =
      ImVec2(std::ceil(grid.gx + grid.width) + 1.0f, std::ceil(grid.gy + grid.height) + 1.0f);
  // The key carries what the shapes depend on: the frame's place and size, the grid's steps, each
  // cell's look, the ringed cells and the line. Anything new that draw_cells or the dashes read
  // must be appended too, or a change in it would leave the key as it was.
  picture.key = "merit map";
  append_key(picture.key, at);
  append_key(picture.key, width);
  append_key(picture.key, height);
  append_key(picture.key, grid.rows);
  append_key(picture.key, grid.columns);
  append_key(picture.key, result.candidates.size());
  const MeritScale scale = merit_scale(result.candidates);
  for (const authoring::AngleMeritCandidate& candidate : result.candidates) {
    const CellLook look = cell_look(scale, candidate);
    append_key(picture.key, look.colour);
    append_key(picture.key, look.below_critical);
    append_key(picture.key, look.pareto);
  }
  // One past the last index, so "nothing selected" can't be taken for a real cell.
  const std::size_t none = result.candidates.size();
  append_key(picture.key, selected.value_or(none));
  append_key(picture.key, hovered.value_or(none));
  // Added apart from the position, since a missing line and a line at 0 would otherwise append the
  // same value.
  append_key(picture.key, line.has_value());
  append_key(picture.key, line.value_or(0.0f));
  draw_still_picture(draw, picture);

  // From here on the drawing goes straight to the window on top of the picture, so none of it
  // needs a place in the key. The label sits 3 pixels right of the line but starts at least 24
  // before the grid's end: with the end at 300 and the line at 290, it starts at 276.
  if (line) {
    draw.AddText(ImVec2(std::min(grid.gx + grid.width - 24.0f, *line + 3.0f), at.y + 2.0f),
                 theme::palette::critical_label, "crit");
  }
  // The cross arms reach 7 pixels and the circle 5, so the arms stand out 2 pixels on each side.
  if (const std::optional<MarkerPoint> marker = base_marker(grid, result)) {
    const ImVec2 m(marker->x, marker->y);
    draw.AddCircle(m, 5.0f, theme::palette::base_marker, 16, 1.5f);
    draw.AddLine(ImVec2(m.x - 7.0f, m.y), ImVec2(m.x + 7.0f, m.y),
                 theme::palette::base_marker_cross, 1.0f);
    draw.AddLine(ImVec2(m.x, m.y - 7.0f), ImVec2(m.x, m.y + 7.0f),
                 theme::palette::base_marker_cross, 1.0f);
  }
  draw_axis_labels(draw, result, grid, at.x);
}

}  // namespace orvel::shell::desktop::detail
