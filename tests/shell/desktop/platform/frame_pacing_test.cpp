// When the frame loop may wait for the next event, and for how long it
// pauses otherwise: a quiet window waits; anything in motion or at work,
// the frames that settle the UI after an event, and runs that count frames
// keep the frames coming at the presenter's rate.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "shell/desktop/platform/frame_pacing.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr Quiet settled{settle_frames, settle_seconds};
constexpr Pace waits{PaceKind::wait_event, idle_wait_milliseconds};
constexpr Pace software_pause{PaceKind::pause, software_pause_milliseconds};
constexpr Pace gpu_pause{PaceKind::pause, gpu_pause_milliseconds};
constexpr Pace at_once{PaceKind::none, 0};

// Each thing that may change the picture without an event, alone.
TEST(FramePacing, EachPendingThingKeepsTheFramesComing) {
  struct Case {
    const char* name;
    bool FrameActivity::*field;
  };
  const Case cases[] = {
      {"smoke", &FrameActivity::smoke},
      {"animating", &FrameActivity::animating},
      {"preview_refining", &FrameActivity::preview_refining},
      {"job_running", &FrameActivity::job_running},
      {"studio_busy", &FrameActivity::studio_busy},
      {"dialog_pending", &FrameActivity::dialog_pending},
      {"input_held", &FrameActivity::input_held},
      {"scripted", &FrameActivity::scripted},
  };
  EXPECT_FALSE(anything_pending(FrameActivity{}));
  for (const Case& one : cases) {
    FrameActivity activity;
    activity.*one.field = true;
    EXPECT_TRUE(anything_pending(activity)) << one.name;
    // Pending work never lets the window wait, however long it was quiet.
    const Pace software = frame_pace(activity, settled, false, false);
    const Pace gpu = frame_pace(activity, settled, true, false);
    if (one.field == &FrameActivity::scripted) {
      EXPECT_EQ(software, at_once) << one.name;
    } else {
      EXPECT_EQ(software, software_pause) << one.name;
    }
    EXPECT_EQ(gpu, at_once) << one.name;
    EXPECT_EQ(next_quiet(settled, activity, 0.1), Quiet{}) << one.name;
  }
}

// Neither an event nor a blinking caret is work: the event starts the
// quiet stretch over, the caret only shortens the wait to its next blink.
TEST(FramePacing, AnEventRestartsTheQuietStretchAndACaretShortensTheWait) {
  FrameActivity event;
  event.events = true;
  EXPECT_FALSE(anything_pending(event));
  EXPECT_EQ(next_quiet(settled, event, 0.1), Quiet{});
  EXPECT_EQ(frame_pace(event, settled, false, false), software_pause);

  FrameActivity caret;
  caret.caret_milliseconds = 250;
  EXPECT_FALSE(anything_pending(caret));
  EXPECT_EQ(frame_pace(caret, settled, false, false), (Pace{PaceKind::wait_event, 250}));
  caret.caret_milliseconds = 5000;
  EXPECT_EQ(frame_pace(caret, settled, false, false), waits);
}

// The caret shows from its clock's zero for 0.8 s of every 1.2 s, and
// steadily for the stretch after typing (a negative clock).
TEST(FramePacing, TheCaretWakesTheWindowAtItsNextBlink) {
  const struct {
    double clock;
    std::uint32_t milliseconds;
  } cases[] = {
      {-0.3, 1100}, {0.0, 800}, {0.1, 700}, {0.8, 1},    {0.9, 300},     {1.19, 10},
      {1.2, 800},   {2.5, 700}, {2.1, 300}, {1e-9, 800}, {0.7999999, 1},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(caret_wait_milliseconds(one.clock), one.milliseconds) << one.clock;
  }
}

// After an event the window draws on for a few frames and for long enough
// that a tooltip can appear; only then does it wait.
TEST(FramePacing, AQuietWindowWaitsOnlyOnceTheUiHasSettled) {
  const FrameActivity nothing;
  Quiet quiet;
  int frames = 0;
  // 8 ms frames: the time, not the count, is what holds the window here.
  while (frame_pace(nothing, quiet, false, false) != waits) {
    EXPECT_EQ(frame_pace(nothing, quiet, false, false), software_pause);
    quiet = next_quiet(quiet, nothing, 0.008);
    ASSERT_LT(++frames, 1000);
  }
  EXPECT_GE(quiet.seconds, settle_seconds);
  EXPECT_GE(frames, 62);
  EXPECT_LE(frames, 64);

  // Frames of a second each (a slow driver): the count holds the window.
  quiet = {};
  frames = 0;
  while (frame_pace(nothing, quiet, true, false) != waits) {
    quiet = next_quiet(quiet, nothing, 1.0);
    ASSERT_LT(++frames, 1000);
  }
  EXPECT_EQ(frames, static_cast<int>(settle_frames));
}

// The presenters' own pauses while the window is not yet quiet: as before,
// the GPU presenter that presented lets its swap chain pace, a hidden window
// or one the GPU presenter did not present to pauses, and a negative or
// missing frame time does not count towards the quiet stretch.
TEST(FramePacing, UnsettledFramesPauseAsThePresenterAsks) {
  const FrameActivity nothing;
  const Quiet fresh;
  struct Case {
    bool gpu;
    bool idle;
    Pace pace;
  };
  const Case cases[] = {{false, false, software_pause}, {false, true, software_pause},
                        {true, false, at_once}, {true, true, gpu_pause}};
  for (const Case& one : cases) {
    EXPECT_EQ(frame_pace(nothing, fresh, one.gpu, one.idle), one.pace) << one.gpu << one.idle;
    EXPECT_EQ(frame_pace(nothing, settled, one.gpu, one.idle), waits) << one.gpu << one.idle;
  }
  EXPECT_EQ(next_quiet({}, nothing, -1.0), (Quiet{1, 0.0}));
}

// SDL's own wait where the video driver can block on its display; a
// driver with no display behind it is looked at every few milliseconds
// instead of SDL's every one.
TEST(FramePacing, OnlyADriverWithNoDisplayIsLookedAtByTheLoop) {
  const struct {
    std::string_view driver;
    std::uint32_t look;
  } cases[] = {
      {"offscreen", headless_look_milliseconds},
      {"dummy", headless_look_milliseconds},
      {"x11", 0},
      {"wayland", 0},
      {"windows", 0},
      {"cocoa", 0},
      {"", 0},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(look_interval_milliseconds(one.driver), one.look) << one.driver;
  }
  EXPECT_GT(headless_look_milliseconds, 1u);
}

// The loop waits with no event to take, through SDL or by looking: the
// event that ends the wait (pushed from another thread, as SDL's own
// threads do) must still be in the queue for the next frame to handle.
TEST(FramePacing, TheWaitEndsOnAnEventAndLeavesItQueued) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
  for (const std::uint32_t look : {0u, headless_look_milliseconds}) {
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    std::thread sender([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      SDL_Event quit{};
      quit.type = SDL_EVENT_QUIT;
      SDL_PushEvent(&quit);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool woken = wait_for_event(20000, look);
    const auto waited = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_TRUE(woken) << look;
    EXPECT_LT(waited, std::chrono::seconds(10)) << look;
    SDL_Event queued{};
    EXPECT_TRUE(SDL_PollEvent(&queued)) << look;
    EXPECT_EQ(queued.type, SDL_EVENT_QUIT) << look;
  }
  SDL_Quit();
}

// With no event the wait runs out and says so, either way.
TEST(FramePacing, AWaitWithNoEventRunsOut) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
  for (const std::uint32_t look : {0u, headless_look_milliseconds}) {
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_for_event(30, look)) << look;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29)) << look;
  }
  SDL_Quit();
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
