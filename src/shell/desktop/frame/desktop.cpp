/*
 * Carries native file-dialog answers back to the frame, prints diagnostics as JSON lines, and
 * writes the performance outputs when a run ends. A dialog request takes the queue's single slot
 * in begin, travels through SDL as a raw pointer, and is answered by the callback; the frame then
 * collects the answer with poll. Queue and request share one mutex-guarded state, which outlives
 * the queue while a request is still out. At exit, background work must come to rest before the
 * collector is captured.
 */
#include "shell/desktop/frame/desktop.hpp"

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "project/project.hpp"

namespace orvel::shell::desktop {
namespace detail {
namespace {

namespace fs = std::filesystem;

// How the archive's atomic writer labels a failed write of a trace or a
// bundle file.
const archive::DiagnosticContext own_file_context{"desktop", ""};

std::string compact(const nlohmann::json& document) {
  // Byte-ordered keys come from the plain object type; a text that is not
  // UTF-8 must not cost the line, so bad sequences become U+FFFD.
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct BundlePaths {
  fs::path trace;
  fs::path manifest;
  fs::path directory;
};

// "out" gives out/manifest.json with the trace beside it, and "run.json" gives that manifest with
// the trace in ".". An existing folder is used as a folder even if its name has an extension; a
// failed lookup counts as no folder.
BundlePaths bundle_paths(const fs::path& target, std::string_view trace_name) {
  std::error_code ignored;
  if (fs::is_directory(target, ignored) || !target.has_extension()) {
    return {target / trace_name, target / "manifest.json", target};
  }
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return {directory / trace_name, target, directory};
}

// Relies on the numeric values of JobPhase: 2 to 4 are at rest, 0 and 1 are not. Renumbering the
// enum would break this and the test in drain_background_work.
bool finished(application::JobPhase phase) noexcept {
  const auto value = std::to_underlying(phase);
  return value >= 2 && value <= 4;
}

// Whether the background job has come to rest: a queued or running one is
// cancelled and awaited for at most 30 s; an unknown phase never counts.
bool drain_background_work(application::Application& application) {
  const application::JobStatus status = application.job_status();
  if (status.job_id.empty() || finished(status.phase)) return true;
  if (std::to_underlying(status.phase) > 1) return false;
  if (application.cancel_job(status.job_id)) {
    const auto waited = application.wait_for_job(std::chrono::milliseconds(30000));
    return waited.has_value() && finished(waited->phase);
  }
  // The job may have ended between the first status and the cancel, so a refused cancel is judged
  // by a fresh status.
  return finished(application.job_status().phase);
}

// SDL may call this on a thread of its own, any number of frames later.
void SDLCALL dialog_callback(void* user_data, const char* const* list, int /*filter*/) {
  // Ownership comes back before anything else, so the request is destroyed on whichever path the
  // answer takes.
  complete_from_dialog(std::unique_ptr<DialogRequestQueue::Request>(
                           static_cast<DialogRequestQueue::Request*>(user_data)),
                       list);
}

}  // namespace

DialogRequestQueue::Request::Request(std::shared_ptr<State> state, std::string command,
                                     std::uint64_t id)
    : state_(std::move(state)),
      command_(std::move(command)),
      id_(id) {}

// A request dropped without an answer frees its slot, or no further dialog could begin. The id
// check keeps an old request from freeing a slot that now belongs to a newer one.
DialogRequestQueue::Request::~Request() {
  if (completed_ || state_ == nullptr) return;
  const std::scoped_lock lock(state_->mutex);
  if (state_->active && state_->active_id == id_) state_->active = false;
}

// Answers at most once, and later calls do nothing. No path still yields a selection, with the
// command and an empty path, so the frame learns that the dialog ended without a choice.
void DialogRequestQueue::Request::complete(std::optional<std::filesystem::path> path) noexcept {
  if (completed_ || state_ == nullptr) return;
  completed_ = true;
  const std::scoped_lock lock(state_->mutex);
  // An answer that arrives after close, or for a slot held under another id, is dropped.
  if (state_->closed || !state_->active || state_->active_id != id_) return;
  try {
    state_->finished =
        DialogSelection{std::move(command_), path ? std::move(*path) : std::filesystem::path{}};
  } catch (...) {
    // The choice is lost, but the slot must not stay taken for good.
  }
  state_->active = false;
}

DialogRequestQueue::DialogRequestQueue() : state_(std::make_shared<State>()) {}

// Requests still held by SDL keep the shared state alive and find it closed when they answer.
DialogRequestQueue::~DialogRequestQueue() { close(); }

// Returns null when the queue is closed, a dialog is open or an answer still waits for poll;
// throws when the request cannot be allocated.
std::unique_ptr<DialogRequestQueue::Request> DialogRequestQueue::begin(std::string command) {
  if (state_ == nullptr) return nullptr;
  std::uint64_t id = 0;
  {
    const std::scoped_lock lock(state_->mutex);
    // An unread answer also blocks a new request, so it cannot be overwritten before poll has
    // taken it.
    if (state_->closed || state_->active || state_->finished) return nullptr;
    id = state_->next_id++;
    state_->active_id = id;
    state_->active = true;
  }
  try {
    // Made outside the lock, because the handler below takes the same mutex to give the slot back.
    return std::make_unique<Request>(state_, std::move(command), id);
  } catch (...) {
    const std::scoped_lock lock(state_->mutex);
    if (state_->active && state_->active_id == id) state_->active = false;
    throw;
  }
}

std::optional<DialogSelection> DialogRequestQueue::poll() {
  if (state_ == nullptr) return std::nullopt;
  const std::scoped_lock lock(state_->mutex);
  std::optional<DialogSelection> selection = std::move(state_->finished);
  // A moved-from optional still holds a value; without this reset begin would refuse every later
  // request and poll would return the emptied selection again.
  state_->finished.reset();
  return selection;
}

bool DialogRequestQueue::active() const {
  if (state_ == nullptr) return false;
  const std::scoped_lock lock(state_->mutex);
  return state_->active;
}

// Final: nothing reopens the queue. An open dialog is not dismissed, but its answer no longer has
// any effect, and an answer not yet polled is discarded.
void DialogRequestQueue::close() {
  if (state_ == nullptr) return;
  const std::scoped_lock lock(state_->mutex);
  state_->closed = true;
  state_->active = false;
  state_->finished.reset();
}

// A null list, an empty list and an empty first entry all count as no choice. Only the first entry
// is read, which fits dialogs opened for a single selection.
void complete_from_dialog(std::unique_ptr<DialogRequestQueue::Request> request,
                          const char* const* list) noexcept {
  if (request == nullptr) return;
  if (list != nullptr && list[0] != nullptr && list[0][0] != '\0') {
    try {
      // SDL gives paths as UTF-8; the char8_t view makes the path decode them as such instead of
      // in the platform's narrow encoding.
      request->complete(
          std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(list[0]))));
      return;
    } catch (...) {
      // A path that cannot be held counts as no choice.
    }
  }
  request->complete(std::nullopt);
}

void DialogRequestQueue::park(std::unique_ptr<Request> request) noexcept { parked_ = std::move(request); }

// The command is compared before complete, which moves it out of the request. On a mismatch the
// parked request stays in place for a later answer.
bool DialogRequestQueue::answer_parked(std::string_view command, const std::filesystem::path& path) {
  if (parked_ == nullptr || parked_->command() != command) return false;
  parked_->complete(path);
  parked_.reset();
  return true;
}

std::string diagnostic_json(std::string_view code, std::string_view severity,
                            std::string_view message) {
  nlohmann::json line = nlohmann::json::object();
  line["code"] = std::string(code);
  line["component"] = "desktop";
  line["message"] = std::string(message);
  line["severity"] = std::string(severity);
  return compact(line);
}

void diagnostic(std::string_view code, std::string_view severity, std::string_view message) {
  // The line feed is joined on first so that the whole line goes out in a single fwrite.
  std::string line = diagnostic_json(code, severity, message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The hash is stored as passed in, including any prefix up to a colon, while the trace's file name
// carries only the part after it.
std::string bundle_manifest(const instrumentation::CollectorSnapshot& snapshot,
                            std::string_view trace_file, std::string_view trace_hash,
                            std::uint64_t trace_bytes) {
  nlohmann::json manifest = nlohmann::json::object();
  manifest["hashes"] = {{"trace_sha256", std::string(trace_hash)}};
  manifest["privacy"] =
      "Local-only diagnostic timing and resource records; excludes project content, filesystem "
      "paths, user identity, host identity, and network transmission.";
  manifest["records"] = {{"capacity", snapshot.capacity},
                         {"dropped", snapshot.dropped},
                         {"recorded", static_cast<std::uint64_t>(snapshot.records.size())}};
  manifest["schema"] = "orvel-performance-bundle-v1";
  manifest["trace"] = {{"bytes", trace_bytes},
                       {"file", std::string(trace_file)},
                       {"schema", std::string(instrumentation::chrome_trace_schema)}};
  return compact(manifest);
}

bool publish_performance_bundle(const fs::path& target,
                                const instrumentation::CollectorSnapshot& snapshot,
                                std::string_view trace) {
  try {
    const std::string hash = base::sha256(trace);
    const auto colon = hash.find(':');
    // A hash of the form "name:ab12" gives the file trace-ab12.json, keeping the colon out of the
    // file name.
    const std::string digits = colon == std::string::npos ? hash : hash.substr(colon + 1);
    const std::string trace_name = "trace-" + digits + ".json";
    const BundlePaths paths = bundle_paths(target, trace_name);
    std::error_code error;
    fs::create_directories(paths.directory, error);
    if (error) return false;
    const std::string manifest = bundle_manifest(snapshot, trace_name, hash, trace.size());
    // The trace goes first, so a newly written manifest names a trace that is already in place. If
    // the manifest then fails, the trace stays behind.
    if (!archive::write_atomic_exact(paths.trace, trace, own_file_context)) return false;
    return archive::write_atomic_exact(paths.manifest, manifest, own_file_context).has_value();
  } catch (...) {
    return false;
  }
}

// Without a collector the code is returned at once and no work is awaited. Failures change the
// code only for a smoke run that would have ended with 0: 11 when work did not drain, 10 for the
// trace, 12 for the bundle. A smoke run ending with 3 keeps 3, with the failures still reported.
int exit_path(int code, application::Application& application, const ExitOutputs& outputs) {
  if (outputs.collector == nullptr) return code;
  const std::string_view severity = outputs.smoke ? "error" : "warning";
  const bool changes_code = outputs.smoke && code == 0;

  if (!drain_background_work(application)) {
    diagnostic("performance_trace_drain_failed", severity,
               "The explicitly requested local performance trace could not drain active "
               "application work and was not written.");
    return changes_code ? 11 : code;
  }
  application.drain_job();

  const bool want_trace = !outputs.performance_trace.empty();
  const bool want_bundle = !outputs.performance_bundle.empty();
  bool trace_written = false;
  bool bundle_written = false;
  try {
    // One capture serves both outputs, so the trace file and the bundle describe the same records.
    const instrumentation::CollectorSnapshot snapshot = outputs.collector->capture();
    const std::string text = instrumentation::chrome_trace_json(snapshot);
    if (want_trace) {
      trace_written =
          archive::write_atomic_exact(outputs.performance_trace, text, own_file_context).has_value();
    }
    if (want_bundle)
      bundle_written = publish_performance_bundle(outputs.performance_bundle, snapshot, text);
  } catch (...) {
    // Counts as the failure of every output not yet written.
  }

  // Both outputs are tried and both failures reported before the code is
  // chosen: a failed trace must not hide a failed bundle.
  const bool trace_failed = want_trace && !trace_written;
  const bool bundle_failed = want_bundle && !bundle_written;
  if (trace_failed) {
    diagnostic("performance_trace_write_failed", severity,
               "The explicitly requested local performance trace could not be written.");
  }
  if (bundle_failed) {
    diagnostic("performance_bundle_write_failed", severity,
               "The explicitly requested privacy-filtered local performance bundle could not be "
               "written.");
  }
  int final_code = code;
  // When both outputs failed, the trace decides: the code is 10, not 12.
  if (changes_code && trace_failed) final_code = 10;
  else if (changes_code && bundle_failed) final_code = 12;
  return final_code;
}

}  // namespace detail

// Returns without waiting for the user. The answer appears later in the queue's poll, while a
// request that cannot start is only reported as a diagnostic.
void request_dialog(detail::DialogRequestQueue& queue, std::string command, DialogKind kind,
                    SDL_Window* window, const char* default_location) {
  std::unique_ptr<detail::DialogRequestQueue::Request> request;
  try {
    request = queue.begin(std::move(command));
  } catch (...) {
    detail::diagnostic("native_dialog_request_failed", "error",
                       "The native file-dialog request could not be allocated.");
    return;
  }
  if (request == nullptr) {
    detail::diagnostic("native_dialog_request_rejected", "warning",
                       "A native file-dialog request is already pending.");
    return;
  }
  // A parking queue shows no dialog; the request waits in it until answer_parked supplies a path.
  if (queue.parks_requests()) {
    queue.park(std::move(request));
    return;
  }
  // An empty start folder is passed as null, so SDL receives no default location.
  const char* location =
      default_location != nullptr && default_location[0] != '\0' ? default_location : nullptr;
  // From here SDL owns the request; its callback takes it back.
  void* user_data = request.release();
  switch (kind) {
    case DialogKind::save_file:
      SDL_ShowSaveFileDialog(detail::dialog_callback, user_data, window, nullptr, 0, location);
      break;
    case DialogKind::open_folder:
      SDL_ShowOpenFolderDialog(detail::dialog_callback, user_data, window, location, false);
      break;
    case DialogKind::open_file:
    // An unknown kind opens the plain file dialog. Were no dialog shown, no callback would take
    // the released request back, and the slot would stay taken.
    default:
      SDL_ShowOpenFileDialog(detail::dialog_callback, user_data, window, nullptr, 0, location,
                             false);
      break;
  }
}

}  // namespace orvel::shell::desktop
