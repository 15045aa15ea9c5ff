/*
 * Keeps the start-up stage now running in one atomic byte and turns stages into names, log words
 * and advice for the user. The start-up code stores a stage before its work begins, and the crash
 * report can then read it back from a signal handler. A failed stage travels as a StartFailure,
 * whose two texts serve different readers: one carries the technical detail, the other leaves it
 * out. The stage table also drives the parsing of injected faults, so names, enum values and fault
 * bits stay tied together.
 */
#include "shell/desktop/platform/start_stage.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace orvel::shell::desktop::detail {
namespace {

struct StageRow {
  StartStage stage;
  std::string_view name;
};

// Row n must describe the stage whose value is n: name() indexes the table by the enum value and
// StartFaults::parse() turns the row index into a fault bit. A new stage goes into the enum and
// here at the same position.
constexpr std::array<StageRow, 14> stage_rows{{
    {StartStage::sdl_init, "sdl_init"},
    {StartStage::window, "window"},
    {StartStage::gpu_instance, "gpu_instance"},
    {StartStage::gpu_surface, "gpu_surface"},
    {StartStage::gpu_adapter, "gpu_adapter"},
    {StartStage::gpu_device, "gpu_device"},
    {StartStage::gpu_surface_format, "gpu_surface_format"},
    {StartStage::gpu_imgui, "gpu_imgui"},
    {StartStage::gpu_viewport, "gpu_viewport"},
    {StartStage::software_renderer, "software_renderer"},
    {StartStage::imgui_platform, "imgui_platform"},
    {StartStage::imgui_renderer, "imgui_renderer"},
    {StartStage::first_frame, "first_frame"},
    {StartStage::running, "running"},
}};

// Read from the signal handler on any thread: it must never need a lock.
std::atomic<std::uint8_t> current{0};
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

constexpr std::string_view closing =
    "If it fails again, start Korvand from a terminal (on Windows, Command Prompt): the lines it "
    "prints say what failed, for a support request.";

// Read through a pointer that could change at any time, so that no optimiser
// can see the end of the recursion or turn it into a loop.
int deeper(int depth);
int (*volatile next_frame)(int) = deeper;

int deeper(int depth) {
  // The addition after the call keeps this frame in use until the inner call returns, so each
  // level costs stack.
  volatile int kept = depth;
  return next_frame(depth + 1) + kept;
}

}  // namespace

std::string_view name(StartStage stage) noexcept {
  const auto value = std::to_underlying(stage);
  if (value < stage_rows.size()) return stage_rows[value].name;
  return "unknown";
}

void enter_stage(StartStage stage) noexcept {
  // Relaxed order is enough because the byte stands alone: no other data is published through it.
  current.store(std::to_underlying(stage), std::memory_order_relaxed);
}

StartStage current_stage() noexcept {
  return static_cast<StartStage>(current.load(std::memory_order_relaxed));
}

std::string StartFailure::words() const {
  std::string text(name(stage));
  text += ": ";
  text += detail.empty() ? std::string_view("no error given") : std::string_view(detail);
  return text;
}

std::string StartFailure::user_words() const {
  constexpr std::string_view screen_advice =
      "Check that you are signed in to a desktop with a screen connected, then start Korvand "
      "again.";
  std::string_view headline = "Korvand could not start: it could not draw in its window.";
  std::string_view advice =
      "Update the graphics driver or restart the computer, then start Korvand again.";
  // Stages without a case of their own, such as gpu_device or first_frame, keep the drawing
  // headline and the driver advice set above.
  switch (stage) {
    case StartStage::sdl_init:
      headline = "Korvand could not start: it could not reach the screen.";
      advice = screen_advice;
      break;
    case StartStage::window:
      headline = "Korvand could not start: it could not open its window.";
      advice = screen_advice;
      break;
    case StartStage::imgui_platform:
      headline =
          "Korvand could not start: it could not take keyboard and mouse input in its window.";
      advice = "Restart the computer, then start Korvand again.";
      break;
    default:
      break;
  }
  std::string text(headline);
  text += "\n\n";
  text += advice;
  text += "\n\n";
  text += closing;
  return text;
}

std::optional<StartFaults> StartFaults::parse(std::string_view list) {
  StartFaults faults;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Items are not trimmed, and an empty one between two commas matches no name, so
    // "window,,crash" yields no value; an empty list yields no faults.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (item == "overflow") {
      faults.overflow = true;
    } else if (item == "crash") {
      faults.crash = true;
    } else {
      bool known = false;
      // "running" is the last row and cannot be chosen: start-up is over then.
      for (std::size_t i = 0; i + 1 < stage_rows.size(); ++i) {
        if (stage_rows[i].name == item) {
          // "window,first_frame" sets bits 1 and 12, giving 4098; a repeated name changes nothing.
          faults.stages |= std::uint32_t{1} << i;
          known = true;
          break;
        }
      }
      if (!known) return std::nullopt;
    }
  }
  return faults;
}

bool StartFaults::fails(StartStage stage) const noexcept {
  const auto bit = std::to_underlying(stage);
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
  return bit < 32 && (stages >> bit & 1U) != 0;
}

void overflow_the_stack() {
  next_frame(0);
  std::abort();  // not reached: the stack ends first
}

}  // namespace orvel::shell::desktop::detail
