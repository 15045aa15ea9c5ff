// The end of a run: the window's placement kept in the preferences, the
// layout saved, the script's manifest written, the smoke run's verdict, the
// screen torn down and the exit code settled, within a bound on the studio
// workers still running.
#include <SDL3/SDL.h>

#include <chrono>
#include <string>

#include "shell/desktop/frame/run_state.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Studio workers cannot be cancelled: the end of a run lets a short one
// finish and does not let a long one hold up the exit.
constexpr std::chrono::milliseconds studio_shutdown_bound{2000};

// An interactive run keeps where its window was and how large.
void keep_window_placement(RunState& state) {
  if (!state.interactive || state.preferences_path.empty()) return;
  SDL_Window* window = state.screen.window;
  // A maximised window keeps the placement it would be restored to.
  UserPreferences& kept = state.panels.preferences;
  kept.window_maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
  if (!kept.window_maximized) {
    int x = 0;
    int y = 0;
    if (SDL_GetWindowPosition(window, &x, &y)) {
      kept.window_x = x;
      kept.window_y = y;
    }
    int width = 0;
    int height = 0;
    if (SDL_GetWindowSize(window, &width, &height)) {
      kept.window_width = width;
      kept.window_height = height;
    }
  }
  save_user_preferences(state.preferences_path, kept);  // a failed save stays silent
}

// Whether the script's steps all ran and its manifest was written; true
// without a script.
bool script_passed(RunState& state) {
  if (!state.runner) return true;
  const GpuPresenter* gpu = state.screen.gpu.get();
  const std::string renderer_words =
      gpu != nullptr ? std::string(renderer::name(gpu->status().backend)) + " / " + gpu->status().backend_name
                     : std::string("software");
  const bool written = state.runner->write_manifest(renderer_words, gpu != nullptr ? state.adapter_type : std::string());
  const bool passed = written && state.runner->succeeded();
  if (passed) diagnostic("ui_script_passed", "note", "Every scripted step ran and was captured.");
  else diagnostic("ui_script_failed", "error",
                  written ? state.runner->failures() : std::string("manifest.json could not be written"));
  return passed;
}

}  // namespace

int settle(RunState& state, int code) {
  // A studio worker still running must not outlive the program's statics;
  // one stuck past the bound is left running, and the process ends without
  // destroying what it may still use.
  const std::shared_ptr<StudioWorkers> workers = studio_workers();
  const bool workers_ended = workers->wait(studio_shutdown_bound);
  const std::string still_running = workers_ended ? std::string() : workers->running();
  const int final_code = exit_path(code, *state.application, state.outputs);
  end_crash_report();
  if (!workers_ended) {
    diagnostic("studio_work_left_running", "warning",
               "Ended without waiting longer for: " + (still_running.empty() ? "studio computation" : still_running) +
                   ".");
    leave_studio_work_running(final_code);
  }
  return final_code;
}

int finish_run(RunState& state) {
  if (state.ended) {
    if (state.application) return settle(state, *state.ended);
    end_crash_report();  // nothing was built that an exit path would stop
    return *state.ended;
  }
  const Options& options = state.options;
  WorkstationModel& model = *state.model;
  keep_window_placement(state);
  if (!options.layout.empty() && !save_layout(options.layout, model.layout())) {
    diagnostic("layout_save_failed", "warning", "Layout persistence write failed.");
  }
  const bool snapshot = model.snapshot() != nullptr;
  const bool scripted_ok = script_passed(state);
  if (options.smoke) {
    const std::string words = std::string("Window, ImGui model, semantic tree, and ") +
                              (state.screen.gpu != nullptr ? "GPU" : "degraded") +
                              " viewport completed automated frames.";
    if (snapshot && state.layout_state.ready) diagnostic("desktop_smoke_passed", "note", words);
    else diagnostic("desktop_smoke_failed", "error", words);
  }
  state.dialogs.close();
  state.software_viewport.reset();
  state.backend->shutdown();
  state.screen.close();
  int code = 0;
  if (!snapshot) code = 8;
  else if (options.smoke && !state.layout_state.ready) code = 9;
  else if (!scripted_ok) code = 15;
  return settle(state, code);
}

}  // namespace orvel::shell::desktop::detail
