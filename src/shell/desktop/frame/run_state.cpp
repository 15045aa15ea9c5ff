// The pieces of a run that its start, its frames and its finish share:
// the crash report kept on top, a failed start stage told, the errors of
// SDL and of the renderer worded, and the measured scopes by name.
#include <SDL3/SDL.h>

#include <string>
#include <utility>

#include "shell/desktop/frame/run_state.hpp"

namespace orvel::shell::desktop::detail {

// Failures become words here, and names become ids. A failed start stage goes through
// report_start_failure, which builds one StartFailure with failure_of, logs it under the caller's
// code and hands the same value to tell_user, so the log line and the dialog describe the same
// failure. The two name lookups answer a default-constructed id when no descriptor matches.
void reassert_crash_report() {
  const std::string replaced = keep_crash_report();
  if (!replaced.empty()) {
    diagnostic("crash_report_replaced", "warning",
               replaced + " replaced Korvand's crash report; Korvand's was put back.");
  }
}

StartFailure failure_of(const StartContext& start, StartStage stage, std::string detail) {
  StartFailure failure;
  failure.stage = stage;
  // A stage that the faults mark as failing gets the fixed injected text, and the caller's detail
  // is dropped.
  failure.detail = start.faults.fails(stage) ? std::string(StartFaults::injected) : std::move(detail);
  return failure;
}

void tell_user(const StartContext& start, const StartFailure& failure, SDL_Window* parent) {
  // Logged in every run, so one that is not interactive still records the user's words without a
  // modal box holding it up.
  diagnostic("dialog_words", "note", failure.user_words());
  if (start.interactive) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Korvand could not start",
                             failure.user_words().c_str(), parent);
  }
}

void report_start_failure(const StartContext& start, StartStage stage, std::string_view code,
                          std::string detail, SDL_Window* parent) {
  const StartFailure failure = failure_of(start, stage, std::move(detail));
  diagnostic(code, "error", failure.words());
  tell_user(start, failure, parent);
}

std::string sdl_error() {
  // Copied into a string because a later SDL call may overwrite the message behind this pointer.
  const char* error = SDL_GetError();
  return error == nullptr ? std::string() : std::string(error);
}

std::string first_message(const renderer::RenderStatus& status, std::string_view otherwise) {
  // Only the front diagnostic counts: if its message is empty, the fallback is used even when
  // later ones have text.
  if (!status.diagnostics.empty() && !status.diagnostics.front().message.empty()) {
    return status.diagnostics.front().message;
  }
  return std::string(otherwise);
}

instrumentation::ScopeId scope(std::string_view name) {
  for (const instrumentation::ScopeDescriptor& descriptor : instrumentation::scope_descriptors()) {
    if (descriptor.name == name) return descriptor.id;
  }
  return {};
}

instrumentation::MetricId metric(std::string_view name) {
  for (const instrumentation::MetricDescriptor& descriptor : instrumentation::metric_descriptors()) {
    if (descriptor.name == name) return descriptor.id;
  }
  return {};
}

}  // namespace orvel::shell::desktop::detail
