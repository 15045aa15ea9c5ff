#pragma once

// The desktop's own output: one JSON line per notable event on standard
// output, files put in place by an atomic rename, the performance bundle,
// and the exit path every run that built its Work ends through.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "application/application.hpp"
#include "instrumentation/instrumentation.hpp"

struct SDL_Window;

namespace orvel::shell::desktop::detail {

// {"code":..,"component":"desktop","message":..,"severity":..} without a line
// end; invalid UTF-8 becomes U+FFFD.
std::string diagnostic_json(std::string_view code, std::string_view severity,
                            std::string_view message);
// The line and a line feed on standard output, flushed at once.
void diagnostic(std::string_view code, std::string_view severity, std::string_view message);

// The trace file under its hash name and the manifest, in a folder (a
// target that is an existing folder or has no extension) or beside a
// manifest file name.
bool publish_performance_bundle(const std::filesystem::path& target,
                                const instrumentation::CollectorSnapshot& snapshot,
                                std::string_view trace);
// The manifest's bytes: compact, keys in byte order, no final line end.
std::string bundle_manifest(const instrumentation::CollectorSnapshot& snapshot,
                            std::string_view trace_file, std::string_view trace_hash,
                            std::uint64_t trace_bytes);

// A finished native file dialog: the command it was asked for and the
// chosen file or folder, empty when the user cancelled or the dialog failed.
struct DialogSelection {
  std::string command;
  std::filesystem::path path;

  friend bool operator==(const DialogSelection&, const DialogSelection&) = default;
};

// The hand-over point between the UI thread and the thread SDL completes a
// native dialog on: one request at a time, one finished selection kept
// until the frame loop polls it, and nothing stored once closed.
class DialogRequestQueue {
 public:
  // Shared by the queue and every request it issued, so a request completed
  // after the queue is gone never touches freed memory.
  struct State {
    std::mutex mutex;
    std::uint64_t active_id = 0;
    bool active = false;  // a request holds the slot
    std::optional<DialogSelection> finished;
    std::uint64_t next_id = 1;
    bool closed = false;
  };

  class Request {
   public:
    Request(std::shared_ptr<State> state, std::string command, std::uint64_t id);
    // An uncompleted request frees the slot it holds.
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The first call stores the selection (no path: an empty one) when this
    // request still holds the slot of an open queue; later calls do nothing.
    void complete(std::optional<std::filesystem::path> path) noexcept;

    const std::string& command() const noexcept { return command_; }
    std::uint64_t id() const noexcept { return id_; }

   private:
    std::shared_ptr<State> state_;
    std::string command_;
    std::uint64_t id_ = 0;
    bool completed_ = false;  // touched only by the request's owner
  };

  DialogRequestQueue();
  ~DialogRequestQueue();
  DialogRequestQueue(DialogRequestQueue&&) noexcept = default;  // leaves no state behind
  DialogRequestQueue& operator=(DialogRequestQueue&&) = delete;
  DialogRequestQueue(const DialogRequestQueue&) = delete;
  DialogRequestQueue& operator=(const DialogRequestQueue&) = delete;

  // A request for `command`, or none while one is active, a selection waits
  // or the queue is closed.
  std::unique_ptr<Request> begin(std::string command);
  std::optional<DialogSelection> poll();
  bool active() const;
  // Admits nothing more, frees the slot and discards an unpolled selection.
  void close();

  // While a UI script runs no native dialog is shown: the queue keeps the
  // request for the script to answer. Set by start-up for scripted runs;
  // the UI thread alone uses the switch and the parked request, which
  // belong to this queue and so to the run that owns it.
  void park_requests(bool on) noexcept { parks_ = on; }
  bool parks_requests() const noexcept { return parks_; }
  // Keeps `request` for an answer, in place of one parked before (which
  // frees its slot as it goes).
  void park(std::unique_ptr<Request> request) noexcept;
  // Completes the parked request with the path when its command is exactly
  // `command`; false (and the request stays parked) otherwise.
  bool answer_parked(std::string_view command, const std::filesystem::path& path);

 private:
  std::shared_ptr<State> state_;
  bool parks_ = false;
  std::unique_ptr<Request> parked_;
};

// Completes a request from the list SDL hands its dialog callback: the first
// entry when there is one and it is not empty; a null list (the dialog
// failed, as it does where no portal or zenity exists), an empty list or an
// empty first entry (zenity's cancel) complete it as a cancel.
void complete_from_dialog(std::unique_ptr<DialogRequestQueue::Request> request,
                          const char* const* list) noexcept;

// What the exit path needs of a run besides its Work.
struct ExitOutputs {
  bool smoke = false;
  std::filesystem::path performance_trace;
  std::filesystem::path performance_bundle;
  // The run's collector; null when neither output was asked for.
  std::shared_ptr<instrumentation::InMemoryCollector> collector;
};

// Stops the background work, writes the requested trace and bundle, reports
// what could not be written and answers the final exit code.
int exit_path(int code, application::Application& application, const ExitOutputs& outputs);

}  // namespace orvel::shell::desktop::detail

namespace orvel::shell::desktop {

enum class DialogKind : std::uint8_t {
  open_file = 0,
  save_file = 1,
  open_folder = 2,
};

// Asks the user for a file or folder for `command` through the system's
// native dialog (every file listed, no filters); the choice comes back
// through the queue's poll. A request while another is pending is refused
// with a warning line. A queue that parks its requests (a scripted run's)
// keeps the request for the script's answer instead. `default_location` may be null or empty.
void request_dialog(detail::DialogRequestQueue& queue, std::string command, DialogKind kind,
                    SDL_Window* window, const char* default_location);

}  // namespace orvel::shell::desktop
