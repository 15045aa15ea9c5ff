#pragma once

// How the frame loop waits between frames. A window whose picture cannot
// change until the user does something waits for the next event instead of
// drawing the same picture again; anything still in motion (an animation,
// a refining gem preview, background work, an open native dialog) keeps the
// frames coming at the usual rate, and so do the few frames after every
// event, which the UI needs to settle its hover and popup states.
//
// Pure decisions: the loop gathers what it knows into a `FrameActivity`
// and carries out the `Pace` it is given.

#include <cstdint>
#include <string_view>

namespace orvel::shell::desktop::detail {

// What this frame saw that may still change the picture without an event.
struct FrameActivity {
  bool scripted = false;          // a UI script runs: frames, never time, pace it
  bool smoke = false;             // a smoke run: a fixed count of frames
  bool animating = false;         // a turning or rocking stone, a fading notice
  bool preview_refining = false;  // the gem preview still adds samples
  bool job_running = false;       // the application's background rebuild
  bool studio_busy = false;       // a studio's background computation
  bool dialog_pending = false;    // a native file dialog is open
  bool input_held = false;        // a key or a mouse button is down (repeats, drags)
  std::uint32_t caret_milliseconds = 0;  // until a focused field's caret blinks next; 0: none
  bool events = false;            // this frame handled at least one event
};

// Frames drawn since the last event or pending work, and how long they
// took; the loop keeps one and passes it from frame to frame.
struct Quiet {
  std::uint32_t frames = 0;
  double seconds = 0.0;
  friend bool operator==(const Quiet&, const Quiet&) = default;
};

// The UI settles within a few frames of an event, but a tooltip shows only
// once the pointer has rested over an item for a moment (under half a
// second); both must pass before the window goes idle.
inline constexpr std::uint32_t settle_frames = 4;
inline constexpr double settle_seconds = 0.5;
// How long an idle window waits for an event before it draws once anyway,
// for what changes with time alone (the recent files' presence, a caret).
inline constexpr std::uint32_t idle_wait_milliseconds = 1000;

// How long until a focused text field's caret shows or hides next, from the
// UI's caret clock (seconds; negative for the steady stretch after typing):
// the caret shows for 0.8 s of every 1.2 s once the clock passes zero.
// Rounded up, and never 0.
std::uint32_t caret_wait_milliseconds(double caret_clock) noexcept;
// The fixed pauses of a window that draws on: the GPU presenter's when it
// presented nothing, and the software presenter's.
inline constexpr std::uint32_t gpu_pause_milliseconds = 16;
inline constexpr std::uint32_t software_pause_milliseconds = 8;

// True while the picture may change without an event: anything in motion
// or at work, or a run that counts frames.
bool anything_pending(const FrameActivity& activity) noexcept;

// The quiet stretch after this frame: back to nothing on an event or while
// anything is pending, else one frame (of `frame_seconds`) longer.
Quiet next_quiet(Quiet quiet, const FrameActivity& activity, double frame_seconds) noexcept;

enum class PaceKind {
  none,        // start the next frame at once
  pause,       // sleep a fixed time
  wait_event,  // sleep until an event arrives, or the time runs out
};

struct Pace {
  PaceKind kind = PaceKind::none;
  std::uint32_t milliseconds = 0;
  friend bool operator==(const Pace&, const Pace&) = default;
};

// The pause after a frame. `gpu`: a GPU presenter exists; `idle`: the
// window is hidden or minimised, or the GPU presenter presented nothing.
// Scripted runs never pause. A quiet window waits for an event (no longer
// than the caret's next blink); otherwise
// the software presenter, an idle window and a GPU presenter that
// presented nothing pause briefly, and a GPU presenter that presented lets
// its swap chain pace.
Pace frame_pace(const FrameActivity& activity, Quiet quiet, bool gpu, bool idle) noexcept;

// How often a wait for an event looks for one itself, in milliseconds; 0
// where SDL's own wait serves. SDL blocks on the display's connection where
// the video driver has one; a driver with no display behind it (offscreen,
// dummy) makes SDL look every millisecond instead, which costs a window
// left alone more than all its frames.
inline constexpr std::uint32_t headless_look_milliseconds = 10;
std::uint32_t look_interval_milliseconds(std::string_view video_driver) noexcept;

// Waits until an event is queued or `milliseconds` pass, looking every
// `look` milliseconds (0: SDL's own wait). The event stays queued for the
// next frame; true when one came.
bool wait_for_event(std::uint32_t milliseconds, std::uint32_t look);

}  // namespace orvel::shell::desktop::detail
