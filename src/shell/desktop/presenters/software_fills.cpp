/*
 * Replaces opaque, single-coloured rectangles in Dear ImGui draw data with callbacks that fill
 * them directly. `fill_opaque_rectangles` walks the commands of each list, has `plain_rectangles`
 * find the index ranges that qualify, and cuts the command into pieces around them. The vertex and
 * index buffers stay as they are: a fill command still names its six indices, and `fill_plainly`
 * reads the rectangle and colour back from them when the backend reaches it. The clip rectangle is
 * worked out beforehand and travels in the command, so the order of drawing and the clipping are
 * kept.
 */
#include "shell/desktop/presenters/software_fills.hpp"

#include <SDL3/SDL.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvel::shell::desktop::detail {

namespace {

// Corners farther out than this are left to SDL: its triangles carry their
// corners in fixed point.
constexpr float corner_limit = 16384.0f;

using Triangle = std::array<unsigned, 3>;

Triangle triangle(const ImDrawIdx* indices, unsigned first) {
  return {indices[first], indices[first + 1], indices[first + 2]};
}

// How many corners of `a` stand among `b`'s, counted as SDL counts them when
// it pairs two triangles into a rectangle.
int shared_corners(const Triangle& a, const Triangle& b) {
  // A corner that `a` names twice counts twice: {4, 4, 7} against {4, 5, 6} gives 2.
  int shared = 0;
  for (const unsigned corner : a) {
    if (corner == b[0] || corner == b[1] || corner == b[2]) ++shared;
  }
  return shared;
}

// Whether SDL, holding triangle `held` when `next` comes, would try the two
// as one rectangle: it does when they share two corners, when the corners it
// picks from them lie on the corners of one upright rectangle and are of
// one colour. (It may still draw them as triangles.)
bool sdl_would_pair(const ImDrawVert* vertices, const Triangle& held, const Triangle& next) {
  if (shared_corners(held, next) != 2) return false;
  const ImVec2 p0 = vertices[next[0]].pos;
  const ImVec2 p1 = vertices[next[1]].pos;
  const ImVec2 p2 = vertices[next[2]].pos;
  // `a` becomes the upper left corner of `next` and `b` below its lower right one. For (0,0),
  // (10,0), (10,8), `a` is the first and `b` the third, which leaves (10,0) as `c`. If `held` is
  // (0,0), (10,8), (0,8), its remaining corner is (0,8); both remaining corners take one
  // coordinate from `a` and the other from `b`, so the pair passes when the colours agree.
  unsigned a = 0;
  if (p0.x <= p1.x && p0.y <= p1.y) {
    a = p0.x <= p2.x && p0.y <= p2.y ? next[0] : next[2];
  } else {
    a = p1.x <= p2.x && p1.y <= p2.y ? next[1] : next[2];
  }
  unsigned b = 0;
  if (p0.x >= p1.x && p0.y >= p1.y) {
    b = p0.x >= p2.x && p0.y >= p2.y ? next[0] : next[2];
  } else {
    b = p1.x >= p2.x && p1.y >= p2.y ? next[1] : next[2];
  }
  const auto other = [a, b](const Triangle& t) {
    // The third corner is returned untested, once the first two have turned out to be `a` or `b`.
    if (t[0] != a && t[0] != b) return t[0];
    if (t[1] != a && t[1] != b) return t[1];
    return t[2];
  };
  const unsigned c = other(next);
  const unsigned c2 = other(held);
  const ImVec2 pa = vertices[a].pos;
  const ImVec2 pb = vertices[b].pos;
  const auto cornered = [pa, pb](ImVec2 p) {
    return (pa.x == p.x && pb.y == p.y) || (pa.y == p.y && pb.x == p.x);
  };
  if (!cornered(vertices[c].pos) || !cornered(vertices[c2].pos)) return false;
  const ImU32 colour = vertices[a].col;
  return vertices[b].col == colour && vertices[c].col == colour && vertices[c2].col == colour;
}

// NaN fails the first comparison and infinity the second, so neither counts as whole.
bool whole(float value) { return std::floor(value) == value && std::abs(value) <= corner_limit; }

// Whether the texel SDL samples at `uv` of `texture` is opaque white.
bool opaque_white_texel(const ImTextureData& texture, ImVec2 uv) {
  if (texture.Pixels == nullptr || texture.Format != ImTextureFormat_RGBA32 ||
      texture.BytesPerPixel != 4)
    return false;
  const float u = uv.x * static_cast<float>(texture.Width);
  const float v = uv.y * static_cast<float>(texture.Height);
  // The test is written as a negation so that NaN coordinates are refused too. A coordinate of
  // exactly 1.0 is also refused, as it would index one past the last texel.
  if (!(u >= 0.0f && v >= 0.0f && u < static_cast<float>(texture.Width) &&
        v < static_cast<float>(texture.Height))) {
    return false;
  }
  // Truncation picks the texel: in a texture 512 wide, u = 3.5 and v = 2.5 give (2 * 512 + 3) * 4
  // = byte 4108, where its four channels begin.
  const std::size_t at =
      (static_cast<std::size_t>(static_cast<int>(v)) * static_cast<std::size_t>(texture.Width) +
       static_cast<std::size_t>(static_cast<int>(u))) *
      4;
  return texture.Pixels[at] == 255 && texture.Pixels[at + 1] == 255 &&
         texture.Pixels[at + 2] == 255 && texture.Pixels[at + 3] == 255;
}

// Whether triangles `a` and `b` (indices into `vertices`) cover one opaque
// rectangle on whole pixels, split along a diagonal, in one colour and at
// one opaque white texel of `texture`.
bool plain_rectangle(const ImDrawVert* vertices, const Triangle& a, const Triangle& b,
                     const ImTextureData& texture) {
  // With three distinct corners in each triangle, two shared ones leave exactly one corner of `b`
  // outside `a`. That one replaces the placeholder 0 in `corners` below.
  if (a[0] == a[1] || a[1] == a[2] || a[0] == a[2] || b[0] == b[1] || b[1] == b[2] || b[0] == b[2])
    return false;
  if (shared_corners(a, b) != 2) return false;
  std::array<unsigned, 4> corners{a[0], a[1], a[2], 0};
  for (const unsigned corner : b) {
    if (corner != a[0] && corner != a[1] && corner != a[2]) corners[3] = corner;
  }
  const ImDrawVert& first = vertices[corners[0]];
  float left = first.pos.x;
  float right = first.pos.x;
  float top = first.pos.y;
  float bottom = first.pos.y;
  for (const unsigned corner : corners) {
    const ImDrawVert& vertex = vertices[corner];
    if (vertex.col != first.col || vertex.uv.x != first.uv.x || vertex.uv.y != first.uv.y)
      return false;
    if (!whole(vertex.pos.x) || !whole(vertex.pos.y)) return false;
    left = std::min(left, vertex.pos.x);
    right = std::max(right, vertex.pos.x);
    top = std::min(top, vertex.pos.y);
    bottom = std::max(bottom, vertex.pos.y);
  }
  // A rectangle without width or height has no area to fill, and its sides could not be told apart
  // in the corner test below.
  if (!(left < right && top < bottom)) return false;
  // Each corner of the rectangle once; the two triangles share a diagonal.
  int seen = 0;
  for (const unsigned corner : corners) {
    const ImVec2 p = vertices[corner].pos;
    if ((p.x != left && p.x != right) || (p.y != top && p.y != bottom)) return false;
    // Bit 0 stands for the upper left corner, bit 1 for the upper right, bit 2 for the lower left
    // and bit 3 for the lower right. Only four different corners give 0xf.
    seen |= 1 << ((p.x == right ? 1 : 0) + (p.y == bottom ? 2 : 0));
  }
  if (seen != 0xf) return false;
  std::array<unsigned, 2> diagonal{};
  int on_diagonal = 0;
  for (const unsigned corner : a) {
    if (corner == b[0] || corner == b[1] || corner == b[2])
      diagonal[static_cast<std::size_t>(on_diagonal++)] = corner;
  }
  const ImVec2 one = vertices[diagonal[0]].pos;
  const ImVec2 two = vertices[diagonal[1]].pos;
  // The shared edge must be the diagonal. Two triangles that share the top side, say, also use all
  // four corners, but they overlap and leave the bottom part of the rectangle uncovered.
  if (one.x == two.x || one.y == two.y) return false;
  // Full alpha is what allows the fill to go without blending: nothing underneath shows through.
  if ((first.col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return false;
  return opaque_white_texel(texture, first.uv);
}

// Fills the rectangle whose six indices the command names, under the clip
// rectangle the command carries in whole framebuffer pixels.
void fill_plainly(const ImDrawList* list, const ImDrawCmd* command) {
  const ImGui_ImplSDLRenderer3_RenderState* state = ImGui_ImplSDLRenderer3_GetRenderState();
  if (state == nullptr || state->Renderer == nullptr) return;
  SDL_Renderer* renderer = state->Renderer;
  const ImDrawVert* vertices = list->VtxBuffer.Data + command->VtxOffset;
  const ImDrawIdx* indices = list->IdxBuffer.Data + command->IdxOffset;
  const ImDrawVert& first = vertices[indices[0]];
  float left = first.pos.x;
  float right = first.pos.x;
  float top = first.pos.y;
  float bottom = first.pos.y;
  // The six indices may name the corners in whatever order the triangles had, so the extent is
  // taken over all of them.
  for (int i = 1; i < 6; ++i) {
    const ImVec2 p = vertices[indices[i]].pos;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Dear ImGui gives a clip rectangle as two corners, SDL takes a size: (10, 20, 110, 70) becomes
  // x 10, y 20, width 100, height 50.
  const ImVec4 clip = command->ClipRect;
  const SDL_Rect clip_rect{static_cast<int>(clip.x), static_cast<int>(clip.y),
                           static_cast<int>(clip.z - clip.x), static_cast<int>(clip.w - clip.y)};
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  Uint8 a = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  // The backend goes on drawing with this renderer after the callback, so the draw colour and
  // blend mode are read here and put back after the fill.
  SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
  SDL_GetRenderDrawBlendMode(renderer, &blend);
  const ImU32 c = first.col;
  const SDL_FRect rectangle{left, top, right - left, bottom - top};
  SDL_SetRenderClipRect(renderer, &clip_rect);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, static_cast<Uint8>((c >> IM_COL32_R_SHIFT) & 0xff),
                         static_cast<Uint8>((c >> IM_COL32_G_SHIFT) & 0xff),
                         static_cast<Uint8>((c >> IM_COL32_B_SHIFT) & 0xff), 255);
  SDL_RenderFillRect(renderer, &rectangle);
  SDL_SetRenderDrawColor(renderer, r, g, b, a);
  SDL_SetRenderDrawBlendMode(renderer, blend);
}

// The command's clip rectangle in framebuffer pixels as the SDL renderer
// backend makes it; false when the backend would skip the command.
bool backend_clip(const ImDrawCmd& command, ImVec2 framebuffer, ImVec4& clip) {
  // No offset or scale is applied, which holds because `fill_opaque_rectangles` has already
  // required the origin and scale 1.
  ImVec2 low(command.ClipRect.x, command.ClipRect.y);
  ImVec2 high(command.ClipRect.z, command.ClipRect.w);
  if (low.x < 0.0f) low.x = 0.0f;
  if (low.y < 0.0f) low.y = 0.0f;
  if (high.x > framebuffer.x) high.x = framebuffer.x;
  if (high.y > framebuffer.y) high.y = framebuffer.y;
  // A command skipped here must not be turned into fills, because a callback is called whatever
  // its clip rectangle says.
  if (high.x <= low.x || high.y <= low.y) return false;
  clip = ImVec4(low.x, low.y, high.x, high.y);
  return true;
}

// The first index of each plainly fillable rectangle of `command`, in order.
void plain_rectangles(const ImDrawList& list, const ImDrawCmd& command,
                      const ImTextureData& texture, std::vector<unsigned>& found) {
  found.clear();
  const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
  const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
  const unsigned vertex_count = static_cast<unsigned>(list.VtxBuffer.Size) - command.VtxOffset;
  const unsigned count = command.ElemCount / 3;
  for (unsigned i = 0; i < command.ElemCount; ++i) {
    // An index beyond the vertices ends the search with `found` empty, so the caller passes the
    // command on unchanged and the code below can read vertices without checking.
    if (indices[i] >= vertex_count) return;
  }
  unsigned t = 0;
  while (t + 1 < count) {
    const Triangle a = triangle(indices, t * 3);
    const Triangle b = triangle(indices, t * 3 + 3);
    // The neighbours looked at are those of the same command, so its first triangle has none
    // before it and its last none after. With four triangles, t = 0 tests 0 and 1 against triangle
    // 2; if they are taken, t = 2 tests 2 and 3 against triangle 1 only.
    const bool alone_before = t == 0 || !sdl_would_pair(vertices, triangle(indices, t * 3 - 3), a);
    const bool alone_after =
        t + 2 >= count || !sdl_would_pair(vertices, b, triangle(indices, t * 3 + 6));
    if (alone_before && alone_after && plain_rectangle(vertices, a, b, texture)) {
      found.push_back(command.IdxOffset + t * 3);
      t += 2;
    } else {
      // Moving on by one triangle lets a rectangle begin at an odd triangle, after a lone one.
      t += 1;
    }
  }
}

}  // namespace

int fill_opaque_rectangles(ImDrawData& data, SDL_Renderer* renderer) {
  float scale_x = 0.0f;
  float scale_y = 0.0f;
  if (renderer == nullptr || !SDL_GetRenderScale(renderer, &scale_x, &scale_y) || scale_x != 1.0f ||
      scale_y != 1.0f) {
    return 0;
  }
  if (data.DisplayPos.x != 0.0f || data.DisplayPos.y != 0.0f || data.FramebufferScale.x != 1.0f ||
      data.FramebufferScale.y != 1.0f) {
    return 0;
  }
  // The size is cut to whole pixels, so the clip rectangles bounded by it end on a pixel: 800.5
  // gives 800.
  const ImVec2 framebuffer(static_cast<float>(static_cast<int>(data.DisplaySize.x)),
                           static_cast<float>(static_cast<int>(data.DisplaySize.y)));
  int filled = 0;
  std::vector<unsigned> found;
  for (ImDrawList* list : data.CmdLists) {
    // The new commands are gathered apart because the loop is still reading `CmdBuffer`; they
    // replace it only when something was taken out.
    ImVector<ImDrawCmd> commands;
    bool changed = false;
    for (const ImDrawCmd& command : list->CmdBuffer) {
      const ImTextureData* texture = command.TexRef._TexData;
      ImVec4 clip;
      if (command.UserCallback != nullptr || command.ElemCount < 6 || texture == nullptr ||
          !backend_clip(command, framebuffer, clip)) {
        commands.push_back(command);
        continue;
      }
      plain_rectangles(*list, command, *texture, found);
      if (found.empty()) {
        commands.push_back(command);
        continue;
      }
      changed = true;
      unsigned from = command.IdxOffset;
      const unsigned end = command.IdxOffset + command.ElemCount;
      const auto part = [&](unsigned first, unsigned count) {
        if (count == 0) return;
        ImDrawCmd piece = command;
        piece.IdxOffset = first;
        piece.ElemCount = count;
        commands.push_back(piece);
      };
      // With `IdxOffset` 100, `ElemCount` 30 and `found` {106, 118}, the result is shapes 100 to
      // 105, a fill at 106, shapes 112 to 117, a fill at 118 and shapes 124 to 129. Rectangles
      // that touch leave an empty part between them, which `part` drops.
      for (const unsigned first : found) {
        part(from, first - from);
        ImDrawCmd fill = command;
        fill.IdxOffset = first;
        fill.ElemCount = 6;
        // The bounded clip rectangle replaces the command's own, since `fill_plainly` uses what it
        // finds here without bounding it again.
        fill.ClipRect = clip;
        fill.UserCallback = fill_plainly;
        fill.UserCallbackData = nullptr;
        fill.UserCallbackDataSize = 0;
        fill.UserCallbackDataOffset = -1;
        commands.push_back(fill);
        from = first + 6;
        ++filled;
      }
      part(from, end - from);
    }
    if (changed) list->CmdBuffer.swap(commands);
  }
  return filled;
}

}  // namespace orvel::shell::desktop::detail
