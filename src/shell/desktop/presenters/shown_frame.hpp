#pragma once

// What the window shows, and whether a new frame would show just the same.
//
// A window left alone still draws a frame now and then (for what changes
// with time alone); most such frames are the picture already on screen.
// On a GPU presenter over a processor driver, recording and presenting that
// picture again costs far more than building it, so the presenter keeps the
// last presented picture instead when nothing that decides its pixels
// changed: the UI's draw data byte for byte (vertices, indices, commands,
// clip rectangles, textures), the viewport image under it, the window's
// size. An event of the window itself always gets a fresh present (an
// exposed window may have lost its picture), and so does a frame that is
// captured; input shows in the draw data when it changes the picture.
//
// Pure: the presenter gathers the facts and carries out the answer.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace orvel::shell::desktop::detail {

// The draw data flattened: every byte that decides the UI's pixels, in
// order. Empty for a frame that cannot be compared (none, or one with a
// callback, whose effect the bytes do not show).
void describe_draw_data(const ImDrawData* draw_data, std::vector<std::byte>& out);

// True for an event after which the window's picture must be presented
// again even if the draw data is the same: one of the window, its display
// or its renderer (exposed, resized, moved to another display, a renderer
// reset). Not for input (keys, text, the pointer).
bool asks_for_present(std::uint32_t event_type) noexcept;

// True while a texture the draw data names still waits for the renderer to
// create, update or destroy it: only a present carries that out.
bool textures_pending(const ImDrawData* draw_data) noexcept;

// The last picture presented to the window.
struct ShownFrame {
  bool valid = false;  // false until a present, and after the surface changed
  std::vector<std::byte> draw;
  std::uint64_t viewport_renders = 0;
  int width = 0;
  int height = 0;
};

// What a new frame brings.
struct NextFrame {
  const std::vector<std::byte>* draw = nullptr;  // from `describe_draw_data`
  std::uint64_t viewport_renders = 0;            // the viewport's renders so far
  int width = 0;
  int height = 0;
  bool window_event = false;      // see `asks_for_present`
  bool capture = false;           // the frame is to be captured
  bool textures_pending = false;  // see `textures_pending`
};

// True when the window may keep showing `shown` instead of presenting `next`.
bool keeps_shown_frame(const ShownFrame& shown, const NextFrame& next) noexcept;

}  // namespace orvel::shell::desktop::detail
