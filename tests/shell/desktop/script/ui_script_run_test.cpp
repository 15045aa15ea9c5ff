// Scripted runs of the real program on the offscreen driver with the
// software presenter: captures against reviewed goldens, the same captures
// on a second run, the exit codes of bad scripts and failed steps, and file
// commands kept inside the run's folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

fs::path write_script(const fs::path& folder, std::string_view name, std::string_view steps) {
  const fs::path path = folder / (std::string(name) + ".json");
  write_file(path, R"({"schema":"orvel-ui-script-v1","settle":1,"steps":[)" + std::string(steps) + "]}");
  return path;
}

TEST(UiScriptRun, StarterScriptMatchesItsGoldens) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "starter.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  EXPECT_TRUE(fs::exists(capture / "plan.asc"));

  const std::vector<std::string> compared = compare_with_goldens(capture, "starter");
  EXPECT_EQ(compared.size(), 19u);
}

TEST(UiScriptRun, TheSameScriptTwiceGivesTheSameCaptures) {
  const Driver driver;
  const fs::path first = driver.home() / "first";
  const fs::path second = driver.home() / "second";
  ASSERT_EQ(run_script(driver, run_scripts / "starter.json", first).exit_code, 0);
  ASSERT_EQ(run_script(driver, run_scripts / "starter.json", second).exit_code, 0);
  const std::vector<std::string> names = names_in(first);
  ASSERT_EQ(names, names_in(second));
  for (const std::string& name : names) {
    EXPECT_TRUE(read_file(first / name) == read_file(second / name)) << name;
  }
}

TEST(UiScriptRun, AMalformedScriptEndsWithCode14AndOneLine) {
  const Driver driver;
  const fs::path script = driver.home() / "bad.json";
  write_file(script, R"({"schema":"orvel-ui-script-v1","steps":[{"kind":"key","key":"Nope"}]})");
  const Ended ended = run_script(driver, script, driver.home() / "capture");
  EXPECT_EQ(ended.exit_code, 14);
  const std::vector<nlohmann::json> invalid = lines_with(ended, "ui_script_invalid");
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid.front()["message"], "ui_script_unknown_key");
  EXPECT_FALSE(fs::exists(driver.home() / "capture"));
}

TEST(UiScriptRun, AnUnexpectedRefusalFailsTheRunWithCode15) {
  const Driver driver;
  const fs::path script = write_script(
      driver.home(), "refused",
      R"({"kind":"action","node":"inspector.tier.angle","action":"set_value","value":"95"},)"
      R"({"kind":"expect","name":"Refusal shown","node":"inspector.refusal","state":"read_only","semantic":"the state is the tree's, not a drawing's"})");
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, script, capture);
  EXPECT_EQ(ended.exit_code, 15);
  const std::vector<nlohmann::json> failed = lines_with(ended, "ui_script_failed");
  ASSERT_EQ(failed.size(), 1u);
  const std::string message = failed.front()["message"];
  EXPECT_TRUE(message.starts_with("step 1 (Enter 95 in Crown mains angle (degrees)): ")) << message;
  EXPECT_NE(message.find("ui_script_unexpected_refusal"), std::string::npos) << message;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  EXPECT_EQ(manifest["succeeded"], false);
  ASSERT_EQ(manifest["steps"].size(), 2u);
  EXPECT_EQ(manifest["steps"][1]["error"], "");
}

// Steps marked for the other presenter or for Windows only wait here: the
// refusal they expect is not asked of them, and the steps of this presenter
// around them pass. The same script runs on the GPU presenter too.
TEST(UiScriptRun, StepsForTheOtherPresenterOrPlatformAreNotJudged) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "presenter_steps.json", capture);
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  ASSERT_EQ(manifest["steps"].size(), 6u);
  const std::vector<std::string> notes{"not_on_this_presenter", "not_on_this_presenter", "", "",
                                       "not_on_this_platform", ""};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(manifest["steps"][i]["note"], notes[i]) << "step " << i + 1;
    EXPECT_EQ(manifest["steps"][i]["error"], "") << "step " << i + 1;
  }
}

TEST(UiScriptRun, FileCommandsStayInsideTheRunsFolders) {
  const Driver driver;
  const fs::path scripts = driver.home() / "scripts";
  fs::create_directories(scripts);
  const fs::path capture = driver.home() / "capture";
  // A design beside the script may be read; one elsewhere may not.
  const fs::path outside_design = driver.home() / "elsewhere.asc";
  const fs::path beside_design = scripts / "beside.asc";
  struct Confined {
    const char* label;
    std::string command;
    std::string value;
    bool refused;
    fs::path must_not_exist;
  };
  const std::vector<Confined> cases{
      {"write in the capture folder", "report.exportAsc", "{capture}/plan.asc", false, {}},
      {"write through a dot that stays", "report.exportAsc", "{capture}/./again.asc", false, {}},
      {"write beside the capture folder", "report.exportAsc", "{capture}/../escaped.asc", true,
       driver.home() / "escaped.asc"},
      {"write by an absolute path", "report.exportAsc", (driver.home() / "absolute.asc").string(), true,
       driver.home() / "absolute.asc"},
      {"write into the script folder", "report.exportAsc", (scripts / "script-side.asc").string(), true,
       scripts / "script-side.asc"},
      {"read from elsewhere", "project.importDesign", outside_design.string(), true, {}},
      {"read beside the script", "project.importDesign", beside_design.string(), false, {}},
  };
  // A design to import, written by a first run into its capture folder.
  {
    const fs::path maker = write_script(
        scripts, "maker",
        R"({"kind":"command","command":"report.exportAsc","value":"{capture}/made.asc"},)"
        R"({"kind":"file","file":"made.asc","contains":["GemCad"]})");
    ASSERT_EQ(run_script(driver, maker, driver.home() / "maker").exit_code, 0);
    fs::copy_file(driver.home() / "maker" / "made.asc", outside_design);
    fs::copy_file(driver.home() / "maker" / "made.asc", beside_design);
  }
  for (const Confined& c : cases) {
    SCOPED_TRACE(c.label);
    nlohmann::json step{{"kind", "command"}, {"command", c.command}, {"value", c.value}};
    const fs::path script = write_script(
        scripts, "confined", step.dump() + R"(,{"kind":"expect","name":"Done","node":"inspector","shows":"Inspector","semantic":"the pane's header is the desktop's own; the tree names the pane"})");
    fs::remove_all(capture);
    const Ended ended = run_script(driver, script, capture);
    const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
    const std::string error = manifest["steps"][0]["error"];
    if (c.refused) {
      EXPECT_EQ(ended.exit_code, 15);
      EXPECT_EQ(error, "ui_script_path_outside:" + c.value);
      if (!c.must_not_exist.empty()) {
        EXPECT_FALSE(fs::exists(c.must_not_exist));
      }
    } else {
      EXPECT_EQ(ended.exit_code, 0) << error;
      EXPECT_EQ(error, "");
    }
  }
}

TEST(UiScriptRun, ASmokeRunWithAScriptStopsWhenTheScriptEnds) {
  const Driver driver;
  const fs::path script = write_script(driver.home(), "short", R"({"kind":"expect","name":"Up","node":"inspector","shows":"Inspector","semantic":"the pane's header is the desktop's own; the tree names the pane"})");
  const fs::path capture = driver.home() / "capture";
  // Far more frames than the script needs: the script, not the count, ends
  // the run.
  const Ended ended = run_script(driver, script, capture, {"--smoke", "--frames", "1000"});
  EXPECT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  EXPECT_EQ(names_in(capture), (std::vector<std::string>{"01-up.png", "01-up.semantics.txt", "manifest.json"}));
}

// The presentation view of a project with no design: the view still fills
// the window, as the tree's viewport says, and the title with the way back
// is drawn over it; every step passes the screen audit.
TEST(UiScriptRun, ThePresentationViewOfAnEmptyProjectIsDrawnAsTheTreeSays) {
  const Driver driver;
  const fs::path script = write_script(
      driver.home(), "empty_presentation",
      R"({"kind":"command","command":"project.new","value":""},)"
      R"({"kind":"expect","name":"Empty","node":"project.tree","state":"enabled"},)"
      R"({"kind":"key","key":"F11"},)"
      R"({"kind":"expect","name":"Presented","node":"window.presentation","value":"Esc returns to the panels."})");
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, script, capture);
  EXPECT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
  const std::string shown = read_file(capture / "04-presented.semantics.txt");
  EXPECT_NE(shown.find("\n    viewport|viewport|name=Gemstone viewport|value=Reference view (no GPU)|"), std::string::npos);
  EXPECT_NE(shown.find("|bounds=0,0,1280,800|"), std::string::npos) << shown.substr(0, 2000);
}

// A stretch staged at 1024 x 700: the table, shorter by the staged caption,
// ends a few pixels into a row whose letters it does not yet show; that row
// is reported off screen, as it looks, and every step passes the audit.
TEST(UiScriptRun, AStagedTransformInASmallWindowReportsTheTableAsDrawn) {
  const Driver driver;
  const fs::path script = write_script(
      driver.home(), "staged_small",
      R"({"kind":"key","key":"L","modifiers":["ctrl","shift"]},)"
      R"({"kind":"action","node":"transform.ratio","action":"set_value","value":"1.5"},)"
      R"({"kind":"expect","name":"Staged","node":"transform.apply","state":"enabled"},)"
      R"({"kind":"wait"},{"kind":"expect","name":"Table","node":"facet.table","state":"enabled"})");
  for (const std::vector<std::string>& design :
       {std::vector<std::string>{}, std::vector<std::string>{"--import-design", (run_scripts / "many_tiers.asc").string()}}) {
    SCOPED_TRACE(design.empty() ? "the starter" : "many tiers");
    const fs::path capture = driver.home() / (design.empty() ? "starter" : "many");
    std::vector<std::string> more{"--window-size", "1024x700"};
    more.insert(more.end(), design.begin(), design.end());
    const Ended ended = run_script(driver, script, capture, more);
    EXPECT_EQ(ended.exit_code, 0) << ended.out;
    EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
  }
}

TEST(UiScriptRun, TheScriptNameCannotMoveTheDefaultCaptureFolder) {
  const Driver driver;
  const fs::path work = driver.home() / "work";
  fs::create_directories(work);
  // A capture-shaped file the clean-up would delete, just where "../x"
  // would lead.
  fs::create_directories(driver.home() / "x");
  write_file(driver.home() / "x" / "01-keep.png", "mine");
  const fs::path script = work / "named.json";
  write_file(script, R"({"schema":"orvel-ui-script-v1","name":"../../x","settle":1,)"
                     R"("steps":[{"kind":"expect","name":"Up","node":"inspector","shows":"Inspector","semantic":"the pane's header is the desktop's own; the tree names the pane"}]})");
  Launch launch;
  launch.arguments = {"--software-renderer", "--ui-script", script.string()};
  launch.environment = {"SDL_VIDEO_DRIVER=offscreen"};
  launch.working_directory = work;
  const Ended ended = driver.run(launch);
  EXPECT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(read_file(driver.home() / "x" / "01-keep.png"), "mine");
  EXPECT_TRUE(fs::exists(work / "ui-capture" / "x" / "manifest.json"));
}


// The captures depend on the script alone, not on the display the window
// is on: an X server gives the same bytes as the offscreen driver.
TEST(UiScriptRun, AnXServerAndTheOffscreenDriverGiveTheSameCaptures) {
  if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const Driver driver;
  const fs::path offscreen = driver.home() / "offscreen";
  const fs::path x11 = driver.home() / "x11";
  ASSERT_EQ(run_script(driver, run_scripts / "starter.json", offscreen).exit_code, 0);
  Launch launch;
  launch.program = "/usr/bin/xvfb-run";
  launch.arguments = {"-a", desktop_executable, "--software-renderer", "--ui-script",
                      (run_scripts / "starter.json").string(), "--capture-dir", x11.string()};
  // The X client libraries keep some allocations to the end of the process.
  const char* asan = std::getenv("ASAN_OPTIONS");
  launch.environment = {"SDL_VIDEO_DRIVER=x11",
                        "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"};
  const Ended ended = driver.run(launch);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const std::vector<std::string> names = names_in(offscreen);
  ASSERT_EQ(names, names_in(x11));
  for (const std::string& name : names) {
    EXPECT_TRUE(read_file(offscreen / name) == read_file(x11 / name)) << name;
  }
}

TEST(UiScriptRun, ThePaletteRunsTypedCommandsByKeyboard) {
  // Opened at start; "crown view" and Enter ask for the crown view (a refusal
  // would fail the step), then Ctrl+K opens it afresh for the presentation.
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "palette.json", capture, {}, {"ORVEL_OPEN_PALETTE=1"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const std::vector<std::string> compared = compare_with_goldens(capture, "palette");
  EXPECT_EQ(compared.size(), 8u);
  const auto presentation_shown = [&](const char* step) {
    return read_file(capture / step).find("\n    window.presentation|") != std::string::npos;
  };
  EXPECT_FALSE(presentation_shown("03-crown-view-shown.semantics.txt"));
  EXPECT_TRUE(presentation_shown("07-presentation-view-open.semantics.txt"));
}

TEST(UiScriptRun, TheWelcomeHubOpensOnRequestAndEscapeDismissesIt) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "welcome.json", capture, {}, {"ORVEL_OPEN_WELCOME=1"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(compare_with_goldens(capture, "welcome").size(), 4u);
  // The hub has no nodes of its own: only the image tells it went.
  EXPECT_NE(read_file(capture / "01-wait.png"), read_file(capture / "02-press-esc.png"));
}

// The Library opened on its compare tab at start; then its library tab,
// where "Open in Project" twice adds two designs of their own to the Work:
// the studio window has no nodes, so the tree shows what it did.
TEST(UiScriptRun, TheLibraryComparesAtStartAndOpensADesignTwice) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended =
      run_script(driver, run_scripts / "library_compare.json", capture, {}, {"ORVEL_OPEN_LIBRARY=compare"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(compare_with_goldens(capture, "library_compare", FreshIdMask{}).size(), 7u);
  // The compare tab and the library tab are different pictures.
  EXPECT_NE(read_file(capture / "01-wait.png"), read_file(capture / "02-click-in-pattern-library-compare-librarycompare.png"));
}

// An injected drawing fault, the short script that shows it, and the
// finding the audit gives for it in the failing step's error: the finding
// begins with `starts` and ends with `ends` (with no `ends`, it is exactly
// `starts`). "{focus}" at its start stands for the model's focus in that
// step's semantic text.
struct ProbeCase {
  const char* word;
  const std::string& steps;
  std::string starts;
  std::string ends;
  std::size_t step = 0;
};

// Each script runs clean without a probe; with its probe the run ends 15
// and the step's error is the finding.
void expect_probe_findings(const std::vector<const std::string*>& clean, const std::vector<ProbeCase>& probes) {
  const Driver driver;
  for (const std::string* steps : clean) {
    const fs::path script = write_script(driver.home(), "clean", *steps);
    EXPECT_EQ(run_script(driver, script, driver.home() / "clean").exit_code, 0) << *steps;
  }
  for (const ProbeCase& probe : probes) {
    const fs::path capture = driver.home() / probe.word;
    const fs::path script = write_script(driver.home(), probe.word, probe.steps);
    const Ended ended = run_script(driver, script, capture, {}, {std::string("ORVEL_UI_LEDGER_PROBE=") + probe.word});
    EXPECT_EQ(ended.exit_code, 15) << probe.word << ended.out;
    const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
    const nlohmann::json& step = manifest["steps"][probe.step];
    std::string starts = probe.starts;
    if (starts.starts_with("{focus}")) {
      const std::string text = read_file(capture / step["semantics"].get<std::string>());
      const std::size_t at = text.find("\nfocus=") + 7;
      starts.replace(0, 7, text.substr(at, text.find('\n', at) - at));
    }
    const std::string error = step["error"].get<std::string>();
    const std::string head = "screen_differs_from_tree:" + starts;
    EXPECT_TRUE(error.starts_with(head) && error.ends_with(probe.ends)) << probe.word << ": " << error;
    if (probe.ends.empty()) {
      EXPECT_EQ(error, head) << probe.word;
    }
  }
}

// Each drawing fault injected by ORVEL_UI_LEDGER_PROBE ends a short run with
// 15, and the first step's error in the manifest holds exactly the screen
// audit's finding; without the probe the same script passes.
TEST(UiScriptRun, EachInjectedDrawingFaultIsTheAuditsFinding) {
  const std::string waited = R"({"kind":"wait"},{"kind":"expect","name":"Table","node":"facet.table"})";
  const std::string refused =
      R"({"kind":"action","node":"inspector.tier.angle","action":"set_value","value":"95","expect_refusal":true},)"
      R"({"kind":"expect","name":"Refused","node":"inspector.refusal"})";
  const std::string replayed = R"({"kind":"command","command":"replay.step"},{"kind":"expect","name":"Stepped","node":"facet.table"})";
  // A new tier on the mast offers its side as choices: one chosen, the
  // others enabled and not chosen, and one of those takes the focus.
  const std::string focused_choice =
      R"({"kind":"key","key":"P","modifiers":["ctrl","shift"]},)"
      R"({"kind":"action","node":"live-facet.side.Crown","action":"focus"},)"
      R"({"kind":"expect","name":"Focused","node":"live-facet.side.Crown","state":"focused"})";
  expect_probe_findings(
      {&waited, &refused, &replayed, &focused_choice},
      {
          {"refusal-unquoted", refused, "inspector.tier.angle (invalid, the typed value not quoted beneath it)", ""},
          {"refusal-shows-value", refused, "inspector.tier.angle (invalid, the field does not show the value typed)", ""},
          {"cut", waited, "strip.command.edit.undo (a whole text cut: 32 px in 16 px)", ""},
          {"untinted", waited, "facet.desktop-starter/tier-1/tier-1/index-096 (a row of the selected tier, not tinted)", ""},
          {"hue-only", replayed, "facet.desktop-starter/tier-1/tier-1/index-096 (a selected row marked by hue alone)", ""},
          {"half-row", waited, "facet.desktop-starter/tier-1/tier-1/index-096 (half behind the table's heading)", ""},
          {"no-underline", waited, "viewport.mode.engineering (a chosen choice drawn without its mark)", ""},
          {"underline-undrawn", waited, "viewport.mode.engineering (a chosen choice drawn without its mark)", ""},
          {"focus-as-chosen", focused_choice, "live-facet.side.Crown (a choice marked chosen that is not chosen)", "", 1},
          {"ring", waited, "{focus} (focused, with no ring on screen)", ""},
      });
}

// The window's own injected faults: each ends its short run with 15 and the
// first step's error is the audit's finding, ending as given (the part
// before it names a row or an item that the layout decides).
TEST(UiScriptRun, EachInjectedWindowFaultIsTheAuditsFinding) {
  const std::string waited = R"({"kind":"wait"},{"kind":"expect","name":"Table","node":"facet.table"})";
  const std::string forked =
      R"({"kind":"command","command":"design.fork","value":"Second"},{"kind":"expect","name":"Table","node":"facet.table"})";
  const std::string presented =
      R"({"kind":"command","command":"view.presentation","value":"on"},)"
      R"({"kind":"expect","name":"Shown","node":"window.presentation"})";
  const std::string own_mode =
      R"({"kind":"key","key":"F11"},{"kind":"expect","name":"Tree","node":"facet.table","state":"enabled"})";
  // The close question is asked in the second step, once a tier is on the
  // mast; its modal hangs from Dear ImGui's own implicit window.
  const std::string closing =
      R"({"kind":"key","key":"P","modifiers":["ctrl","shift"]},{"kind":"command","command":"window.close"},)"
      R"({"kind":"expect","name":"Asked","node":"modal.close"})";
  expect_probe_findings(
      {&waited, &forked, &presented, &closing},
      {
          {"close", closing, "\"Off-tree probe\" in Debug##Default (drawn without a semantic node)", "", 1},
          {"inspector", waited, "\"Off-tree probe\" in Inspector (drawn without a semantic node)", ""},
          {"covered", waited, "inspector.", " (covered by Covering probe)"},
          {"offscreen", waited, "item 0x", " in Inspector, scrolled out of view (drawn without a semantic node)"},
          {"strip", waited, "strip.command.project.open (offered by the tree, not drawn)", ""},
          {"current-unmarked", forked, "design.", " (the current design, drawn unmarked)"},
          {"presentation-padded", presented,
           "viewport (the presentation view's Gem view does not fill the window: 8,8 1264x784 in 1280x800)", ""},
          {"presentation-own-mode", own_mode, "command.project.new (focusable, hidden by the presentation view)", ""},
      });
}

// The docked workstation by hand: a tree row clicked, a menu opened and
// closed, the details popup, another workspace and back, and the
// presentation view.
TEST(UiScriptRun, TheDockedWorkstationScriptMatchesItsGoldens) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "workstation.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "imgui_layout_ready").size(), 1u);
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  EXPECT_EQ(compare_with_goldens(capture, "workstation").size(), 18u);
  // Only the tabs tell which workspace is shown.
  EXPECT_NE(read_file(capture / "11-press-ctrl-2.png"), read_file(capture / "12-press-ctrl-1.png"));
}

// The same by hand on the 193-facet brilliant in a wider window: many more
// rows in the tree and the table, and the screen audit judges every step.
TEST(UiScriptRun, TheDockedWorkstationScriptOnTheBrilliantMatchesItsGoldens) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "workstation_brilliant.json", capture,
                                 {"--import-design", (run_scripts / "brilliant-193.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "imgui_layout_ready").size(), 1u);
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  EXPECT_EQ(compare_with_goldens(capture, "workstation_brilliant").size(), 20u);
  EXPECT_EQ(read_file(capture / "manifest.json").find("screen_differs_from_tree:"), std::string::npos);
  EXPECT_NE(read_file(capture / "13-press-ctrl-2.png"), read_file(capture / "14-press-ctrl-1.png"));
}

// The strip's Save asks for a native dialog; the script answers it, the
// project is written there and opens again. No goldens: the reopened
// project's rebuild runs on a worker, so its frames vary from run to run.
TEST(UiScriptRun, AStripSaveWaitsForItsDialogAndTheSavedProjectReopens) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "save_dialog.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  ASSERT_TRUE(fs::exists(capture / "x.korvand"));
  // Clicking Save wrote nothing: only the answered dialog did.
  const std::string after_click = read_file(capture / "01-click-save.semantics.txt");
  EXPECT_EQ(after_click.find("Project written to"), std::string::npos);
  EXPECT_NE(read_file(capture / "02-save-capture-x-korvand.semantics.txt").find("Project written to"),
            std::string::npos);
}

// Files that cannot be read or written, given to the file commands: every
// refusal is worded (an unworded code fails its step), and the Diagnostics
// pane keeps the file, the line and the reason of each.
TEST(UiScriptRun, RefusedFileCommandsSayWhyAndLeaveTheirDetailsInDiagnostics) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  fs::create_directories(capture);
  write_file(capture / "photo.asc", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x07'));
  write_file(capture / "half.asc", "GemCad 5.0\ng 96 0.0\ny 8 y\nI 1.54\na -41.5 1.0\n");
  write_file(capture / "cut.korvand", "PK\x03\x04 cut short");
  const Ended ended = run_script(driver, run_scripts / "file_refusals.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  const std::string manifest = read_file(capture / "manifest.json");
  EXPECT_EQ(manifest.find("ui_script_unworded_code"), std::string::npos) << manifest;
  const std::string last = read_file(capture / "09-the-starter-design-is-still-the-work.semantics.txt");
  for (const std::string& detail :
       {(capture / "photo.asc").string() + ", line 1: the file is not a GemCad ASC design",
        (capture / "half.asc").string() + ", line 5: a tier lists no index (the file may be cut short).",
        (capture / "cut.korvand").string() + ": the file is not a Korvand project",
        (capture / "no such folder" / "x.korvand").string() + ": a file could not be created in that folder"}) {
    EXPECT_NE(last.find(detail), std::string::npos) << detail << "\n" << last;
  }
}

// The Bench opened at start in each of its three ways: a click on the
// window's margin gives it the keys, Space marks one notch, Right steps on.
// The Bench never edits the Work, which the tree shows still saved.
TEST(UiScriptRun, TheBenchStartsMatchTheirGoldens) {
  const Driver driver;
  // The transfer run imports the 193-facet brilliant, whose walk goes on
  // after 43 notches.
  for (const std::string value : {"progress", "transfer", "daylight"}) {
    const std::string name = "bench_" + value;
    const fs::path capture = driver.home() / name;
    std::vector<std::string> more;
    if (value == "transfer") more = {"--import-design", (run_scripts / "brilliant-193.asc").string()};
    const Ended ended =
        run_script(driver, run_scripts / (name + ".json"), capture, more, {"ORVEL_OPEN_BENCH=" + value});
    ASSERT_EQ(ended.exit_code, 0) << name << ended.out << ended.err;
    EXPECT_EQ(compare_with_goldens(capture, name).size(), 6u) << name;
  }
  // Space marks the next notch of the brilliant.
  EXPECT_NE(read_file(driver.home() / "bench_transfer" / "02-click-in-benchmode.png"),
            read_file(driver.home() / "bench_transfer" / "03-press-space.png"));
  EXPECT_NE(read_file(driver.home() / "bench_progress" / "01-wait.png"),
            read_file(driver.home() / "bench_daylight" / "01-wait.png"));
}

TEST(UiScriptRun, TheHexagonalRoughShowsOverTheDesignViewport) {
  // The variable alone loads the prism and auto-fits it, staying in the
  // Design workspace; the envelope is seen in the captured image only.
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "rough_hex.json", capture, {}, {"ORVEL_SHOW_ROUGH_3D=hex"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(compare_with_goldens(capture, "rough_hex").size(), 3u);
}

// Auto-fitted, then a margin wider than the stone's room inside the rough,
// then a stone wider than the rough: the Clearance tile and the 3-D
// banner say the same in the captured images (safe, tight, protruding).
TEST(UiScriptRun, TheRoughStudioOpensAutoFitted) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended =
      run_script(driver, run_scripts / "rough_autofit.json", capture, {}, {"ORVEL_OPEN_ROUGH=autofit"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(compare_with_goldens(capture, "rough_autofit").size(), 7u);
  EXPECT_NE(read_file(capture / "02-the-fit-beside-the-live-view.png"),
            read_file(capture / "04-a-margin-wider-than-the-room-inside.png"));
  EXPECT_NE(read_file(capture / "04-a-margin-wider-than-the-room-inside.png"),
            read_file(capture / "06-a-stone-wider-than-the-rough.png"));
}

TEST(UiScriptRun, TheBestCutWinnerOpensAtItsRankedWidth) {
  // Ranked at the first frame; the winner card's chip adds the winner as a
  // new design whose planning width the inspector's size rows then show.
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "rough_wizard.json", capture, {}, {"ORVEL_OPEN_ROUGH=wizard"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(compare_with_goldens(capture, "rough_wizard", FreshIdMask()).size(), 7u);
  const std::string before = read_file(capture / "01-wait.semantics.txt");
  const std::string after = read_file(capture / "04-the-winner-added-to-the-project.semantics.txt");
  const std::string winner = "|tree_item|name=Cut-Corner Cushion Brilliant|";
  EXPECT_EQ(before.find(winner), std::string::npos);
  EXPECT_NE(after.find(winner), std::string::npos);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
