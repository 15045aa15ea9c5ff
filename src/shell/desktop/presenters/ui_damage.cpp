#include "shell/desktop/presenters/ui_damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvel::shell::desktop::detail {
namespace {

// A 64-bit mix strong enough that two different triangles, or two different
// sequences of them, sign alike only by chance.
constexpr std::uint64_t mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

constexpr std::uint64_t fold(std::uint64_t into, std::uint64_t value) noexcept {
  return mix(into ^ (value + 0x9e3779b97f4a7c15ULL + (into << 6) + (into >> 2)));
}

template <typename Value>
std::uint64_t bits_of(const Value& value) noexcept {
  static_assert(sizeof(Value) <= sizeof(std::uint64_t));
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

std::uint64_t sign_vertex(const ImDrawVert& vertex) noexcept {
  static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32));
  std::uint64_t h = fold(bits_of(vertex.pos), bits_of(vertex.uv));
  return fold(h, vertex.col);
}

// What names a command's texture, and for the viewport's image, which the
// frame loop does not manage, how often it was rendered: the same view may
// show a new picture.
std::uint64_t sign_texture(const ImDrawCmd& command, std::uint64_t viewport_renders) noexcept {
  const ImTextureData* managed = command.TexRef._TexData;
  std::uint64_t h = fold(reinterpret_cast<std::uintptr_t>(managed), command.TexRef._TexID);
  h = fold(h, managed != nullptr ? managed->TexID : ImTextureID_Invalid);
  return managed == nullptr ? fold(h, viewport_renders) : h;
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) noexcept {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect bounds(const PixelRect& a, const PixelRect& b) noexcept {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::int64_t area(const PixelRect& r) noexcept {
  return r.empty() ? 0 : std::int64_t{r.width} * r.height;
}

// The pixels a triangle's corners can reach: their bounds widened by a
// pixel, so that no rule of which pixel centres a triangle covers matters.
PixelRect reach(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c) noexcept {
  const float x0 = std::min({a.pos.x, b.pos.x, c.pos.x});
  const float y0 = std::min({a.pos.y, b.pos.y, c.pos.y});
  const float x1 = std::max({a.pos.x, b.pos.x, c.pos.x});
  const float y1 = std::max({a.pos.y, b.pos.y, c.pos.y});
  // Beyond the window (or not a number) the scissor clips it anyway.
  static constexpr float far = 1 << 24;
  const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -far, far)); };
  if (!(x0 <= x1) || !(y0 <= y1)) return {};
  const int px0 = whole(std::floor(x0)) - 1;
  const int py0 = whole(std::floor(y0)) - 1;
  const int px1 = whole(std::ceil(x1)) + 1;
  const int py1 = whole(std::ceil(y1)) + 1;
  return {px0, py0, px1 - px0, py1 - py0};
}

// Whether the draw data's coordinates are the window's own pixels, which
// the tiles and the cut scissors assume.
bool in_window_pixels(const ImDrawData& draw_data, int width, int height) noexcept {
  return draw_data.DisplayPos.x == 0.0f && draw_data.DisplayPos.y == 0.0f &&
         draw_data.FramebufferScale.x == 1.0f && draw_data.FramebufferScale.y == 1.0f &&
         static_cast<int>(draw_data.DisplaySize.x + 0.5f) == width &&
         static_cast<int>(draw_data.DisplaySize.y + 0.5f) == height;
}

}  // namespace

PixelRect scissor_of(const ImDrawData& draw_data, const ImDrawCmd& command) {
  // As the backend computes it: clamped to the framebuffer, then truncated.
  const int fb_width =
      static_cast<int>(draw_data.DisplaySize.x * draw_data.FramebufferScale.x + 0.5f);
  const int fb_height =
      static_cast<int>(draw_data.DisplaySize.y * draw_data.FramebufferScale.y + 0.5f);
  const ImVec2 off = draw_data.DisplayPos;
  const ImVec2 scale = draw_data.FramebufferScale;
  ImVec2 min((command.ClipRect.x - off.x) * scale.x, (command.ClipRect.y - off.y) * scale.y);
  ImVec2 max((command.ClipRect.z - off.x) * scale.x, (command.ClipRect.w - off.y) * scale.y);
  min.x = std::max(min.x, 0.0f);
  min.y = std::max(min.y, 0.0f);
  max.x = std::min(max.x, static_cast<float>(fb_width));
  max.y = std::min(max.y, static_cast<float>(fb_height));
  if (!(max.x > min.x) || !(max.y > min.y)) return {};
  return {static_cast<int>(static_cast<std::uint32_t>(min.x)),
          static_cast<int>(static_cast<std::uint32_t>(min.y)),
          static_cast<int>(static_cast<std::uint32_t>(max.x - min.x)),
          static_cast<int>(static_cast<std::uint32_t>(max.y - min.y))};
}

std::optional<TileSigns> sign_tiles(const ImDrawData* draw_data, std::uint64_t viewport_renders,
                                    int width, int height) {
  if (draw_data == nullptr || width < 1 || height < 1) return std::nullopt;
  if (!in_window_pixels(*draw_data, width, height)) return std::nullopt;
  const int columns = (width + damage_tile - 1) / damage_tile;
  const int rows = (height + damage_tile - 1) / damage_tile;
  TileSigns out{width, height, std::vector<std::uint64_t>(std::size_t(columns) * rows, 0)};
  const PixelRect window{0, 0, width, height};
  std::vector<std::uint64_t> vertex_signs;
  for (const ImDrawList* list : draw_data->CmdLists) {
    const ImVector<ImDrawVert>& vertices = list->VtxBuffer;
    const ImVector<ImDrawIdx>& indices = list->IdxBuffer;
    vertex_signs.resize(static_cast<std::size_t>(vertices.Size));
    for (int v = 0; v < vertices.Size; ++v) vertex_signs[std::size_t(v)] = sign_vertex(vertices[v]);
    for (const ImDrawCmd& command : list->CmdBuffer) {
      if (command.UserCallback != nullptr) return std::nullopt;
      const PixelRect scissor = intersect(scissor_of(*draw_data, command), window);
      if (scissor.empty()) continue;
      std::uint64_t command_sign = fold(sign_texture(command, viewport_renders),
                                        bits_of(ImVec2(float(scissor.x), float(scissor.y))));
      command_sign =
          fold(command_sign, bits_of(ImVec2(float(scissor.width), float(scissor.height))));
      const std::size_t first = command.IdxOffset;
      const std::size_t end = first + command.ElemCount;
      if (end > static_cast<std::size_t>(indices.Size)) return std::nullopt;
      for (std::size_t i = first; i + 2 < end; i += 3) {
        const std::size_t corner[3] = {command.VtxOffset + std::size_t{indices[int(i)]},
                                       command.VtxOffset + std::size_t{indices[int(i + 1)]},
                                       command.VtxOffset + std::size_t{indices[int(i + 2)]}};
        if (std::max({corner[0], corner[1], corner[2]}) >= vertex_signs.size()) return std::nullopt;
        const PixelRect reached = intersect(
            reach(vertices[int(corner[0])], vertices[int(corner[1])], vertices[int(corner[2])]),
            scissor);
        if (reached.empty()) continue;
        std::uint64_t triangle = fold(command_sign, vertex_signs[corner[0]]);
        triangle = fold(triangle, vertex_signs[corner[1]]);
        triangle = fold(triangle, vertex_signs[corner[2]]);
        const int tx1 = (reached.x + reached.width - 1) / damage_tile;
        const int ty1 = (reached.y + reached.height - 1) / damage_tile;
        for (int ty = reached.y / damage_tile; ty <= ty1; ++ty) {
          std::uint64_t* row = out.signs.data() + std::size_t(ty) * std::size_t(columns);
          for (int tx = reached.x / damage_tile; tx <= tx1; ++tx) row[tx] = fold(row[tx], triangle);
        }
      }
    }
  }
  return out;
}

std::vector<PixelRect> damage_between(const std::optional<TileSigns>& before,
                                      const std::optional<TileSigns>& now, std::size_t most) {
  if (!now) return {};
  const PixelRect window{0, 0, now->width, now->height};
  if (!before || before->width != now->width || before->height != now->height) {
    return {window};
  }
  const int columns = (now->width + damage_tile - 1) / damage_tile;
  const int rows = (now->height + damage_tile - 1) / damage_tile;
  // Runs of damaged tiles in a row, each joined to the part above it when
  // that part spans the same columns and ends on the row before.
  std::vector<PixelRect> parts;
  std::vector<std::size_t> open;  // parts that ended on the row before
  for (int ty = 0; ty < rows; ++ty) {
    std::vector<std::size_t> still_open;
    for (int tx = 0; tx < columns;) {
      const std::size_t at = std::size_t(ty) * std::size_t(columns) + std::size_t(tx);
      if (before->signs[at] == now->signs[at]) {
        ++tx;
        continue;
      }
      int end = tx + 1;
      while (end < columns &&
             before->signs[at + std::size_t(end - tx)] != now->signs[at + std::size_t(end - tx)]) {
        ++end;
      }
      const PixelRect run = intersect(
          {tx * damage_tile, ty * damage_tile, (end - tx) * damage_tile, damage_tile}, window);
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t p) {
        return parts[p].x == run.x && parts[p].width == run.width;
      });
      if (above != open.end()) {
        parts[*above].height += run.height;
        still_open.push_back(*above);
      } else {
        still_open.push_back(parts.size());
        parts.push_back(run);
      }
      tx = end;
    }
    open = std::move(still_open);
  }
  // Too many parts cost more than the pixels they spare: each part draws
  // every command that reaches it again. Join the pair that adds the fewest
  // pixels until few enough remain; very many become their bounds at once.
  constexpr std::size_t joined_one_by_one = 64;
  if (parts.size() > std::max(most, joined_one_by_one)) {
    PixelRect all = parts.front();
    for (const PixelRect& part : parts) all = bounds(all, part);
    parts.assign(1, all);
  }
  while (parts.size() > std::max<std::size_t>(most, 1)) {
    std::size_t best_a = 0;
    std::size_t best_b = 1;
    std::int64_t best_cost = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < parts.size(); ++a) {
      for (std::size_t b = a + 1; b < parts.size(); ++b) {
        const std::int64_t cost =
            area(bounds(parts[a], parts[b])) - area(parts[a]) - area(parts[b]);
        if (cost < best_cost) {
          best_cost = cost;
          best_a = a;
          best_b = b;
        }
      }
    }
    // best_a < best_b: the erase leaves best_a where it is.
    std::size_t at = best_a;
    parts[at] = bounds(parts[at], parts[best_b]);
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(best_b));
    // The bounds may reach over another part, whose pixels would then be
    // drawn twice: a translucent edge blended twice. It joins them too.
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p == at || intersect(parts[p], parts[at]).empty()) continue;
        parts[at] = bounds(parts[at], parts[p]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(p));
        if (p < at) --at;
        grew = true;
        break;
      }
    }
  }
  return parts;
}

DrawnOnlyIn::DrawnOnlyIn(ImDrawData& draw_data, const std::vector<PixelRect>& parts)
    : draw_data_(draw_data) {
  kept_.reserve(static_cast<std::size_t>(draw_data.CmdLists.Size));
  for (ImDrawList* list : draw_data.CmdLists) {
    ImVector<ImDrawCmd> cut;
    for (const ImDrawCmd& command : list->CmdBuffer) {
      const PixelRect scissor = scissor_of(draw_data, command);
      for (const PixelRect& part : parts) {
        const PixelRect inside = intersect(scissor, part);
        if (inside.empty()) continue;
        // Whole pixels, which the backend's truncation keeps as they are.
        ImDrawCmd copy = command;
        copy.ClipRect = ImVec4(float(inside.x), float(inside.y), float(inside.x + inside.width),
                               float(inside.y + inside.height));
        cut.push_back(copy);
      }
    }
    kept_.emplace_back();
    kept_.back().swap(list->CmdBuffer);
    list->CmdBuffer.swap(cut);
  }
}

DrawnOnlyIn::~DrawnOnlyIn() {
  for (int i = 0; i < draw_data_.CmdLists.Size; ++i) {
    draw_data_.CmdLists[i]->CmdBuffer.swap(kept_[std::size_t(i)]);
  }
}

}  // namespace orvel::shell::desktop::detail
