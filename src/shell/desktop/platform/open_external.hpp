#pragma once

// The two openers behind the report port: the system opener runs the
// desktop's document opener as a child process, the recording opener (UI
// script runs) writes one line per hand-off into "handoff.log" instead.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "report/report.hpp"

namespace orvel::shell::desktop::detail {

// The path's text exactly as held: the "path" parameter of every refusal
// and the path written into the log.
std::string path_words(const std::filesystem::path& path);

// Whether a variable of the program's environment reaches the opened tool:
// the session's display, bus, home, search path, language and the XDG_ and
// LC_ families; nothing else (no tokens, no shell, no preload).
bool session_variable(std::string_view name);

// The tool's absolute path: the first element of `search_path` (a PATH
// value) holding an executable `program` that is not a folder. Only
// absolute elements count: an empty or relative one would run whatever the
// current folder holds under the tool's name.
std::optional<std::filesystem::path> find_on_search_path(std::string_view program,
                                                         std::string_view search_path);

class PosixOpener final : public report::OpenExternalPort {
 public:
  struct Tool {
    std::string program;                 // a bare name, looked up on PATH
    std::vector<std::string> arguments;  // placed between the program and the path
  };

  explicit PosixOpener(std::vector<Tool> tools);

  // Runs the first tool found on PATH with the path made absolute, waits at
  // most a second for it and judges its exit; a tool still running then
  // counts as handed over and is reaped later by a thread of its own.
  base::Expected<void> open(const std::filesystem::path& path) const override;
  // The same search, without running anything; the target is not consulted.
  std::optional<base::Diagnostic> unavailable(const report::OpenTarget& target) const override;

  const std::vector<Tool>& tools() const noexcept { return tools_; }

 private:
  std::vector<Tool> tools_;
};

class RecordingOpener final : public report::OpenExternalPort {
 public:
  RecordingOpener(const std::filesystem::path& capture_directory, std::string refusal);

  base::Expected<void> open(const std::filesystem::path& path) const override;
  std::optional<base::Diagnostic> unavailable(const report::OpenTarget& target) const override;

  const std::filesystem::path& log_path() const noexcept { return log_path_; }

 private:
  std::filesystem::path log_path_;
  std::string refusal_;
  mutable std::mutex mutex_;  // one whole line per append
};

}  // namespace orvel::shell::desktop::detail

namespace orvel::shell::desktop {

// The document opener of the desktop session: on macOS "open"; elsewhere
// "xdg-open", then "gio open".
std::shared_ptr<report::OpenExternalPort> system_opener();
// Opens nothing: one line per hand-off in capture_directory/"handoff.log";
// `refusal` "failed" or "unavailable" refuses every hand-off with those
// words, anything else none.
std::shared_ptr<report::OpenExternalPort> recording_opener(
    const std::filesystem::path& capture_directory, std::string refusal);
// The words a scripted refusal reports: "xdg-open said 4" for "failed",
// "xdg-open, gio" for "unavailable", else empty.
std::string_view recording_refusal_words(std::string_view refusal) noexcept;

struct Composition {
  bool recording = false;  // a UI script runs
  std::filesystem::path capture_directory;
  std::string refusal;
};

// The report ports the workstation model passes on to the application.
struct ComposedPorts {
  std::shared_ptr<report::OpenExternalPort> opener;
  std::filesystem::path print_directory;  // empty: the application's own choice
};

// The ports of a run. A recording run first removes what an earlier run in
// the same capture folder printed and logged, then records into it and
// prints there; any other run uses the system opener.
ComposedPorts compose(const Composition& composition);

}  // namespace orvel::shell::desktop
