/*
 * Starts a program as a child process with a small fixed environment, collects its two output
 * streams through pipes, and returns the text, the parsed lines and how it ended. Reading and
 * waiting share one deadline, and a child that overruns it is killed and reported as an exception.
 * While the output is read, an interactive run is watched for a given code and then told to quit.
 * Once the child has ended, its output is checked for causes outside the program, which are added
 * as test failures. The remaining helpers filter the parsed lines and read, write and list files
 * for comparison.
 */
#include "shell/desktop/driver.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/hang_limit.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto time_limit = test_support::hang_limit;

// Descriptors already closed are marked -1 and skipped, so this may be called on a pipe that is
// partly or wholly closed.
void close_both(int (&pipe)[2]) {
  for (int& fd : pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Makes one read of at most 64 KiB, so the caller must loop. End of file or a real error closes
// the descriptor and sets it to -1, which is how drain learns that the stream is finished; EINTR
// and EAGAIN leave it open for another try.
void read_available(int& fd, std::string& into) {
  char buffer[65536];
  const auto got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
}

// An interactive run stops only when its user closes it: once its window is
// up (the start-up's last line), it is sent SIGTERM, which SDL turns into a
// quit, as a desktop session would at log-out.
struct Closer {
  pid_t child = 0;
  bool armed = false;
  std::string code = "accessibility_backend";
  std::chrono::milliseconds after{0};
  std::optional<std::chrono::steady_clock::time_point> at;

  // Expects all the output so far, not just the newest piece, so a code split between two reads is
  // still found. The quotes keep a longer code that merely contains this one from matching. Only
  // the first sighting sets the time.
  void look(const std::string& out) {
    if (!armed || at || out.find("\"" + code + "\"") == std::string::npos) return;
    at = std::chrono::steady_clock::now() + after;
    // With a delay of zero the signal is due already, so it goes out here without another round of
    // poll.
    tick();
  }
  void tick() {
    if (!armed || !at || std::chrono::steady_clock::now() < *at) return;
    ::kill(child, SIGTERM);
    // Disarming makes sure the signal is sent once, however often tick is called afterwards.
    armed = false;
  }
  // How long the output may be waited for before the close is due.
  std::chrono::milliseconds until_due(std::chrono::milliseconds left) const {
    if (!armed || !at) return left;
    const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(*at - std::chrono::steady_clock::now());
    // The cast drops fractions of a millisecond, so one is added: with 249.6 ms to go, poll waits
    // 250 ms, not 249, and does not wake just too early and spin. A time already past gives 0, and
    // the wait never exceeds what is left before the deadline.
    return std::clamp(due + 1ms, 0ms, left);
  }
};

// The two flags are compared as whole arguments, wherever they stand in the list; either one marks
// a run that ends by itself.
bool is_interactive(const Launch& launch) {
  if (launch.program != desktop_executable) return false;
  for (const std::string& argument : launch.arguments) {
    if (argument == "--smoke" || argument == "--ui-script") return false;
  }
  return true;
}

// Reads both streams together, since a child blocked on a full standard error pipe would never
// finish its standard output. It returns once both descriptors are -1.
void drain(int& out, int& err, Ended& ended, std::chrono::steady_clock::time_point deadline,
           Closer& closer) {
  while (out >= 0 || err >= 0) {
    // poll ignores a negative descriptor and reports no events for it, so a stream that has ended
    // can stay in the array while the other is read. Building the array afresh also leaves the
    // events at zero when a signal interrupts poll.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) throw std::runtime_error("the child did not end in time");
    if (::poll(fds, 2, static_cast<int>(closer.until_due(left).count())) < 0 && errno != EINTR)
      throw std::runtime_error("poll failed");
    // Runs after a timeout of poll too: a child that has gone quiet after its start-up must still
    // get its signal when the delay is over.
    closer.tick();
    // A hang-up counts as readable because the last bytes, and then the end of file, still have to
    // be fetched by read.
    if (out >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      read_available(out, ended.out);
      closer.look(ended.out);
    }
    if (err >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
      read_available(err, ended.err);
  }
}

// Returns the raw wait status, which the caller must decode. WNOHANG with a short sleep is used
// because a blocking waitpid could not watch the deadline.
int wait_for(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      throw std::runtime_error("the child did not end in time and was killed");
    }
    std::this_thread::sleep_for(2ms);
  }
}

// Empty lines are kept, and a last line without a newline counts: "a\n\nb" gives "a", "" and "b",
// while "a\n" gives only "a". A line that is not JSON becomes a discarded value instead of
// throwing, so lines and out_lines keep the same indices.
void split_lines(Ended& ended) {
  std::size_t start = 0;
  while (start < ended.out.size()) {
    auto end = ended.out.find('\n', start);
    if (end == std::string::npos) end = ended.out.size();
    ended.out_lines.push_back(ended.out.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : ended.out_lines)
    ended.lines.push_back(nlohmann::json::parse(line, nullptr, false));
}

// True when some leak of a report was allocated by code that can still be
// named: ours, or a library still loaded. Each leak's stack starts with the
// allocator; the frame below it is the code that asked for the block. A
// library unloaded before the report reads "<unknown module>" there.
bool leak_has_a_named_frame(std::string_view report) {
  constexpr std::string_view leak_start = "leak of ";
  std::size_t at = 0;
  while ((at = report.find(leak_start, at)) != std::string_view::npos) {
    at += leak_start.size();
    // One leak's text runs up to the next heading or the end of the report, so frames of one leak
    // are not taken for another's.
    const std::size_t next = std::min(report.find(leak_start, at), report.size());
    const std::string_view leak = report.substr(at, next - at);
    std::size_t line = 0;
    while ((line = leak.find("\n    #", line)) != std::string_view::npos) {
      // Steps past the newline that was matched; without it the next search would find the same
      // frame again.
      ++line;
      const std::size_t end = std::min(leak.find('\n', line), leak.size());
      const std::string_view frame = leak.substr(line, end - line);
      const bool allocator = frame.find("__interceptor_") != std::string_view::npos ||
                             frame.find("in malloc") != std::string_view::npos ||
                             frame.find("in calloc") != std::string_view::npos ||
                             frame.find("in realloc") != std::string_view::npos ||
                             frame.find("in operator new") != std::string_view::npos;
      if (allocator) continue;
      // The first frame that is not an allocator decides for this leak. With "in malloc" in #0 and
      // "<unknown module>" in #1, the later frames are not looked at and the search goes on to the
      // next leak.
      if (frame.find("<unknown module>") == std::string_view::npos) return true;
      break;
    }
  }
  return false;
}

// Preloads the library that keeps what the program unloads loaded. The
// sanitizer's check that its runtime comes first among the libraries is
// turned off: it guards the allocator's interception, and the preload
// defines no allocation function. The variables a launch set are kept.
void keep_unloaded_libraries_loaded(std::vector<std::string>& environment) {
  // An earlier LD_PRELOAD is replaced, whereas ASAN_OPTIONS below is extended: "ASAN_OPTIONS=a=1"
  // becomes "ASAN_OPTIONS=a=1:verify_asan_link_order=0".
  std::erase_if(environment, [](const std::string& e) { return e.starts_with("LD_PRELOAD="); });
  environment.push_back(std::string("LD_PRELOAD=") + keep_libraries_loaded_preload);
  // Searched for only after the push_back above, which may move the elements and invalidate
  // iterators.
  const auto asan = std::ranges::find_if(
      environment, [](const std::string& e) { return e.starts_with("ASAN_OPTIONS="); });
  constexpr std::string_view order_unchecked = "verify_asan_link_order=0";
  if (asan == environment.end()) {
    environment.push_back("ASAN_OPTIONS=" + std::string(order_unchecked));
  } else {
    const bool empty = asan->size() == std::string_view("ASAN_OPTIONS=").size();
    *asan += (empty ? "" : ":") + std::string(order_unchecked);
  }
}

bool wants_x_display(const Launch& launch) {
  return std::ranges::find(launch.environment, std::string("SDL_VIDEO_DRIVER=x11")) !=
         launch.environment.end();
}

}  // namespace

// An empty result means that no such cause was recognised. A leak report is looked at first and
// wins over a display failure.
std::string outside_cause(const Ended& ended, bool x_display) {
  const std::size_t leak = ended.err.find("ERROR: LeakSanitizer: detected memory leaks");
  if (leak != std::string::npos) {
    // One leak with a named frame is enough to blame the program. The search starts at the
    // report's heading, so anything printed before it has no say.
    if (!leak_has_a_named_frame(std::string_view(ended.err).substr(leak))) {
      return "The program ran, but LeakSanitizer reported memory allocated only by a library "
             "that was unloaded before the report (its frames read \"<unknown module>\"): a "
             "system library's leak, such as a GL or Vulkan driver's, not the program's.";
    }
    return "LeakSanitizer reported a leak in the program (its standard error names the "
           "allocation).";
  }
  if (x_display && ended.exit_code != 0 &&
      (ended.out.find("No available video device") != std::string::npos ||
       (ended.out.find("X11") != std::string::npos &&
        ended.out.find("display") != std::string::npos))) {
    return "The program could not open the X display: is Xvfb running, and is DISPLAY "
           "passed on?";
  }
  return {};
}

Driver::Driver() : home_("orvel-desktop-home") {
  std::filesystem::create_directories(data_home());
  std::filesystem::create_directories(runtime_home());
  // The XDG rules want the runtime folder open to its owner alone, so the permissions are set
  // outright and do not depend on the umask.
  std::filesystem::permissions(runtime_home(), std::filesystem::perms::owner_all);
}

Ended Driver::run(std::vector<std::string> arguments) const {
  Launch launch;
  launch.arguments = std::move(arguments);
  return run(launch);
}

// posix_spawn does not search PATH, so the program must be given as a path.
Ended Driver::run(const Launch& launch) const {
  std::vector<std::string> argument_texts{launch.program};
  argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  // The pointers refer into argument_texts, which must not change or go away before the spawn; the
  // same holds for envp and environment.
  for (std::string& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // A small, known environment: no settings of the tester's, and SDL's
  // offscreen video driver, which makes real windows and the software
  // renderer without a display server.
  // A desktop session always has a runtime folder; without one the
  // system's Wayland client, which the Vulkan driver asks about
  // presentation, writes an error of its own to standard error.
  std::vector<std::string> environment{"HOME=" + home().string(),
                                       "XDG_DATA_HOME=" + data_home().string(),
                                       "XDG_RUNTIME_DIR=" + runtime_home().string(),
                                       "PATH=/usr/bin:/bin", "SDL_VIDEO_DRIVER=offscreen"};
  // The sanitizer settings are the only variables passed on from the tester's own environment.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  // An added variable replaces one of the same name.
  for (const std::string& extra : launch.environment) {
    // The name is taken with its "=", so replacing "HOME=" does not also remove a variable whose
    // name only begins with HOME. Each entry has to be of the form NAME=value.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
    environment.push_back(extra);
  }
  // Comes after the launch's own variables are merged, so that the added option joins an
  // ASAN_OPTIONS set there and is not replaced by it.
  if (launch.keep_libraries_loaded) keep_unloaded_libraries_loaded(environment);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 makes as
  // 1 and 2 do not carry the flag and stay open.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A child that reads standard input gets end of file at once and cannot wait on the tester's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::filesystem::path folder =
      launch.working_directory.empty() ? home() : launch.working_directory;
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent must give up its write ends before reading: while it held one, the pipe would never
  // report end of file and drain would run into the deadline.
  out[1] = err[1] = -1;
  if (spawned != 0) {
    close_both(out);
    close_both(err);
    throw std::runtime_error("posix_spawn failed for " + launch.program);
  }

  Ended ended;
  Closer closer{child, is_interactive(launch) && launch.close_interactive, launch.close_on, launch.close_after, {}};
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int status = 0;
  try {
    // Here nothing is read until the child has ended, so its output must fit in the pipes;
    // otherwise it blocks on a write until the deadline.
    if (launch.read_after_exit) {
      status = wait_for(child, deadline);
      drain(out[0], err[0], ended, deadline, closer);
    } else {
      drain(out[0], err[0], ended, deadline, closer);
      status = wait_for(child, deadline);
    }
  } catch (...) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    close_both(out);
    close_both(err);
    throw;
  }
  close_both(out);
  close_both(err);
  // Only one of the two conditions can hold, so the other field keeps its default.
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  split_lines(ended);
  // ADD_FAILURE does not stop the test: the result is still returned and the test's own checks run
  // as well.
  if (const std::string cause = outside_cause(ended, wants_x_display(launch)); !cause.empty())
    ADD_FAILURE() << launch.program << ": " << cause;
  return ended;
}

// A variable given in a launch replaces the one passed on from the tester, so the present value is
// carried along in front of the added option.
std::vector<std::string> crash_environment() {
  std::vector<std::string> environment;
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    std::string value = std::string(name) + "=";
    if (const char* present = std::getenv(name); present != nullptr && *present != '\0')
      value += std::string(present) + ":";
    environment.push_back(value + sanitizer_signals_off);
  }
  return environment;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted to make comparisons
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives one entry for each line, with a placeholder where there is no code, so positions match
// those in lines.
std::vector<std::string> codes_of(const Ended& ended) {
  std::vector<std::string> codes;
  for (const nlohmann::json& line : ended.lines) {
    codes.push_back(line.is_object() && line.contains("code") ? line["code"].get<std::string>()
                                                               : std::string("(not a line)"));
  }
  return codes;
}

// Keeps the order of the remaining lines. Lines that are not JSON objects or have no text as code
// are kept too, so stray output shows up in a test.
std::vector<nlohmann::json> beyond_start(const Ended& ended) {
  // SDL's offscreen driver gives the GPU presenter no window surface, so
  // those starts also say the GPU renderer is unavailable.
  static const std::vector<std::string> healthy{"video_driver", "gpu_renderer_unavailable",
                                                "ui_renderer", "inter_freetype_ready",
                                                "renderer_degraded", "accessibility_backend",
                                                "imgui_layout_ready", "desktop_smoke_passed"};
  std::vector<nlohmann::json> lines;
  for (const nlohmann::json& line : ended.lines) {
    const bool start = line.is_object() && line.contains("code") && line["code"].is_string() &&
                       std::find(healthy.begin(), healthy.end(),
                                 line["code"].get<std::string>()) != healthy.end();
    if (!start) lines.push_back(line);
  }
  return lines;
}

// Throws when the file cannot be opened, so a missing file is not mistaken for an empty one.
// Binary mode keeps the bytes exact for image comparisons.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Catches a failed open too, since writing to a stream that did not open leaves it in a failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string golden(const std::string& name) {
  return read_file(std::filesystem::path(ORVEL_SHELL_DESKTOP_TEST_DATA) / name);
}

}  // namespace orvel::shell::desktop::testing
