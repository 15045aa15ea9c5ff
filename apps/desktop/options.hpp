#pragma once

// The command line of orvel_desktop read into the run's options. Only the
// form of each argument is checked here; whether a value is acceptable is
// decided at start-up.

#include <span>
#include <string>
#include <string_view>

#include "shell/desktop/desktop.hpp"

namespace orvel::desktop_app {

enum class Immediate { none, help, stamp, list_terms };

struct CommandLine {
  shell::desktop::Options options;
  Immediate immediate = Immediate::none;
  // The line for standard error when the command line is refused; empty
  // when it was read.
  std::string error;
};

inline constexpr std::string_view usage_text =
    "usage: orvel_desktop [--smoke] [--force-no-display] [--software-renderer] "
    "[--preview-material ID] [--viewport-mode gem|engineering] [--frames N] [--project PATH] "
    "[--import-design PATH] [--layout PATH] [--ui-script PATH [--capture-dir DIR] "
    "[--window-size WxH]] [--locale en-US|de-DE] [--performance-trace PATH] "
    "[--performance-bundle DIR|MANIFEST]";

// The arguments after the program's name, left to right; reading stops at
// the first error or the first immediate request.
CommandLine read_command_line(std::span<const std::string_view> arguments);

}  // namespace orvel::desktop_app
