// The real orvel_desktop on an X display (Xvfb in the test run) with Mesa's
// CPU Vulkan driver: the GPU presenter at start, a recovered device loss,
// the fallback to the software presenter after a loss it cannot recover
// from, the software path when the GPU presenter cannot start, and the
// scripted runs passing their expectations on the GPU presenter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_profile_captures.hpp"
#include "driver.hpp"
#include "keys_after_overlays_captures.hpp"
#include "kept_place_captures.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// What the child needs of this process's environment to reach the display
// and the pinned Vulkan driver.
Launch gpu_launch(std::vector<std::string> arguments) {
  Launch launch;
  launch.arguments = std::move(arguments);
  launch.environment = {"SDL_VIDEO_DRIVER=x11", "WGPU_BACKEND=vulkan"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_ICD_FILENAMES"}) {
    if (const char* value = std::getenv(name)) launch.environment.push_back(std::string(name) + "=" + value);
  }
  return launch;
}

std::string gpu_message(const Ended& ended, std::string_view code) {
  for (const nlohmann::json& line : ended.lines) {
    if (line.is_object() && line.value("code", "") == code) return line.value("message", "");
  }
  return "(no " + std::string(code) + " line)";
}

constexpr const char* gpu_passed =
    "Window, ImGui model, semantic tree, and GPU viewport completed automated frames.";
constexpr const char* degraded_passed =
    "Window, ImGui model, semantic tree, and degraded viewport completed automated frames.";

const std::vector<std::string> gpu_start{"video_driver", "gpu_renderer", "inter_freetype_ready",
                                         "accessibility_backend"};

std::vector<std::string> gpu_then(std::vector<std::string> first, const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

struct GpuRunCase {
  const char* name;
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> codes;
  const char* verdict;  // the smoke line's message, or null
};

class GpuRun : public ::testing::TestWithParam<GpuRunCase> {};

TEST_P(GpuRun, WritesItsLinesAndEndsWithItsCode) {
  const Driver driver;
  const GpuRunCase& c = GetParam();
  const Ended ended = driver.run(gpu_launch(c.arguments));
  EXPECT_EQ(ended.signal, 0) << ended.err;
  EXPECT_EQ(ended.exit_code, c.exit_code) << ended.out << ended.err;
  EXPECT_EQ(codes_of(ended), c.codes) << ended.out;
  if (c.verdict != nullptr) EXPECT_EQ(gpu_message(ended, "desktop_smoke_passed"), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GpuRun,
    ::testing::Values(
        GpuRunCase{"plain", {"--smoke"}, 0, gpu_then(gpu_start, {"imgui_layout_ready", "desktop_smoke_passed"}), gpu_passed},
        // The loss injections are test options: without them, and with a
        // frame the run never reaches, nothing is lost.
        GpuRunCase{"no_loss_without_the_option",
                   {"--smoke", "--frames", "8"},
                   0,
                   gpu_then(gpu_start, {"imgui_layout_ready", "desktop_smoke_passed"}),
                   gpu_passed},
        GpuRunCase{"loss_after_the_last_frame",
                   {"--smoke", "--inject-gpu-loss", "3", "--inject-gpu-loss-unrecoverable"},
                   0,
                   gpu_then(gpu_start, {"imgui_layout_ready", "desktop_smoke_passed"}),
                   gpu_passed},
        GpuRunCase{"unrecoverable_alone_loses_nothing",
                   {"--smoke", "--inject-gpu-loss-unrecoverable"},
                   0,
                   gpu_then(gpu_start, {"imgui_layout_ready", "desktop_smoke_passed"}),
                   gpu_passed},
        GpuRunCase{"loss_on_the_first_frame",
                   {"--smoke", "--inject-gpu-loss", "0"},
                   0,
                   gpu_then(gpu_start, {"gpu_recovered", "imgui_layout_ready", "desktop_smoke_passed"}),
                   gpu_passed},
        GpuRunCase{"recovered_loss",
                   {"--smoke", "--inject-gpu-loss", "2"},
                   0,
                   gpu_then(gpu_start, {"imgui_layout_ready", "gpu_recovered", "desktop_smoke_passed"}),
                   gpu_passed},
        GpuRunCase{"unrecoverable_loss",
                   {"--smoke", "--frames", "5", "--inject-gpu-loss", "2", "--inject-gpu-loss-unrecoverable"},
                   0,
                   gpu_then(gpu_start, {"imgui_layout_ready", "ui_renderer", "gpu_fallback", "desktop_smoke_passed"}),
                   degraded_passed},
        GpuRunCase{"unrecoverable_loss_then_no_software_renderer",
                   {"--smoke", "--inject-gpu-loss", "1", "--inject-gpu-loss-unrecoverable",
                    "--inject-start-failure", "software_renderer"},
                   5,
                   gpu_then(gpu_start, {"imgui_layout_ready", "ui_renderer_initialization_failed", "dialog_words"}),
                   nullptr},
        GpuRunCase{"gpu_device_fails",
                   {"--smoke", "--inject-start-failure", "gpu_device"},
                   0,
                   {"video_driver", "gpu_renderer_unavailable", "ui_renderer", "inter_freetype_ready",
                    "renderer_degraded", "accessibility_backend", "imgui_layout_ready", "desktop_smoke_passed"},
                   degraded_passed},
        GpuRunCase{"gpu_device_and_software_renderer_fail",
                   {"--smoke", "--inject-start-failure", "gpu_device,software_renderer"},
                   5,
                   {"video_driver", "gpu_renderer_unavailable", "ui_renderer_initialization_failed",
                    "dialog_words"},
                   nullptr},
        GpuRunCase{"gpu_ui_platform_fails",
                   {"--smoke", "--inject-start-failure", "imgui_platform"},
                   6,
                   {"video_driver", "imgui_sdl_initialization_failed", "dialog_words"},
                   nullptr},
        GpuRunCase{"unknown_viewport_mode",
                   {"--smoke", "--viewport-mode", "x-ray"},
                   0,
                   {"video_driver", "viewport_mode_unknown", "gpu_renderer", "inter_freetype_ready",
                    "accessibility_backend", "imgui_layout_ready", "desktop_smoke_passed"},
                   gpu_passed},
        GpuRunCase{"viewport_mode_needs_the_gpu",
                   {"--smoke", "--software-renderer", "--viewport-mode", "x-ray"},
                   0,
                   {"video_driver", "ui_renderer", "inter_freetype_ready", "renderer_degraded",
                    "accessibility_backend", "imgui_layout_ready", "desktop_smoke_passed"},
                   degraded_passed}),
    [](const ::testing::TestParamInfo<GpuRunCase>& info) { return std::string(info.param.name); });

TEST(GpuRunWords, TheSoftwareSmokeRunOnX11WritesTheGoldenLines) {
  const Driver driver;
  const Ended ended = driver.run(gpu_launch({"--smoke", "--software-renderer"}));
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  std::string expected = golden("smoke_software.txt");
  const std::string offscreen = "\"message\":\"offscreen\"";
  ASSERT_NE(expected.find(offscreen), std::string::npos);
  expected.replace(expected.find(offscreen), offscreen.size(), "\"message\":\"x11\"");
  EXPECT_EQ(ended.out, expected);
}

TEST(GpuRunWords, AnInteractiveRunOnTheGpuClosesOnAQuit) {
  // The driver sends SIGTERM once the window is up; SDL makes it a quit.
  const Driver driver;
  const Ended ended = driver.run(gpu_launch({}));
  EXPECT_EQ(ended.signal, 0) << ended.err;
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  // The quit may come before or after the panes first have their bounds.
  std::vector<std::string> codes = codes_of(ended);
  const auto ready = std::remove(codes.begin(), codes.end(), std::string("imgui_layout_ready"));
  EXPECT_LE(codes.end() - ready, 1) << ended.out;
  codes.erase(ready, codes.end());
  EXPECT_EQ(codes, gpu_start) << ended.out;
  EXPECT_TRUE(std::filesystem::exists(driver.data_home() / "Korvand" / "Korvand" / "preferences.json"));
}

TEST(GpuRunWords, NameTheFailedStageAndTheInjection) {
  const Driver driver;
  const Ended ended = driver.run(gpu_launch({"--smoke", "--inject-start-failure", "gpu_device"}));
  EXPECT_EQ(gpu_message(ended, "gpu_renderer_unavailable"), "gpu_device: injected (--inject-start-failure)");
  EXPECT_EQ(gpu_message(ended, "video_driver"), "x11");
}

TEST(GpuRunWords, TheRendererLineNamesTheBackend) {
  const Driver driver;
  const Ended ended = driver.run(gpu_launch({"--smoke", "--frames", "1"}));
  const std::string words = gpu_message(ended, "gpu_renderer");
  EXPECT_TRUE(words.starts_with("vulkan / ")) << words;
}

// The scripted runs of the docked workstation on the GPU presenter, its
// viewport in the engineering view: every expectation and the screen audit
// must hold there as they do with the software presenter. The images differ
// from the software presenter's, so no goldens are compared here; a run
// whose captures must show more names the check that reads them.
struct GpuScriptCase {
  const char* script;
  std::vector<std::string> more;  // options, and files beside the scripts
  void (*captures)(const std::filesystem::path&) = nullptr;
};

// The script of that name beside the others, run on the GPU presenter in
// the engineering view; `more` holds options and files beside the scripts.
Ended run_gpu_script(const Driver& driver, std::string_view script, const std::vector<std::string>& more,
                     const std::filesystem::path& capture) {
  const std::filesystem::path scripts = ORVEL_UI_SCRIPTS;
  std::vector<std::string> arguments{"--viewport-mode", "engineering", "--ui-script",
                                     (scripts / (std::string(script) + ".json")).string(), "--capture-dir",
                                     capture.string()};
  for (const std::string& option : more) {
    arguments.push_back(option.starts_with("--") ? option : (scripts / option).string());
  }
  return driver.run(gpu_launch(arguments));
}

class GpuScript : public ::testing::TestWithParam<GpuScriptCase> {};

TEST_P(GpuScript, PassesItsExpectationsOnTheGpuPresenter) {
  const Driver driver;
  const GpuScriptCase& c = GetParam();
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_gpu_script(driver, c.script, c.more, capture);
  EXPECT_EQ(ended.signal, 0) << ended.err;
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(gpu_message(ended, "ui_script_passed"), "Every scripted step ran and was captured.") << ended.out;
  // Passed on the GPU presenter, not on a fallback to the software one.
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  EXPECT_EQ(manifest.value("presenter", ""), "gpu");
  EXPECT_TRUE(manifest.value("succeeded", false));
  ASSERT_FALSE(manifest["steps"].empty());
  for (const nlohmann::json& step : manifest["steps"]) {
    EXPECT_EQ(step.value("presenter", ""), "gpu") << step.value("name", "");
  }
  if (c.captures != nullptr) c.captures(capture);
}

// The keys after menus and dialogs on the GPU presenter: Left turns the
// stone after every one of them, as the captures show, and Create from the
// facet table leaves the keys on the new design's row.
TEST(GpuScriptKeys, TheStoneTurnsAfterEveryMenuAndTheNewRowWalks) {
  const Driver driver;
  const std::filesystem::path scripts = ORVEL_UI_SCRIPTS;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = driver.run(gpu_launch({"--viewport-mode", "engineering", "--ui-script",
                                             (scripts / "keys_after_overlays.json").string(), "--capture-dir",
                                             capture.string(), "--import-design",
                                             (scripts / "pc01006.asc").string()}));
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(gpu_message(ended, "ui_script_passed"), "Every scripted step ran and was captured.") << ended.out;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  EXPECT_EQ(manifest.value("presenter", ""), "gpu");
  expect_keys_after_overlays_captures(capture);
}

// The Bench's machine profile on the GPU presenter: the same keys work its
// gears and never cut behind it, as the captures show.
TEST(GpuScriptBench, TheMachineProfileTakesItsKeysAndTheCountStays) {
  const Driver driver;
  const std::filesystem::path scripts = ORVEL_UI_SCRIPTS;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = driver.run(gpu_launch({"--viewport-mode", "engineering", "--ui-script",
                                             (scripts / "bench_profile_keys.json").string(), "--capture-dir",
                                             capture.string()}));
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(gpu_message(ended, "ui_script_passed"), "Every scripted step ran and was captured.") << ended.out;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  EXPECT_EQ(manifest.value("presenter", ""), "gpu");
  expect_bench_profile_captures(capture);
}

// A gem-mode capture waits for the preview's whole sample target, which the
// scripted run asks for in one frame: the image is the finished preview and
// the same bytes on every run.
TEST(GpuScriptGem, TheGemCaptureIsTheWholePreviewAndTheSameOnTwoRuns) {
  const Driver driver;
  const std::filesystem::path script = driver.home() / "gem.json";
  write_file(script, R"({"schema":"orvel-ui-script-v1","settle":2,"steps":[{"kind":"wait"},)"
                     R"({"kind":"expect","name":"Gem shown","node":"viewport.mode.gem","state":"selected"}]})");
  std::vector<std::string> images;
  for (const char* run : {"first", "second"}) {
    const std::filesystem::path capture = driver.home() / run;
    const Ended ended = driver.run(gpu_launch(
        {"--viewport-mode", "gem", "--ui-script", script.string(), "--capture-dir", capture.string()}));
    ASSERT_EQ(ended.exit_code, 0) << run << ended.out << ended.err;
    const std::string text = read_file(capture / "01-wait.semantics.txt");
    EXPECT_NE(text.find("viewport.preview|"), std::string::npos) << run;
    EXPECT_EQ(text.find("refining"), std::string::npos) << run;
    images.push_back(read_file(capture / "01-wait.png"));
  }
  ASSERT_FALSE(images[0].empty());
  EXPECT_EQ(images[0], images[1]);
}

// The panes take their docked bounds on the frame after the dock tree is
// built; the viewport renders nothing before, so its first scene already
// has the size every later one has (on the processor adapter a scene traced
// at another size would cost a whole sample only to be thrown away).
TEST(GpuScriptGem, TheFirstSceneHasTheDockedSize) {
  const Driver driver;
  const std::filesystem::path script = driver.home() / "gem.json";
  write_file(script, R"({"schema":"orvel-ui-script-v1","settle":2,"steps":[{"kind":"wait"},)"
                     R"({"kind":"expect","name":"Gem shown","node":"viewport.mode.gem","state":"selected"}]})");
  Launch launch = gpu_launch({"--viewport-mode", "gem", "--ui-script", script.string(), "--capture-dir",
                              (driver.home() / "capture").string()});
  launch.environment.push_back("ORVEL_VIEWPORT_TRACE=1");
  const Ended ended = driver.run(launch);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  std::vector<std::string> sizes;
  std::istringstream lines(ended.err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("orvel viewport: new scene ")) continue;
    sizes.push_back(line.substr(line.rfind(' ') + 1));
  }
  ASSERT_FALSE(sizes.empty()) << ended.err;
  for (const std::string& size : sizes) EXPECT_EQ(size, sizes.front()) << ended.err;
}

// A scripted run that leaves the GPU presenter, at start or after a lost
// device it cannot recover, is drawn by the software presenter from then
// on, and its manifest and every step captured after that say so.
struct FallbackCase {
  const char* name;
  std::vector<std::string> faults;
};

class GpuScriptFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(GpuScriptFallback, TheManifestNamesTheSoftwarePresenter) {
  const Driver driver;
  const std::filesystem::path script = driver.home() / "waits.json";
  write_file(script, R"({"schema":"orvel-ui-script-v1","settle":2,"steps":[{"kind":"wait"},)"
                     R"js({"kind":"expect","name":"The reference view draws","node":"viewport","value":"Reference view (no GPU)"}]})js");
  const std::filesystem::path capture = driver.home() / "capture";
  std::vector<std::string> arguments{"--ui-script", script.string(), "--capture-dir", capture.string()};
  arguments.insert(arguments.end(), GetParam().faults.begin(), GetParam().faults.end());
  const Ended ended = driver.run(gpu_launch(arguments));
  EXPECT_EQ(ended.signal, 0) << ended.err;
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  EXPECT_EQ(manifest.value("presenter", ""), "software");
  ASSERT_EQ(manifest["steps"].size(), 2u);
  for (const nlohmann::json& step : manifest["steps"]) {
    EXPECT_EQ(step.value("presenter", ""), "software") << step.value("name", "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GpuScriptFallback,
                         ::testing::Values(FallbackCase{"gpu_device_fails", {"--inject-start-failure", "gpu_device"}},
                                           FallbackCase{"device_lost_for_good",
                                                        {"--inject-gpu-loss", "1",
                                                         "--inject-gpu-loss-unrecoverable"}}),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Table, GpuScript,
                         ::testing::Values(GpuScriptCase{"starter", {}}, GpuScriptCase{"workstation", {}},
                                           GpuScriptCase{"gem_caption", {}}, GpuScriptCase{"emptied_angle", {}},
                                           GpuScriptCase{"angle_keys", {}},
                                           GpuScriptCase{"undo_from_a_box", {"--import-design", "small_round.asc"}},
                                           GpuScriptCase{"long_tree", {"--import-design", "many_tiers.asc"}},
                                           GpuScriptCase{"facet_table_keys", {"--import-design", "brilliant-193.asc"}},
                                           GpuScriptCase{"palette_over_table", {"--import-design", "brilliant-193.asc"}},
                                           GpuScriptCase{"dialog_focus_return", {}},
                                           GpuScriptCase{"dialog_over_typed_text",
                                                         {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"clicks_in_menu_walk", {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"clicks_on_open_menus", {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"transform_walks", {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"transform_walks_more", {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"huge_numbers", {}},
                                           GpuScriptCase{"viewport_popup_keys", {}},
                                           GpuScriptCase{"transform_center", {}},
                                           GpuScriptCase{"presenter_steps", {}},
                                           GpuScriptCase{"gemcad_stretch_back", {"--import-design", "pc01006.asc"}},
                                           GpuScriptCase{"workstation_brilliant",
                                                         {"--import-design", "brilliant-193.asc"}},
                                           // The viewport keeps the keyboard beneath every studio,
                                           // however it was shown, and back from it.
                                           GpuScriptCase{"studio_over_the_viewport",
                                                         {"--import-design", "pc01006.asc"},
                                                         expect_viewport_kept_beneath_studios},
                                           GpuScriptCase{"studio_over_the_dragged_viewport",
                                                         {"--import-design", "pc01006.asc"},
                                                         expect_viewport_kept_beneath_studios},
                                           // The places the wheel scrolled out of view stay there.
                                           GpuScriptCase{"wheel_past_the_keyboard",
                                                         {"--import-design", "many_tiers.asc"},
                                                         expect_places_wheeled_out_of_view}),
                         [](const ::testing::TestParamInfo<GpuScriptCase>& info) {
                           return std::string(info.param.script);
                         });

}  // namespace
}  // namespace orvel::shell::desktop::testing
