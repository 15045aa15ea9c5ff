#pragma once

// Where the workstation draws a studio.

#include <array>

namespace orvel::shell {

// Where the workstation draws a studio: shown this frame, filling the
// workspace area rather than floating, and that area in screen pixels.
struct StudioWindow {
  bool open = false;
  bool embedded = false;
  std::array<float, 2> embed_position{0.0f, 0.0f};
  std::array<float, 2> embed_size{0.0f, 0.0f};
};

}  // namespace orvel::shell
