// The run: from the parsed options to the exit code. Start-up builds the
// Work and the workstation model, then opens the window with the UI and the
// GPU presenter, or the software presenter when there is none; the frame
// loop feeds the input to the workstation, draws it and presents it until
// the run kind says stop (falling back to the software presenter for good
// when the GPU device is lost beyond recovery); shutdown takes the last
// snapshot and settles the code.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/detail/ui_script.hpp"
#include "shell/desktop/detail/input.hpp"
#include "shell/desktop/detail/drawn_report.hpp"
#include "shell/desktop/detail/frame_pacing.hpp"
#include "shell/desktop/detail/software_glyphs.hpp"
#include "shell/desktop/detail/software_pictures.hpp"
#include "shell/desktop/detail/still_pictures.hpp"
#include "shell/desktop/detail/start_files.hpp"
#include "shell/desktop/detail/studio_async_slot.hpp"
#include "shell/desktop/detail/workstation_frame.hpp"

namespace orvel::shell::desktop {
namespace {

using namespace detail;

constexpr const char* window_title = "Korvand \xE2\x80\x94 Plan Workspace";

// Studio workers cannot be cancelled: the end of a run lets a short one
// finish and does not let a long one hold up the exit.
constexpr std::chrono::milliseconds studio_shutdown_bound{2000};

// Another library may have put its own fatal-signal handlers over ours.
void reassert_crash_report() {
  const std::string replaced = keep_crash_report();
  if (!replaced.empty()) {
    diagnostic("crash_report_replaced", "warning",
               replaced + " replaced Korvand's crash report; Korvand's was put back.");
  }
}

struct StartContext {
  const StartFaults& faults;
  bool interactive = false;
};

StartFailure failure_of(const StartContext& start, StartStage stage, std::string detail) {
  StartFailure failure;
  failure.stage = stage;
  failure.detail = start.faults.fails(stage) ? std::string(StartFaults::injected) : std::move(detail);
  return failure;
}

void tell_user(const StartContext& start, const StartFailure& failure, SDL_Window* parent) {
  diagnostic("dialog_words", "note", failure.user_words());
  if (start.interactive) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Korvand could not start",
                             failure.user_words().c_str(), parent);
  }
}

void report_start_failure(const StartContext& start, StartStage stage, std::string_view code,
                          std::string detail, SDL_Window* parent) {
  const StartFailure failure = failure_of(start, stage, std::move(detail));
  diagnostic(code, "error", failure.words());
  tell_user(start, failure, parent);
}

volatile int* volatile nowhere = nullptr;

// The injected crash: a real fault (not the undefined-behaviour checker's
// report of one) that the crash report must catch and name.
__attribute__((no_sanitize_undefined)) void write_through_null() { *nowhere = 1; }

std::string sdl_error() {
  const char* error = SDL_GetError();
  return error == nullptr ? std::string() : std::string(error);
}

// The window, the UI and the presenter of a run, torn down in reverse.
struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<GpuPresenter> gpu;
  std::unique_ptr<detail::SoftwarePictures> pictures;  // the software presenter's
  bool ui_context = false;
  bool ui_platform = false;
  bool ui_renderer = false;  // the SDL renderer backend of the software path

  void close() {
    gpu.reset();
    detail::still_picture_images() = {};
    pictures.reset();
    if (ui_renderer) ImGui_ImplSDLRenderer3_Shutdown();
    ui_renderer = false;
    if (ui_platform) ImGui_ImplSDL3_Shutdown();
    ui_platform = false;
    if (ui_context) ImGui::DestroyContext();
    ui_context = false;
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
  }
};

// The software presenter: SDL's "software" 2-D renderer under the UI's SDL
// backends. 0 when ready, else the exit code of the stage that failed.
int software_path(const StartContext& start, Screen& screen, WorkstationModel& model,
                  const std::string& reason) {
  SDL_Window* window = screen.window;
  SDL_Renderer*& renderer = screen.renderer;
  reassert_crash_report();
  enter_stage(StartStage::software_renderer);
  // The software renderer draws into the window's plain framebuffer; an
  // accelerated one would load the GL stack for nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!start.faults.fails(StartStage::software_renderer)) renderer = SDL_CreateRenderer(window, "software");
  if (renderer == nullptr) {
    report_start_failure(start, StartStage::software_renderer, "ui_renderer_initialization_failed",
                         sdl_error(), window);
    return 5;
  }
  const char* name = SDL_GetRendererName(renderer);
  const std::string renderer_name = name == nullptr ? std::string("unknown") : std::string(name);
  diagnostic("ui_renderer", "note", renderer_name);
  model.set_software_presenter("SDL's " + renderer_name + " renderer, drawing the reference view",
                               reason);

  enter_stage(StartStage::imgui_platform);
  if (start.faults.fails(StartStage::imgui_platform) ||
      !ImGui_ImplSDL3_InitForSDLRenderer(window, renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    report_start_failure(start, StartStage::imgui_platform, "imgui_sdl_initialization_failed",
                         "Dear ImGui SDL3 platform backend failed.", window);
    return 6;
  }
  enter_stage(StartStage::imgui_renderer);
  if (start.faults.fails(StartStage::imgui_renderer) || !ImGui_ImplSDLRenderer3_Init(renderer)) {
    ImGui_ImplSDL3_Shutdown();
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    report_start_failure(start, StartStage::imgui_renderer, "imgui_renderer_initialization_failed",
                         "Dear ImGui SDLRenderer3 backend failed.", window);
    return 7;
  }
  screen.ui_platform = true;
  screen.ui_renderer = true;
  screen.pictures = std::make_unique<detail::SoftwarePictures>(renderer);
  detail::still_picture_images() = [pictures = screen.pictures.get()](const detail::StillPicture& picture,
                                                                      const ImDrawList& into) {
    return pictures->image(picture, into);
  };
  return 0;
}

void create_ui_context() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_DockingEnable;
  io.ConfigFlags &= ~ImGuiConfigFlags_ViewportsEnable;
  io.IniFilename = nullptr;  // the workstation keeps its own layout
  // No key combination may cycle the UI's windows: Ctrl+Tab belongs to the
  // workstation.
  ImGuiContext& context = *ImGui::GetCurrentContext();
  context.ConfigNavWindowingKeyNext = 0;
  context.ConfigNavWindowingKeyPrev = 0;
}

// The Inter faces beside the program, else the build's own; false when no
// admitted regular face could be loaded.
bool load_fonts() {
  const char* base = SDL_GetBasePath();
  const std::filesystem::path face =
      theme::find_regular_face(base == nullptr ? std::filesystem::path() : std::filesystem::path(base));
  if (face.empty()) {
    diagnostic("inter_font_missing", "error", "The packaged hash-admitted Inter face is missing.");
    return false;
  }
  return theme::load_studio_fonts(face);
}

// The Work of the run: the starter project, or the requested project file.
// Empty when the run must end (the exit code is then in `code`).
struct Work {
  std::optional<application::Application> application;
  int code = 0;
};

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

Work build_work(const Options& options, instrumentation::Context context, bool interactive) {
  Work work;
  work.application.emplace(first_work(options), context, nullptr,
                           std::vector<base::Diagnostic>{}, nullptr, nullptr);
  if (options.project.empty()) return work;
  auto opened = application::Application::open(options.project, archive::Limits{}, context,
                                               nullptr, nullptr, nullptr);
  if (opened) {
    work.application.reset();
    work.application.emplace(std::move(*opened));
  } else {
    const std::string detail = refusal_detail(options.project, opened.error());
    diagnostic("project_open_failed", "error",
               "Requested project could not be opened" + (detail.empty() ? std::string(".") : ": " + detail));
    tell_user_of_file(interactive, "Korvand could not open the project",
                      unopened_project_words(options.project, refusal_words(opened.error())));
    if (!options.smoke) work.code = 2;
  }
  return work;
}

std::optional<NumericLocale> numeric_locale(std::string_view locale) {
  if (locale == "en-US") return NumericLocale::en_us;
  if (locale == "de-DE") return NumericLocale::de_de;
  return std::nullopt;
}

instrumentation::ScopeId scope(std::string_view name) {
  for (const instrumentation::ScopeDescriptor& descriptor : instrumentation::scope_descriptors()) {
    if (descriptor.name == name) return descriptor.id;
  }
  return {};
}

instrumentation::MetricId metric(std::string_view name) {
  for (const instrumentation::MetricDescriptor& descriptor : instrumentation::metric_descriptors()) {
    if (descriptor.name == name) return descriptor.id;
  }
  return {};
}

// The rendered pixels as RGBA rows from the top, every alpha byte 255 (the
// presented window is opaque whatever the UI drew); false when SDL could
// not read them back.
bool read_back(SDL_Renderer* renderer, std::uint32_t& width, std::uint32_t& height,
               std::vector<std::uint8_t>& pixels) {
  SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
  SDL_Surface* rgba = read != nullptr ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32) : nullptr;
  if (read != nullptr) SDL_DestroySurface(read);
  if (rgba == nullptr || rgba->w <= 0 || rgba->h <= 0) {
    if (rgba != nullptr) SDL_DestroySurface(rgba);
    return false;
  }
  width = static_cast<std::uint32_t>(rgba->w);
  height = static_cast<std::uint32_t>(rgba->h);
  pixels.resize(std::size_t{width} * height * 4);
  const auto* rows = static_cast<const std::uint8_t*>(rgba->pixels);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::copy_n(rows + std::size_t{row} * static_cast<std::size_t>(rgba->pitch), std::size_t{width} * 4,
                pixels.data() + std::size_t{row} * width * 4);
  }
  for (std::size_t at = 3; at < pixels.size(); at += 4) pixels[at] = 255;
  SDL_DestroySurface(rgba);
  return true;
}

// While a script runs, the user's own input, pointer crossings and focus
// changes would make the run depend on the desk it runs at.
bool scripted_drop(std::uint32_t type) {
  return (type >= 0x300 && type <= 0x5FF) || (type >= 0x700 && type <= 0x8FF) ||
         (type >= 0x1300 && type <= 0x13FF) || (type >= 0x20C && type <= 0x20F);
}

// The rebuild job runs on a thread of its own until it is ready for the
// model to take.
bool job_running(const WorkstationModel& model) {
  const application::JobStatus job = model.job_status();
  return !job.job_id.empty() &&
         (job.phase == application::JobPhase::queued || job.phase == application::JobPhase::reconstructing);
}

// A key or a mouse button held down: the UI repeats keys and follows drags
// by the clock.
bool input_held() {
  if (ImGui::IsAnyMouseDown()) return true;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key) {
    if (ImGui::IsKeyDown(static_cast<ImGuiKey>(key))) return true;
  }
  return false;
}

bool present_frame(const instrumentation::Context& context, SDL_Renderer* renderer,
                   UiScriptRunner* runner, WorkstationModel& model) {
  instrumentation::Span render_span(context, scope("desktop.software_ui_render"));
  const ImGuiIO& io = ImGui::GetIO();
  const bool rendered = SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x,
                                           io.DisplayFramebufferScale.y) &&
                        SDL_SetRenderDrawColor(renderer, 18, 23, 31, 255) &&
                        SDL_RenderClear(renderer);
  if (ImDrawData* data = ImGui::GetDrawData(); data != nullptr) {
    detail::snap_glyphs_to_pixels(*data, io.Fonts->TexRef.GetTexID(), ImGui::GetFontTexUvWhitePixel());
  }
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  if (!rendered) diagnostic("software_ui_render_failed", "error", sdl_error());
  if (runner != nullptr && runner->wants_capture()) {
    // The software renderer's target is only defined until it is presented.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    if (read_back(renderer, width, height, pixels)) runner->captured(width, height, pixels, model, "");
    else runner->captured(0, 0, {}, model, "software_capture_failed");
  }
  render_span.set_outcome(rendered);
  render_span.finish();
  instrumentation::Span present_span(context, scope("desktop.software_present"));
  const bool presented = SDL_RenderPresent(renderer);
  if (!presented) diagnostic("software_present_failed", "error", sdl_error());
  present_span.set_outcome(presented);
  return rendered && presented;
}


constexpr renderer::DisplaySettings reference_display{1280, 800, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}};

std::string first_message(const renderer::RenderStatus& status, std::string_view otherwise) {
  if (!status.diagnostics.empty() && !status.diagnostics.front().message.empty()) {
    return status.diagnostics.front().message;
  }
  return std::string(otherwise);
}

// What the GPU presenter is told at start, and the line naming it.
void start_gpu_view(const Options& options, GpuPresenter& gpu, WorkstationModel& model,
                    std::string& adapter_type) {
  if (options.viewport_mode == "engineering") {
    gpu.set_view_mode(renderer::ViewMode::engineering);
  } else if (!options.viewport_mode.empty() && options.viewport_mode != "gem") {
    diagnostic("viewport_mode_unknown", "warning", "Unknown viewport mode; the gem preview is used.");
  }
  if (!options.preview_material.empty() && !model.start_with_material(options.preview_material)) {
    diagnostic("preview_material_unknown", "warning", "Unknown preview material; the Designed RI is used.");
  }
  const renderer::RenderStatus& status = gpu.status();
  for (const renderer::Diagnostic& found : status.diagnostics) {
    for (const renderer::DiagnosticField& field : found.fields) {
      if (field.name == "adapter_type") adapter_type = field.value;  // the last one wins
    }
  }
  std::string words = std::string(renderer::name(status.backend)) + " / " + status.backend_name;
  if (!adapter_type.empty()) words += " (" + adapter_type + ")";
  diagnostic("gpu_renderer", "note", words);
  model.set_renderer_status(status);
}

// The GPU device is lost for good: the software presenter takes over for
// the rest of the run. 0, or the exit code of the software path's failure.
int fall_back(const StartContext& start, Screen& screen, WorkstationModel& model,
              renderer::conformance::ReferenceBackend& backend,
              std::unique_ptr<SoftwareViewport>& software_viewport) {
  const std::string lost = first_message(screen.gpu->status(), "GPU device lost");
  screen.gpu.reset();
  ImGui_ImplSDL3_Shutdown();
  screen.ui_platform = false;
  const std::string reason = "the GPU device was lost and could not be recovered";
  if (const int code = software_path(start, screen, model, reason); code != 0) return code;
  if (backend.initialize(reference_display)) {
    software_viewport = std::make_unique<SoftwareViewport>(screen.renderer, backend);
  } else {
    diagnostic("reference_renderer_failed", "error", "Neutral reference renderer initialization failed.");
  }
  model.set_viewport_preview("");
  model.degrade_renderer("The GPU device was lost and could not be recovered; neutral reference fallback.");
  const char* name = SDL_GetRendererName(screen.renderer);
  model.set_software_presenter(
      "SDL's " + std::string(name == nullptr ? "unknown" : name) + " renderer, drawing the reference view",
      reason);
  diagnostic("gpu_fallback", "warning", lost);
  return 0;
}

}  // namespace

int run(const Options& given) {
  Options options = given;
  const bool interactive = interactive_run(options);
  // Smoke and scripted runs must see each studio result at a fixed frame.
  studio_async_flag() = interactive;

  std::filesystem::path note = options.crash_note;
  if (note.empty() && interactive) {
    // SDL needs no initialisation for this, and start-up has not reached
    // SDL yet: the note must be read before anything can fail.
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
    if (interactive) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Korvand stopped the last time",
                               notice.dialog_message.c_str(), nullptr);
    }
  }

  const std::optional<StartFaults> faults = StartFaults::parse(options.inject_start_failure);
  if (!faults) {
    std::fputs("invalid --inject-start-failure value\n", stderr);
    end_crash_report();
    return 64;
  }

  ExitOutputs outputs{options.smoke, options.performance_trace, options.performance_bundle, {}};
  instrumentation::Context context;
  if (!outputs.performance_trace.empty() || !outputs.performance_bundle.empty()) {
    outputs.collector = std::make_shared<instrumentation::InMemoryCollector>(65536);
    context = instrumentation::Context(outputs.collector,
                                       std::make_shared<instrumentation::SteadyClock>());
  }

  std::optional<UiScript> script;
  if (!options.ui_script.empty()) {
    base::Expected<UiScript> loaded = load_ui_script(options.ui_script);
    if (!loaded) {
      diagnostic("ui_script_invalid", "error",
                 loaded.error().empty() ? std::string("The UI script could not be read.")
                                        : loaded.error().front().code.string());
      end_crash_report();
      return 14;
    }
    script = std::move(*loaded);
    if (options.window_width > 0 && options.window_height > 0) {
      script->width = options.window_width;
      script->height = options.window_height;
    }
    if (options.import_design.empty()) options.import_design = script->import_design;
    if (!script->locale.empty()) options.locale = script->locale;
  }
  std::filesystem::path capture_dir;
  std::string refusal;
  if (script) {
    capture_dir = options.capture_dir.empty() ? default_capture_dir(script->name) : options.capture_dir;
    refusal = script->handoff;
    if (const char* handoff = std::getenv("ORVEL_UI_HANDOFF"); refusal.empty() && handoff != nullptr) {
      refusal = handoff;
    }
  }

  Work work = build_work(options, context, interactive);
  application::Application& application = *work.application;
  const auto finish = [&](int code) {
    // A studio worker still running must not outlive the program's statics;
    // one stuck past the bound is left running, and the process ends
    // without destroying what it may still use.
    const bool workers_ended = wait_for_studio_workers(studio_shutdown_bound);
    const std::string still_running = workers_ended ? std::string() : running_studio_work();
    const int final_code = exit_path(code, application, outputs);
    end_crash_report();
    if (!workers_ended) {
      diagnostic("studio_work_left_running", "warning",
                 "Ended without waiting longer for: " + (still_running.empty() ? "studio computation" : still_running) +
                     ".");
      leave_studio_work_running(final_code);
    }
    return final_code;
  };
  if (work.code != 0) return finish(work.code);

  WorkstationModel model(application, context);
  const ComposedPorts ports = compose(Composition{script.has_value(), capture_dir, refusal});
  model.set_ports({ports.opener, ports.print_directory});

  const std::optional<NumericLocale> locale = numeric_locale(options.locale);
  if (!locale) {
    diagnostic("unsupported_numeric_locale", "error",
               "Only en-US and de-DE are admitted for this slice.");
    return finish(64);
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
      const bool ends = options.smoke || script.has_value();
      tell_user_of_file(interactive, "Korvand could not import the design",
                        unimported_design_words(options.import_design, refusal_words(found), !ends));
      if (ends) return finish(13);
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

  // ---- SDL, the window, the UI and the presenter --------------------------
  const StartContext start{*faults, interactive};
  // Asked for on the command line, so it outranks SDL_VIDEO_DRIVER.
  if (options.force_no_display) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  reassert_crash_report();
  enter_stage(StartStage::sdl_init);
  const bool sdl_started =
      !faults->fails(StartStage::sdl_init) && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (!sdl_started) {
    const StartFailure failure = failure_of(start, StartStage::sdl_init, sdl_error());
    diagnostic("sdl_initialization_failed", "error", failure.words());
    model.degrade_renderer("SDL video initialization failed.");
    tell_user(start, failure, nullptr);
    if (!options.smoke) {
      SDL_Quit();
      return finish(3);
    }
  }

  // Only an interactive run reads, and at its end writes, the preferences;
  // they place and size its window.
  UserPreferences preferences;
  std::filesystem::path preferences_path;
  if (interactive) {
    if (char* folder = SDL_GetPrefPath("Korvand", "Korvand"); folder != nullptr) {
      preferences_path = std::filesystem::path(folder) / "preferences.json";
      SDL_free(folder);
      preferences = load_user_preferences(preferences_path);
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
  if (script) {
    window_width = script->width;
    window_height = script->height;
  }
  const bool maximised = interactive && preferences.window_maximized;

  Screen screen;
  SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (!interactive) flags |= SDL_WINDOW_HIDDEN;
  if (maximised) flags |= SDL_WINDOW_MAXIMIZED;
  reassert_crash_report();
  enter_stage(StartStage::window);
  // Without SDL started there is no window to make (SDL would quietly start
  // its video for it, hiding the failure the smoke run is to decide on).
  if (sdl_started && !faults->fails(StartStage::window)) {
    screen.window = SDL_CreateWindow(window_title, window_width, window_height, flags);
  }
  if (screen.window != nullptr && interactive && window_x >= 0 && window_y >= 0 && !maximised) {
    SDL_SetWindowPosition(screen.window, window_x, window_y);
  }
  if (screen.window == nullptr) {
    const StartFailure failure = failure_of(start, StartStage::window, sdl_error());
    diagnostic("window_creation_failed", "error", failure.words());
    tell_user(start, failure, nullptr);
    model.degrade_renderer("No display was available; headless model passed.");
    if (!options.smoke) {
      SDL_Quit();
      return finish(4);
    }
    const bool snapshot = model.snapshot() != nullptr;
    constexpr const char* headless = "Desktop window unavailable; semantic fallback exercised.";
    if (snapshot) diagnostic("headless_smoke_passed", "warning", headless);
    else diagnostic("headless_smoke_failed", "error", headless);
    SDL_Quit();
    return finish(snapshot ? 0 : 4);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  diagnostic("video_driver", "note", driver == nullptr ? "unknown" : driver);

  create_ui_context();
  screen.ui_context = true;
  const bool fonts_loaded = load_fonts();
  theme::apply_studio_style();

  // ---- The presenter: the GPU one when it starts, else the software one --
  std::string reason = options.software_renderer
                           ? "the software presenter was asked for (--software-renderer)"
                           : "no display";
  std::string adapter_type;
  if (!options.software_renderer && !options.force_no_display) {
    reassert_crash_report();
    StartFailure failure;
    screen.gpu = GpuPresenter::create(screen.window, failure, *faults);
    if (screen.gpu == nullptr) {
      diagnostic("gpu_renderer_unavailable", "warning", failure.words());
      reason = failure.words();
    }
  }
  if (screen.gpu != nullptr) {
    enter_stage(StartStage::imgui_platform);
    if (faults->fails(StartStage::imgui_platform) || !ImGui_ImplSDL3_InitForOther(screen.window)) {
      report_start_failure(start, StartStage::imgui_platform, "imgui_sdl_initialization_failed",
                           "Dear ImGui SDL3 platform backend failed.", screen.window);
      screen.close();
      return finish(6);
    }
    screen.ui_platform = true;
    start_gpu_view(options, *screen.gpu, model, adapter_type);
  } else if (const int code = software_path(start, screen, model, reason); code != 0) {
    screen.close();
    return finish(code);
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

  renderer::conformance::ReferenceBackend backend(context);
  std::unique_ptr<SoftwareViewport> software_viewport;
  if (screen.gpu == nullptr) {
    if (backend.initialize(reference_display)) {
      software_viewport = std::make_unique<SoftwareViewport>(screen.renderer, backend);
    } else {
      model.degrade_renderer("Neutral reference renderer initialization failed.");
    }
  }

  DialogRequestQueue dialogs;
  std::optional<UiScriptRunner> runner;
  if (script) {
    runner.emplace(std::move(*script), capture_dir, screen.gpu != nullptr ? "gpu" : "software", std::string(options.build_stamp),
                   options.ui_script.parent_path());
    set_scripted_dialogs(true);
    runner->answer_dialogs_with(answer_parked_dialog);
    // A script counts frames, not time: a blinking caret would show or not
    // in a capture depending on how loaded the machine was.
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
  }
  const SDL_WindowID window_id = SDL_GetWindowID(screen.window);

  DesktopLayoutState layout_state;
  PanelMemory panels;
  panels.preferences = preferences;
  panels.welcome.open =
      welcome_opens_at_start({SDL_getenv("ORVEL_OPEN_WELCOME"), interactive, !options.project.empty(),
                              !options.import_design.empty(), preferences.show_welcome_on_startup});
  if (const char* palette = SDL_getenv("ORVEL_OPEN_PALETTE"); palette != nullptr && palette[0] != '\0') {
    // Only the flags: the query and selection start as constructed.
    panels.palette.open = true;
    panels.palette.focus_input = true;
  }
  bool running = true;
  EventHandler events({model, application, dialogs, screen.window, running, panels,
                       [](const SDL_Event& event) { ImGui_ImplSDL3_ProcessEvent(&event); }});
  enter_stage(StartStage::first_frame);
  if (faults->crash) write_through_null();

  // ---- The frame loop ------------------------------------------------------
  std::string shown_title;
  std::uint32_t recoveries_seen = 0;
  const instrumentation::Counter completed_frames(context, metric("frame.desktop.completed_count"));
  Quiet quiet;
  std::uint64_t last_frame_end = SDL_GetTicksNS();
  for (std::int64_t frame = 0; running; ++frame) {
    reassert_crash_report();
    instrumentation::Span frame_span(context, scope("desktop.frame.total"));
    instrumentation::Span pump_span(context, scope("desktop.event_pump"));
    SDL_Event event;
    bool had_events = false;
    bool scripted_input = false;
    while (SDL_PollEvent(&event)) {
      if (runner && scripted_drop(event.type)) continue;
      events.handle_event(event);
      had_events = true;
    }
    if (runner) {
      // Ready once the panes had usable bounds; a window too small to dock
      // them must not hold the script back for ever.
      const bool ready = frame >= 300 || (frame >= 2 && layout_state.ready);
      // A capture taken while the rebuild job works would depend on how fast
      // it was; one of a gem preview still refining, on how many samples the
      // frames had time for.
      const bool viewport_settled = screen.gpu == nullptr || screen.gpu->viewport_settled();
      for (SDL_Event& scripted : runner->begin_frame(window_id, model, ready, !job_running(model) && viewport_settled)) {
        events.handle_event(scripted);
        scripted_input = true;
      }
      if (screen.gpu != nullptr) screen.gpu->set_whole_refinement(runner->awaits_viewport());
    }
    pump_span.finish();
    if (model.close_ready()) running = false;  // the frame still completes
    if (auto text = model.take_clipboard()) SDL_SetClipboardText(text->c_str());
    if (const std::optional<DialogSelection> chosen = dialogs.poll()) {
      route_dialog_selection(*chosen, model, panels);
    }
    model.set_dialog_pending(dialogs.active());

    int width = 1280;
    int height = 800;
    if (!SDL_GetWindowSizeInPixels(screen.window, &width, &height)) {
      width = 1280;
      height = 800;
    }
    const double display_scale = SDL_GetWindowDisplayScale(screen.window);
    const double user_scale = model.layout().user_scale;
    model.set_display_scale({display_scale > 0.0 ? display_scale : 1.0, user_scale});
    const TextInputPixels input = text_input_pixels(width, height);
    const SDL_Rect input_rect{input.x, input.y, input.width, input.height};
    SDL_SetTextInputArea(screen.window, &input_rect, 0);
    model.set_text_input_area(text_input_area(input, display_scale, user_scale));

    instrumentation::Span build_span(context, scope("desktop.imgui_build"));
    if (screen.gpu != nullptr) {
      // Only the test options inject a loss; without them none happens.
      if (options.inject_gpu_loss >= 0 && options.inject_gpu_loss == frame) {
        screen.gpu->inject_device_loss(!options.inject_gpu_loss_unrecoverable);
      }
      if (!screen.gpu->new_frame()) {
        if (const int code = fall_back(start, screen, model, backend, software_viewport); code != 0) {
          software_viewport.reset();
          screen.close();
          return finish(code);
        }
      } else if (screen.gpu->recoveries() != recoveries_seen) {
        recoveries_seen = screen.gpu->recoveries();
        diagnostic("gpu_recovered", "note", "GPU device recreated after loss; viewport restored.");
      }
    }
    if (screen.gpu == nullptr) {
      if (software_viewport != nullptr) software_viewport->begin_frame();
      if (screen.pictures != nullptr) screen.pictures->begin_frame();
      ImGui_ImplSDLRenderer3_NewFrame();
    }
    ImGui_ImplSDL3_NewFrame();
    if (runner) runner->hold_pointer(ImGui::GetIO());
    ImGui::NewFrame();
    set_item_hooks(runner.has_value());  // the runner reads the items the hooks see
    begin_frame();
    if (const std::string title = model.window_title(); title != shown_title) {
      SDL_SetWindowTitle(screen.window, title.c_str());
      shown_title = title;
    }
    if (const auto snapshot = frame_snapshot(model); snapshot != nullptr) {
      build_imgui_workstation(model, application, dialogs, screen.window, layout_state, screen.gpu.get(),
                              software_viewport.get(), panels);
    }
    mark_covered();
    ImGui::Render();
    report_drawn(model);
    build_span.finish();
    bool shown = false;
    if (screen.gpu != nullptr) {
      const bool capture = runner && runner->wants_capture();
      if (capture) screen.gpu->request_capture();
      shown = screen.gpu->present(ImGui::GetDrawData(), width, height, had_events || scripted_input);
      if (!shown) {
        diagnostic("gpu_present_failed", "error", first_message(screen.gpu->status(), "GPU present failed."));
      }
      if (capture) {
        if (std::optional<Capture> taken = screen.gpu->take_capture()) {
          runner->captured(taken->width, taken->height, taken->rgba, model, taken->error);
        } else {
          runner->captured(0, 0, {}, model, std::string(capture_presenter_failed));
        }
      }
    } else {
      shown = present_frame(context, screen.renderer, runner ? &*runner : nullptr, model);
    }
    model.refresh_job();
    model.refresh_live();
    frame_span.set_outcome(shown);
    if (shown) completed_frames.add(1);

    if (frame == 0) enter_stage(StartStage::running);
    if (frame == 1 && faults->overflow) overflow_the_stack();
    if (runner) {
      if (runner->done()) running = false;
    } else if (options.smoke && frame + 1 >= options.frames) {
      running = false;
    }
    frame_span.finish();
    const SDL_WindowFlags window_flags = SDL_GetWindowFlags(screen.window);
    const bool idle = (window_flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0 ||
                      (screen.gpu != nullptr && !screen.gpu->presented_last_frame());
    FrameActivity activity;
    activity.scripted = runner.has_value();
    activity.smoke = options.smoke;
    activity.animating = (panels.notice_seconds > 0.0f && !panels.notice_text.empty()) ||
                         (screen.gpu != nullptr && screen.gpu->viewport_animating());
    activity.preview_refining = screen.gpu != nullptr && !screen.gpu->viewport_settled();
    activity.job_running = job_running(model);
    activity.studio_busy = studio_live_workers().load(std::memory_order_acquire) != 0;
    activity.dialog_pending = dialogs.active();
    activity.input_held = input_held();
    if (const ImGuiContext* ui = ImGui::GetCurrentContext();
        ui->IO.WantTextInput && ui->IO.ConfigInputTextCursorBlink && ui->InputTextState.ID != 0) {
      activity.caret_milliseconds = caret_wait_milliseconds(ui->InputTextState.CursorAnim);
    }
    activity.events = had_events;
    const std::uint64_t frame_end = SDL_GetTicksNS();
    quiet = next_quiet(quiet, activity, static_cast<double>(frame_end - last_frame_end) / 1e9);
    last_frame_end = frame_end;
    // A GPU presenter that presented paces itself on its swap chain (one
    // that kept the window's picture did not, and pauses instead); a
    // scripted run counts frames, not time, and runs as fast as it can; a
    // window with nothing to change sleeps until an event arrives.
    const Pace pace = frame_pace(activity, quiet, screen.gpu != nullptr, idle);
    if (running && pace.kind != PaceKind::none) {
      const instrumentation::Span pacing(context, scope("desktop.frame.pacing_delay"));
      if (pace.kind == PaceKind::pause) SDL_Delay(pace.milliseconds);
      else SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(pace.milliseconds));
    }
  }

  // ---- Shutdown ------------------------------------------------------------
  if (interactive && !preferences_path.empty()) {
    // A maximised window keeps the placement it would be restored to.
    UserPreferences& kept = panels.preferences;
    kept.window_maximized = (SDL_GetWindowFlags(screen.window) & SDL_WINDOW_MAXIMIZED) != 0;
    if (!kept.window_maximized) {
      int x = 0;
      int y = 0;
      if (SDL_GetWindowPosition(screen.window, &x, &y)) {
        kept.window_x = x;
        kept.window_y = y;
      }
      int width = 0;
      int height = 0;
      if (SDL_GetWindowSize(screen.window, &width, &height)) {
        kept.window_width = width;
        kept.window_height = height;
      }
    }
    save_user_preferences(preferences_path, kept);  // a failed save stays silent
  }
  if (!options.layout.empty() && !save_layout(options.layout, model.layout())) {
    diagnostic("layout_save_failed", "warning", "Layout persistence write failed.");
  }
  const bool snapshot = model.snapshot() != nullptr;
  bool script_passed = true;
  if (runner) {
    const std::string renderer_words =
        screen.gpu != nullptr ? std::string(renderer::name(screen.gpu->status().backend)) + " / " +
                                    screen.gpu->status().backend_name
                              : std::string("software");
    const bool written =
        runner->write_manifest(renderer_words, screen.gpu != nullptr ? adapter_type : std::string());
    script_passed = written && runner->succeeded();
    if (script_passed) diagnostic("ui_script_passed", "note", "Every scripted step ran and was captured.");
    else diagnostic("ui_script_failed", "error",
                    written ? runner->failures() : std::string("manifest.json could not be written"));
  }
  if (options.smoke) {
    const std::string words = std::string("Window, ImGui model, semantic tree, and ") +
                              (screen.gpu != nullptr ? "GPU" : "degraded") +
                              " viewport completed automated frames.";
    if (snapshot && layout_state.ready) diagnostic("desktop_smoke_passed", "note", words);
    else diagnostic("desktop_smoke_failed", "error", words);
  }
  dialogs.close();
  software_viewport.reset();
  backend.shutdown();
  screen.close();
  int code = 0;
  if (!snapshot) code = 8;
  else if (options.smoke && !layout_state.ready) code = 9;
  else if (!script_passed) code = 15;
  return finish(code);
}

}  // namespace orvel::shell::desktop
