#pragma once

// The Bench: the parts of the bench window that need no Dear ImGui. The
// refresh of the cached plan and walk, the texts the faceter reads (the
// progress, the pass labels, the cheater, the step's index setting, the
// instruction line and the notes about the machine and the material), what
// the keys and the clicks do to the walk, and the geometry of the stone
// diagram and its index dial. The window draws from the state and these
// functions; tests run them headless.

#include <imgui.h>

#include <cstdint>
#include <map>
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
// Crown and table steps need the crown on the dop.
bool crown_half(domain::FacetSide side) noexcept;

// Rebuilds the plan, the facet index and the walk when the design or the
// Work's history moved on since the last refresh (or nothing is cached),
// then spends the pending advances. True when it rebuilt.
bool refresh_bench_cache(const application::Application& work, const domain::Design& design,
                         BenchPanelState& state);

// "cut / total cut (p%)" over the active pass.
std::uint64_t bench_total_notches(const bench::CuttingAssistant& assistant) noexcept;
std::uint64_t bench_cut_notches(const bench::CuttingAssistant& assistant) noexcept;
std::string bench_progress_label(const bench::CuttingAssistant& assistant);
// One label per pass, "1. Cut (p%)", each counted from that pass's own sets.
std::vector<std::string> bench_pass_labels(const bench::CuttingAssistant& assistant);
// Enters pass `segment` (0 to 2) and lays the lap that pass is worked on.
void choose_bench_pass(BenchPanelState& state, int segment);

// The cheater moved by `delta` and held within ±4 degrees.
double bench_cheater_moved(double cheater, double delta) noexcept;
// "0", or the signed value with its decimals: "-0.25", "+1.5".
std::string bench_cheater_text(double cheater);

// The dop side flipped by hand; the transfer is then pending when the
// current step needs the other half.
void flip_bench_dop(bench::CuttingAssistant& assistant);
// A click on a row of the cutting sequence.
void jump_to_bench_step(bench::CuttingAssistant& assistant, std::uint64_t step);

// What the frame's keys ask of the walk: at most one act, and none unless
// the window has the focus and no text field takes the keys.
enum class BenchKey { none, mark, next, previous };
BenchKey bench_key(bool focused, bool typing, bool space_or_enter, bool right, bool left) noexcept;
void apply_bench_key(bench::CuttingAssistant& assistant, BenchKey key);

// The step shown: the current step held within the plan (the plan has at
// least one step), and its notch within the step (0 without facets).
std::uint64_t bench_shown_step(const BenchPanelState& state) noexcept;
std::uint64_t bench_shown_notch(const BenchPanelState& state) noexcept;

// The index setting of the shown notch ("--" without facets) and the
// counter beside it, "k / f".
struct BenchIndexReadout {
  std::string setting;
  std::string counter;
};
BenchIndexReadout bench_index_readout(const plan::CutStep& step, std::uint64_t notch);
// The line under the readouts: the step's instruction, what it recuts and
// how it is built, or a plain word for its side.
std::string bench_instruction_line(const plan::CutStep& step);

// A warning beside the step; a risk, or only advice.
struct BenchNote {
  bool risk = false;
  std::string text;

  friend bool operator==(const BenchNote&, const BenchNote&) = default;
};
struct BenchNoteFacts {
  domain::FacetSide side = domain::FacetSide::crown;
  double mast_angle_deg = 0.0;
  double refractive_index = 1.54;
  std::uint32_t plan_gear = plan::default_gear;
  bool mirrored = false;  // the design has a bilateral mirror
};
std::vector<BenchNote> bench_notes(const BenchNoteFacts& facts, const MachinePreferences& machine);
// The working material's index, 1.54 when the design names none.
double bench_refractive_index(const domain::Design& design);

// The stone diagram's index dial: the labels at every fourth of 32 ticks.
struct BenchDialLabel {
  int tick = 0;  // 0 … 31, a multiple of 4
  std::string text;
  bool major = false;  // a multiple of 8
};
std::vector<BenchDialLabel> bench_dial_labels(std::uint32_t gear);
// A direction on the dial at angle `theta` from straight down, screen
// coordinates (y down); mirrored left to right for the pavilion view.
ImVec2 bench_dial_direction(double theta, bool mirrored) noexcept;

// The view the diagram shows for the `view` choice (0 Auto, 1 Pavilion,
// 2 Crown) and the shown step's side; null when the plan has none.
const plan::DiagramView* bench_diagram_view(const plan::CutPlan& plan, std::int32_t view,
                                            domain::FacetSide side) noexcept;
bool bench_view_mirrored(const plan::DiagramView* view) noexcept;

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

// How a face of the diagram is drawn.
enum class BenchFaceLook { active, current_cut, current_uncut, done, upcoming };
// One look per face of `view`, in view order (faces of under 3 points too).
std::vector<BenchFaceLook> bench_face_looks(const BenchPanelState& state, const plan::DiagramView& view);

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
