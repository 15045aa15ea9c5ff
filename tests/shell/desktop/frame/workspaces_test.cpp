// The workspaces and the hand-offs to the studios: the start-up variables,
// where a studio's window goes, the screen saver held off for the Bench, the
// dialogs a studio asks for, the drop overlay and the notice.
#include "shell/desktop/frame/workspaces.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using Variables = std::map<std::string, std::string>;

EnvironmentLookup lookup_in(const Variables& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// The desktop's step before the start-up variables: the Bench takes its
// look and machine from the preferences once, whatever its variable says,
// and its variable may then change the look.
TEST(StartupEnvironment, TheBenchTakesThePreferencesOnceBeforeItsVariable) {
  struct Case {
    const char* name;
    Variables variables;
    bool daylight_preferred;
    bool daylight;
  };
  const Case cases[] = {
      {"nothing set", {}, false, false},
      {"nothing set, daylight preferred", {}, true, true},
      {"the bench opened", {{"ORVEL_OPEN_BENCH", "1"}}, true, true},
      {"daylight asked for", {{"ORVEL_OPEN_BENCH", "daylight"}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    detail::PanelMemory panels;
    panels.preferences.machine.index_gear = 120;
    panels.preferences.machine.critical_angle_margin_deg = 3.5;
    panels.preferences.bench_daylight_theme = c.daylight_preferred;
    detail::read_startup_environment(panels, lookup_in(c.variables));
    EXPECT_EQ(panels.bench.machine, panels.preferences.machine);
    EXPECT_EQ(panels.bench.daylight, c.daylight);
    EXPECT_TRUE(panels.rough.environment_read && panels.cut_studio.environment_read &&
                panels.bench.environment_read && panels.library.environment_read &&
                panels.optics.environment_read);

    // Later preferences are not taken again.
    panels.preferences.machine.index_gear = 64;
    panels.preferences.bench_daylight_theme = !c.daylight_preferred;
    detail::read_startup_environment(panels, lookup_in(c.variables));
    EXPECT_EQ(panels.bench.machine.index_gear, 120u);
    EXPECT_EQ(panels.bench.daylight, c.daylight);
  }
}

TEST(StudioWindows, HeightLeavesTheDiagnosticsStripAndNeverFallsUnder200) {
  struct Case {
    float dock;
    float height;
  };
  for (const Case& c : {Case{1000.0f, 964.0f}, Case{300.0f, 279.0f}, Case{150.0f, 200.0f}, Case{0.0f, 200.0f}}) {
    EXPECT_FLOAT_EQ(detail::studio_height(c.dock), c.height) << c.dock;
  }
  EXPECT_FLOAT_EQ(detail::rough_studio_width(1001.0f), 600.0f);
}

TEST(StudioWindows, OnlyTheActiveStudioIsOpenAndPlacedOverTheDock) {
  HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  shell::testing::Workstation station;
  detail::PanelMemory panels;
  const detail::DockArea dock{10.0f, 20.0f, 1000.0f, 1000.0f};

  // Each studio that is built draws its window, so inside a UI frame.
  int gem_views = 0;
  const auto frame = [&] {
    ImGui::NewFrame();
    detail::draw_studio_windows(station.model, panels, dock, [&] { ++gem_views; });
    ImGui::Render();
  };
  panels.workspace = Workspace::rough;
  frame();
  // The live 3-D view takes the rest of the width beside the Rough studio.
  const ImGuiWindow* live = ImGui::FindWindowByName("##RoughLive3DViewport");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ((std::array<float, 4>{live->Pos.x, live->Pos.y, live->Size.x, live->Size.y}),
            (std::array<float, 4>{610.0f, 20.0f, 400.0f, 964.0f}));
  EXPECT_EQ(gem_views, 1);
  EXPECT_TRUE(panels.rough.open);
  EXPECT_TRUE(panels.rough.embedded);
  EXPECT_EQ(panels.rough.embed_position, (std::array<float, 2>{10.0f, 20.0f}));
  EXPECT_EQ(panels.rough.embed_size, (std::array<float, 2>{600.0f, 964.0f}));
  EXPECT_FALSE(panels.cut_studio.open || panels.optics.open || panels.library.open || panels.bench.open);

  panels.workspace = Workspace::bench;
  panels.bench.machine.index_gear = 72;
  panels.bench.daylight = true;
  frame();
  EXPECT_FALSE(panels.rough.open);
  EXPECT_TRUE(panels.bench.open);
  EXPECT_EQ(panels.bench.embed_size, (std::array<float, 2>{1000.0f, 964.0f}));
  // The bench's machine and look go back to the preferences saved at exit.
  EXPECT_EQ(panels.preferences.machine.index_gear, 72u);
  EXPECT_TRUE(panels.preferences.bench_daylight_theme);

  panels.workspace = Workspace::design;
  panels.bench.machine.index_gear = 64;
  frame();
  EXPECT_FALSE(panels.bench.open);
  EXPECT_EQ(panels.preferences.machine.index_gear, 72u);
  EXPECT_EQ(gem_views, 1);  // only beside the Rough studio
}

TEST(ScreenSaver, HeldOffWhileTheBenchIsShownAndReleasedTheFrameItIsLeft) {
  std::vector<std::string> calls;
  const detail::ScreenSaverCalls saver{[&] { calls.push_back("disable"); }, [&] { calls.push_back("enable"); }};
  bool locked = false;
  const std::vector<bool> frames = {false, true, true, false, false, true};
  std::vector<std::vector<std::string>> per_frame;
  for (const bool keep : frames) {
    calls.clear();
    detail::hold_screen_awake(keep, locked, saver);
    EXPECT_EQ(locked, keep);
    per_frame.push_back(calls);
  }
  const std::vector<std::vector<std::string>> expected = {{}, {"disable"}, {}, {"enable"}, {}, {"disable"}};
  EXPECT_EQ(per_frame, expected);
}

TEST(StudioDialogs, EachRequestAsksOnceInOrderWithItsFolder) {
  detail::PanelMemory panels;
  panels.preferences.rough_directory = "/roughs";
  panels.preferences.library_directory = "/library";
  panels.preferences.export_directory = "";
  panels.rough.browse_requested = true;
  panels.library.browse_requested = true;
  panels.optics.export_obj_requested = true;
  panels.optics.export_stl_requested = true;
  std::vector<detail::DialogAsk> asked;
  const detail::AskDialog record = [&](const detail::DialogAsk& ask) { asked.push_back(ask); };
  detail::ask_studio_dialogs(panels, record);
  const std::vector<detail::DialogAsk> expected = {
      {"studio.rough.openMesh", false, "/roughs", false},
      {"studio.library.scanFolder", false, "/library", true},
      {"studio.optics.exportObj", true, "", false},
      {"studio.optics.exportStl", true, "", false},
  };
  EXPECT_EQ(asked, expected);
  EXPECT_FALSE(panels.rough.browse_requested || panels.library.browse_requested ||
               panels.optics.export_obj_requested || panels.optics.export_stl_requested);
  detail::ask_studio_dialogs(panels, record);
  EXPECT_EQ(asked.size(), expected.size());
}

// One frame drawing only the notice and the overlay; the foreground draw
// list's vertices tell whether anything was drawn.
int drawn_on_top(const std::function<void()>& body) {
  ImGui::NewFrame();
  body();
  const int vertices = ImGui::GetForegroundDrawList(ImGui::GetMainViewport())->VtxBuffer.Size;
  ImGui::Render();
  return vertices;
}

TEST(Notice, DrawnOnTheFrameItRunsOutAndGoneAfter) {
  HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  std::string text = "Opened project kept.korvand";
  float seconds = 0.1f;
  const float frame = 0.05f;
  std::vector<bool> shown;
  std::vector<float> left;
  for (int i = 0; i < 4; ++i) {
    shown.push_back(drawn_on_top([&] { detail::draw_notice(text, seconds, frame); }) > 0);
    left.push_back(seconds);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
  EXPECT_FLOAT_EQ(left[0], 0.05f);
  EXPECT_FLOAT_EQ(left[1], 0.0f);

  // A newer post restarts the time; an empty text shows nothing.
  seconds = 3.0f;
  EXPECT_TRUE(detail::notice_shows(text, seconds, frame));
  float kept = 3.0f;
  EXPECT_FALSE(detail::notice_shows("", kept, frame));
  EXPECT_FLOAT_EQ(kept, 3.0f);
}

TEST(DropOverlay, DrawnOnlyWhileFilesHover) {
  HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  EXPECT_GT(drawn_on_top([] { detail::draw_drop_overlay(true); }), 0);
  EXPECT_EQ(drawn_on_top([] { detail::draw_drop_overlay(false); }), 0);
}

TEST(StartupEnvironment, TheRealProgramStartsInAStudioAsPlainlyAsInTheDesignWorkspace) {
  // The Bench holds the screen saver off through the system and the rough
  // preset is generated at start; the run's lines stay those of a plain one.
  const Driver driver;
  const Ended plain = driver.run({"--smoke", "--software-renderer"});
  Launch launch;
  launch.arguments = {"--smoke", "--software-renderer"};
  launch.environment = {"ORVEL_SHOW_ROUGH_3D=hex", "ORVEL_OPEN_CUT_STUDIO=emerald", "ORVEL_OPEN_BENCH=transfer"};
  const Ended studio = driver.run(launch);
  EXPECT_EQ(studio.exit_code, 0) << studio.err;
  EXPECT_EQ(studio.out, plain.out);
  EXPECT_EQ(codes_of(studio).back(), "desktop_smoke_passed");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
