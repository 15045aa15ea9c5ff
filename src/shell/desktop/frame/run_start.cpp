// Start-up of a run: the crash report and the last stop's notice, the test
// faults and the UI script, the Work and the workstation model over it,
// then SDL, the window placed as the preferences say, the UI and the
// presenter, and what the frames need before the first.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/desktop/frame/run_state.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr const char* window_title = "Korvand \xE2\x80\x94 Plan Workspace";

volatile int* volatile nowhere = nullptr;

// The injected crash: a real fault (not the undefined-behaviour checker's
// report of one) that the crash report must catch and name.
__attribute__((no_sanitize_undefined)) void write_through_null() { *nowhere = 1; }

// Tells the user that a file named on the command line could not be read:
// the line for the log, and the message box of an interactive run.
void tell_user_of_file(bool interactive, const char* title, const std::string& words) {
  diagnostic("dialog_words", "note", words);
  if (interactive) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, words.c_str(), nullptr);
}

// The words of a refusal from reading a file: the first failure's.
std::string refusal_words(const base::Diagnostics& found) {
  const base::Diagnostic* first = terms::first_error(found);
  return first == nullptr ? std::string() : terms::refusal(*first);
}

std::string refusal_detail(const std::filesystem::path& file, const base::Diagnostics& found) {
  const base::Diagnostic* first = terms::first_error(found);
  return first == nullptr ? std::string() : terms::file_refusal_detail(file.string(), *first);
}

std::optional<NumericLocale> numeric_locale(std::string_view locale) {
  if (locale == "en-US") return NumericLocale::en_us;
  if (locale == "de-DE") return NumericLocale::de_de;
  return std::nullopt;
}

// The start ends here: the finish settles `code`.
void end_start(RunState& state, int code) {
  state.ended = code;
  state.running = false;
}

// The crash report, and the notice of how the last run stopped; the note
// must be read before anything can fail.
void begin_crash_report(const RunState& state) {
  std::filesystem::path note = state.options.crash_note;
  if (note.empty() && state.interactive) {
    // SDL needs no initialisation for this, and start-up has not reached
    // SDL yet.
    if (char* folder = SDL_GetPrefPath("Korvand", "Korvand"); folder != nullptr) {
      note = std::filesystem::path(folder) / "last-stop.json";
      SDL_free(folder);
    }
  }
  install_crash_report({note});

  if (const std::string previous = take_previous_stop(note); !previous.empty()) {
    const StopNotice notice = stop_notice(previous);
    diagnostic("previous_stop", "warning", notice.detail_message);
    diagnostic("dialog_words", "note", notice.dialog_message);
    if (state.interactive) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Korvand stopped the last time",
                               notice.dialog_message.c_str(), nullptr);
    }
  }
}

// The UI script and what it decides of the run; false when it could not be
// read.
bool read_script(RunState& state) {
  Options& options = state.options;
  if (!options.ui_script.empty()) {
    base::Expected<UiScript> loaded = load_ui_script(options.ui_script);
    if (!loaded) {
      diagnostic("ui_script_invalid", "error",
                 loaded.error().empty() ? std::string("The UI script could not be read.")
                                        : loaded.error().front().code.string());
      return false;
    }
    state.script = std::move(*loaded);
    std::optional<UiScript>& script = state.script;
    if (options.window_width > 0 && options.window_height > 0) {
      script->width = options.window_width;
      script->height = options.window_height;
    }
    if (options.import_design.empty()) options.import_design = script->import_design;
    if (!script->locale.empty()) options.locale = script->locale;
  }
  if (state.script) {
    state.capture_dir =
        options.capture_dir.empty() ? default_capture_dir(state.script->name) : options.capture_dir;
    state.refusal = state.script->handoff;
    if (const char* handoff = std::getenv("ORVEL_UI_HANDOFF"); state.refusal.empty() && handoff != nullptr) {
      state.refusal = handoff;
    }
  }
  return true;
}

// The Work of the run: the starter project, or the requested project file.
// The exit code when the run must end, else 0.
int build_work(RunState& state) {
  const Options& options = state.options;
  state.application.emplace(first_work(options), state.context, nullptr, std::vector<base::Diagnostic>{},
                            nullptr, nullptr);
  if (options.project.empty()) return 0;
  auto opened = application::Application::open(options.project, archive::Limits{}, state.context, nullptr,
                                               nullptr, nullptr);
  if (opened) {
    state.application.reset();
    state.application.emplace(std::move(*opened));
    return 0;
  }
  const std::string detail = refusal_detail(options.project, opened.error());
  diagnostic("project_open_failed", "error",
             "Requested project could not be opened" + (detail.empty() ? std::string(".") : ": " + detail));
  tell_user_of_file(state.interactive, "Korvand could not open the project",
                    unopened_project_words(options.project, refusal_words(opened.error())));
  return options.smoke ? 0 : 2;
}

// The workstation model over the Work: its ports, locale, project path,
// the imported design, the first tier selected and the saved layout. The
// exit code when the run must end, else 0.
int start_model(RunState& state) {
  const Options& options = state.options;
  application::Application& application = *state.application;
  WorkstationModel& model = state.model.emplace(application, state.context);
  const ComposedPorts ports = compose(Composition{state.script.has_value(), state.capture_dir, state.refusal});
  model.set_ports({ports.opener, ports.print_directory});

  const std::optional<NumericLocale> locale = numeric_locale(options.locale);
  if (!locale) {
    diagnostic("unsupported_numeric_locale", "error",
               "Only en-US and de-DE are admitted for this slice.");
    return 64;
  }
  model.set_numeric_locale(*locale);
  model.set_project_path(options.project);

  if (!options.import_design.empty()) {
    const auto imported = model.dispatch("project.importDesign", options.import_design.string());
    if (!imported) {
      const auto& found = imported.error();
      const base::Diagnostic* first = terms::first_error(found);
      diagnostic("design_import_failed", "error",
                 first == nullptr ? std::string("Design import failed.")
                                  : first->code.string() + ": " + refusal_detail(options.import_design, found));
      const bool ends = options.smoke || state.script.has_value();
      tell_user_of_file(state.interactive, "Korvand could not import the design",
                        unimported_design_words(options.import_design, refusal_words(found), !ends));
      if (ends) return 13;
    }
  }
  // The first tier the current design is cut by (an imported design is
  // current), not the first of its stored list.
  const domain::Design* shown = application.current_design();
  if (shown == nullptr && !application.project().designs.empty()) shown = &application.project().designs.front();
  if (const domain::Tier* first = shown != nullptr ? first_tier(*shown) : nullptr) {
    model.select_tier(first->id, application::SelectionSource::tree);
  }
  if (!options.layout.empty()) {
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(options.layout, ignored))) {
      if (auto layout = load_layout(options.layout)) model.set_layout(std::move(*layout));
    }
  }
  return 0;
}

// SDL's video and events. False when they did not start; the run then
// ends unless it is a smoke run, which goes on to its headless check.
bool start_sdl(RunState& state) {
  const StartContext start{*state.faults, state.interactive};
  // Asked for on the command line, so it outranks SDL_VIDEO_DRIVER.
  if (state.options.force_no_display) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  reassert_crash_report();
  enter_stage(StartStage::sdl_init);
  const bool sdl_started =
      !state.faults->fails(StartStage::sdl_init) && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (!sdl_started) {
    const StartFailure failure = failure_of(start, StartStage::sdl_init, sdl_error());
    diagnostic("sdl_initialization_failed", "error", failure.words());
    state.model->degrade_renderer("SDL video initialization failed.");
    tell_user(start, failure, nullptr);
  }
  return sdl_started;
}

// The window, placed and sized as an interactive run's preferences (which
// only such a run reads, and at its end writes) or the script say. The exit
// code when the run must end there, else none.
std::optional<int> open_window(RunState& state, bool sdl_started) {
  const StartContext start{*state.faults, state.interactive};
  const bool interactive = state.interactive;
  UserPreferences& preferences = state.preferences;
  if (interactive) {
    if (char* folder = SDL_GetPrefPath("Korvand", "Korvand"); folder != nullptr) {
      state.preferences_path = std::filesystem::path(folder) / "preferences.json";
      SDL_free(folder);
      preferences = load_user_preferences(state.preferences_path);
    }
  }
  std::int32_t window_x = -1;
  std::int32_t window_y = -1;
  std::int32_t window_width = 1280;
  std::int32_t window_height = 800;
  if (interactive) {
    window_x = preferences.window_x;
    window_y = preferences.window_y;
    window_width = preferences.window_width;
    window_height = preferences.window_height;
    if (sdl_started) clamp_window_to_displays(window_x, window_y, window_width, window_height);
  }
  if (state.script) {
    window_width = state.script->width;
    window_height = state.script->height;
  }
  const bool maximised = interactive && preferences.window_maximized;

  Screen& screen = state.screen;
  SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (!interactive) flags |= SDL_WINDOW_HIDDEN;
  if (maximised) flags |= SDL_WINDOW_MAXIMIZED;
  reassert_crash_report();
  enter_stage(StartStage::window);
  // Without SDL started there is no window to make (SDL would quietly start
  // its video for it, hiding the failure the smoke run is to decide on).
  if (sdl_started && !state.faults->fails(StartStage::window)) {
    screen.window = SDL_CreateWindow(window_title, window_width, window_height, flags);
  }
  if (screen.window != nullptr && interactive && window_x >= 0 && window_y >= 0 && !maximised) {
    SDL_SetWindowPosition(screen.window, window_x, window_y);
  }
  if (screen.window == nullptr) {
    const StartFailure failure = failure_of(start, StartStage::window, sdl_error());
    diagnostic("window_creation_failed", "error", failure.words());
    tell_user(start, failure, nullptr);
    state.model->degrade_renderer("No display was available; headless model passed.");
    // A scripted smoke run checks its script on the window; without one
    // nothing was checked, so only a smoke run without a script may pass on
    // the model alone.
    if (!state.options.smoke || state.script.has_value()) {
      SDL_Quit();
      return 4;
    }
    const bool snapshot = state.model->snapshot() != nullptr;
    constexpr const char* headless = "Desktop window unavailable; semantic fallback exercised.";
    if (snapshot) diagnostic("headless_smoke_passed", "warning", headless);
    else diagnostic("headless_smoke_failed", "error", headless);
    SDL_Quit();
    return snapshot ? 0 : 4;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  diagnostic("video_driver", "note", driver == nullptr ? "unknown" : driver);
  return std::nullopt;
}

// The UI over the window and the presenter under it: the GPU one when it
// starts, else the software one. The exit code when the run must end,
// else 0.
int start_presenter(RunState& state) {
  const Options& options = state.options;
  const StartContext start{*state.faults, state.interactive};
  Screen& screen = state.screen;
  WorkstationModel& model = *state.model;
  create_ui_context();
  screen.ui_context = true;
  const bool fonts_loaded = load_fonts();
  theme::apply_studio_style();

  std::string reason = options.software_renderer
                           ? "the software presenter was asked for (--software-renderer)"
                           : "no display";
  if (!options.software_renderer && !options.force_no_display) {
    reassert_crash_report();
    StartFailure failure;
    screen.gpu = GpuPresenter::create(screen.window, failure, *state.faults);
    if (screen.gpu == nullptr) {
      diagnostic("gpu_renderer_unavailable", "warning", failure.words());
      reason = failure.words();
    }
  }
  if (screen.gpu != nullptr) {
    enter_stage(StartStage::imgui_platform);
    if (state.faults->fails(StartStage::imgui_platform) || !ImGui_ImplSDL3_InitForOther(screen.window)) {
      report_start_failure(start, StartStage::imgui_platform, "imgui_sdl_initialization_failed",
                           "Dear ImGui SDL3 platform backend failed.", screen.window);
      screen.close();
      return 6;
    }
    screen.ui_platform = true;
    start_gpu_view(options, *screen.gpu, state.viewport_panel.emplace(true), model, state.adapter_type);
  } else if (const int code = software_path(start, screen, model, reason); code != 0) {
    screen.close();
    return code;
  }
  if (fonts_loaded) {
    diagnostic("inter_freetype_ready", "note", "Hash-admitted Inter Regular loaded through Dear ImGui.");
  } else {
    diagnostic("inter_freetype_load_failed", "error", "Hash-admitted Inter Regular could not be loaded.");
  }
  if (screen.gpu == nullptr) {
    diagnostic("renderer_degraded", "warning", "No GPU renderer available; neutral reference fallback.");
  }
  diagnostic("accessibility_backend", "note",
             "Product semantic snapshot backend active; no live OS bridge.");
  return 0;
}

// What the frames need before the first: the reference backend of the
// software presenter, the script's runner, the panels' memory and the
// event handler.
void prepare_frames(RunState& state) {
  const Options& options = state.options;
  Screen& screen = state.screen;
  WorkstationModel& model = *state.model;
  renderer::conformance::ReferenceBackend& backend = state.backend.emplace(state.context);
  if (screen.gpu == nullptr) {
    if (backend.initialize(reference_display)) {
      state.software_viewport = std::make_unique<SoftwareViewport>(screen.renderer, backend);
      state.software_viewport->attach_viewport(viewport_pane(state.viewport_panel.emplace(false)));
    } else {
      model.degrade_renderer("Neutral reference renderer initialization failed.");
    }
  }

  if (state.script) {
    state.runner.emplace(std::move(*state.script), state.capture_dir, screen.gpu != nullptr ? "gpu" : "software",
                         std::string(options.build_stamp), options.ui_script.parent_path());
    state.dialogs.park_requests(true);
    state.runner->answer_dialogs_with([&dialogs = state.dialogs](std::string_view command,
                                                                  const std::filesystem::path& path) {
      return dialogs.answer_parked(command, path);
    });
    // A script counts frames, not time: a blinking caret would show or not
    // in a capture depending on how loaded the machine was.
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
  }
  state.window_id = SDL_GetWindowID(screen.window);

  PanelMemory& panels = state.panels;
  panels.preferences = state.preferences;
  panels.welcome.open =
      welcome_opens_at_start({SDL_getenv("ORVEL_OPEN_WELCOME"), state.interactive, !options.project.empty(),
                              !options.import_design.empty(), state.preferences.show_welcome_on_startup});
  if (const char* palette = SDL_getenv("ORVEL_OPEN_PALETTE"); palette != nullptr && palette[0] != '\0') {
    // Only the flags: the query and selection start as constructed.
    panels.palette.open = true;
    panels.palette.focus_input = true;
  }
  state.events.emplace(EventTargets{model, *state.application, state.dialogs, screen.window, state.running, panels,
                                    [](const SDL_Event& event) { ImGui_ImplSDL3_ProcessEvent(&event); }});
  enter_stage(StartStage::first_frame);
  if (state.faults->crash) write_through_null();
  state.completed_frames.emplace(state.context, metric("frame.desktop.completed_count"));
  state.last_frame_end = SDL_GetTicksNS();
}

}  // namespace

std::unique_ptr<RunState> start_run(const Options& given) {
  auto state = std::make_unique<RunState>();
  state->options = given;
  state->interactive = interactive_run(state->options);
  // Smoke and scripted runs must see each studio result at a fixed frame.
  studio_async_flag() = state->interactive;
  begin_crash_report(*state);

  state->faults = StartFaults::parse(state->options.inject_start_failure);
  if (!state->faults) {
    std::fputs("invalid --inject-start-failure value\n", stderr);
    end_start(*state, 64);
    return state;
  }
  state->outputs = ExitOutputs{state->options.smoke, state->options.performance_trace,
                               state->options.performance_bundle, {}};
  if (!state->outputs.performance_trace.empty() || !state->outputs.performance_bundle.empty()) {
    state->outputs.collector = std::make_shared<instrumentation::InMemoryCollector>(65536);
    state->context = instrumentation::Context(state->outputs.collector,
                                              std::make_shared<instrumentation::SteadyClock>());
  }
  if (!read_script(*state)) {
    end_start(*state, 14);
    return state;
  }
  if (const int code = build_work(*state); code != 0) {
    end_start(*state, code);
    return state;
  }
  if (const int code = start_model(*state); code != 0) {
    end_start(*state, code);
    return state;
  }
  const bool sdl_started = start_sdl(*state);
  if (!sdl_started && !state->options.smoke) {
    SDL_Quit();
    end_start(*state, 3);
    return state;
  }
  if (const std::optional<int> code = open_window(*state, sdl_started)) {
    end_start(*state, *code);
    return state;
  }
  if (const int code = start_presenter(*state); code != 0) {
    end_start(*state, code);
    return state;
  }
  prepare_frames(*state);
  return state;
}

}  // namespace orvel::shell::desktop::detail
