#pragma once

// The numbered stages of start-up, the one process-wide record of the stage
// now being run (read by the crash report from inside a signal handler), the
// failure of a stage in words, and the start faults a tester can inject.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shell::desktop::detail {

enum class StartStage : std::uint8_t {
  sdl_init = 0,
  window = 1,
  gpu_instance = 2,
  gpu_surface = 3,
  gpu_adapter = 4,
  gpu_device = 5,
  gpu_surface_format = 6,
  gpu_imgui = 7,
  gpu_viewport = 8,
  software_renderer = 9,
  imgui_platform = 10,
  imgui_renderer = 11,
  first_frame = 12,
  running = 13,
};

// "unknown" for a value beyond the last stage. Safe inside a signal handler:
// it reads one static table.
std::string_view name(StartStage stage) noexcept;

// Records the stage as the current one; a single relaxed one-byte store.
void enter_stage(StartStage stage) noexcept;
// The stage last recorded; "sdl_init" before any. A single relaxed load.
StartStage current_stage() noexcept;

struct StartFailure {
  StartStage stage = StartStage::sdl_init;
  std::string detail;  // the library's own words, or StartFaults::injected

  // "<stage>: <detail>", with "no error given" for an empty detail.
  std::string words() const;
  // The message for the user: headline, advice and how to get help.
  std::string user_words() const;
};

struct StartFaults {
  static constexpr std::string_view injected = "injected (--inject-start-failure)";

  std::uint32_t stages = 0;  // bit n: stage n fails (0 to 12)
  bool crash = false;        // segmentation fault as the first frame is about to run
  bool overflow = false;     // stack overflow after the second frame

  // Comma-separated stage names, "crash" and "overflow"; no value when any
  // item is none of them. One trailing comma is allowed.
  static std::optional<StartFaults> parse(std::string_view list);
  bool fails(StartStage stage) const noexcept;

  friend bool operator==(const StartFaults&, const StartFaults&) = default;
};

// Recurses until the stack is exhausted, so that the fatal-signal handler
// has to run on its alternate stack. Never returns.
[[noreturn]] void overflow_the_stack();

}  // namespace orvel::shell::desktop::detail
