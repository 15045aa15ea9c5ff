// The runner over a real workstation model without a window: the synthetic
// events of each step kind frame by frame, when a step is captured, notes
// and failures, dialog answers, stale captures and the run's outcome.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::UiScript;
using detail::UiScriptRunner;
using detail::UiStep;
using detail::UiStepKind;

// Owns one workstation on the starter project. The application member stands before the model
// because members are built in the order they are declared and the model's constructor is given
// the application; swapping the two would hand over an object not yet built.
struct RunnerWork {
  RunnerWork()
      : application(detail::starter_project(true), instrumentation::Context{}, nullptr, {}, nullptr, nullptr),
        model(application, instrumentation::Context{}) {
    // As the frame does at start: the first tier is selected.
    model.select_tier(application.project().designs.front().tiers.front().id,
                      application::SelectionSource::tree);
  }
  application::Application application;
  WorkstationModel model;
};

// The step's own settle of 0 is what the frame counts below rest on, not the script's 1 set in
// runner_script: a step is captured on the first frame after its last input frame, as long as the
// viewport is ready.
UiStep runner_step(UiStepKind kind) {
  UiStep step;
  step.kind = kind;
  step.settle = 0;
  return step;
}

UiScript runner_script(std::vector<UiStep> steps) {
  UiScript script;
  script.name = "runner";
  script.settle = 1;
  script.steps = std::move(steps);
  return script;
}

// One event as a short text: kind, key or button, modifier bits, place.
std::string runner_event(const SDL_Event& event) {
  // Turns an event into text so that whole frames compare as lists of strings and a mismatch
  // prints readably. Numbers are decimal: SDL's left Ctrl bit is 64 and its left Shift bit is 1,
  // so both together read 65.
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      return std::string(event.type == SDL_EVENT_KEY_DOWN ? "down " : "up ") + SDL_GetKeyName(event.key.key) +
             " " + std::to_string(event.key.mod);
    // The coordinates are cut to whole numbers, so a fraction in a computed point does not show in
    // a comparison. The number after "held" is SDL's button mask, not a button number: left is 1,
    // middle 2, right 4.
    case SDL_EVENT_MOUSE_MOTION:
      return "move " + std::to_string(static_cast<int>(event.motion.x)) + "," +
             std::to_string(static_cast<int>(event.motion.y)) + " held " + std::to_string(event.motion.state);
    case SDL_EVENT_MOUSE_BUTTON_DOWN: return "press " + std::to_string(event.button.button);
    case SDL_EVENT_MOUSE_BUTTON_UP: return "release " + std::to_string(event.button.button);
    case SDL_EVENT_TEXT_INPUT: return std::string("text ") + event.text.text;
    case SDL_EVENT_MOUSE_WHEEL: return "wheel " + std::to_string(static_cast<int>(event.wheel.y));
    // An event of an unlisted type still leaves an entry, so a stray one breaks the comparison
    // instead of vanishing.
    default: return "other";
  }
}

// Frames until the step wants its capture: every frame's events, in order.
std::vector<std::vector<std::string>> runner_frames(UiScriptRunner& runner, WorkstationModel& model,
                                                    std::size_t limit = 100) {
  std::vector<std::vector<std::string>> frames;
  // The limit ends the loop when the runner never asks for a capture, so such a run returns 100
  // frames and fails its comparison rather than hanging.
  while (frames.size() < limit) {
    std::vector<std::string> texts;
    for (const SDL_Event& event : runner.begin_frame(7, model, true, true)) {
      texts.push_back(runner_event(event));
    }
    // The frame is stored before the check for a capture, so the frame that wants the capture is
    // part of the result. That is why the expected lists end with an empty frame.
    frames.push_back(std::move(texts));
    if (runner.wants_capture()) break;
  }
  return frames;
}

// GoogleTest builds a new fixture for each test, so the model, its journal and the capture folder
// start fresh every time. A runner made here writes into that folder, and building one already
// clears old captures from it.
struct RunnerTest : ::testing::Test {
  RunnerWork work;
  test_support::TemporaryFolder folder{"ui-runner"};

  UiScriptRunner runner(std::vector<UiStep> steps, std::string presenter = "software") {
    return UiScriptRunner(runner_script(std::move(steps)), folder.path(), std::move(presenter), "stamp");
  }
  // Hands the runner one opaque pixel with no capture error, which closes the current step. Until
  // this is called the runner stays on that step, so tests alternate runner_frames and capture,
  // once for each step they want closed.
  void capture(UiScriptRunner& r) { r.captured(1, 1, std::vector<std::uint8_t>{1, 2, 3, 255}, work.model, ""); }
};

TEST_F(RunnerTest, KeyRepeatedWithCtrlAndShift) {
  UiStep key = runner_step(UiStepKind::key);
  key.key = "Z";
  key.repeat = 3;
  key.modifiers = detail::ui_ctrl | detail::ui_shift;
  UiScriptRunner r = runner({key, runner_step(UiStepKind::expect)});
  const std::vector<std::vector<std::string>> frames = runner_frames(r, work.model);
  // Each repeat takes two frames, one down and one up, so three repeats give six. The modifiers go
  // down before the first Z and come up after the last one, and each event carries the state it
  // leaves behind: 64, then 64 + 1 = 65, and on release 1, then 0.
  const std::vector<std::vector<std::string>> expected{
      {"down Left Ctrl 64", "down Left Shift 65", "down Z 65"},
      {"up Z 65"},
      {"down Z 65"},
      {"up Z 65"},
      {"down Z 65"},
      {"up Z 65", "up Left Ctrl 1", "up Left Shift 0"},
      {},  // the capture comes on frame 6 with no settle
  };
  EXPECT_EQ(frames, expected);
}

TEST_F(RunnerTest, DragOverTwoFrames) {
  UiStep drag = runner_step(UiStepKind::drag);
  drag.frames = 2;
  drag.from = {10.0f, 20.0f};
  drag.to = {30.0f, 60.0f};
  UiScriptRunner r = runner({drag, runner_step(UiStepKind::expect)});
  // The pointer goes to the start and the press follows a frame later. The two drag frames then
  // divide the way evenly: halfway is 10 + 20/2 = 20 and 20 + 40/2 = 40, and the second frame
  // reaches 30,60. The release has a frame of its own.
  const std::vector<std::vector<std::string>> expected{
      {"move 10,20 held 0"}, {"press 1"}, {"move 20,40 held 1"}, {"move 30,60 held 1"}, {"release 1"}, {}};
  EXPECT_EQ(runner_frames(r, work.model), expected);
}

TEST_F(RunnerTest, ClickOnAnUndrawnNodeFailsWithoutButtonEvents) {
  UiStep click = runner_step(UiStepKind::click);
  click.node = "inspector.tier.angle";
  // The same kind of click, but on an id the tree does not have and marked when_offered. The flag
  // turns what would be an error into a note.
  UiStep offered = click;
  offered.node = "no.such.node";
  offered.when_offered = true;
  UiScriptRunner r = runner({click, offered, runner_step(UiStepKind::expect)});
  for (const std::vector<std::string>& frame : runner_frames(r, work.model)) EXPECT_TRUE(frame.empty());
  capture(r);
  for (const std::vector<std::string>& frame : runner_frames(r, work.model)) EXPECT_TRUE(frame.empty());
  capture(r);
  ASSERT_EQ(r.closed_steps().size(), 2u);
  // This code is for a node without drawn bounds. A node that has bounds but no entry in the
  // frame's ledger gets ui_script_click_not_drawn instead, as a later test shows.
  EXPECT_EQ(r.closed_steps()[0].error, "ui_script_node_not_drawn:inspector.tier.angle");
  EXPECT_EQ(r.closed_steps()[1].error, "");
  EXPECT_EQ(r.closed_steps()[1].note, "not_offered_here");
}

// Button 0 is the left button, 1 the right and 2 the middle one, pressed
// and held through the drag alike.
TEST_F(RunnerTest, EachButtonNumberPressesItsOwnButton) {
  struct Case {
    std::int32_t button;
    std::uint8_t sdl;
  };
  // The script's numbers are not SDL's, which count left 1, middle 2, right 3. Script button 1
  // must therefore arrive as SDL button 3, and script button 2 as SDL button 2.
  const Case cases[] = {{0, SDL_BUTTON_LEFT}, {1, SDL_BUTTON_RIGHT}, {2, SDL_BUTTON_MIDDLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    UiStep drag = runner_step(UiStepKind::drag);
    drag.frames = 1;
    drag.from = {10.0f, 20.0f};
    drag.to = {30.0f, 60.0f};
    drag.button = c.button;
    UiScriptRunner r = runner({drag, runner_step(UiStepKind::expect)});
    const std::string pressed = std::to_string(c.sdl);
    // The mask is 1 shifted left by the button number less one, so the right button, SDL number 3,
    // reads "press 3" but "held 4". A runner that put the button number into the motion state
    // would fail here.
    const std::string held = std::to_string(SDL_BUTTON_MASK(c.sdl));
    const std::vector<std::vector<std::string>> expected{
        {"move 10,20 held 0"}, {"press " + pressed}, {"move 30,60 held " + held}, {"release " + pressed}, {}};
    EXPECT_EQ(runner_frames(r, work.model), expected);
  }
}

// A command the step expects to be refused passes when it is; the same
// refusal fails a step that did not expect it.
TEST_F(RunnerTest, AnExpectedRefusalOfACommandPasses) {
  UiStep expected = runner_step(UiStepKind::command);
  // The model is fresh and nothing has been edited, which makes the refusal certain without any
  // preparation.
  expected.command = "edit.undo";  // nothing to undo yet
  expected.expect_refusal = true;
  UiStep unexpected = expected;
  unexpected.expect_refusal = false;
  // The refusal's warning is what the following expectation looks at.
  UiStep warning = runner_step(UiStepKind::expect);
  warning.node = "inspector.refusal";
  // An expectation on inspector.refusal follows each refused command, because a refusal's warning
  // that no later expectation looks at is itself an error on the refused step. The fourth step is
  // there for the third one's warning and is never closed.
  UiScriptRunner r = runner({expected, warning, unexpected, warning});
  for (int step = 0; step < 3; ++step) {
    runner_frames(r, work.model);
    capture(r);
  }
  ASSERT_EQ(r.closed_steps().size(), 3u);
  EXPECT_EQ(r.closed_steps()[0].error, "");
  // Compared by its beginning, since further findings of the same step are joined on behind the
  // refusal code with "; ".
  EXPECT_TRUE(r.closed_steps()[2].error.starts_with("nothing_to_undo")) << r.closed_steps()[2].error;
}

TEST_F(RunnerTest, StepsForAnotherPresenterOrPlatformOnlyWait) {
  UiStep gpu = runner_step(UiStepKind::text);
  gpu.text = "x";
  gpu.presenter = "gpu";
  UiStep windows = runner_step(UiStepKind::text);
  windows.text = "y";
  windows.platform = "windows";
  // The fixture's runner has the presenter "software", so the step meant for "gpu" does not run.
  UiScriptRunner r = runner({gpu, windows, runner_step(UiStepKind::expect)});
  // As a wait: one frame for its input, none to settle, nothing sent.
  EXPECT_EQ(runner_frames(r, work.model), (std::vector<std::vector<std::string>>{{}, {}}));
  capture(r);
  EXPECT_EQ(runner_frames(r, work.model), (std::vector<std::vector<std::string>>{{}, {}}));
  capture(r);
  EXPECT_EQ(r.closed_steps()[0].note, "not_on_this_presenter");
  EXPECT_EQ(r.closed_steps()[1].note, "not_on_this_platform");
  // A step without a name of its own is named after its kind and content, even when it does not
  // run here.
  EXPECT_EQ(r.closed_steps()[0].name, "Type x");
}

// A step for the other presenter or platform runs here as a wait: what it
// would have been asked (a refusal, an excuse for a warning, the texts an
// "unchanged" looks back at) is not asked of it, and the steps around it
// are judged as if it were not there.
TEST_F(RunnerTest, AStepThatDoesNotRunHereIsNotJudged) {
  UiStep refused = runner_step(UiStepKind::action);
  refused.node = "inspector.tier.angle";
  refused.action = ActionKind::set_value;
  // The model refuses 95 for this angle, while the 40 used further down is accepted and changes
  // the node's text.
  refused.value = "95";
  refused.expect_refusal = true;
  UiStep refused_on_gpu = refused;
  refused_on_gpu.presenter = "gpu";
  UiStep undo_on_windows = runner_step(UiStepKind::command);
  undo_on_windows.command = "edit.undo";  // nothing to undo: refused wherever it runs
  undo_on_windows.expect_refusal = true;
  undo_on_windows.platform = "windows";
  // The refusal's warning, and what looks at it.
  UiStep warning = runner_step(UiStepKind::expect);
  warning.node = "inspector.refusal";
  warning.semantic = "no window here";
  UiStep warning_on_gpu = warning;
  warning_on_gpu.presenter = "gpu";
  UiStep key_on_gpu = runner_step(UiStepKind::key);
  key_on_gpu.key = "Z";
  key_on_gpu.presenter = "gpu";
  UiStep angle = runner_step(UiStepKind::action);
  angle.node = "inspector.tier.angle";
  angle.action = ActionKind::set_value;
  angle.value = "40";
  UiStep wait_on_gpu = runner_step(UiStepKind::wait);
  wait_on_gpu.presenter = "gpu";
  UiStep kept = runner_step(UiStepKind::expect);
  kept.node = "inspector.tier.angle";
  kept.semantic = "no window here";
  kept.unchanged = {"inspector.tier.angle"};
  // Checks the same node without looking back at earlier texts, so it can follow a skipped step
  // without depending on what came before.
  UiStep angle_there = kept;
  angle_there.unchanged.clear();

  // The errors and notes run parallel to the steps and are read by the same index without a check
  // of their length, so a new case needs one entry in each for every step.
  struct Case {
    const char* what;
    std::vector<UiStep> steps;
    std::vector<std::string> errors;  // of each closed step, prefixes
    std::vector<std::string> notes;
  };
  // In the third case the expectation is skipped and the wait that follows does not look at the
  // warning, so the error falls on step 1, and the later expectation comes too late. In the fourth
  // the skipped key does not count as input, so the warning is still excused. In the last, step 2
  // is skipped, so "unchanged" compares with the texts from before step 1, finds the angle changed
  // to 40 and fails.
  const std::vector<Case> cases{
      {"a refusal expected of an action on the other presenter", {refused_on_gpu, angle_there}, {"", ""},
       {"not_on_this_presenter", ""}},
      {"a refusal expected of a command on the other platform", {undo_on_windows, angle_there}, {"", ""},
       {"not_on_this_platform", ""}},
      {"an expectation that does not run excuses no warning",
       {refused, warning_on_gpu, runner_step(UiStepKind::wait), warning},
       {"ui_script_unexpected_warning:inspector.refusal", "", "", ""},
       {"", "not_on_this_presenter", "", ""}},
      {"an input that does not run stands between nothing", {refused, key_on_gpu, warning}, {"", "", ""},
       {"", "not_on_this_presenter", ""}},
      {"unchanged looks back past the last input that ran", {angle, wait_on_gpu, kept},
       {"", "", "ui_script_expect_changed:inspector.tier.angle="}, {"", "not_on_this_presenter", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own model, since an angle set to 40 or a refusal's warning would carry
    // over into the next. For the same reason the capture is made directly below: the fixture's
    // capture would pass the shared model.
    RunnerWork fresh;
    UiScriptRunner r = runner(c.steps);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      runner_frames(r, fresh.model);
      r.captured(1, 1, std::vector<std::uint8_t>{1, 2, 3, 255}, fresh.model, "");
    }
    ASSERT_EQ(r.closed_steps().size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const std::string& error = r.closed_steps()[i].error;
      // An empty prefix fits any text, so a step expected to pass is compared for equality
      // instead.
      if (c.errors[i].empty()) EXPECT_EQ(error, "") << "step " << i + 1;
      else EXPECT_TRUE(error.starts_with(c.errors[i])) << "step " << i + 1 << ": " << error;
      EXPECT_EQ(r.closed_steps()[i].note, c.notes[i]) << "step " << i + 1;
    }
  }
}

TEST_F(RunnerTest, AnUnboundCommandIsNotDispatched) {
  UiStep unbound = runner_step(UiStepKind::command);
  unbound.command = "bench.next";
  // Taken before the runner exists, so that whatever the step might dispatch would show up in the
  // journal after this point.
  const std::uint64_t journal = work.model.journal_sequence();
  UiScriptRunner r = runner({unbound, runner_step(UiStepKind::expect)});
  runner_frames(r, work.model);
  capture(r);
  EXPECT_EQ(r.closed_steps()[0].error, "ui_script_command_unbound:bench.next");
  EXPECT_TRUE(work.model.journal_since(journal).empty());
}

TEST_F(RunnerTest, ACaptureDialogAnswerDispatchesNothing) {
  UiStep save = runner_step(UiStepKind::command);
  save.command = "report.exportAsc";
  // The value of a command that opens a dialog is the path to answer with. The runner replaces
  // {capture} with its folder before it passes the path on.
  save.value = "{capture}/answer.asc";
  UiScriptRunner r = runner({save, runner_step(UiStepKind::file)});
  std::vector<std::pair<std::string, fs::path>> answers;
  r.answer_dialogs_with([&](std::string_view command, const fs::path& path) {
    answers.emplace_back(std::string(command), path);
    return true;
  });
  runner_frames(r, work.model);
  capture(r);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, "report.exportAsc");
  EXPECT_EQ(answers[0].second, folder.path() / "answer.asc");
  EXPECT_EQ(r.closed_steps()[0].error, "");
  // The answer given above only notes the path and writes nothing, so a file here could only come
  // from the export having really run.
  EXPECT_FALSE(fs::exists(folder.path() / "answer.asc"));
}

TEST_F(RunnerTest, NothingAdvancesBeforeReadyAndALateViewportIsStillRefining) {
  UiScriptRunner r = runner({runner_step(UiStepKind::wait), runner_step(UiStepKind::expect)});
  // Frames before the window is ready are not counted. If they were, these 50 would use up the
  // wait's input frame and part of the patience measured below.
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(r.begin_frame(7, work.model, false, true).empty());
    EXPECT_FALSE(r.wants_capture());
  }
  // The wait's input frame plus its settle of 0, then 600 frames of patience.
  for (int frame = 0; frame < 601; ++frame) {
    r.begin_frame(7, work.model, true, false);
    ASSERT_FALSE(r.wants_capture()) << frame;
    // Frame 0 is the wait's input frame. Frames 1 to 600 are the 600 spent waiting for the
    // viewport, and the call after the loop gives up and captures anyway, leaving a note rather
    // than an error.
    EXPECT_EQ(r.awaits_viewport(), frame >= 1) << frame;
  }
  r.begin_frame(7, work.model, true, false);
  EXPECT_TRUE(r.wants_capture());
  capture(r);
  EXPECT_EQ(r.closed_steps()[0].note, "viewport_still_refining");
}

// A step's input is sent once its last input frame has come: a key
// repeated three times sends over six frames; a wait, at once. From then
// on, through the settle frames and the wait for the viewport, until the
// capture closes the step.
TEST_F(RunnerTest, TheInputIsSentFromTheStepsLastInputFrameOn) {
  UiStep key = runner_step(UiStepKind::key);
  key.key = "Z";
  key.repeat = 3;
  key.settle = 2;
  UiScriptRunner r = runner({key, runner_step(UiStepKind::wait)});
  EXPECT_FALSE(r.input_sent());
  r.begin_frame(7, work.model, false, true);
  EXPECT_FALSE(r.input_sent()) << "before the window is ready";
  // Six input frames and two to settle; the viewport is awaited from then.
  for (int frame = 0; frame < 9; ++frame) {
    r.begin_frame(7, work.model, true, false);
    // Frames 0 to 5 carry the three downs and ups, so the input counts as sent from frame 5.
    // Frames 6 and 7 settle, and on frame 8 just the viewport is missing.
    EXPECT_EQ(r.input_sent(), frame >= 5) << frame;
    EXPECT_FALSE(r.wants_capture()) << frame;
  }
  EXPECT_TRUE(r.awaits_viewport());
  // Once the viewport is ready the capture is due on that same frame, with no further settling.
  r.begin_frame(7, work.model, true, true);
  EXPECT_TRUE(r.input_sent());
  ASSERT_TRUE(r.wants_capture());
  capture(r);
  r.begin_frame(7, work.model, true, false);
  EXPECT_TRUE(r.input_sent()) << "a wait has nothing more to send";
}

TEST_F(RunnerTest, StaleCapturesGoAndOtherFilesStay) {
  // A stale capture has two digits, a dash and the ending .png or .semantics.txt; the part between
  // may be empty, so 03-.semantics.txt goes too. One digit, letters in place of digits, or a
  // longer ending such as .pngs keeps a file.
  for (const char* name : {"01-old.png", "12-old.semantics.txt", "manifest.json", "handoff.log", "plan.asc",
                           "1-x.png", "ab-x.png", "03-.semantics.txt", "04-x.pngs"}) {
    write_file(folder.path() / name, "x");
  }
  // No frame is run: building the runner is what removes the old captures.
  UiScriptRunner r = runner({runner_step(UiStepKind::expect)});
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"04-x.pngs", "1-x.png", "ab-x.png", "handoff.log",
                                                               "manifest.json", "plan.asc"}));
}

TEST_F(RunnerTest, OutcomeAndManifestOfARun) {
  UiStep refused = runner_step(UiStepKind::action);
  refused.node = "inspector.tier.angle";
  refused.action = ActionKind::set_value;
  refused.value = "95";
  UiStep label = runner_step(UiStepKind::expect);
  // The byte FF is never valid in UTF-8, and JSON text has to be. The manifest must carry the
  // replacement character, bytes EF BF BD, in its place and still parse.
  label.name = "Bad \xFF bytes";
  label.node = "inspector.refusal";  // the refusal's warning is what the next step looks at
  label.semantic = "no window here";  // nothing is drawn without one
  UiScriptRunner r = runner({runner_step(UiStepKind::wait), refused, label, runner_step(UiStepKind::expect)});
  EXPECT_EQ(r.failures(), "the script did not finish");
  for (int i = 0; i < 3; ++i) {
    runner_frames(r, work.model);
    // The refused step also loses its image: no size, no pixels and an error. This puts several
    // findings on one step and shows that the run goes on after it.
    if (i == 1) r.captured(0, 0, {}, work.model, "software_capture_failed");
    else capture(r);
  }
  EXPECT_FALSE(r.succeeded());
  const std::string step_error = r.closed_steps()[1].error;
  // The dispatch's own refusal code, the capture error, then the journal's
  // finding, in that order.
  EXPECT_TRUE(step_error.ends_with("; software_capture_failed; ui_script_unexpected_refusal")) << step_error;
  EXPECT_FALSE(step_error.starts_with(";"));
  // Steps are counted from 1 here, while closed_steps is indexed from 0. The note on the
  // unfinished script is added behind the failed steps for as long as a step is open.
  EXPECT_EQ(r.failures(), "step 2 (Enter 95 in Crown mains angle (degrees)): " + step_error +
                              " | the script did not finish");
  ASSERT_TRUE(r.write_manifest("software", ""));
  const std::string text = read_file(folder.path() / "manifest.json");
  const nlohmann::json manifest = nlohmann::json::parse(text);
  EXPECT_EQ(manifest["steps"].size(), 3u);
  EXPECT_EQ(manifest["steps"][1]["image"], "");
  // The file name is the step's number in two digits and its name in lower case, with each run of
  // other characters turned into one dash and none left at the end, so "angle (degrees)" becomes
  // "angle-degrees". The semantics are named even though the image failed.
  EXPECT_EQ(manifest["steps"][1]["semantics"], "02-enter-95-in-crown-mains-angle-degrees.semantics.txt");
  EXPECT_EQ(manifest["steps"][2]["name"], "Bad \xEF\xBF\xBD bytes");
  // The order of the keys is checked in the raw text, because the parsed object no longer tells
  // how the file was written.
  EXPECT_LT(text.find("\"image\""), text.find("\"index\""));
  EXPECT_LT(text.find("\"schema\""), text.find("\"script\""));
  EXPECT_TRUE(text.ends_with("}\n"));
  runner_frames(r, work.model);
  capture(r);
  // Finishing the last step does not wipe out the failure of step 2: the run is done and still not
  // a success.
  EXPECT_TRUE(r.succeeded() == false && r.done());
  capture(r);  // after the last step: nothing more
  EXPECT_EQ(r.closed_steps().size(), 4u);
}


// The tier items of the project tree, in the order of a depth-first walk.
std::vector<const Node*> tier_items(const TreeSnapshot& snapshot) {
  // The pointers lead into the snapshot, so a caller must keep that snapshot alive for as long as
  // it uses them.
  std::vector<const Node*> items;
  std::vector<const Node*> walk{&snapshot.root};
  while (!walk.empty()) {
    const Node* node = walk.back();
    walk.pop_back();
    if (node->role == Role::tree_item && node->id.starts_with("tier.")) items.push_back(node);
    // Children are pushed front to back and taken from the back, so siblings come out last first.
    // The tests take ids and names from the items themselves and do not count on the order shown
    // on screen.
    for (const Node& child : node->children) walk.push_back(&child);
  }
  return items;
}

TEST_F(RunnerTest, ClicksLandByTheNodesDrawnWidth) {
  // The tier tree items take the drawn places the frame reports.
  const auto snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  const std::vector<const Node*> items = tier_items(*snapshot);
  ASSERT_GE(items.size(), 2u);
  // Bounds are x, y, width and height. The click lands at half the height, and at 40 or a quarter
  // of the width from the left, whichever is less: 100 + 40 = 140 for width 300, and 10 + 25 = 35
  // for width 100.
  work.model.set_drawn_bounds({{items[0]->id, {100.0, 200.0, 300.0, 20.0}},
                               {items[1]->id, {10.0, 50.0, 100.0, 30.0}}});
  // The frame drew both, as areas without an item that could take the press.
  detail::begin_frame();
  // A click needs both the bounds in the model and an entry in the current frame's ledger; with
  // the bounds alone it would fail as not drawn.
  for (const Node* item : {items[0], items[1]}) {
    detail::LedgerEntry drawn;
    drawn.id = item->id;
    detail::frame_ledger().push_back(drawn);
  }
  struct Landing {
    const Node* node;
    std::string reference;
    std::string move;
  };
  const std::vector<Landing> cases{
      {items[0], items[0]->id, "move 140,210 held 0"},          // a wide node: 40 in
      {items[1], "name:" + items[1]->name, "move 35,65 held 0"},  // a narrow one: a quarter in
  };
  for (const Landing& c : cases) {
    SCOPED_TRACE(c.reference);
    UiStep click = runner_step(UiStepKind::click);
    click.node = c.reference;
    UiScriptRunner r = runner({click, runner_step(UiStepKind::expect)});
    // After the release the pointer is moved away to -100,-100, so it does not stay over the
    // clicked node when the step is captured.
    const std::vector<std::vector<std::string>> expected{
        {c.move}, {"press 1"}, {"release 1"}, {"move -100,-100 held 0"}, {}};
    EXPECT_EQ(runner_frames(r, work.model), expected);
    capture(r);
    EXPECT_EQ(r.closed_steps()[0].error, "");
    EXPECT_EQ(r.closed_steps()[0].name, "Click " + c.node->name);
  }
  // The ledger is reached through a free function and outlives the fixture. Starting a new frame
  // empties it, so the entries made here do not reach the next test.
  detail::begin_frame();
}

// A node the frame drew but that is disabled is not offered: a click only
// when offered is skipped and sends nothing; a plain click goes ahead.
TEST_F(RunnerTest, AClickWhenOfferedSkipsADisabledNode) {
  const auto snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  const Node* disabled = nullptr;
  std::vector<const Node*> walk{&snapshot->root};
  while (!walk.empty() && disabled == nullptr) {
    const Node* node = walk.back();
    walk.pop_back();
    // The steps below refer to the node by its id, so a disabled node without one is passed over.
    if (!node->id.empty() && std::ranges::find(node->states, State::disabled) != node->states.end()) disabled = node;
    for (const Node& child : node->children) walk.push_back(&child);
  }
  ASSERT_NE(disabled, nullptr);
  work.model.set_drawn_bounds({{disabled->id, {100.0, 200.0, 300.0, 20.0}}});
  detail::begin_frame();
  detail::LedgerEntry drawn;
  drawn.id = disabled->id;
  detail::frame_ledger().push_back(drawn);

  UiStep offered = runner_step(UiStepKind::click);
  offered.node = disabled->id;
  offered.when_offered = true;
  // A copy that differs in when_offered alone, so the different outcomes of the two clicks can
  // come from nothing but that flag.
  UiStep plain = offered;
  plain.when_offered = false;
  UiScriptRunner r = runner({offered, plain, runner_step(UiStepKind::expect)});
  for (const std::vector<std::string>& frame : runner_frames(r, work.model)) EXPECT_TRUE(frame.empty());
  capture(r);
  ASSERT_EQ(r.closed_steps().size(), 1u);
  EXPECT_EQ(r.closed_steps()[0].note, "not_offered_here");
  EXPECT_EQ(r.closed_steps()[0].error, "");
  const std::vector<std::vector<std::string>> sent = runner_frames(r, work.model);
  ASSERT_FALSE(sent.empty());
  // The landing point follows the same rule as for an enabled node: 100 + 40 and 200 + 20/2.
  EXPECT_EQ(sent.front(), std::vector<std::string>{"move 140,210 held 0"}) << disabled->id;
  detail::begin_frame();
}

TEST_F(RunnerTest, AClickOnANodeTheFrameDidNotDrawFails) {
  // Bounds from an earlier frame, but nothing of the node in this frame's ledger.
  const auto snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  const std::vector<const Node*> items = tier_items(*snapshot);
  ASSERT_FALSE(items.empty());
  const Node* tier = items.front();
  work.model.set_drawn_bounds({{tier->id, {100.0, 200.0, 300.0, 20.0}}});
  // Starts a frame with an empty ledger while the bounds set above stay in the model. Bounds left
  // from an earlier frame must not be enough for a click.
  detail::begin_frame();
  UiStep click = runner_step(UiStepKind::click);
  click.node = tier->id;
  UiScriptRunner r = runner({click, runner_step(UiStepKind::expect)});
  (void)runner_frames(r, work.model);
  capture(r);
  EXPECT_EQ(r.closed_steps()[0].error, "ui_script_click_not_drawn:" + tier->id);
}

TEST_F(RunnerTest, PointsInAMissingWindowFailWithoutInput) {
  UiStep scroll = runner_step(UiStepKind::scroll);
  scroll.in = "No Such Panel";
  scroll.wheel = 2.0f;
  UiStep drag = runner_step(UiStepKind::drag);
  drag.in = "No Such Panel";
  // A scroll and a drag both take their points relative to the window named in "in". When it is
  // missing, neither may fall back to some other place, so no frame carries an event.
  UiScriptRunner r = runner({scroll, drag, runner_step(UiStepKind::expect)});
  for (int step = 0; step < 2; ++step) {
    for (const std::vector<std::string>& frame : runner_frames(r, work.model)) EXPECT_TRUE(frame.empty());
    capture(r);
    EXPECT_EQ(r.closed_steps().back().error, "ui_script_panel_missing:No Such Panel");
  }
}

TEST_F(RunnerTest, ScrollMovesThenTurnsTheWheel) {
  UiStep scroll = runner_step(UiStepKind::scroll);
  scroll.from = {30.0f, 40.0f};
  scroll.wheel = -3.0f;
  UiScriptRunner r = runner({scroll, runner_step(UiStepKind::expect)});
  // The pointer is moved a frame before the wheel turns, so the turn meets a pointer already in
  // place. The wheel keeps its sign.
  const std::vector<std::vector<std::string>> expected{{"move 30,40 held 0"}, {"wheel -3"}, {}};
  EXPECT_EQ(runner_frames(r, work.model), expected);
}

TEST_F(RunnerTest, PlaceholdersExpandToTheCaptureFolderAndHandOffWords) {
  UiScriptRunner r = runner({runner_step(UiStepKind::expect)});
  // Compared as text, not as a path: the placeholder alone is replaced, and the rest, slash
  // included, stays as written.
  EXPECT_EQ(r.in_capture("{capture}/a.pdf"), folder.path().string() + "/a.pdf");
  EXPECT_EQ(r.in_capture("{handoff:failed}|{handoff:unavailable}"),
            std::string(desktop::recording_refusal_words("failed")) + "|" +
                std::string(desktop::recording_refusal_words("unavailable")));
  // Without its closing brace this is no placeholder, and the text comes back unchanged.
  EXPECT_EQ(r.in_capture("{capture"), "{capture");
}

TEST_F(RunnerTest, ARunThatNeverSettledHasAnEmptyManifest) {
  UiScriptRunner r = runner({runner_step(UiStepKind::wait), runner_step(UiStepKind::expect)});
  // The window is never ready, so the first step does not even begin. The manifest must still be
  // written, with no steps and no success.
  r.begin_frame(7, work.model, false, false);
  ASSERT_TRUE(r.write_manifest("software", ""));
  const std::string text = read_file(folder.path() / "manifest.json");
  // The comma belongs to the check: the keys are written in sorted order, so "succeeded" follows
  // "steps".
  EXPECT_NE(text.find("\"steps\": [],"), std::string::npos) << text;
  EXPECT_NE(text.find("\"succeeded\": false"), std::string::npos);
  EXPECT_EQ(r.failures(), "the script did not finish");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
