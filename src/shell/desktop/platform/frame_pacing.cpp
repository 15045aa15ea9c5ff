/*
 * Turns one frame's activity and the quiet stretch so far into the wait before the next frame. The
 * stretch next_quiet returns is what frame_pace tests, and a wait_event pace carries a time for
 * wait_for_event. No state is kept here, so the caller must hand the Quiet on.
 */
#include "shell/desktop/platform/frame_pacing.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

namespace orvel::shell::desktop::detail {

bool anything_pending(const FrameActivity& activity) noexcept {
  return activity.scripted || activity.smoke || activity.animating || activity.preview_refining ||
         activity.job_running || activity.studio_busy || activity.dialog_pending || activity.input_held;
}

Quiet next_quiet(Quiet quiet, const FrameActivity& activity, double frame_seconds) noexcept {
  if (activity.events || anything_pending(activity)) return {};
  ++quiet.frames;
  // A negative or NaN frame time adds nothing, so the stretch never shrinks.
  quiet.seconds += frame_seconds > 0.0 ? frame_seconds : 0.0;
  return quiet;
}

std::uint32_t caret_wait_milliseconds(double caret_clock) noexcept {
  double seconds = 0.8 - caret_clock;
  if (caret_clock > 0.0) {
    const double phase = std::fmod(caret_clock, 1.2);
    // A clock of 1.0 falls in the hidden part: 0.2 s remain, giving 200 ms.
    seconds = phase <= 0.8 ? 0.8 - phase : 1.2 - phase;
  }
  // Rounded up, but not over the last bit of a decimal fraction.
  const double milliseconds = std::ceil(seconds * 1000.0 - 1e-6);
  // Negated so that NaN, too, ends here and never reaches the cast.
  if (!(milliseconds >= 1.0)) return 1;
  return milliseconds > 1200.0 ? 1200u : static_cast<std::uint32_t>(milliseconds);
}

Pace frame_pace(const FrameActivity& activity, Quiet quiet, bool gpu, bool idle) noexcept {
  if (activity.scripted) return {};
  const bool settled = quiet.frames >= settle_frames && quiet.seconds >= settle_seconds;
  if (!anything_pending(activity) && !activity.events && settled) {
    // 0 means no caret; taken into the minimum it would make the wait 0.
    const std::uint32_t caret = activity.caret_milliseconds;
    return {PaceKind::wait_event, caret > 0 ? std::min(caret, idle_wait_milliseconds) : idle_wait_milliseconds};
  }
  if (gpu && !idle) return {};
  return {PaceKind::pause, gpu ? gpu_pause_milliseconds : software_pause_milliseconds};
}

std::uint32_t look_interval_milliseconds(std::string_view video_driver) noexcept {
  return video_driver == "offscreen" || video_driver == "dummy" ? headless_look_milliseconds : 0;
}

bool wait_for_event(std::uint32_t milliseconds, std::uint32_t look) {
  if (look == 0) return SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(milliseconds));
  const Uint64 end = SDL_GetTicks() + milliseconds;
  for (;;) {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST)) return true;
    const Uint64 now = SDL_GetTicks();
    if (now >= end) return false;
    // The last sleep is cut to the time left: 4 ms before the end, a look of 10 sleeps 4.
    SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, look)));
  }
}

}  // namespace orvel::shell::desktop::detail
