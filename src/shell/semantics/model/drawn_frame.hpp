#pragma once

// What the desktop reported of the frame it drew last: each node's drawn
// rectangle, which nodes it drew for a reason and which lay off screen,
// where typed text goes, the viewport's camera, and the toolbar items,
// header lines, labels and transform rows that did not fit.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "shell/semantics/model/viewport_state.hpp"
#include "shell/semantics/tree/tree.hpp"

namespace orvel::shell {

// Where typed text goes, logical pixels, with the scales it was measured at.
struct TextInputArea {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  double display_scale = 1.0;
  double user_scale = 1.0;

  friend bool operator==(const TextInputArea&, const TextInputArea&) = default;
};

struct DrawnFrame {
  std::map<std::string, LogicalRect> drawn_bounds;
  std::set<std::string> unfinite_bounds_noted;  // nodes whose non-finite bounds were noted
  std::set<std::string> drawn_reasons;
  std::set<std::string> offscreen;
  std::optional<TextInputArea> text_input;
  geometry::Vec3 view_eye{3.0, 3.0, 3.0};
  geometry::Vec3 view_target{0.0, 0.0, 0.0};
  bool view_perspective = true;
  std::vector<std::string> toolbar_overflow;
  std::vector<std::string> header_overflow;
  std::array<std::uint64_t, 3> transform_below{};
  std::string draft_field;
  std::string draft_text;
  std::array<std::uint64_t, 2> labels_drawn{};
};

// Gives the nodes below `node` the rectangles, reasons and off-screen marks
// the frame reported.
void apply_drawn(const DrawnFrame& drawn, Node& node);

}  // namespace orvel::shell
