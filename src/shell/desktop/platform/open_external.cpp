#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/desktop/platform/open_external.hpp"

extern char** environ;

namespace orvel::shell::desktop {
namespace detail {
namespace {

namespace fs = std::filesystem;
using base::Diagnostic;

constexpr std::string_view failed_word = "failed";
constexpr std::string_view unavailable_word = "unavailable";
constexpr std::string_view scripted_failure_why = "xdg-open said 4";
constexpr std::string_view scripted_unavailable_tried = "xdg-open, gio";

Diagnostic reason(base::Code code, std::string_view name, std::string_view value) {
  Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  diagnostic.parameters.push_back({std::string(name), std::string(value)});
  diagnostic.subject = "report.print";
  return diagnostic;
}

// The failure puts the parameters into name order: "path" comes first.
base::Expected<void> refused(Diagnostic diagnostic, const fs::path& path) {
  diagnostic.parameters.push_back({"path", path_words(path)});
  return base::failure<void>(std::move(diagnostic));
}

base::Expected<void> refused(base::Code code, std::string_view name, std::string_view value,
                             const fs::path& path) {
  return refused(reason(code, name, value), path);
}

void add_tried(std::string& tried, std::string_view program) {
  if (!tried.empty()) tried += ", ";
  tried += program;
}

std::string_view search_path() {
  const char* value = std::getenv("PATH");
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

// The child sees the session it needs to find the user's viewer, nothing
// that is the program's own.
std::vector<std::string> child_environment() {
  std::vector<std::string> entries;
  if (environ == nullptr) return entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (session_variable(text.substr(0, text.find('=')))) entries.emplace_back(text);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A relative name starting with "-" would reach the tool as an option; an
// absolute path never does.
fs::path absolute_form(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (!error && absolute.is_absolute()) return absolute;
  return path.is_absolute() ? path : fs::path(".") / path;
}

// Standard input from the null device; standard output too, because ours
// carries the program's JSON lines and a tool's chatter would break every
// reader of them; standard error stays the user's; nothing else passes.
class SpawnActions {
 public:
  SpawnActions() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
    good_ = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0;
#if defined(__APPLE__)
    good_ = good_ && ::posix_spawn_file_actions_addinherit_np(&actions_, 2) == 0 &&
            ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_CLOEXEC_DEFAULT) == 0;
#else
    good_ = good_ && ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
#endif
  }
  ~SpawnActions() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  // 0 or the error number of the failed spawn.
  int spawn(pid_t& child, const fs::path& program, char* const* arguments,
            char* const* environment) const {
    if (!good_) return ENOMEM;
    return ::posix_spawn(&child, program.c_str(), &actions_, &attributes_, arguments, environment);
  }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool good_ = false;
};

// A tool may keep running as the viewer itself: its own thread waits for it,
// so no child is left a zombie, whether or not the opener still exists.
void reap_later(pid_t child) {
  try {
    std::thread([child] {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the child stays unreaped until the program ends,
    // which beats blocking the caller for as long as the viewer is open.
  }
}

// The child's fate within its first second.
base::Expected<void> judge(pid_t child, std::string_view program, const fs::path& path) {
  using clock = std::chrono::steady_clock;
  const auto started = clock::now();
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(child, &status, WNOHANG);
    if (waited == child) {
      if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return {};
        return refused("os_handoff_failed", "why",
                       std::string(program) + " said " +
                           base::decimal(static_cast<std::uint64_t>(WEXITSTATUS(status))),
                       path);
      }
      if (WIFSIGNALED(status)) {
        return refused("os_handoff_failed", "why",
                       std::string(program) + " was stopped by signal " +
                           base::decimal(static_cast<std::uint64_t>(WTERMSIG(status))),
                       path);
      }
      return {};
    }
    if (waited < 0 && errno != EINTR) return {};
    if (clock::now() - started >= std::chrono::seconds(1)) {
      reap_later(child);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool has_suffix(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A logged path names a print of an earlier run when it is a "korvand-" or
// "orvel-" PDF whose folder is the capture folder itself (by identity, not
// spelling); its file name is then what to delete inside that folder.
std::optional<std::string> earlier_print(std::string_view logged, const struct stat& capture) {
  const fs::path path(logged);
  const std::string name = path.filename().string();
  if (!(has_prefix(name, "korvand-") || has_prefix(name, "orvel-")) || !has_suffix(name, ".pdf")) {
    return std::nullopt;
  }
  struct stat folder {};
  const fs::path parent = path.parent_path();
  if (parent.empty() || ::stat(parent.c_str(), &folder) != 0 || !same_file(folder, capture)) {
    return std::nullopt;
  }
  return name;
}

// Deletes the prints an earlier run in this capture folder handed over, and
// its log. A name is removed only as a regular file judged without
// following a link, and only inside the folder opened here, so no link in
// the log can steer the deletion elsewhere.
void clear_earlier_run(const fs::path& capture_directory) {
  const fs::path log = capture_directory / "handoff.log";
  std::ifstream stream(log, std::ios::binary);
  if (!stream) return;
  std::vector<std::string> doomed;
  struct stat capture {};
  const bool have_capture = ::stat(capture_directory.c_str(), &capture) == 0;
  std::string line;
  while (std::getline(stream, line)) {
    const auto space = line.find(' ');
    if (space == std::string::npos || !have_capture) continue;
    if (auto name = earlier_print(std::string_view(line).substr(space + 1), capture)) {
      doomed.push_back(std::move(*name));
    }
  }
  stream.close();
  const int folder = ::open(capture_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    struct stat opened {};
    if (::fstat(folder, &opened) == 0 && have_capture && same_file(opened, capture)) {
      for (const std::string& name : doomed) {
        struct stat file {};
        if (::fstatat(folder, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(file.st_mode)) {
          ::unlinkat(folder, name.c_str(), 0);
        }
      }
    }
    ::close(folder);
  }
  std::error_code ignored;
  fs::remove(log, ignored);
}

void append_line(const fs::path& log, std::string_view word, const fs::path& path) {
  std::error_code ignored;
  fs::create_directories(log.parent_path(), ignored);
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line(word);
  line += ' ';
  line += path_words(path);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const auto wrote = ::write(fd, line.data() + done, line.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
}

}  // namespace

std::string path_words(const fs::path& path) { return path.string(); }

bool session_variable(std::string_view name) {
  static constexpr std::array<std::string_view, 11> exact{
      "DISPLAY",    "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME",        "PATH",  "LANG",
      "XAUTHORITY", "DESKTOP_SESSION", "WSL_DISTRO_NAME",          "WSL_INTEROP", "WSLENV"};
  for (std::string_view entry : exact) {
    if (name == entry) return true;
  }
  return has_prefix(name, "XDG_") || has_prefix(name, "LC_");
}

std::optional<fs::path> find_on_search_path(std::string_view program,
                                            std::string_view search_path) {
  if (program.empty()) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = search_path.find(':', start);
    const std::string_view element = search_path.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (!element.empty() && element.front() == '/') {
      std::string candidate(element);
      candidate += '/';
      candidate += program;
      struct stat info {};
      if (::access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &info) == 0 &&
          !S_ISDIR(info.st_mode)) {
        return fs::path(std::move(candidate));
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

PosixOpener::PosixOpener(std::vector<Tool> tools) : tools_(std::move(tools)) {}

base::Expected<void> PosixOpener::open(const fs::path& path) const {
  std::string handed = absolute_form(path).string();
  std::vector<std::string> environment = child_environment();
  const std::vector<char*> environment_pointers = pointers_to(environment);
  const SpawnActions actions;
  std::string tried;
  for (const Tool& tool : tools_) {
    add_tried(tried, tool.program);
    const std::optional<fs::path> found = find_on_search_path(tool.program, search_path());
    if (!found) continue;
    std::vector<std::string> arguments{tool.program};
    arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
    arguments.push_back(handed);
    const std::vector<char*> argument_pointers = pointers_to(arguments);
    pid_t child = 0;
    const int error =
        actions.spawn(child, *found, argument_pointers.data(), environment_pointers.data());
    // Gone between the search and the spawn: as if it had not been found.
    if (error == ENOENT) continue;
    if (error != 0) {
      return refused(
          "os_handoff_failed", "why",
          tool.program + " could not be started (" + std::system_category().message(error) + ")",
          path);
    }
    return judge(child, tool.program, path);
  }
  return refused("os_handoff_unavailable", "tried", tried, path);
}

std::optional<Diagnostic> PosixOpener::unavailable(const report::OpenTarget&) const {
  std::string tried;
  for (const Tool& tool : tools_) {
    if (find_on_search_path(tool.program, search_path())) return std::nullopt;
    add_tried(tried, tool.program);
  }
  return reason("os_handoff_unavailable", "tried", tried);
}

RecordingOpener::RecordingOpener(const fs::path& capture_directory, std::string refusal)
    : log_path_(capture_directory / "handoff.log"),
      refusal_(std::move(refusal)) {}

std::optional<Diagnostic> RecordingOpener::unavailable(const report::OpenTarget&) const {
  if (refusal_ != unavailable_word) return std::nullopt;
  return reason("os_handoff_unavailable", "tried", scripted_unavailable_tried);
}

base::Expected<void> RecordingOpener::open(const fs::path& path) const {
  const std::optional<Diagnostic> missing = unavailable(report::OpenTarget{});
  const bool failed = refusal_ == failed_word;
  const std::string_view word = missing ? unavailable_word : failed ? failed_word : "handed";
  {
    const std::scoped_lock lock(mutex_);
    append_line(log_path_, word, path);
  }
  if (missing) return refused(*missing, path);
  if (failed) return refused("os_handoff_failed", "why", scripted_failure_why, path);
  return {};
}

}  // namespace detail

std::string_view recording_refusal_words(std::string_view refusal) noexcept {
  if (refusal == detail::failed_word) return detail::scripted_failure_why;
  if (refusal == detail::unavailable_word) return detail::scripted_unavailable_tried;
  return {};
}

std::shared_ptr<report::OpenExternalPort> system_opener() {
#if defined(__APPLE__)
  std::vector<detail::PosixOpener::Tool> tools{{"open", {}}};
#else
  std::vector<detail::PosixOpener::Tool> tools{{"xdg-open", {}}, {"gio", {"open"}}};
#endif
  return std::make_shared<detail::PosixOpener>(std::move(tools));
}

std::shared_ptr<report::OpenExternalPort> recording_opener(
    const std::filesystem::path& capture_directory, std::string refusal) {
  return std::make_shared<detail::RecordingOpener>(capture_directory, std::move(refusal));
}

ComposedPorts compose(const Composition& composition) {
  if (!composition.recording) return {system_opener(), {}};
  try {
    detail::clear_earlier_run(composition.capture_directory);
  } catch (...) {
    // An old log that cannot be read whole deletes nothing more; the ports
    // are set all the same.
  }
  return {recording_opener(composition.capture_directory, composition.refusal),
          composition.capture_directory};
}

}  // namespace orvel::shell::desktop
