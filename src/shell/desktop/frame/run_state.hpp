#pragma once

// One run of the desktop, in three steps: start-up builds the Work and the
// workstation model and opens the window with the UI and a presenter; each
// frame feeds the input to the workstation, draws it and presents it; the
// finish takes the last snapshot and settles the exit code. What the steps
// share is the run state below, made by the start and kept in one place so
// that nothing it refers to moves while the run lasts.

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/frame_pacing.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_files.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/shown_frame.hpp"
#include "shell/desktop/presenters/software_pictures.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

// What a failed start stage needs to be worded and told.
struct StartContext {
  const StartFaults& faults;
  bool interactive = false;
};

// The window, the UI and the presenter of a run, torn down in reverse.
struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<GpuPresenter> gpu;
  std::unique_ptr<SoftwarePictures> pictures;  // the software presenter's
  bool ui_context = false;
  bool ui_platform = false;
  bool ui_renderer = false;  // the SDL renderer backend of the software path

  void close();
};

// Everything a run holds from its start to its finish. The members are in
// the order they come into being, so that they go in reverse.
struct RunState {
  // What the drawing keeps between frames: the run's own, which the
  // drawing reaches while the run holds it.
  FrameContext frame_context;
  FrameContextHold frame_hold{frame_context};
  Options options;
  bool interactive = false;
  std::optional<StartFaults> faults;
  ExitOutputs outputs;
  instrumentation::Context context;
  std::optional<UiScript> script;
  std::filesystem::path capture_dir;
  std::string refusal;
  // The Work of the run: the starter project, or the requested project file.
  std::optional<application::Application> application;
  std::optional<WorkstationModel> model;
  UserPreferences preferences;
  std::filesystem::path preferences_path;  // empty: the preferences are not written back
  Screen screen;
  std::string adapter_type;
  std::optional<renderer::conformance::ReferenceBackend> backend;
  std::unique_ptr<SoftwareViewport> software_viewport;
  // The viewport pane's panel, made with the presenter that draws it: the
  // GPU presenter's keeps its camera through device recoveries, and the
  // software presenter taking over from a lost device starts afresh.
  std::optional<ViewportPanel> viewport_panel;
  DialogRequestQueue dialogs;
  std::optional<UiScriptRunner> runner;
  SDL_WindowID window_id = 0;
  DesktopLayoutState layout_state;
  PanelMemory panels;
  // Cleared by the event handler, a frame or a failed start: the frame
  // under way still completes.
  bool running = true;
  std::optional<EventHandler> events;
  // The exit code of a run that ended before its frames began or when its
  // presenter failed for good: what it opened is closed already.
  std::optional<int> ended;

  // The frame loop's own memory.
  std::int64_t frame = 0;
  std::string shown_title;
  std::uint32_t recoveries_seen = 0;
  std::optional<instrumentation::Counter> completed_frames;
  Quiet quiet;
  std::uint64_t last_frame_end = 0;
  // What the software presenter last put on screen, and this frame's draw
  // data to weigh against it (kept to reuse its memory).
  ShownFrame software_shown;
  std::vector<std::byte> next_software_draw;
};

// Start-up, from the parsed options: on failure the state comes back not
// running, with `ended` set.
std::unique_ptr<RunState> start_run(const Options& given);
// One frame of the loop.
void run_frame(RunState& state);
// Saves what the run keeps, tears the screen down and answers the exit code.
int finish_run(RunState& state);

// The pieces start-up and the frames share.
inline constexpr renderer::DisplaySettings reference_display{1280, 800, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}};
// Another library may have put its own fatal-signal handlers over ours.
void reassert_crash_report();
std::string sdl_error();
std::string first_message(const renderer::RenderStatus& status, std::string_view otherwise);
instrumentation::ScopeId scope(std::string_view name);
instrumentation::MetricId metric(std::string_view name);
// A failed start stage's line and, in an interactive run, its message box.
void report_start_failure(const StartContext& start, StartStage stage, std::string_view code,
                          std::string detail, SDL_Window* parent);
StartFailure failure_of(const StartContext& start, StartStage stage, std::string detail);
void tell_user(const StartContext& start, const StartFailure& failure, SDL_Window* parent);
// The software presenter: SDL's "software" 2-D renderer under the UI's SDL
// backends. 0 when ready, else the exit code of the stage that failed.
int software_path(const StartContext& start, Screen& screen, WorkstationModel& model, const std::string& reason);
// The GPU device is lost for good: the software presenter takes over for
// the rest of the run. 0, or the exit code of the software path's failure.
int fall_back(const StartContext& start, Screen& screen, WorkstationModel& model,
              renderer::conformance::ReferenceBackend& backend,
              std::unique_ptr<SoftwareViewport>& software_viewport, std::optional<ViewportPanel>& panel);
// What the GPU presenter and its viewport panel are told at start, and the
// line naming the renderer.
void start_gpu_view(const Options& options, GpuPresenter& gpu, ViewportPanel& panel, WorkstationModel& model,
                    std::string& adapter_type);
// The UI's context, and the Inter faces beside the program (else the
// build's own); false when no admitted regular face could be loaded.
void create_ui_context();
bool load_fonts();
// Waits for the studio workers within a bound, writes the requested outputs
// and answers the final exit code of a run that built its Work.
int settle(RunState& state, int code);

}  // namespace orvel::shell::desktop::detail
