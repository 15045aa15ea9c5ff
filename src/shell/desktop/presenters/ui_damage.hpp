#pragma once

// Which parts of the window a frame's UI changed, so that a presenter that
// keeps the window's last picture draws only those again.
//
// The window is cut into square tiles. Each tile is signed by every
// triangle of the draw data that can reach one of its pixels, in the order
// they are drawn, with what decides the triangle's pixels: its three
// vertices (position, texture coordinate, colour), the scissor its command
// sets, its texture, and for a texture the frame loop does not manage (the
// viewport's image) how often the viewport has rendered. A tile whose
// signature is unchanged gets exactly the pixels it had, since the same
// triangles are drawn over it in the same order; the others are damaged.
//
// The scissors are the integer rectangles Dear ImGui's WebGPU backend sets,
// which truncate rather than round: a damaged part is drawn again by giving
// each command the intersection of its own scissor with the part, in whole
// pixels, so that each command reaches exactly the pixels it reached when
// drawn whole.
//
// Pure: no device. The GPU presenter's kept picture uses it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>

namespace orvel::shell::desktop::detail {

// Pixels [x, x + width) × [y, y + height) of the window.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const noexcept { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline constexpr int damage_tile = 32;

// The signatures of a frame's tiles, row by row; none when the frame cannot
// be signed (no draw data, a draw callback, whose effect no vertex shows, or
// draw data whose coordinates are not the window's pixels).
struct TileSigns {
  int width = 0;
  int height = 0;
  std::vector<std::uint64_t> signs;
};

std::optional<TileSigns> sign_tiles(const ImDrawData* draw_data, std::uint64_t viewport_renders,
                                    int width, int height);

// The parts of the window to draw again, at most `most` rectangles that
// share no pixel, which together cover every tile whose signature differs
// (clipped to the window); the whole window when there is nothing to
// compare with or the size changed; none when nothing changed.
std::vector<PixelRect> damage_between(const std::optional<TileSigns>& before,
                                      const std::optional<TileSigns>& now, std::size_t most);

// The scissor Dear ImGui's WebGPU backend sets for `command`, in the
// window's pixels; empty when the backend skips the command.
PixelRect scissor_of(const ImDrawData& draw_data, const ImDrawCmd& command);

// For as long as it lives, the draw data draws only `parts` (which share no
// pixel, or the pixels they share are drawn twice): each command is
// repeated once per part it reaches, with its scissor cut to that part. Its
// destructor puts the commands back as they were. The draw data must be one
// `sign_tiles` could sign.
class DrawnOnlyIn {
 public:
  DrawnOnlyIn(ImDrawData& draw_data, const std::vector<PixelRect>& parts);
  ~DrawnOnlyIn();
  DrawnOnlyIn(const DrawnOnlyIn&) = delete;
  DrawnOnlyIn& operator=(const DrawnOnlyIn&) = delete;

 private:
  ImDrawData& draw_data_;
  std::vector<ImVector<ImDrawCmd>> kept_;
};

}  // namespace orvel::shell::desktop::detail
