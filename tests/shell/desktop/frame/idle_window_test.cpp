// A window left alone stops drawing: the real program, interactive and
// without a script, builds only a handful of frames over two idle seconds
// and puts none of them on screen again, since each would show the same
// picture; the event that ends the run (the quit SDL makes of the driver's
// SIGTERM) cuts the wait short and is drawn. Read from the frame spans of
// the run's own performance trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/platform/frame_pacing.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Timed {
  double start_ms = 0.0;
  double duration_ms = 0.0;
};

// Every complete span called `name`, in the order they started.
std::vector<Timed> spans(const nlohmann::json& trace, std::string_view name) {
  std::vector<Timed> found;
  for (const nlohmann::json& event : trace["traceEvents"]) {
    if (event.value("ph", "") == "X" && event.value("name", "") == name) {
      found.push_back({event["ts"].get<double>() / 1000.0, event["dur"].get<double>() / 1000.0});
    }
  }
  std::sort(found.begin(), found.end(), [](const Timed& a, const Timed& b) { return a.start_ms < b.start_ms; });
  return found;
}

TEST(IdleWindow, AWindowLeftAloneDrawsAHandfulOfFramesAndWakesForAnEvent) {
  const Driver driver;
  const fs::path trace = driver.home() / "trace.json";
  Launch launch;
  launch.arguments = {"--software-renderer", "--performance-trace", trace.string()};
  // Closed well after the start has settled, so that the last two seconds
  // before the quit are a window left alone. Under a sanitizer on a busy
  // machine the start's last frames can come more than a second after the
  // layout is ready, so it is given three.
  launch.close_on = "imgui_layout_ready";
  launch.close_after = 5000ms;
  const Ended ended = driver.run(launch);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;

  const nlohmann::json read = nlohmann::json::parse(read_file(trace));
  const std::vector<Timed> frames = spans(read, "desktop.frame.total");
  const std::vector<Timed> pauses = spans(read, "desktop.frame.pacing_delay");
  ASSERT_GE(frames.size(), 3u);
  ASSERT_FALSE(pauses.empty());

  // The last frame handled the quit; the two seconds before it were idle.
  const double quit_frame = frames.back().start_ms;
  const auto idle_frames = std::count_if(frames.begin(), frames.end(), [&](const Timed& frame) {
    return frame.start_ms >= quit_frame - 2000.0 && frame.start_ms < quit_frame;
  });
  RecordProperty("frames", std::to_string(frames.size()));
  RecordProperty("idle_frames", std::to_string(idle_frames));
  // Redrawing on the software presenter's 8 ms pause would be some 200.
  EXPECT_LE(idle_frames, 6) << "of " << frames.size() << " frames in all";

  // The software presenter drew the settled window once; the idle frames
  // after it would draw the same pixels, so it keeps that picture instead.
  const std::vector<Timed> presents = spans(read, "desktop.software_present");
  ASSERT_FALSE(presents.empty());
  const auto idle_presents = std::count_if(presents.begin(), presents.end(), [&](const Timed& present) {
    return present.start_ms >= quit_frame - 2000.0 && present.start_ms < quit_frame;
  });
  RecordProperty("idle_presents", std::to_string(idle_presents));
  EXPECT_EQ(idle_presents, 0) << "of " << presents.size() << " presents in all";

  // The wait the quit arrived in ended before its time ran out, and the
  // frame after it was drawn.
  const Timed& last_wait = pauses.back();
  EXPECT_LT(last_wait.duration_ms, static_cast<double>(detail::idle_wait_milliseconds));
  EXPECT_GE(quit_frame, last_wait.start_ms + last_wait.duration_ms - 1.0);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
