/*
 * Rounds the corners of glyph rectangles to whole pixels in place, before the draw data is
 * rendered. The walk follows each command's indices, looks for the two-triangle pattern of a
 * rectangle, lets is_glyph judge its four vertices and has snap rewrite their positions. Only
 * positions change; texture coordinates and indices stay as they were.
 */
#include "shell/desktop/presenters/glyph_pixels.hpp"

#include <algorithm>
#include <cmath>

namespace orvel::shell::desktop::detail {

namespace {

// The comparisons are exact, so a rotated, mirrored or empty rectangle fails. Only the first
// corner's uv is held against the white texel.
bool is_glyph(const ImDrawVert* v, ImVec2 white) {
  const bool rectangle = v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x && v[2].pos.y == v[3].pos.y &&
                         v[3].pos.x == v[0].pos.x && v[0].pos.x < v[1].pos.x && v[0].pos.y < v[3].pos.y;
  return rectangle && (v[0].uv.x != white.x || v[0].uv.y != white.y);
}

void snap(ImDrawVert* v) {
  // Edges are rounded one by one, then kept a pixel apart: x from 10.2 to 10.4 rounds to 10 and
  // 10, and the right edge becomes 11.
  const float left = std::round(v[0].pos.x);
  const float top = std::round(v[0].pos.y);
  const float right = std::max(std::round(v[1].pos.x), left + 1.0f);
  const float bottom = std::max(std::round(v[3].pos.y), top + 1.0f);
  v[0].pos = ImVec2(left, top);
  v[1].pos = ImVec2(right, top);
  v[2].pos = ImVec2(right, bottom);
  v[3].pos = ImVec2(left, bottom);
}

}  // namespace

int snap_glyphs_to_pixels(ImDrawData& data, ImTextureID font, ImVec2 white) {
  int moved = 0;
  for (ImDrawList* list : data.CmdLists) {
    for (const ImDrawCmd& command : list->CmdBuffer) {
      if (command.UserCallback != nullptr || command.GetTexID() != font) continue;
      const unsigned end = command.IdxOffset + command.ElemCount;
      // Triangle by triangle: a rectangle starts on any triangle, after
      // shapes of odd triangle counts as well.
      unsigned i = command.IdxOffset;
      while (i + 6 <= end) {
        const ImDrawIdx* index = list->IdxBuffer.Data + i;
        const unsigned a = index[0];
        const unsigned first = command.VtxOffset + a;
        // The bound on first + 4 comes before is_glyph, which reads four vertices.
        const bool quad = index[1] == a + 1 && index[2] == a + 2 && index[3] == a && index[4] == a + 2 &&
                          index[5] == a + 3 && first + 4 <= static_cast<unsigned>(list->VtxBuffer.Size);
        if (quad && is_glyph(list->VtxBuffer.Data + first, white)) {
          snap(list->VtxBuffer.Data + first);
          ++moved;
          i += 6;
        } else {
          i += 3;
        }
      }
    }
  }
  return moved;
}

}  // namespace orvel::shell::desktop::detail
