#pragma once

// The studios' own small controls: a square stepper with a drawn plus or
// minus, a segmented control, a value row scrubbed by dragging and stepped
// with minus and plus, a crisp pixel image of an optical diagnostic map, a
// status pill with an indicator dot, a grid of instrument readouts, and the
// 3-D viewport's axis gizmo. They draw straight into the current window's
// draw list, keep nothing between frames and report what the user did
// through their result. UI thread only, inside a UI frame.

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain.hpp"
#include "optics/analysis.hpp"
#include "shell/semantics/semantics.hpp"
#include "shell/desktop/widgets/theme_palette.hpp"

namespace orvel::shell::desktop::detail {

// True on the frame the button was clicked. `size` 0 or less: the frame
// height. The label's visible part is normally empty ("##dec", "##inc").
bool draw_stepper_button(const char* label, bool plus, float size = 0.0f);

// The width a segmented control needs for `labels`: each label's visible
// part (before "##") rounded up, plus 18 each, 2 between neighbours, 4 in all.
float measure_segmented_control_width(const std::vector<std::string>& labels);

// Index of the segment clicked this frame, else -1 (also with no labels).
// `width` 0 or less sizes each segment to its text; `height` 0 or less is
// the frame height. An accent (or accent border) counts when its alpha
// exceeds 0.01.
int draw_segmented_control(const char* id, const std::vector<std::string>& labels, int selected,
                           float width = 0.0f, float height = 0.0f, bool light = false,
                           ImVec4 accent = theme::palette::clear, ImVec4 accent_border = theme::palette::clear);
// Each segment's width for a control `width` wide: never under 24; 0 when
// the width is automatic.
float segment_width(float width, std::size_t count);

// A label, then a minus stepper, a drag field and a plus stepper at the
// row's right. True when `value` changed this frame; it stays inside
// [minimum, maximum]. `decimals` is clamped to 0..3; a non-empty `suffix`
// follows the number after one space.
bool draw_pro_scrubber_row(const char* id, const char* label, double& value, double step, double minimum,
                           double maximum, const char* suffix = nullptr, int decimals = 2,
                           const char* tooltip = nullptr);
// The value a stepper leaves: `value` moved by `delta` and clamped; the
// value itself when the move changes it by 1e-9 or less.
double stepped_value(double value, double delta, double minimum, double maximum);
// The drag field's display format: "%.<d>f", then " " and the suffix with
// every "%" doubled so that it shows literally.
std::string scrubber_format(int decimals, const char* suffix);

// The map as a square `size` wide, one rectangle per visible pixel; only the
// frame and the label when its pixels are fewer than width × height × 4.
void draw_crisp_optical_map(const optics::DiagnosticMap& map, float size, const char* label = nullptr);
// Whether a map pixel is left out: nearly transparent or nearly the
// background.
bool optical_pixel_skipped(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);

// True on the frame it was clicked; the caller flips its state.
bool draw_status_toggle(const char* label, bool on, float width = 0.0f, float height = 0.0f, bool light = false);

// One readout of an instrument grid; `colour` 0 shows the value near-white.
struct InstrumentCell {
  const char* label = nullptr;
  std::string value;
  std::string detail;
  std::uint32_t colour = 0;
};
void draw_instrument_grid(const char* id, const std::vector<InstrumentCell>& cells, int columns, float width,
                          float cell_height);

// What the gizmo reports: nothing, an axis clicked, or Reset clicked.
namespace gizmo_pick {
inline constexpr int nothing = 0;
inline constexpr int z_up = 1;
inline constexpr int z_down = 2;
inline constexpr int x_axis = 3;
inline constexpr int y_axis = 4;
inline constexpr int reset = 5;
}  // namespace gizmo_pick

// Where an axis direction lands on the gizmo for a camera at `yaw` and
// `pitch` (radians): `right` and `up` in the screen's plane, `depth` toward
// the viewer.
struct GizmoProjection {
  double right = 0.0;
  double up = 0.0;
  double depth = 0.0;
};
GizmoProjection project_gizmo_axis(double x, double y, double z, double yaw, double pitch);

// Drawn in the bottom-right corner of the viewport rectangle; nothing (and
// 0) for a viewport narrower than 180 or lower than 140.
int draw_viewport_axis_gizmo(ImDrawList* draw_list, ImVec2 viewport_min, ImVec2 viewport_max, double yaw,
                             double pitch);
// The view the viewport command takes for a picked axis ("Crown",
// "Pavilion", "Profile", "Side"); empty for nothing or Reset.
std::string_view gizmo_view_word(int code);

// A button in its own fill, a touch lighter under the pointer, with a
// border: the studios' call-to-action chips. True when clicked.
bool draw_studio_chip(const char* label, ImVec4 fill, ImVec4 border, ImVec2 size = ImVec2(0.0f, 0.0f));

// Places the next window where the workstation wants the studio: fixed over
// the workspace area when embedded; otherwise floating, centred at its first
// use, `floating_size` at most and never closer than `margin` to the
// screen's edges. Returns `flags` with an embedded window's own flags added.
ImGuiWindowFlags place_studio_window(const StudioWindow& window, ImVec2 floating_size, ImVec2 margin,
                                     ImGuiWindowFlags flags);

}  // namespace orvel::shell::desktop::detail
