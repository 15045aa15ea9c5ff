// The real program's dock layout: a smoke run announces it once, and a
// scripted window too small for the panes starts its steps only after the
// wait for usable bounds has run out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

int lines_coded(const Ended& ended, std::string_view code) {
  int count = 0;
  for (const nlohmann::json& line : ended.lines) {
    count += line.is_object() && line.value("code", "") == code ? 1 : 0;
  }
  return count;
}

// Frames the run went through, from its performance trace.
int traced_frames(const fs::path& trace_file) {
  const nlohmann::json trace = nlohmann::json::parse(read_file(trace_file));
  const nlohmann::json& events = trace.is_object() ? trace["traceEvents"] : trace;
  int frames = 0;
  for (const nlohmann::json& event : events) frames += event.value("name", "") == "desktop.frame.total" ? 1 : 0;
  return frames;
}

TEST(LayoutReady, ASmokeRunAnnouncesTheDockedPanesOnce) {
  const Driver driver;
  const Ended ended = driver.run({"--smoke", "--software-renderer", "--frames", "30"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_coded(ended, "imgui_layout_ready"), 1);
  EXPECT_EQ(lines_coded(ended, "desktop_smoke_passed"), 1);
}

TEST(LayoutReady, AWindowTooLowForThePanesHoldsTheScriptUntilFrame300) {
  struct Case {
    int height;
    bool held;
  };
  for (const Case& c : {Case{800, false}, Case{240, true}}) {
    const Driver driver;
    const fs::path script = driver.home() / "wait.json";
    write_file(script, R"({"schema":"orvel-ui-script-v1","width":1280,"height":)" + std::to_string(c.height) +
                           R"(,"settle":1,"steps":[{"kind":"expect","name":"Tree there","node":"inspector","state":"enabled","semantic":"a low window may hide it"}]})");
    Launch launch;
    launch.arguments = {"--software-renderer", "--ui-script", script.string(), "--capture-dir",
                        (driver.home() / "capture").string(), "--performance-trace", "trace.json"};
    launch.environment = {"SDL_VIDEO_DRIVER=offscreen"};
    const Ended ended = driver.run(launch);
    // A window this low leaves the viewport no room for its picture, and
    // the screen audit says so; the step itself ran, after the wait.
    ASSERT_EQ(ended.exit_code, c.held ? 15 : 0) << c.height << ended.out << ended.err;
    if (c.held) {
      const std::string manifest = read_file(driver.home() / "capture" / "manifest.json");
      EXPECT_NE(manifest.find("(the viewport scrolls)"), std::string::npos) << manifest;
    }
    EXPECT_EQ(lines_coded(ended, "imgui_layout_ready"), c.held ? 0 : 1) << c.height;
    const int frames = traced_frames(driver.home() / "trace.json");
    if (c.held) EXPECT_GE(frames, 300) << c.height;
    else EXPECT_LT(frames, 60) << c.height;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
