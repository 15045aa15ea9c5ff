#include "shell/desktop/presenters/software_rectangles.hpp"

#include <SDL3/SDL.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/desktop/presenters/draw_state_kept.hpp"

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

bool whole(float value) { return std::floor(value) == value && std::abs(value) <= corner_limit; }

// Whether the texel SDL samples at `uv` of `texture` is opaque white.
bool opaque_white_texel(const ImTextureData& texture, ImVec2 uv) {
  if (texture.Pixels == nullptr || texture.Format != ImTextureFormat_RGBA32 ||
      texture.BytesPerPixel != 4)
    return false;
  const float u = uv.x * static_cast<float>(texture.Width);
  const float v = uv.y * static_cast<float>(texture.Height);
  if (!(u >= 0.0f && v >= 0.0f && u < static_cast<float>(texture.Width) &&
        v < static_cast<float>(texture.Height))) {
    return false;
  }
  const std::size_t at =
      (static_cast<std::size_t>(static_cast<int>(v)) * static_cast<std::size_t>(texture.Width) +
       static_cast<std::size_t>(static_cast<int>(u))) *
      4;
  return texture.Pixels[at] == 255 && texture.Pixels[at + 1] == 255 &&
         texture.Pixels[at + 2] == 255 && texture.Pixels[at + 3] == 255;
}

// An upright rectangle on whole pixels that two triangles cover, split
// along a diagonal.
struct Upright {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  std::array<unsigned, 4> corners{};
};

bool upright_rectangle(const ImDrawVert* vertices, const Triangle& a, const Triangle& b,
                       Upright& out) {
  if (a[0] == a[1] || a[1] == a[2] || a[0] == a[2] || b[0] == b[1] || b[1] == b[2] || b[0] == b[2])
    return false;
  if (shared_corners(a, b) != 2) return false;
  out.corners = {a[0], a[1], a[2], 0};
  for (const unsigned corner : b) {
    if (corner != a[0] && corner != a[1] && corner != a[2]) out.corners[3] = corner;
  }
  const ImVec2 first = vertices[out.corners[0]].pos;
  out.left = out.right = first.x;
  out.top = out.bottom = first.y;
  for (const unsigned corner : out.corners) {
    const ImVec2 p = vertices[corner].pos;
    if (!whole(p.x) || !whole(p.y)) return false;
    out.left = std::min(out.left, p.x);
    out.right = std::max(out.right, p.x);
    out.top = std::min(out.top, p.y);
    out.bottom = std::max(out.bottom, p.y);
  }
  if (!(out.left < out.right && out.top < out.bottom)) return false;
  // Each corner of the rectangle once; the two triangles share a diagonal.
  int seen = 0;
  for (const unsigned corner : out.corners) {
    const ImVec2 p = vertices[corner].pos;
    if ((p.x != out.left && p.x != out.right) || (p.y != out.top && p.y != out.bottom))
      return false;
    seen |= 1 << ((p.x == out.right ? 1 : 0) + (p.y == out.bottom ? 2 : 0));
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
  return one.x != two.x && one.y != two.y;
}

// Opaque, in one colour, at one opaque white texel of `texture`.
bool fillable(const ImDrawVert* vertices, const Upright& rectangle, const ImTextureData& texture) {
  const ImDrawVert& first = vertices[rectangle.corners[0]];
  for (const unsigned corner : rectangle.corners) {
    const ImDrawVert& vertex = vertices[corner];
    if (vertex.col != first.col || vertex.uv.x != first.uv.x || vertex.uv.y != first.uv.y)
      return false;
  }
  if ((first.col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return false;
  return opaque_white_texel(texture, first.uv);
}

// The whole of `texture`, without alpha and unblended, at its own size and
// in opaque white.
bool copyable(const ImDrawVert* vertices, const Upright& rectangle, SDL_Texture* texture) {
  for (const unsigned corner : rectangle.corners) {
    const ImDrawVert& vertex = vertices[corner];
    if (vertex.col != IM_COL32_WHITE) return false;
    const ImVec2 uv(vertex.pos.x == rectangle.right ? 1.0f : 0.0f,
                    vertex.pos.y == rectangle.bottom ? 1.0f : 0.0f);
    if (vertex.uv.x != uv.x || vertex.uv.y != uv.y) return false;
  }
  float width = 0.0f;
  float height = 0.0f;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  // With alpha, SDL's triangles and its copy part ways.
  return texture != nullptr && !SDL_ISPIXELFORMAT_ALPHA(texture->format) &&
         SDL_GetTextureSize(texture, &width, &height) &&
         width == rectangle.right - rectangle.left && height == rectangle.bottom - rectangle.top &&
         SDL_GetTextureBlendMode(texture, &blend) && blend == SDL_BLENDMODE_NONE;
}

// A command's texture: the atlas's pixels, or else an SDL texture of its own.
struct CommandTexture {
  const ImTextureData* atlas = nullptr;
  SDL_Texture* texture = nullptr;
};

CommandTexture command_texture(const ImDrawCmd& command) {
  if (command.TexRef._TexData != nullptr) return {command.TexRef._TexData, nullptr};
  return {nullptr,
          reinterpret_cast<SDL_Texture*>(static_cast<std::intptr_t>(command.TexRef._TexID))};
}

// How a rectangle is drawn in place of SDL's triangles.
enum class Plainly { no, filled, copied };

Plainly plainly(const ImDrawVert* vertices, const Triangle& a, const Triangle& b,
                const CommandTexture& texture) {
  Upright rectangle;
  if (!upright_rectangle(vertices, a, b, rectangle)) return Plainly::no;
  if (texture.atlas != nullptr)
    return fillable(vertices, rectangle, *texture.atlas) ? Plainly::filled : Plainly::no;
  return copyable(vertices, rectangle, texture.texture) ? Plainly::copied : Plainly::no;
}

// The rectangle whose six indices the command names.
SDL_FRect named_rectangle(const ImDrawList* list, const ImDrawCmd* command) {
  const ImDrawVert* vertices = list->VtxBuffer.Data + command->VtxOffset;
  const ImDrawIdx* indices = list->IdxBuffer.Data + command->IdxOffset;
  const ImVec2 first = vertices[indices[0]].pos;
  float left = first.x;
  float right = first.x;
  float top = first.y;
  float bottom = first.y;
  for (int i = 1; i < 6; ++i) {
    const ImVec2 p = vertices[indices[i]].pos;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return SDL_FRect{left, top, right - left, bottom - top};
}

// The clip rectangle the command carries in whole framebuffer pixels.
SDL_Rect carried_clip(const ImDrawCmd* command) {
  const ImVec4 clip = command->ClipRect;
  return SDL_Rect{static_cast<int>(clip.x), static_cast<int>(clip.y),
                  static_cast<int>(clip.z - clip.x), static_cast<int>(clip.w - clip.y)};
}

SDL_Renderer* drawing_renderer() {
  const ImGui_ImplSDLRenderer3_RenderState* state = ImGui_ImplSDLRenderer3_GetRenderState();
  return state != nullptr ? state->Renderer : nullptr;
}

// Copies the command's texture onto the rectangle whose six indices it
// names, under the clip rectangle it carries.
void copy_plainly(const ImDrawList* list, const ImDrawCmd* command) {
  SDL_Renderer* renderer = drawing_renderer();
  SDL_Texture* texture = command_texture(*command).texture;
  if (renderer == nullptr || texture == nullptr) return;
  const SDL_FRect rectangle = named_rectangle(list, command);
  const SDL_Rect clip = carried_clip(command);
  SDL_SetRenderClipRect(renderer, &clip);
  SDL_SetTextureColorModFloat(texture, 1.0f, 1.0f, 1.0f);
  SDL_SetTextureAlphaModFloat(texture, 1.0f);
  SDL_RenderTexture(renderer, texture, nullptr, &rectangle);
}

// Fills the rectangle whose six indices the command names, in their colour,
// under the clip rectangle the command carries.
void fill_plainly(const ImDrawList* list, const ImDrawCmd* command) {
  SDL_Renderer* renderer = drawing_renderer();
  if (renderer == nullptr) return;
  const ImU32 c =
      list->VtxBuffer.Data[command->VtxOffset + list->IdxBuffer.Data[command->IdxOffset]].col;
  const SDL_FRect rectangle = named_rectangle(list, command);
  const SDL_Rect clip = carried_clip(command);
  const DrawStateKept kept(renderer);
  SDL_SetRenderClipRect(renderer, &clip);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, static_cast<Uint8>((c >> IM_COL32_R_SHIFT) & 0xff),
                         static_cast<Uint8>((c >> IM_COL32_G_SHIFT) & 0xff),
                         static_cast<Uint8>((c >> IM_COL32_B_SHIFT) & 0xff), 255);
  SDL_RenderFillRect(renderer, &rectangle);
}

// The command's clip rectangle in framebuffer pixels as the SDL renderer
// backend makes it; false when the backend would skip the command.
bool backend_clip(const ImDrawCmd& command, ImVec2 framebuffer, ImVec4& clip) {
  ImVec2 low(command.ClipRect.x, command.ClipRect.y);
  ImVec2 high(command.ClipRect.z, command.ClipRect.w);
  if (low.x < 0.0f) low.x = 0.0f;
  if (low.y < 0.0f) low.y = 0.0f;
  if (high.x > framebuffer.x) high.x = framebuffer.x;
  if (high.y > framebuffer.y) high.y = framebuffer.y;
  if (high.x <= low.x || high.y <= low.y) return false;
  clip = ImVec4(low.x, low.y, high.x, high.y);
  return true;
}

// Each rectangle of `command` drawn plainly: its first index and how, in
// order.
struct PlainRectangle {
  unsigned first = 0;
  Plainly how = Plainly::no;
};

void plain_rectangles(const ImDrawList& list, const ImDrawCmd& command,
                      const CommandTexture& texture, std::vector<PlainRectangle>& found) {
  found.clear();
  const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
  const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
  const unsigned vertex_count = static_cast<unsigned>(list.VtxBuffer.Size) - command.VtxOffset;
  const unsigned count = command.ElemCount / 3;
  for (unsigned i = 0; i < command.ElemCount; ++i) {
    if (indices[i] >= vertex_count) return;
  }
  unsigned t = 0;
  while (t + 1 < count) {
    const Triangle a = triangle(indices, t * 3);
    const Triangle b = triangle(indices, t * 3 + 3);
    const bool alone_before = t == 0 || !sdl_would_pair(vertices, triangle(indices, t * 3 - 3), a);
    const bool alone_after =
        t + 2 >= count || !sdl_would_pair(vertices, b, triangle(indices, t * 3 + 6));
    const Plainly how =
        alone_before && alone_after ? plainly(vertices, a, b, texture) : Plainly::no;
    if (how != Plainly::no) {
      found.push_back({command.IdxOffset + t * 3, how});
      t += 2;
    } else {
      t += 1;
    }
  }
}

}  // namespace

int draw_rectangles_plainly(ImDrawData& data, SDL_Renderer* renderer) {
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
  const ImVec2 framebuffer(static_cast<float>(static_cast<int>(data.DisplaySize.x)),
                           static_cast<float>(static_cast<int>(data.DisplaySize.y)));
  int taken = 0;
  std::vector<PlainRectangle> found;
  for (ImDrawList* list : data.CmdLists) {
    // A list's commands are copied only once one of them gives up a
    // rectangle: most lists of most frames keep theirs as they are.
    ImVector<ImDrawCmd> commands;
    bool changed = false;
    for (int at = 0; at < list->CmdBuffer.Size; ++at) {
      const ImDrawCmd& command = list->CmdBuffer[at];
      const CommandTexture texture = command_texture(command);
      ImVec4 clip;
      if (command.UserCallback != nullptr || command.ElemCount < 6 ||
          (texture.atlas == nullptr && texture.texture == nullptr) ||
          !backend_clip(command, framebuffer, clip)) {
        if (changed) commands.push_back(command);
        continue;
      }
      plain_rectangles(*list, command, texture, found);
      if (found.empty()) {
        if (changed) commands.push_back(command);
        continue;
      }
      if (!changed) {
        commands.reserve(list->CmdBuffer.Size + 2 * static_cast<int>(found.size()));
        for (int before = 0; before < at; ++before) commands.push_back(list->CmdBuffer[before]);
        changed = true;
      }
      unsigned from = command.IdxOffset;
      const unsigned end = command.IdxOffset + command.ElemCount;
      const auto part = [&](unsigned first, unsigned count) {
        if (count == 0) return;
        ImDrawCmd piece = command;
        piece.IdxOffset = first;
        piece.ElemCount = count;
        commands.push_back(piece);
      };
      for (const PlainRectangle& rectangle : found) {
        part(from, rectangle.first - from);
        ImDrawCmd plain = command;
        plain.IdxOffset = rectangle.first;
        plain.ElemCount = 6;
        plain.ClipRect = clip;
        plain.UserCallback = rectangle.how == Plainly::filled ? fill_plainly : copy_plainly;
        plain.UserCallbackData = nullptr;
        plain.UserCallbackDataSize = 0;
        plain.UserCallbackDataOffset = -1;
        commands.push_back(plain);
        from = rectangle.first + 6;
        ++taken;
      }
      part(from, end - from);
    }
    if (changed) list->CmdBuffer.swap(commands);
  }
  return taken;
}

}  // namespace orvel::shell::desktop::detail
