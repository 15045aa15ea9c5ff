// The first window, through the real executable on SDL's offscreen video
// driver: the starter Work, the smoke run's lines, the start faults with
// their exit codes, and the start-up's own early ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell::desktop::testing {
namespace {

TEST(StarterWork, EqualsTheOneTheTestsBuild) {
  EXPECT_TRUE(detail::starter_project() == test_support::starter_project());
  const project::Project bare = detail::starter_project(false);
  EXPECT_TRUE(bare == test_support::starter_project(false));
  EXPECT_TRUE(bare.designs.empty());
  // Built again, it is the same Work: nothing drawn from entropy or clock.
  EXPECT_TRUE(detail::starter_project() == detail::starter_project());
}

TEST(SmokeRun, SoftwarePresenterWritesItsLinesInOrder) {
  const Driver driver;
  const Ended ended = driver.run({"--smoke", "--software-renderer"});
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_EQ(ended.out, golden("smoke_software.txt"));
  EXPECT_EQ(ended.err, "");
}

TEST(SmokeRun, ForceNoDisplayRunsOnTheDummyDriver) {
  // SDL's "dummy" driver still makes windows and the software renderer, so
  // the smoke run goes through its frames rather than the headless path.
  const Driver driver;
  const Ended ended = driver.run({"--smoke", "--force-no-display", "--frames", "1"});
  EXPECT_EQ(ended.exit_code, 0) << ended.out;
  ASSERT_FALSE(ended.lines.empty());
  EXPECT_EQ(ended.lines.front()["message"], "dummy");
  EXPECT_EQ(codes_of(ended).back(), "desktop_smoke_passed");
}

struct FaultCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> codes;
};

class StartFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StartFault, EndsWithItsLinesAndCode) {
  const Driver driver;
  const FaultCase& c = GetParam();
  const Ended ended = driver.run(c.arguments);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exit_code, c.exit_code) << ended.out << ended.err;
  EXPECT_EQ(codes_of(ended), c.codes) << ended.out;
}

const std::vector<std::string> healthy_start{"video_driver", "ui_renderer", "inter_freetype_ready", "renderer_degraded",
                                             "accessibility_backend"};
// Without --software-renderer the GPU presenter is tried first; the
// offscreen driver has no window surface for it.
const std::vector<std::string> offscreen_start{"video_driver", "gpu_renderer_unavailable", "ui_renderer",
                                               "inter_freetype_ready", "renderer_degraded",
                                               "accessibility_backend"};

std::vector<std::string> then(std::vector<std::string> first, const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFault,
    ::testing::Values(
        FaultCase{{"--smoke", "--inject-start-failure", "window"},
                  0,
                  {"window_creation_failed", "dialog_words", "headless_smoke_passed"}},
        FaultCase{{"--inject-start-failure", "window"}, 4, {"window_creation_failed", "dialog_words"}},
        FaultCase{{"--smoke", "--inject-start-failure", "sdl_init"},
                  0,
                  {"sdl_initialization_failed", "dialog_words", "window_creation_failed",
                   "dialog_words", "headless_smoke_passed"}},
        FaultCase{{"--inject-start-failure", "sdl_init"}, 3, {"sdl_initialization_failed", "dialog_words"}},
        FaultCase{{"--smoke", "--software-renderer", "--inject-start-failure", "software_renderer"},
                  5,
                  {"video_driver", "ui_renderer_initialization_failed", "dialog_words"}},
        FaultCase{{"--smoke", "--software-renderer", "--inject-start-failure", "imgui_platform"},
                  6,
                  {"video_driver", "ui_renderer", "imgui_sdl_initialization_failed", "dialog_words"}},
        FaultCase{{"--smoke", "--software-renderer", "--inject-start-failure", "imgui_renderer"},
                  7,
                  {"video_driver", "ui_renderer", "imgui_renderer_initialization_failed",
                   "dialog_words"}},
        FaultCase{{"--smoke", "--frames", "1", "--project", "missing.korvand"},
                  0,
                  then({"project_open_failed", "dialog_words"},
                       then(offscreen_start, {"imgui_layout_ready", "desktop_smoke_passed"}))},
        FaultCase{{"--project", "missing.korvand"}, 2, {"project_open_failed", "dialog_words"}},
        FaultCase{{"--smoke", "--locale", "fr-FR"}, 64, {"unsupported_numeric_locale"}},
        FaultCase{{"--smoke", "--frames", "1", "--locale", "de-DE"},
                  0,
                  then(offscreen_start, {"imgui_layout_ready", "desktop_smoke_passed"})},
        FaultCase{{"--smoke", "--frames", "1", "--software-renderer", "--locale", "de-DE"},
                  0,
                  then(healthy_start, {"imgui_layout_ready", "desktop_smoke_passed"})}));

// A scripted smoke run checks its script on the window; without one nothing
// was checked, so it must fail rather than pass on the headless path.
class ScriptedSmokeWithoutWindow : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScriptedSmokeWithoutWindow, EndsWith4AndNeverMakesItsCaptures) {
  const Driver driver;
  std::vector<std::string> arguments{"--smoke", "--ui-script", std::string(ORVEL_UI_SCRIPTS) + "/starter.json",
                                     "--capture-dir", "cap"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const Ended ended = driver.run(arguments);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exit_code, GetParam().exit_code) << ended.out << ended.err;
  EXPECT_EQ(codes_of(ended), GetParam().codes) << ended.out;
  EXPECT_FALSE(std::filesystem::exists(driver.home() / "cap"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptedSmokeWithoutWindow,
    ::testing::Values(FaultCase{{"--inject-start-failure", "window"}, 4, {"window_creation_failed", "dialog_words"}},
                      // No display at all: SDL's video does not start, so
                      // neither does the window.
                      FaultCase{{"--inject-start-failure", "sdl_init"},
                                4,
                                {"sdl_initialization_failed", "dialog_words", "window_creation_failed",
                                 "dialog_words"}}));

TEST(StartFault, FailedStageWordsNameTheStageAndTheInjection) {
  const Driver driver;
  const Ended ended =
      driver.run({"--smoke", "--software-renderer", "--inject-start-failure", "imgui_platform"});
  ASSERT_EQ(ended.lines.size(), 4u) << ended.out;
  EXPECT_EQ(ended.lines[2]["message"], "imgui_platform: injected (--inject-start-failure)");
  EXPECT_EQ(ended.lines[2]["severity"], "error");
}

struct CrashAt {
  std::string fault;
  std::string stage;
};

class InjectedCrash : public ::testing::TestWithParam<CrashAt> {};

TEST_P(InjectedCrash, DiesInItsStageWithTheCrashLine) {
#if defined(__SANITIZE_THREAD__)
  if (GetParam().fault == "overflow") GTEST_SKIP() << "no handler runs after an overflow under ThreadSanitizer";
#endif
  const Driver driver;
  Launch launch;
  launch.arguments = {"--smoke", "--software-renderer", "--inject-start-failure", GetParam().fault};
  launch.environment = crash_environment();
  const Ended ended = driver.run(launch);
  EXPECT_EQ(ended.signal, SIGSEGV) << ended.out << ended.err;
  ASSERT_FALSE(ended.lines.empty());
  const nlohmann::json& last = ended.lines.back();
  ASSERT_TRUE(last.is_object()) << ended.out;
  EXPECT_EQ(last.value("stage", ""), GetParam().stage) << ended.out;
}

INSTANTIATE_TEST_SUITE_P(Table, InjectedCrash,
                         ::testing::Values(CrashAt{"crash", "first_frame"},
                                           CrashAt{"overflow", "running"}));

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

std::filesystem::path preferences_file(const Driver& driver) {
  return driver.data_home() / "Korvand" / "Korvand" / "preferences.json";
}

TEST(InteractiveRun, ClosedBySigtermWritesThePreferences) {
  // The driver closes an interactive run with SIGTERM once its window is
  // up; SDL makes that a quit and the run ends as if closed by its user.
  const Driver driver;
  const Ended ended = driver.run(std::vector<std::string>{});
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  // The offscreen display is 1024 by 768: the default 1280 by 800 window is
  // kept on it.
  EXPECT_EQ(read_file(preferences_file(driver)), golden("preferences_after_close.json"));
}

TEST(InteractiveRun, PlacesItsWindowFromThePreferencesAndKeepsThePlace) {
  // (SDL's offscreen driver cannot maximise a window, so the maximised
  // case needs a real display. The place is centred on its 1024 by 768
  // display, where keeping a window on screen leaves it.)
  const Driver driver;
  detail::UserPreferences before;
  before.window_x = 12;
  before.window_y = 34;
  before.window_width = 1000;
  before.window_height = 700;
  before.show_welcome_on_startup = false;
  std::filesystem::create_directories(preferences_file(driver).parent_path());
  write_file(preferences_file(driver), detail::user_preferences_text(before));

  const Ended ended = driver.run(std::vector<std::string>{});
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const detail::UserPreferences after =
      detail::parse_user_preferences(read_file(preferences_file(driver)));
  EXPECT_TRUE(after == before) << read_file(preferences_file(driver));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

TEST(SmokeRun, TracesEveryFrameAndCountsTheShownOnes) {
  const Driver driver;
  const Ended ended = driver.run(
      {"--smoke", "--software-renderer", "--frames", "3", "--performance-trace", "trace.json"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const nlohmann::json trace = nlohmann::json::parse(read_file(driver.home() / "trace.json"));
  const nlohmann::json& events = trace.is_object() ? trace["traceEvents"] : trace;
  int frames = 0;
  int completed = 0;
  int builds = 0;
  for (const nlohmann::json& event : events) {
    const std::string name = event.value("name", "");
    if (name == "desktop.frame.total") {
      ++frames;
      EXPECT_EQ(event["args"].value("outcome", ""), "success");
    }
    if (name == "frame.desktop.completed_count") completed += event["args"].value("delta", 0);
    if (name == "desktop.imgui_build") ++builds;
  }
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(completed, 3);
  EXPECT_EQ(builds, 3);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

TEST(DesignImport, AReadableDesignStartsTheSmokeRun) {
  const Driver driver;
  const std::string design = (std::filesystem::path(ORVEL_SHELL_DESKTOP_TEST_DATA) / "small.asc").string();
  const Ended ended = driver.run({"--smoke", "--frames", "1", "--import-design", design});
  EXPECT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(beyond_start(ended), std::vector<nlohmann::json>{}) << ended.out;
}

TEST(DesignImport, AnUnreadableDesignEndsASmokeRunWith13) {
  const Driver driver;
  write_file(driver.home() / "bad.asc", "not a design\n");
  const Ended ended =
      driver.run({"--smoke", "--frames", "1", "--import-design", (driver.home() / "bad.asc").string()});
  EXPECT_EQ(ended.exit_code, 13);
  ASSERT_EQ(ended.lines.size(), 2u) << ended.out;
  EXPECT_EQ(ended.lines[0]["code"], "design_import_failed");
  const std::string file = (driver.home() / "bad.asc").string();
  const std::string reason = "the file is not a GemCad ASC design (its first line is not \"GemCad 5.0\").";
  // The first diagnostic's code, then the file, the line and the reason.
  EXPECT_EQ(ended.lines[0]["message"], "missing_or_incorrect_header: " + file + ", line 1: " + reason);
  EXPECT_EQ(ended.lines[1]["code"], "dialog_words");
  EXPECT_EQ(ended.lines[1]["message"], "Korvand could not import the design \"" + file + "\".\n\nT" + reason.substr(1));
}

// A damaged project named at start: the run ends with its code and no
// window, and both the line and the words for the user say why.
TEST(ProjectOpen, ADamagedProjectEndsTheRunSayingWhy) {
  const Driver driver;
  write_file(driver.home() / "cut.korvand", "PK\x03\x04 cut short");
  const Ended ended = driver.run({"--project", (driver.home() / "cut.korvand").string()});
  EXPECT_EQ(ended.exit_code, 2) << ended.out;
  ASSERT_EQ(ended.lines.size(), 2u) << ended.out;
  const std::string reason = "the file is not a Korvand project (it is not a zip container, or it is cut short).";
  EXPECT_EQ(ended.lines[0]["code"], "project_open_failed");
  EXPECT_EQ(ended.lines[0]["message"], "Requested project could not be opened: " +
                                           (driver.home() / "cut.korvand").string() + ": " + reason);
  EXPECT_EQ(ended.lines[1]["code"], "dialog_words");
  const std::string words = ended.lines[1]["message"];
  EXPECT_NE(words.find("cut.korvand"), std::string::npos) << words;
  EXPECT_NE(words.find("T" + reason.substr(1)), std::string::npos) << words;
}

// At a desk a design that cannot be imported does not end the run: the
// window comes up, and the user is told why and what the run goes on with.
TEST(DesignImport, AnInteractiveRunKeepsTheStarterWhenTheImportFails) {
  const Driver driver;
  write_file(driver.home() / "bad.asc", "not a design\n");
  const Ended ended = driver.run({"--import-design", (driver.home() / "bad.asc").string()});
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  ASSERT_GE(ended.lines.size(), 2u) << ended.out;
  EXPECT_EQ(ended.lines[0]["code"], "design_import_failed");
  EXPECT_EQ(ended.lines[1]["code"], "dialog_words");
  const std::string words = ended.lines[1]["message"];
  EXPECT_NE(words.find("starts with its starter project"), std::string::npos) << words;
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

TEST(Layout, AMissingFileIsNoErrorAndTheLayoutIsSavedAtTheEnd) {
  const Driver driver;
  const std::filesystem::path layout = driver.home() / "layout.json";
  const Ended first = driver.run({"--smoke", "--frames", "1", "--layout", layout.string()});
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_EQ(beyond_start(first), std::vector<nlohmann::json>{}) << first.out;
  ASSERT_TRUE(std::filesystem::is_regular_file(layout));
  const std::string saved = read_file(layout);
  EXPECT_TRUE(load_layout(layout).has_value()) << saved;

  // Read back and saved again, it is the same file.
  const Ended second = driver.run({"--smoke", "--frames", "1", "--layout", layout.string()});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(read_file(layout), saved);
}

TEST(Layout, AnUnwritableLayoutIsAWarningOnly) {
  const Driver driver;
  const std::filesystem::path layout = driver.home() / "no-such-folder" / "layout.json";
  const Ended ended = driver.run({"--smoke", "--frames", "1", "--layout", layout.string()});
  EXPECT_EQ(ended.exit_code, 0);
  const std::vector<nlohmann::json> lines = beyond_start(ended);
  ASSERT_EQ(lines.size(), 1u) << ended.out;
  EXPECT_EQ(lines[0]["code"], "layout_save_failed");
  EXPECT_EQ(lines[0]["severity"], "warning");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

struct InputAreaCase {
  int width;
  int height;
  detail::TextInputPixels pixels;
};

class TextInput : public ::testing::TestWithParam<InputAreaCase> {};

TEST_P(TextInput, SitsNearTheUpperRightWithItsFloors) {
  const InputAreaCase& c = GetParam();
  EXPECT_EQ(detail::text_input_pixels(c.width, c.height), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextInput,
    ::testing::Values(InputAreaCase{1280, 800, {960, 133, 213, 36}},  // quarter and sixths
                      InputAreaCase{800, 480, {580, 100, 133, 36}},   // 220 and 100 floors
                      InputAreaCase{600, 400, {380, 100, 120, 36}},   // every floor
                      InputAreaCase{2560, 1600, {1920, 266, 426, 36}}));

TEST(TextInput, TheModelKeepsItInPointsWithBothScales) {
  const TextInputArea area = detail::text_input_area({960, 150, 240, 36}, 2.0, 1.25);
  EXPECT_EQ(area, (TextInputArea{480.0, 75.0, 120.0, 18.0, 2.0, 1.25}));
  const TextInputArea unscaled = detail::text_input_area({960, 150, 240, 36}, 0.0, 1.0);
  EXPECT_EQ(unscaled.x, 960.0) << "no scale reported: taken as 1";
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
