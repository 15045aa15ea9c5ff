#pragma once

// Runs a program of the desktop (the real orvel_desktop, or the crash child)
// as a child process from an argument vector, never through a shell, in a
// fresh HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR of its own, and hands back
// how it ended, what it wrote to standard error, and its standard output as
// JSON lines.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {

inline constexpr const char* desktop_executable = ORVEL_DESKTOP_EXECUTABLE;
inline constexpr const char* crash_child_executable = ORVEL_CRASH_CHILD;
// The preload that keeps every library a started program unloads mapped to
// the end of the process (see unloading/keep_libraries_loaded.c).
inline constexpr const char* keep_libraries_loaded_preload = ORVEL_KEEP_LIBRARIES_LOADED;

// The sanitizer's own handlers for the fatal signals, off, so that the
// crash report is the one installed (it only takes a signal's default
// action).
inline constexpr const char* sanitizer_signals_off =
    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";

struct Ended {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;      // the signal that ended it, or 0
  std::string out;
  std::string err;
  // Every line of standard output parsed as JSON; a line that is not JSON
  // is a discarded value.
  std::vector<nlohmann::json> lines;
  // The lines of standard output as text.
  std::vector<std::string> out_lines;
};

struct Launch {
  std::vector<std::string> arguments;
  std::string program = desktop_executable;
  // Empty: the driver's own home folder.
  std::filesystem::path working_directory;
  // Added to the environment, each "NAME=value", in place of a variable of
  // the same name.
  std::vector<std::string> environment;
  // Read the output only once the child has ended (to leave its standard
  // output pipe full while it runs).
  bool read_after_exit = false;
  // An interactive run of the desktop is closed (SIGTERM) once its window
  // is up; false leaves it running until it ends by itself.
  bool close_interactive = true;
  // The output line code that marks the window as up, and how long after
  // it the interactive run is closed: a run measured over some frames
  // waits for its layout and then lets them pass.
  std::string close_on = "accessibility_backend";
  std::chrono::milliseconds close_after{0};
  // What the program unloads stays loaded to its end, so that a system
  // library's block left at its unload is not taken for the program's leak.
  // Off only to show what a run would report without it.
  bool keep_libraries_loaded = true;
};

class Driver {
 public:
  Driver();

  // The fresh HOME; XDG_DATA_HOME is its "data" folder.
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path data_home() const { return home() / "data"; }
  // XDG_RUNTIME_DIR, owned by this user alone as a session's is.
  std::filesystem::path runtime_home() const { return home() / "run"; }

  Ended run(const Launch& launch) const;
  Ended run(std::vector<std::string> arguments) const;

 private:
  test_support::TemporaryFolder home_;
};

// What made a run fail for a reason outside the program, read from what it
// wrote: a leak report whose every allocation a library unloaded before the
// report made (a system driver's), or an X display it could not open. Empty
// when neither is seen. Driver::run adds it to the test's failures, so the
// cause is the first thing the next person reads.
std::string outside_cause(const Ended& ended, bool wants_x_display);

// The sanitizer options of this process with the fatal-signal handling
// turned off, for a child whose crash report is to be tested.
std::vector<std::string> crash_environment();

// The names of a folder's entries, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// The lines of a run besides those every healthy start and smoke run
// writes (the video driver, the presenter, the accessibility backend and the
// smoke verdict), in order: what a test of some other matter looks for.
std::vector<nlohmann::json> beyond_start(const Ended& ended);
// The code of every line, in order; "(not a line)" for output that is not
// a diagnostic line.
std::vector<std::string> codes_of(const Ended& ended);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);
std::string golden(const std::string& name);

}  // namespace orvel::shell::desktop::testing
