#pragma once

// The desktop frame: the whole application from its parsed command line to
// its exit code. `run` is the only entry point; the detail headers hold the
// pieces the frame is built from, for the frame's own tests.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "report/report.hpp"
#include "shell/desktop/detail/crash_report.hpp"
#include "shell/desktop/detail/desktop.hpp"
#include "shell/desktop/detail/gpu_viewport.hpp"
#include "shell/desktop/detail/node_widgets.hpp"
#include "shell/desktop/detail/open_external.hpp"
#include "shell/desktop/detail/software_viewport.hpp"
#include "shell/desktop/detail/start_stage.hpp"
#include "shell/desktop/detail/hub_palette_actions.hpp"
#include "shell/desktop/detail/run_mode.hpp"
#include "shell/desktop/detail/starter_project.hpp"
#include "shell/desktop/frame/dialog_ask.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/detail/theme.hpp"
#include "shell/desktop/detail/user_prefs.hpp"
#include "shell/desktop/detail/viewport_panel.hpp"

struct SDL_Window;

namespace orvel::shell::desktop {

// The build stamp: 64 lower-case hexadecimal digits fixed when the build was
// configured.
std::string_view build_stamp() noexcept;

struct Options {
  bool smoke = false;
  bool force_no_display = false;
  bool software_renderer = false;
  std::string preview_material;
  std::string viewport_mode;
  std::int32_t inject_gpu_loss = -1;  // never
  bool inject_gpu_loss_unrecoverable = false;
  std::string inject_start_failure;
  std::filesystem::path crash_note;
  std::int32_t frames = 3;
  std::filesystem::path project;
  std::filesystem::path import_design;
  std::filesystem::path layout;
  std::filesystem::path performance_trace;
  std::filesystem::path performance_bundle;
  std::filesystem::path ui_script;
  std::filesystem::path capture_dir;
  std::string build_stamp{desktop::build_stamp()};
  std::int32_t window_width = 0;  // not given
  std::int32_t window_height = 0;
  std::string locale = "en-US";
};

enum class DialogKind : std::uint8_t {
  open_file = 0,
  save_file = 1,
  open_folder = 2,
};

// Asks the user for a file or folder for `command` through the system's
// native dialog (every file listed, no filters); the choice comes back
// through the queue's poll. A request while another is pending is refused
// with a warning line. In scripted runs the request is parked for the
// script's answer instead. `default_location` may be null or empty.
void request_dialog(detail::DialogRequestQueue& queue, std::string command, DialogKind kind,
                    SDL_Window* window, const char* default_location);

// The whole run; its result is the process exit code.
int run(const Options& options);

}  // namespace orvel::shell::desktop
