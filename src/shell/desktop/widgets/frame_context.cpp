// The frame context the drawing reaches, the one the run (or a test) holds;
// and the test probe read into it.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {
namespace {

FrameContext* held = nullptr;

using ProbeField = bool UiProbes::*;
// Sized by its rows, so a probe taken out leaves no empty row behind.
constexpr std::pair<std::string_view, ProbeField> probe_words[] = {
    {"offscreen-bounds", &UiProbes::offscreen_bounds},
    {"untinted", &UiProbes::untinted},
    {"hue-only", &UiProbes::hue_only},
    {"half-row", &UiProbes::half_row},
    {"strip", &UiProbes::strip},
    {"ring", &UiProbes::ring},
    {"current-unmarked", &UiProbes::current_unmarked},
    {"inspector", &UiProbes::inspector},
    {"offscreen", &UiProbes::offscreen},
    {"covered", &UiProbes::covered},
    {"cut", &UiProbes::cut},
    {"no-underline", &UiProbes::no_underline},
    {"focus-as-chosen", &UiProbes::focus_as_chosen},
    {"underline-undrawn", &UiProbes::underline_undrawn},
    {"presentation-ring-edge", &UiProbes::presentation_ring_edge},
    {"kept-old-id", &UiProbes::kept_old_id},
    {"staged-selection", &UiProbes::staged_selection},
    {"header-reordered", &UiProbes::header_reordered},
    {"ranking-row-height", &UiProbes::ranking_row_height},
    {"more-below-by-top", &UiProbes::more_below_by_top},
    {"rounding-pushed-down", &UiProbes::rounding_pushed_down},
    {"refusal-unquoted", &UiProbes::refusal_unquoted},
    {"refusal-shows-value", &UiProbes::refusal_shows_value},
    {"meet-ring-unmoved", &UiProbes::meet_ring_unmoved},
    {"no-meet-ring", &UiProbes::no_meet_ring},
    {"label-unmarked", &UiProbes::label_unmarked},
    {"presentation-padded", &UiProbes::presentation_padded},
    {"presentation-validation", &UiProbes::presentation_validation},
    {"close", &UiProbes::close},
};

UiProbes probes_of_environment() {
  const char* word = std::getenv("ORVEL_UI_LEDGER_PROBE");
  return word == nullptr ? UiProbes{} : ui_probes_named(word);
}

}  // namespace

UiProbes ui_probes_named(std::string_view word) {
  UiProbes probes;
  for (const auto& [name, field] : probe_words) {
    if (name == word) probes.*field = true;
  }
  return probes;
}

FrameContext& frame_context() {
  // Drawing with no context held is a fault of the caller, never of the
  // user's input: stop at once rather than draw into state nobody owns.
  if (held == nullptr) {
    std::fputs("orvel: the desktop drew with no frame context held\n", stderr);
    std::abort();
  }
  return *held;
}

void read_ui_probes() { frame_context().probes = probes_of_environment(); }

const UiProbes& ui_probes() {
  if (ImGui::GetCurrentContext() == nullptr) read_ui_probes();
  return frame_context().probes;
}

bool ledger_probe(std::string_view word) {
  for (const auto& [name, field] : probe_words) {
    if (name == word) return ui_probes().*field;
  }
  return false;
}

FrameContextHold::FrameContextHold(FrameContext& context) : previous_(held) { held = &context; }

FrameContextHold::~FrameContextHold() { held = previous_; }

}  // namespace orvel::shell::desktop::detail
