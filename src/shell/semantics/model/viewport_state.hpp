#pragma once

// What the model and the drawn viewport tell each other. The model never
// calls the viewport: the panel reports a `ViewportState` after each frame
// it drew a stone in, and drains the queue of `ViewportRequest`s at the
// start of its next draw.

#include <array>
#include <string>
#include <vector>

namespace orvel::shell {

// The head shadows the preview offers, in degrees, 0 for none. The preview
// draws any angle from the first to the last; the cone of a head closer than
// that fills the view.
inline constexpr std::array<double, 4> head_shadow_angles{0.0, 5.0, 10.0, 15.0};

struct ViewportState {
  std::string view;  // the standard view the camera stands on, or empty
  bool orthographic = false;
  bool gem_available = false;
  bool gem_mode = false;
  bool labels_visible = false;
  std::string lighting;
  double head_shadow_degrees = 0.0;  // 0 is off
  bool rock = false;
  double exposure = 1.0;
  std::string material;
  std::vector<std::string> lighting_choices;
  std::vector<double> head_shadow_choices;
  double refractive_index = 0.0;
  double dispersion = 0.0;
  std::string body_color;  // red; green; blue factors in the numeric locale
  double preview_size_mm = 0.0;
  std::string summary;

  friend bool operator==(const ViewportState&, const ViewportState&) = default;
};

// The command id without its "viewport." prefix, and its argument.
struct ViewportRequest {
  std::string verb;
  std::string argument;

  friend bool operator==(const ViewportRequest&, const ViewportRequest&) = default;
};

// Logical pixels, y growing downwards.
struct LogicalRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  friend bool operator==(const LogicalRect&, const LogicalRect&) = default;
};

// A circle drawn over the viewport that labels keep clear of.
struct OverlayRing {
  double center_x = 0.0;
  double center_y = 0.0;
  double radius = 0.0;
};

}  // namespace orvel::shell
