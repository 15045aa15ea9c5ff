#pragma once

// The Bench's rules without its drawing: what the bench keeps between
// frames, the refresh of the cached plan and walk, the texts the faceter
// reads (the progress, the pass labels, the cheater, the step's index
// setting, the instruction line and the notes about the machine and the
// material), what the keys and the clicks do to the walk, and which view
// and face looks the stone diagram shows. The window draws from the state
// and these; tests run them headless.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "bench/cutting_assistant.hpp"
#include "domain/domain.hpp"
#include "plan/plan.hpp"
#include "shell/semantics/studios/studio_window.hpp"

namespace orvel::shell {

// The machine the bench works for, as the user's preferences keep it.
struct MachinePreferences {
  std::uint32_t index_gear = 96;
  bool clockwise_index = true;
  double min_quill_angle_deg = 6.0;
  bool has_45_table_adapter = true;
  double min_safe_girdle_mm = 0.2;
  double critical_angle_margin_deg = 2.0;

  friend bool operator==(const MachinePreferences&, const MachinePreferences&) = default;
};

struct BenchPanelState : StudioWindow {
  bool environment_read = false;  // the preferences and ORVEL_OPEN_BENCH were read
  std::int32_t pending_advances = 0;  // spent by the next refresh of the cache
  // The plan of the shown design and its walk, current while `cache_valid`
  // and the design and the Work's history token are still these.
  base::DesignId cached_design;
  std::uint64_t cached_history = 0;
  bool cache_valid = false;
  plan::CutPlan plan;
  std::map<std::string, std::uint32_t> facet_index;  // facet identity text to listed index
  bench::CuttingAssistant assistant;
  std::int32_t lap = 1;  // "600"
  double cheater = 0.0;  // degrees
  std::int32_t view = 0;  // 0 Auto, 1 Pavilion, 2 Crown
  bool daylight = false;
  // The machine the bench works for, taken from the preferences and given
  // back to them for saving.
  MachinePreferences machine;
  std::array<char, 160> notes{};  // the bench log, zero-terminated
};

// Crown and table steps need the crown on the dop.
bool crown_half(domain::FacetSide side) noexcept;
// The plan's index gear; the default gear for a plan that names none.
std::uint32_t bench_plan_gear(const plan::CutPlan& plan) noexcept;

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

// The view the diagram shows for the `view` choice (0 Auto, 1 Pavilion,
// 2 Crown) and the shown step's side; null when the plan has none.
const plan::DiagramView* bench_diagram_view(const plan::CutPlan& plan, std::int32_t view,
                                            domain::FacetSide side) noexcept;
bool bench_view_mirrored(const plan::DiagramView* view) noexcept;

// How a face of the diagram is drawn.
enum class BenchFaceLook { active, current_cut, current_uncut, done, upcoming };
// One look per face of `view`, in view order (faces of under 3 points too).
std::vector<BenchFaceLook> bench_face_looks(const BenchPanelState& state, const plan::DiagramView& view);

}  // namespace orvel::shell
