#pragma once

// The Bench window: its drawing, the colour each side is shown in, and the
// geometry of the stone diagram and its index dial in screen pixels. Its
// state and rules are the model's (bench_rules); the window draws from them
// and forwards the keys and clicks to them.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "bench/cutting_assistant.hpp"
#include "domain/domain.hpp"
#include "plan/plan.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/studios/studio_states.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Draws one frame of the Bench window while `state.open`.
void draw_bench_mode(WorkstationModel& model, BenchPanelState& state);
// The window's two columns, each inside its own child window.
void draw_bench_step_column(const domain::Design& design, BenchPanelState& state);
void draw_bench_diagram_column(BenchPanelState& state);
// The bench's pill button: `fill` and `border` when selected, the look's
// neutral colours otherwise; `width` or `height` 0 fits the label. True on
// the frame it was clicked.
bool draw_bench_pill(const char* label, bool selected, ImVec4 fill, ImVec4 border, float width, float height,
                     bool daylight);
// A studio face, or the current font when it is not loaded.
ImFont* bench_face(ImFont* face);
// The width of `text` in `face` at `size`.
float bench_text_width(ImFont* face, float size, std::string_view text);

// The word, letter and colour (0xAABBGGRR) a step's side is shown with.
struct BenchSide {
  std::string_view word;
  std::string_view letter;
  ImU32 colour = 0;
};
BenchSide bench_side(domain::FacetSide side) noexcept;

// A direction on the dial at angle `theta` from straight down, screen
// coordinates (y down); mirrored left to right for the pavilion view.
ImVec2 bench_dial_direction(double theta, bool mirrored) noexcept;

// Plan units to screen pixels: the outline's box centre to the dial centre,
// the outline's farthest point to radius `radius`, y up in the plan.
struct BenchDiagramFrame {
  ImVec2 centre;
  double origin_x = 0.0;
  double origin_y = 0.0;
  double scale = 1.0;

  ImVec2 map(const geometry::Point2& p) const noexcept;
};
BenchDiagramFrame bench_diagram_frame(const plan::DiagramView& view, ImVec2 centre, float radius) noexcept;

// The pointer at the current notch's index; none for table and culet
// steps, out-of-range steps and notches. A girdle step adds a dot on the rim.
struct BenchPointer {
  ImVec2 tip;
  ImVec2 base_left;
  ImVec2 base_right;
  bool rim_dot = false;
  ImVec2 dot;
};
std::optional<BenchPointer> bench_pointer(const BenchPanelState& state, bool mirrored, ImVec2 centre,
                                          float dial_radius, float diagram_radius);

}  // namespace orvel::shell::desktop::detail
