#pragma once

// The desktop frame: the whole application from its parsed command line to
// its exit code. `run` is the only entry point; the headers in the folders
// beside this one hold the pieces the frame is built from, for the frame's
// own tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

// The whole run; its result is the process exit code.
int run(const Options& options);

}  // namespace orvel::shell::desktop
