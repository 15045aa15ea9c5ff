#pragma once

// A picture of many small shapes that seldom changes, which a presenter may
// show as one image made from those shapes: SDL's software renderer spends
// about as long on a shape a few pixels wide as on a large one, so the
// optical map's thousands of cells cost it more than the rest of the lab.
// The image is the shapes' own pixels, so what the window shows is the same
// either way; a presenter without such images draws the shapes.

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {

struct StillPicture {
  // Everything the shapes depend on: the same key, the same shapes.
  std::string key;
  // Drawn in the window either way, before the picture: an opaque ground
  // that covers every pixel from `min` to `max`.
  std::function<void(ImDrawList&)> ground;
  // The picture itself, touching no pixel outside `min`..`max`.
  std::function<void(ImDrawList&)> shapes;
  // Whole pixels.
  ImVec2 min;
  ImVec2 max;
};

// Appends the bytes of `value` to a picture's key.
template <class T>
void append_key(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The images of the presenter in use; empty when it has none.
StillPictureImages& still_picture_images();

// Draws the ground, then the presenter's image of the picture, or else its
// shapes.
void draw_still_picture(ImDrawList& draw, const StillPicture& picture);

}  // namespace orvel::shell::desktop::detail
