// The window's input handler fed synthetic SDL events over a real
// workstation model: the lone Alt key, file commands that open native
// dialogs, dropped files, the presentation probe, the fixed keys of the
// tier-angle field, the panes' keys behind an overlay and closing.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/key_event.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::EventHandler;

// A handler over the starter Work with its first tier selected, as a run
// starts; `ui` records what reached the UI.
struct InputRig {
  explicit InputRig(bool select_first_tier = true) {
    if (select_first_tier) {
      model.select_tier(application.project().designs.front().tiers.front().id,
                        application::SelectionSource::tree);
    }
  }

  void send(const SDL_Event& event) { handler.handle_event(event); }

  application::Application application{detail::starter_project(), instrumentation::Context{},
                                       nullptr, std::vector<base::Diagnostic>{}, nullptr, nullptr};
  WorkstationModel model{application, instrumentation::Context{}};
  detail::DialogRequestQueue dialogs;
  SDL_Window* window = nullptr;
  bool running = true;
  detail::PanelMemory panels;
  std::vector<Uint32> ui;
  EventHandler handler{{model, application, dialogs, window, running, panels,
                        [this](const SDL_Event& event) { ui.push_back(event.type); }}};
};

SDL_Event input_key(SDL_EventType type, SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE,
                    bool repeat = false) {
  return key_event(type, key, mod, repeat);
}
SDL_Event input_down(SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
  return input_key(SDL_EVENT_KEY_DOWN, key, mod, repeat);
}
SDL_Event input_up(SDL_Keycode key) { return input_key(SDL_EVENT_KEY_UP, key); }
SDL_Event input_of(SDL_EventType type) {
  SDL_Event event{};
  event.type = type;
  return event;
}
// Text composed (editing) or committed (input).
SDL_Event input_text(SDL_EventType type, const char* text) {
  SDL_Event event = input_of(type);
  if (type == SDL_EVENT_TEXT_EDITING) event.edit.text = text;
  else event.text.text = text;
  return event;
}
SDL_Event input_drop(const char* file) {
  SDL_Event event = input_of(SDL_EVENT_DROP_FILE);
  event.drop.data = file;
  return event;
}

// Sets an environment variable for one test, in SDL's copy of the
// environment (which the handler reads) as well as the process's.
class InputEnvironment {
 public:
  InputEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = SDL_getenv(name)) old_ = old;
    set(value);
  }
  ~InputEnvironment() {
    if (old_) {
      set(old_->c_str());
    } else {
      unsetenv(name_);
      SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name_);
    }
  }
  InputEnvironment(const InputEnvironment&) = delete;
  InputEnvironment& operator=(const InputEnvironment&) = delete;

 private:
  void set(const char* value) {
    setenv(name_, value, 1);
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name_, value, true);
  }

  const char* name_;
  std::optional<std::string> old_;
};

bool input_tree_holds(const Node& node, std::string_view id) {
  if (node.id == id) return true;
  for (const Node& child : node.children) {
    if (input_tree_holds(child, id)) return true;
  }
  return false;
}

bool input_tree_says(const Node& node, std::string_view words) {
  if (node.name == words || node.value == words || node.description == words) return true;
  for (const Node& child : node.children) {
    if (input_tree_says(child, words)) return true;
  }
  return false;
}

bool input_shows(WorkstationModel& model, std::string_view id) {
  const auto snapshot = model.snapshot();
  return snapshot != nullptr && input_tree_holds(snapshot->root, id);
}

// ---- The lone Alt key -------------------------------------------------------

struct AltCase {
  const char* name;
  std::vector<SDL_Event> events;
  bool menu_open;
};

TEST(LoneAlt, TogglesKeyboardMenusOnlyWhenPressedAlone) {
  const SDL_Event down = input_down(SDLK_LALT);
  const SDL_Event repeat = input_down(SDLK_LALT, SDL_KMOD_LALT, true);
  const SDL_Event up = input_up(SDLK_LALT);
  const std::vector<AltCase> cases{
      {"alone", {down, up}, true},
      {"right alt alone", {input_down(SDLK_RALT), input_up(SDLK_RALT)}, true},
      {"held with repeats", {down, repeat, repeat, up}, true},
      {"twice", {down, up, down, up}, false},
      {"with another key", {down, input_down(SDLK_F12, SDL_KMOD_LALT), up}, false},
      {"with the mouse", {down, input_of(SDL_EVENT_MOUSE_BUTTON_DOWN), up}, false},
      {"only released", {up}, false},
  };
  for (const AltCase& c : cases) {
    InputRig rig;
    for (const SDL_Event& event : c.events) rig.send(event);
    EXPECT_EQ(rig.model.menu_keys().has_value(), c.menu_open) << c.name;
    EXPECT_FALSE(detail::alt_held()) << c.name;
    for (const Uint32 type : rig.ui) {
      EXPECT_NE(type, SDL_EVENT_KEY_UP) << c.name << ": an Alt release reached the UI";
    }
  }
}

TEST(LoneAlt, IsHeldFromPressToReleaseAndNeverReachesTheUi) {
  InputRig rig;
  rig.send(input_down(SDLK_LALT));
  EXPECT_TRUE(detail::alt_held());
  rig.send(input_up(SDLK_LALT));
  EXPECT_FALSE(detail::alt_held());
  EXPECT_TRUE(rig.ui.empty());
}

TEST(LoneAlt, WithAModalOpenReachesTheUiLikeAnyKey) {
  InputRig rig;
  rig.model.show_validation_modal("Something to confirm.");
  rig.send(input_down(SDLK_LALT));
  rig.send(input_up(SDLK_LALT));
  EXPECT_FALSE(rig.model.menu_keys().has_value());
  EXPECT_EQ(rig.ui, (std::vector<Uint32>{SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP}));
}

TEST(LoneAlt, WhileComposingTextReachesTheUi) {
  InputRig rig;
  rig.send(input_text(SDL_EVENT_TEXT_EDITING, "ka"));
  ASSERT_TRUE(rig.handler.composing());
  rig.send(input_down(SDLK_LALT));
  rig.send(input_up(SDLK_LALT));
  EXPECT_FALSE(rig.model.menu_keys().has_value());
  rig.send(input_text(SDL_EVENT_TEXT_INPUT, "か"));
  EXPECT_FALSE(rig.handler.composing());
}

TEST(KeyboardMenu, LettersTypedToChooseItemsNeverReachATextField) {
  InputRig rig;
  rig.send(input_down(SDLK_LALT));
  rig.send(input_up(SDLK_LALT));
  ASSERT_TRUE(rig.model.menu_keys().has_value());
  rig.send(input_text(SDL_EVENT_TEXT_INPUT, "f"));
  EXPECT_TRUE(rig.ui.empty());
}

// ---- File commands through native dialogs --------------------------------------

// Dialogs are parked in the rig's queue for an answer instead of shown, as
// in scripted runs.

TEST(InputDialogs, CtrlORequestsTheOpenDialogAndASecondIsRejected) {
  InputRig rig;
  rig.dialogs.park_requests(true);
  rig.send(input_down(SDLK_O, SDL_KMOD_LCTRL));
  EXPECT_TRUE(rig.dialogs.active());
  EXPECT_TRUE(rig.ui.empty()) << "a bound key is consumed";

  ::testing::internal::CaptureStdout();
  rig.send(input_down(SDLK_O, SDL_KMOD_LCTRL));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\"native_dialog_request_rejected\""), std::string::npos) << out;

  // The first request is the one answered.
  EXPECT_TRUE(rig.dialogs.answer_parked("project.open", "/nowhere/chosen.korvand"));
  const std::optional<detail::DialogSelection> chosen = rig.dialogs.poll();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->command, "project.open");
  EXPECT_EQ(chosen->path, fs::path("/nowhere/chosen.korvand"));
}

TEST(InputDialogs, AFileCommandThatCannotRunOpensNoDialog) {
  InputRig rig;
  rig.dialogs.park_requests(true);
  rig.model.show_validation_modal("Busy.");  // a modal keeps bound keys from firing
  rig.send(input_down(SDLK_O, SDL_KMOD_LCTRL));
  EXPECT_FALSE(rig.dialogs.active());
}

// ---- Dropped files -------------------------------------------------------------

class InputDrops : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder{"orvel-input-drops"};
  fs::path place(const char* name, const fs::path& from) {
    const fs::path to = folder.path() / name;
    fs::copy_file(from, to);
    return to;
  }
  fs::path write(const char* name, std::string_view text) {
    const fs::path to = folder.path() / name;
    write_file(to, text);
    return to;
  }
};

const fs::path input_asc = fs::path(ORVEL_SHELL_DESKTOP_TEST_DATA) / "small.asc";

TEST_F(InputDrops, ACapitalisedGemCutStudioExtensionImportsAndRecordsGcs) {
  InputRig rig;
  const fs::path file = place("Cut.GCS", input_asc);
  rig.panels.welcome.open = true;
  rig.panels.drop_hover = true;
  rig.send(input_drop(file.c_str()));
  ASSERT_EQ(rig.panels.preferences.recent_files.size(), 1u);
  EXPECT_EQ(rig.panels.preferences.recent_files.front().kind, "gcs");
  EXPECT_EQ(rig.panels.preferences.recent_files.front().title, "Cut");
  EXPECT_EQ(rig.panels.preferences.open_directory, folder.path().string());
  EXPECT_EQ(rig.panels.notice_text, "Imported Cut.GCS");
  EXPECT_EQ(rig.panels.notice_seconds, 3.0f);
  EXPECT_FALSE(rig.panels.welcome.open);
  EXPECT_FALSE(rig.panels.drop_hover);
}

TEST_F(InputDrops, ATextFileGivesTheUnsupportedNoticeAndClosesTheWelcomeHub) {
  InputRig rig;
  const fs::path file = write("notes.txt", "not a design\n");
  rig.panels.welcome.open = true;
  rig.send(input_drop(file.c_str()));
  EXPECT_EQ(rig.panels.notice_text, "Unsupported file type: notes.txt");
  EXPECT_EQ(rig.panels.notice_seconds, 3.5f);
  EXPECT_FALSE(rig.panels.welcome.open);
  EXPECT_TRUE(rig.panels.preferences.recent_files.empty());
  EXPECT_EQ(rig.panels.workspace, Workspace::design);
}

TEST_F(InputDrops, AProjectThatFailsToOpenRecordsNothing) {
  InputRig rig;
  const fs::path file = write("broken.korvand", "this is no project archive");
  rig.send(input_drop(file.c_str()));
  rig.send(input_drop((folder.path() / "missing.KORVAND").c_str()));
  EXPECT_TRUE(rig.panels.preferences.recent_files.empty());
  EXPECT_EQ(rig.panels.notice_text, "");
  EXPECT_EQ(rig.panels.notice_seconds, 0.0f);
  EXPECT_EQ(rig.panels.preferences.open_directory, "");
}

TEST_F(InputDrops, ADesignThatFailsToImportRecordsNothing) {
  InputRig rig;
  const fs::path file = write("bad.asc", "GemCad 5.0\nnot really\n");
  rig.send(input_drop(file.c_str()));
  EXPECT_TRUE(rig.panels.preferences.recent_files.empty());
  EXPECT_EQ(rig.panels.notice_text, "");
}

TEST_F(InputDrops, ARoughMeshGoesToTheRoughStudioUnread) {
  InputRig rig;
  const fs::path file = folder.path() / "pebble.STL";  // not read here: it need not exist
  rig.send(input_drop(file.c_str()));
  EXPECT_EQ(rig.panels.workspace, Workspace::rough);
  ASSERT_TRUE(rig.panels.rough.pending_path.has_value());
  EXPECT_EQ(*rig.panels.rough.pending_path, file);
  ASSERT_EQ(rig.panels.preferences.recent_files.size(), 1u);
  EXPECT_EQ(rig.panels.preferences.recent_files.front().kind, "rough");
  EXPECT_EQ(rig.panels.preferences.rough_directory, folder.path().string());
  EXPECT_EQ(rig.panels.notice_text, "Loaded rough mesh pebble.STL");
}

TEST_F(InputDrops, TheDragOverFlagFollowsTheDragAndANamelessDropIsIgnored) {
  InputRig rig;
  rig.send(input_of(SDL_EVENT_DROP_BEGIN));
  EXPECT_TRUE(rig.panels.drop_hover);
  rig.send(input_of(SDL_EVENT_DROP_POSITION));
  EXPECT_TRUE(rig.panels.drop_hover);
  rig.send(input_drop(nullptr));
  EXPECT_TRUE(rig.panels.drop_hover);
  EXPECT_EQ(rig.panels.notice_text, "");
  rig.send(input_of(SDL_EVENT_DROP_COMPLETE));
  EXPECT_FALSE(rig.panels.drop_hover);
}

// Dropped file names come from outside: whatever they hold, a drop ends in
// one of the four notices or none, and touches nothing else it should not.
TEST_F(InputDrops, DamagedFileNamesEndInAKnownNoticeOrNone) {
  const std::vector<std::string> names{(folder.path() / "Cut.GCS").string(),
                                       (folder.path() / "plan.korvand").string(),
                                       (folder.path() / "pebble.stl").string(), "notes.txt", ".ASC"};
  InputRig rig;
  const std::size_t runs = test_support::mutation_runs(200);
  std::size_t dropped = 0;
  const std::size_t seen = test_support::run_mutations(names, 0xd20f'1e5, runs, [&](std::string_view name) {
    ++dropped;
    rig.panels.notice_text.clear();
    const std::string text(name);
    rig.send(input_drop(text.c_str()));
    const std::string& notice = rig.panels.notice_text;
    EXPECT_TRUE(notice.empty() || notice.starts_with("Opened project ") || notice.starts_with("Imported ") ||
                notice.starts_with("Loaded rough mesh ") || notice.starts_with("Unsupported file type: "))
        << notice;
    EXPECT_TRUE(rig.panels.workspace == Workspace::design || rig.panels.workspace == Workspace::rough);
    EXPECT_FALSE(rig.panels.drop_hover);
  });
  EXPECT_EQ(seen, runs);
  EXPECT_EQ(dropped, runs);
}

// ---- The presentation probe ------------------------------------------------------

TEST(PresentationProbe, F11FlipsTheProbeAndNeverReachesThePresentationCommand) {
  const InputEnvironment probe("ORVEL_UI_LEDGER_PROBE", "presentation-own-mode");
  InputRig rig;
  const bool before = detail::own_presentation_probe();
  rig.send(input_down(SDLK_F11));
  EXPECT_NE(detail::own_presentation_probe(), before);
  EXPECT_FALSE(input_shows(rig.model, "window.presentation"));
  EXPECT_TRUE(rig.ui.empty());
  rig.send(input_down(SDLK_F11));
  EXPECT_EQ(detail::own_presentation_probe(), before);
}

TEST(PresentationProbe, WithAnyOtherValueF11IsTheBoundKey) {
  for (const char* value : {"", "presentation-own-mode ", "offscreen-bounds"}) {
    const InputEnvironment probe("ORVEL_UI_LEDGER_PROBE", value);
    InputRig rig;
    const bool before = detail::own_presentation_probe();
    rig.send(input_down(SDLK_F11));
    EXPECT_EQ(detail::own_presentation_probe(), before) << '"' << value << '"';
    EXPECT_TRUE(input_shows(rig.model, "window.presentation")) << '"' << value << '"';
  }
}

// ---- The tier-angle field ----------------------------------------------------------

// Puts the keyboard focus on the tier-angle field with `typed` in it.
void input_type_angle(InputRig& rig, const std::string& typed) {
  FocusGraph& focus = rig.model.focus();
  focus.set_domain(FocusDomain::field, {"inspector.tier.angle"});
  ASSERT_TRUE(focus.activate(FocusDomain::field, "inspector.tier.angle"));
  if (NumericControl* angle = rig.model.active_angle()) {
    angle->begin();
    angle->replace(typed);
  }
}

struct AngleCase {
  const char* typed;
  bool modal;
};

TEST(AngleField, EnterOpensTheAngleModalOnlyForARefusedValue) {
  const std::vector<AngleCase> cases{
      {"95", true}, {"-1", true}, {"forty", true}, {"", true}, {"45", false}, {"12.5", false},
  };
  for (const AngleCase& c : cases) {
    InputRig rig;
    input_type_angle(rig, c.typed);
    ASSERT_NE(rig.model.active_angle(), nullptr);
    rig.send(input_down(SDLK_RETURN));
    EXPECT_EQ(rig.model.modal_open(), c.modal) << '"' << c.typed << '"';
    const auto snapshot = rig.model.snapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(input_tree_says(snapshot->root, "Angle refused: type degrees from 0 to 90."), c.modal)
        << '"' << c.typed << '"';
  }
}

TEST(AngleField, AnotherRefusalShowsItsOwnWordsAndNoAngleModal) {
  // No tier selected: the model has no angle field, and says so itself.
  InputRig rig(false);
  ASSERT_EQ(rig.model.active_angle(), nullptr);
  input_type_angle(rig, "95");
  rig.send(input_down(SDLK_KP_ENTER));
  EXPECT_FALSE(rig.model.modal_open());
}

TEST(AngleField, EscapeClosesTheModalFirstThenCancelsTheEdit) {
  InputRig rig;
  input_type_angle(rig, "95");
  rig.send(input_down(SDLK_RETURN));
  ASSERT_TRUE(rig.model.modal_open());
  rig.send(input_down(SDLK_ESCAPE));
  EXPECT_FALSE(rig.model.modal_open());
  ASSERT_NE(rig.model.active_angle(), nullptr);
  EXPECT_TRUE(rig.model.active_angle()->editing());
  rig.send(input_down(SDLK_ESCAPE));
  EXPECT_FALSE(rig.model.active_angle()->editing());
}

TEST(AngleField, ArrowsStepFineAndPageKeysCoarse) {
  struct StepCase {
    SDL_Keycode key;
    const char* shown;
  };
  const std::vector<StepCase> cases{
      {SDLK_UP, "42.01"},   {SDLK_DOWN, "41.99"},     {SDLK_PAGEUP, "43.00"},
      {SDLK_KP_PLUS, "43.00"}, {SDLK_PAGEDOWN, "41.00"}, {SDLK_KP_MINUS, "41.00"},
  };
  for (const StepCase& c : cases) {
    InputRig rig;
    input_type_angle(rig, "42");
    rig.send(input_down(c.key));
    EXPECT_EQ(rig.model.active_angle()->buffer(), c.shown) << SDL_GetKeyName(c.key);
  }
}

TEST(AngleField, WhileComposingEnterSendsNothing) {
  InputRig rig;
  input_type_angle(rig, "95");
  rig.send(input_text(SDL_EVENT_TEXT_EDITING, "9"));
  rig.send(input_down(SDLK_RETURN));
  EXPECT_FALSE(rig.model.modal_open());
}

// ---- Closing ----------------------------------------------------------------------

TEST(WindowClose, AQuitAsksTheModelAndStopsTheLoopWhenItMayClose) {
  for (const SDL_EventType type : {SDL_EVENT_QUIT, SDL_EVENT_WINDOW_CLOSE_REQUESTED}) {
    InputRig rig;
    rig.send(input_of(type));
    EXPECT_FALSE(rig.running);
    EXPECT_EQ(rig.ui, std::vector<Uint32>{static_cast<Uint32>(type)});
  }
}

// ---- Key chords ---------------------------------------------------------------------

TEST(KeyChord, NamesTheKeyAfterItsModifiers) {
  struct ChordCase {
    SDL_Keycode key;
    SDL_Keymod mod;
    const char* chord;  // null: none
  };
  const std::vector<ChordCase> cases{
      {SDLK_Z, SDL_KMOD_LGUI, "Ctrl+Z"},
      {SDLK_Z, SDL_KMOD_RCTRL | SDL_KMOD_LSHIFT, "Ctrl+Shift+Z"},
      {SDLK_F10, SDL_KMOD_RSHIFT, "Shift+F10"},
      {SDLK_7, SDL_KMOD_LALT, "Alt+7"},
      {SDLK_KP_ENTER, SDL_KMOD_NONE, "Enter"},
      {SDLK_ESCAPE, SDL_KMOD_NONE, "Esc"},
      {SDLK_LEFT, SDL_KMOD_CTRL, "Ctrl+Left"},
      {SDLK_TAB, SDL_KMOD_NONE, nullptr},
      {SDLK_SPACE, SDL_KMOD_CTRL, nullptr},
      {SDLK_DELETE, SDL_KMOD_NONE, nullptr},
  };
  for (const ChordCase& c : cases) {
    const SDL_Event event = input_down(c.key, c.mod);
    const std::optional<std::string> chord = detail::chord_of(event.key);
    if (c.chord == nullptr) {
      EXPECT_FALSE(chord.has_value()) << SDL_GetKeyName(c.key);
    } else {
      EXPECT_EQ(chord.value_or("(none)"), c.chord);
    }
  }
}

TEST(KeyChord, TheUiKeepsTheKeyboardButF5AndF6WithoutAModal) {
  InputRig rig;
  const WorkstationModel& model = rig.model;
  EXPECT_TRUE(detail::takes_application_key(SDLK_TAB, false, false, model));
  EXPECT_FALSE(detail::takes_application_key(SDLK_TAB, true, false, model));
  EXPECT_TRUE(detail::takes_application_key(SDLK_F5, true, false, model));
  EXPECT_TRUE(detail::takes_application_key(SDLK_F6, true, false, model));
  EXPECT_FALSE(detail::takes_application_key(SDLK_F5, true, true, model));
  rig.model.show_validation_modal("Busy.");
  EXPECT_FALSE(detail::takes_application_key(SDLK_F5, true, false, model));
}

TEST(KeyChord, ApplicationKeysByTheUisWantsAndAModal) {
  struct Case {
    std::uint32_t key;
    bool wants_keyboard;
    bool wants_text;
    bool modal;
    bool taken;
  };
  const Case cases[] = {
      {SDLK_A, false, false, false, true},   {SDLK_F5, true, true, false, false}, {SDLK_F5, true, false, false, true},
      {SDLK_F6, true, false, false, true},   {SDLK_F7, true, false, false, false}, {SDLK_A, true, false, false, false},
      {SDLK_F5, true, false, true, false},
  };
  for (const Case& c : cases) {
    shell::testing::Workstation station;
    if (c.modal) ASSERT_TRUE(station.model.dispatch("design.new", ""));
    ASSERT_EQ(station.model.modal_open(), c.modal);
    EXPECT_EQ(detail::takes_application_key(c.key, c.wants_keyboard, c.wants_text, station.model), c.taken)
        << c.key << " " << c.wants_keyboard << c.wants_text << c.modal;
  }
}

// F5 and F6 are the window's own keys, looked up in the command table: F5
// rebuilds whatever modifier is held; F6, when no chord of the model took
// it, cancels a job only while the job may be cancelled.
TEST(WindowKeys, F5RebuildsAndF6CancelsAJobThatMayBeCancelled) {
  InputRig rig;
  ASSERT_TRUE(rig.application.job_status().job_id.empty());
  ASSERT_FALSE(rig.application.command_enabled("job.cancel"));
  rig.model.show_validation_modal("Busy.");  // the modal keeps F6 from the model's chord
  const std::uint64_t seen = rig.model.journal_sequence();
  rig.send(input_down(SDLK_F6));
  // Nothing ran: no command was refused either.
  for (const JournalEntry& entry : rig.model.journal_since(seen)) {
    EXPECT_NE(entry.kind, JournalEntry::Kind::refusal) << entry.subject;
  }
  EXPECT_TRUE(rig.application.job_status().job_id.empty());
  rig.model.close_modal();

  // Held, the rebuild cannot finish before F6 reaches it.
  application::Application::JobHold hold = rig.application.hold_jobs();
  rig.send(input_down(SDLK_F5, SDL_KMOD_LCTRL));
  const application::JobStatus started = rig.application.job_status();
  ASSERT_FALSE(started.job_id.empty());
  ASSERT_TRUE(rig.application.command_enabled("job.cancel"));
  rig.model.show_validation_modal("Busy.");
  rig.send(input_down(SDLK_F6));
  const application::JobStatus after = rig.application.job_status();
  EXPECT_EQ(after.job_id, started.job_id);
  EXPECT_TRUE(after.cancel_requested || after.phase == application::JobPhase::cancelled);
  hold.release();
}

TEST(Pinch, OnlyFactorsBetweenTheBoundsGatherForTheViewport) {
  detail::take_viewport_pinch_scale();
  for (const float ignored : {0.05f, 20.0f, 0.0f, -2.0f, 25.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
    detail::feed_viewport_pinch_scale(ignored);
  }
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
  detail::feed_viewport_pinch_scale(2.0f);
  detail::feed_viewport_pinch_scale(1.5f);
  detail::feed_viewport_pinch_scale(0.06f);
  EXPECT_FLOAT_EQ(detail::take_viewport_pinch_scale(), 2.0f * 1.5f * 0.06f);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f) << "taken once";
}

// A new UI context, current and in its first frame.
ImGuiContext* input_ui_frame() {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(640.0f, 480.0f);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  ImGui::NewFrame();
  return context;
}

TEST(KeyChord, AnOpenPopupOfTheUiBlocksTheBindings) {
  EXPECT_FALSE(detail::menu_or_dialog_open()) << "no UI context";
  ImGuiContext* context = input_ui_frame();
  EXPECT_FALSE(detail::menu_or_dialog_open());
  ImGui::OpenPopup("input.popup");
  EXPECT_TRUE(detail::menu_or_dialog_open());
  if (ImGui::BeginPopup("input.popup")) ImGui::EndPopup();
  ImGui::Render();
  ImGui::DestroyContext(context);
}


// A field node, or a plain text box of no field when the id is empty, drawn
// each frame; click() gives it the keyboard as a user's click would.
struct BoxUnderTest {
  WidgetsHarness& ui;
  std::string id;
  char text[32] = "free text";
  detail::LedgerEntry box;

  void frame() {
    ui.frame([&] {
      if (id.empty()) {
        ImGui::InputText("##plain", text, sizeof text);
        box.x = ImGui::GetItemRectMin().x;
        box.y = ImGui::GetItemRectMin().y;
        box.w = ImGui::GetItemRectSize().x;
        box.h = ImGui::GetItemRectSize().y;
        return;
      }
      detail::draw_node(ui.station.model, *detail::node_named(ui.snapshot->root, id));
      for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
        if (entry.id == id && !entry.part && entry.item_id != 0) box = entry;
      }
    });
  }
  void click() {
    frame();
    ui.io().AddMousePosEvent(box.x + box.w / 2.0f, box.y + box.h / 2.0f);
    frame();
    ui.io().AddMouseButtonEvent(0, true);
    frame();
    ui.io().AddMouseButtonEvent(0, false);
    frame();
    frame();
  }
};

// Typing a number into a field lets through the keys only typed text would
// take, and the state ends with the frame that no longer has the field active.
TEST(KeyChord, TypingANumberIsToldApartFromTypingText) {
  WidgetsHarness ui;
  ui.station.application.set_selection(base::TierId::from_stable_name("desktop-starter-tier", "tier-1"),
                                       application::SelectionSource::program, false);
  BoxUnderTest box{ui, "inspector.tier.angle"};
  const auto command_of = [&](SDL_Keycode key, SDL_Keymod mod) {
    const SDL_Event press = input_down(key, mod);
    const std::optional<KeyBinding> binding = detail::take_workstation_key(press.key, ui.station.model);
    return binding ? std::string(binding->command) : std::string("(none)");
  };

  box.frame();
  EXPECT_FALSE(detail::typing_number_flag());
  EXPECT_EQ(command_of(SDLK_N, SDL_KMOD_CTRL), "project.new");

  box.click();
  ASSERT_TRUE(ui.io().WantTextInput);
  EXPECT_TRUE(detail::typing_number_flag());
  EXPECT_EQ(command_of(SDLK_P, SDL_KMOD_CTRL | SDL_KMOD_SHIFT), "liveFacet.new");
  EXPECT_EQ(command_of(SDLK_N, SDL_KMOD_CTRL), "(none)");

  box.id.clear();
  box.click();
  ASSERT_TRUE(ui.io().WantTextInput);
  EXPECT_FALSE(detail::typing_number_flag());
  EXPECT_EQ(command_of(SDLK_P, SDL_KMOD_CTRL | SDL_KMOD_SHIFT), "(none)");
  EXPECT_EQ(command_of(SDLK_N, SDL_KMOD_CTRL), "(none)");
}

// Ctrl+Z and Ctrl+Shift+Z in a box that shows the committed value, with
// nothing typed over it, take the history's steps: the box has no text of
// its own to undo. Once something is typed, or while the box shows a
// refused text, the keys are the box's; every other chord stays the box's
// throughout, and a text box that is not a field keeps them all. In the
// live facet and transform panels Undo from such a box is the panels' own
// Undo, which the open session answers.
TEST(KeyChord, UndoAndRedoReachTheHistoryFromABoxShowingTheCommittedValue) {
  struct Case {
    const char* what;
    const char* box;    // a field's id; empty: a text box that is not a field
    const char* typed;  // typed into the box after it took the keyboard
    bool refused;       // Enter sent the typed text and it was refused
    SDL_Keycode key;
    SDL_Keymod mod;
    const char* command;
    const char* session = "";  // a command that opens a session first, with its argument
    const char* argument = "";
  };
  const auto ctrl = SDL_KMOD_CTRL;
  const auto ctrl_shift = static_cast<SDL_Keymod>(SDL_KMOD_CTRL | SDL_KMOD_SHIFT);
  const Case cases[] = {
      {"undo from the angle's box", "inspector.tier.angle", "", false, SDLK_Z, ctrl, "edit.undo"},
      {"redo from the angle's box", "inspector.tier.angle", "", false, SDLK_Z, ctrl_shift, "edit.redo"},
      {"another chord stays the box's", "inspector.tier.angle", "", false, SDLK_N, ctrl, "(none)"},
      {"a number typed over it", "inspector.tier.angle", "4", false, SDLK_Z, ctrl, "(none)"},
      {"a refused number shown", "inspector.tier.angle", "4-4", true, SDLK_Z, ctrl, "(none)"},
      {"undo from a text field", "inspector.design.ri.working", "", false, SDLK_Z, ctrl, "edit.undo"},
      {"redo from a text field", "inspector.design.ri.working", "", false, SDLK_Z, ctrl_shift, "edit.redo"},
      {"a text typed over it", "inspector.design.ri.working", "Quartz", false, SDLK_Z, ctrl, "(none)"},
      {"a text box of no field", "", "", false, SDLK_Z, ctrl, "(none)"},
      {"undo from the transform panel's box", "transform.ratio", "", false, SDLK_Z, ctrl, "edit.undo",
       "transform.stretch"},
      {"a number typed in the transform panel", "transform.ratio", "2", false, SDLK_Z, ctrl, "(none)",
       "transform.stretch"},
      {"undo from the live facet panel's box", "live-facet.angle", "", false, SDLK_Z, ctrl, "edit.undo",
       "liveFacet.new", "pavilion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WidgetsHarness ui;
    ui.station.application.set_selection(base::TierId::from_stable_name("desktop-starter-tier", "tier-1"),
                                         application::SelectionSource::program, false);
    if (c.session[0] != '\0') ASSERT_TRUE(ui.station.model.dispatch(c.session, c.argument));
    BoxUnderTest box{ui, c.box};
    box.click();
    if (c.typed[0] != '\0') {
      ui.io().AddInputCharactersUTF8(c.typed);
      box.frame();
    }
    if (c.refused) {
      ui.io().AddKeyEvent(ImGuiKey_Enter, true);
      box.frame();
      ui.io().AddKeyEvent(ImGuiKey_Enter, false);
      box.frame();
      ASSERT_EQ(ui.node(box.id).draft, c.typed);
      box.click();
    }
    ASSERT_TRUE(ui.io().WantTextInput);
    const SDL_Event press = input_down(c.key, c.mod);
    const std::optional<KeyBinding> binding = detail::take_workstation_key(press.key, ui.station.model);
    EXPECT_EQ(binding ? std::string(binding->command) : std::string("(none)"), c.command);
  }
}

// ---- The palette key ---------------------------------------------------------

TEST(PaletteKey, CtrlOrCmdKTogglesThePaletteAndOpensItAfresh) {
  struct Case {
    const char* name;
    SDL_Keymod mod;
    bool repeat;
    bool modal;
    bool was_open;
    bool open_after;
  };
  const Case cases[] = {
      {"Ctrl+K opens", SDL_KMOD_LCTRL, false, false, false, true},
      {"Cmd+K opens", SDL_KMOD_LGUI, false, false, false, true},
      {"Ctrl+K closes", SDL_KMOD_LCTRL, false, false, true, false},
      {"Ctrl+Shift+K is not the key", static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT), false, false, false,
       false},
      {"Ctrl+Alt+K is not the key", static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LALT), false, false, false,
       false},
      {"K alone is typing", SDL_KMOD_NONE, false, false, false, false},
      {"a held key does not flicker", SDL_KMOD_LCTRL, true, false, false, false},
      {"a modal keeps it closed", SDL_KMOD_LCTRL, false, true, false, false},
  };
  for (const Case& c : cases) {
    InputRig rig;
    if (c.modal) rig.model.show_validation_modal("Something to confirm.");
    rig.panels.palette.open = c.was_open;
    rig.panels.palette.selected = 7;
    std::strcpy(rig.panels.palette.query.data(), "crown");
    rig.send(input_down(SDLK_K, c.mod, c.repeat));
    EXPECT_EQ(rig.panels.palette.open, c.open_after) << c.name;
    const bool toggled = c.was_open != c.open_after;
    // A toggle is the palette's alone; any other K goes on to the UI.
    EXPECT_EQ(rig.ui.empty(), toggled) << c.name;
    if (c.open_after && !c.was_open) {
      EXPECT_TRUE(rig.panels.palette.focus_input) << c.name;
      EXPECT_EQ(rig.panels.palette.selected, 0) << c.name;
      EXPECT_EQ(rig.panels.palette.query[0], '\0') << c.name;
    }
  }
}

TEST(PaletteKey, ATextFieldWantingTheKeysKeepsItClosedButNotOpen) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().WantTextInput = true;
  {
    InputRig rig;
    rig.send(input_down(SDLK_K, SDL_KMOD_LCTRL));
    EXPECT_FALSE(rig.panels.palette.open);
  }
  {
    // The palette's own query field has the keys while it is open.
    InputRig rig;
    rig.panels.palette.open = true;
    rig.send(input_down(SDLK_K, SDL_KMOD_LCTRL));
    EXPECT_FALSE(rig.panels.palette.open);
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

TEST(KeyChord, WhileANumberIsTypedTheBindingsKeptFromNumbersDoNotFire) {
  InputRig rig;
  const SDL_Event undo = input_down(SDLK_Z, SDL_KMOD_LCTRL);
  detail::typing_number_flag() = false;
  const std::optional<KeyBinding> idle = detail::take_workstation_key(undo.key, rig.model);
  ASSERT_TRUE(idle.has_value());
  EXPECT_EQ(idle->command, "edit.undo");
  detail::typing_number_flag() = true;
  EXPECT_FALSE(detail::take_workstation_key(undo.key, rig.model).has_value())
      << "undo while a number is typed belongs to the field";
  detail::typing_number_flag() = false;
}

TEST(KeyChord, KeysWithoutAChordTriggerNoBinding) {
  InputRig rig;
  for (const SDL_Keycode key : {SDLK_TAB, SDLK_SPACE, SDLK_DELETE}) {
    const SDL_Event press = input_down(key, SDL_KMOD_NONE);
    EXPECT_FALSE(detail::take_workstation_key(press.key, rig.model).has_value()) << SDL_GetKeyName(key);
  }
}

// ---- The panes' keys behind an overlay -----------------------------------------

// The facet table's rows, in order.
std::vector<std::string> input_table_rows(WorkstationModel& model) {
  std::vector<std::string> rows;
  const auto snapshot = model.snapshot();
  const Node* table = snapshot != nullptr ? detail::node_named(snapshot->root, ids::facet_table) : nullptr;
  if (table == nullptr) return rows;
  for (const Node& child : table->children) {
    if (child.role == Role::row) rows.push_back(child.id);
  }
  return rows;
}

// The row of the selected facet; empty when no facet is selected.
std::string input_selected_row(WorkstationModel& model) {
  const auto* facet = std::get_if<domain::FacetSemanticId>(&model.work().selection().primary);
  return facet != nullptr ? "facet." + facet->to_string() : std::string();
}

// The keyboard on the facet table with `row` selected.
void keyboard_on_table_row(InputRig& rig, const std::string& row) {
  ASSERT_TRUE(static_cast<bool>(rig.model.dispatch("selection.facet", "table:" + row.substr(6)))) << row;
  rig.model.focus().activate(FocusDomain::panels, ids::facet_table);
}

// A UI context whose menu popup stays open while the case's keys are sent.
class OpenUiMenu {
 public:
  OpenUiMenu() : context_(input_ui_frame()) { ImGui::OpenPopup("input.menu"); }
  ~OpenUiMenu() {
    if (ImGui::BeginPopup("input.menu")) ImGui::EndPopup();
    ImGui::Render();
    ImGui::DestroyContext(context_);
  }
  OpenUiMenu(const OpenUiMenu&) = delete;
  OpenUiMenu& operator=(const OpenUiMenu&) = delete;

 private:
  ImGuiContext* context_;
};

// What stands over the panes in a case of the overlay tables: an overlay
// with keys of its own, or nothing.
enum class Over { nothing, palette, welcome_hub, studio, modal, keyboard_menu, ui_menu };

struct OverCase {
  const char* name;
  Over over;
  bool reaches_ui;  // the overlay's keys go on to the UI, where it reads them
  Workspace workspace = Workspace::design;  // the studio's, for a studio
};

// Opens the case's overlay over the rig; a UI menu lives in `ui_menu`.
void open_overlay(InputRig& rig, const OverCase& c, std::optional<OpenUiMenu>& ui_menu) {
  switch (c.over) {
    case Over::nothing: break;
    case Over::palette: detail::open_palette(rig.panels.palette); break;
    case Over::welcome_hub: rig.panels.welcome.open = true; break;
    case Over::studio: rig.panels.workspace = c.workspace; break;
    case Over::modal: rig.model.show_validation_modal("Something to confirm."); break;
    case Over::keyboard_menu:
      rig.send(input_down(SDLK_LALT));
      rig.send(input_up(SDLK_LALT));
      ASSERT_TRUE(rig.model.menu_keys().has_value());
      break;
    case Over::ui_menu: ui_menu.emplace(); break;
  }
}

// Every studio's window covers the panes.
const std::vector<OverCase> studio_overlays{
    {"the Bench's window", Over::studio, true, Workspace::bench},
    {"the Cut Studio's window", Over::studio, true, Workspace::cut},
    {"the Optical Lab's window", Over::studio, true, Workspace::optics},
    {"the Rough Studio's window", Over::studio, true, Workspace::rough},
    {"the Pattern Library's window", Over::studio, true, Workspace::library},
};

// With the keyboard on the facet table, an overlay with keys of its own
// keeps every key the panes would take: the table's row and the panels'
// focus stay as they were, and the key goes on to the overlay. With none
// open, Down walks to the next row.
TEST(OverlayKeys, BehindAnOverlayWithKeysOfItsOwnNoPaneTakesAKey) {
  std::vector<OverCase> cases{
      {"nothing", Over::nothing, false},
      {"the command palette", Over::palette, true},
      {"the welcome hub", Over::welcome_hub, true},
      {"a modal", Over::modal, true},
      {"the keyboard's walk of the menus", Over::keyboard_menu, false},
      {"a menu of the UI", Over::ui_menu, true},
  };
  cases.insert(cases.end(), studio_overlays.begin(), studio_overlays.end());
  // The panes' own keys: the table's walk and the panels' focus keys.
  const SDL_Keycode pane_keys[] = {SDLK_DOWN, SDLK_UP, SDLK_TAB, SDLK_HOME, SDLK_END, SDLK_RETURN};
  for (const OverCase& c : cases) {
    InputRig rig;
    const std::vector<std::string> rows = input_table_rows(rig.model);
    ASSERT_GE(rows.size(), 3u) << "the starter's table";
    keyboard_on_table_row(rig, rows[1]);
    std::optional<OpenUiMenu> ui_menu;
    open_overlay(rig, c, ui_menu);
    const FocusDomain domain = rig.model.focus().domain();
    if (c.over == Over::nothing) {
      rig.send(input_down(SDLK_DOWN));
      EXPECT_EQ(input_selected_row(rig.model), rows[2]) << c.name;
      EXPECT_EQ(rig.model.focus().focused(), ids::facet_table) << c.name;
      EXPECT_TRUE(rig.ui.empty()) << c.name << ": the table took Down";
      continue;
    }
    for (const SDL_Keycode key : pane_keys) {
      rig.ui.clear();
      rig.send(input_down(key));
      const char* name = SDL_GetKeyName(key);
      EXPECT_EQ(input_selected_row(rig.model), rows[1]) << c.name << ", " << name;
      if (domain == FocusDomain::panels) {
        EXPECT_EQ(rig.model.focus().domain(), FocusDomain::panels) << c.name << ", " << name;
        EXPECT_EQ(rig.model.focus().focused(), ids::facet_table) << c.name << ", " << name;
      }
      if (c.reaches_ui) {
        EXPECT_EQ(rig.ui, std::vector<Uint32>{SDL_EVENT_KEY_DOWN}) << c.name << ", " << name;
      }
    }
  }
}

// The window's own keys still work behind an overlay that keeps the panes'
// keys, with the keyboard left on the facet table (a modal would move it
// out of the panes first): F5 starts a rebuild, held so that it is seen
// running, and the table keeps its row and the keyboard.
TEST(OverlayKeys, BehindAnOverlayOverTheTableF5StartsARebuild) {
  std::vector<OverCase> cases{
      {"the command palette", Over::palette, true},
      {"the welcome hub", Over::welcome_hub, true},
      {"a menu of the UI", Over::ui_menu, true},
  };
  cases.insert(cases.end(), studio_overlays.begin(), studio_overlays.end());
  for (const OverCase& c : cases) {
    InputRig rig;
    const std::vector<std::string> rows = input_table_rows(rig.model);
    ASSERT_GE(rows.size(), 2u) << "the starter's table";
    keyboard_on_table_row(rig, rows[1]);
    std::optional<OpenUiMenu> ui_menu;
    open_overlay(rig, c, ui_menu);
    ASSERT_EQ(rig.model.focus().domain(), FocusDomain::panels) << c.name;
    ASSERT_TRUE(rig.application.job_status().job_id.empty()) << c.name;
    application::Application::JobHold hold = rig.application.hold_jobs();
    rig.send(input_down(SDLK_F5));
    EXPECT_FALSE(rig.application.job_status().job_id.empty()) << c.name << ": F5 started no rebuild";
    hold.release();
    EXPECT_EQ(input_selected_row(rig.model), rows[1]) << c.name;
    EXPECT_EQ(rig.model.focus().focused(), ids::facet_table) << c.name;
  }
}

// Up on the table's first row and Down on its last keep that row selected
// and the keyboard on the table; the key is the table's either way.
TEST(OverlayKeys, UpOnTheFirstRowAndDownOnTheLastKeepThatRow) {
  struct Case {
    const char* name;
    bool last;
    SDL_Keycode key;
  };
  for (const Case& c : {Case{"Up on the first row", false, SDLK_UP}, Case{"Down on the last row", true, SDLK_DOWN}}) {
    InputRig rig;
    const std::vector<std::string> rows = input_table_rows(rig.model);
    ASSERT_GE(rows.size(), 2u) << "the starter's table";
    const std::string& row = c.last ? rows.back() : rows.front();
    keyboard_on_table_row(rig, row);
    rig.send(input_down(c.key));
    rig.send(input_down(c.key, SDL_KMOD_NONE, true));
    EXPECT_EQ(input_selected_row(rig.model), row) << c.name;
    EXPECT_EQ(rig.model.focus().domain(), FocusDomain::panels) << c.name;
    EXPECT_EQ(rig.model.focus().focused(), ids::facet_table) << c.name;
    EXPECT_TRUE(rig.ui.empty()) << c.name;
  }
}

// The Inspector's angle field being edited under the palette: its keys are
// the palette's, so the typed angle is neither stepped, set nor cancelled.
TEST(OverlayKeys, BehindThePaletteTheAngleFieldTakesNoKey) {
  InputRig rig;
  input_type_angle(rig, "42");
  detail::open_palette(rig.panels.palette);
  for (const SDL_Keycode key : {SDLK_UP, SDLK_DOWN, SDLK_PAGEUP, SDLK_KP_MINUS, SDLK_RETURN, SDLK_ESCAPE}) {
    rig.send(input_down(key));
    ASSERT_NE(rig.model.active_angle(), nullptr) << SDL_GetKeyName(key);
    EXPECT_EQ(rig.model.active_angle()->buffer(), "42") << SDL_GetKeyName(key);
    EXPECT_TRUE(rig.model.active_angle()->editing()) << SDL_GetKeyName(key);
    EXPECT_FALSE(rig.model.modal_open()) << SDL_GetKeyName(key);
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
