#pragma once

// The crash report: a fatal signal leaves one JSON line on standard output
// and in the crash note; the next start reads the note back and tells the
// user what happened.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvel::shell::desktop::detail {

struct CrashReportOptions {
  std::filesystem::path note;  // empty: no note
};

// The most a note may hold to be read back and removed; a crash line is at
// most 2,047 bytes, so anything bigger is not a note of ours.
inline constexpr std::uintmax_t crash_note_limit = 4096;

// Prepares the static buffers and installs the handler for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGABRT wherever the default action is still in place.
// At a crash the note is created only where nothing is (start-up has taken
// the last one away): it never replaces a file nor follows a link.
void install_crash_report(const CrashReportOptions& options);

// The previous run's note, without its trailing line ends, and the note
// removed; empty when there is none. Only a regular file (not followed
// through a link) of at most `crash_note_limit` bytes counts as a note:
// anything else is left alone.
std::string take_previous_stop(const std::filesystem::path& note);

struct PreviousStop {
  std::string code;
  std::string module;
  bool outside = false;
  std::string stage;

  friend bool operator==(const PreviousStop&, const PreviousStop&) = default;
};

struct StopWords {
  std::string account;
  std::string advice;

  friend bool operator==(const StopWords&, const StopWords&) = default;
};

StopWords previous_stop_words(const PreviousStop& stop);

// The two lines of the last-stop notice: the "previous_stop" message and the
// "dialog_words" message (account and advice), from a note's text.
struct StopNotice {
  std::string detail_message;
  std::string dialog_message;
};
StopNotice stop_notice(std::string_view note_text);

// Puts back handlers another component replaced and names it; nothing
// replaces them here, so the answer is always empty.
std::string keep_crash_report();
// The handlers stay installed until the process ends.
void end_crash_report();

}  // namespace orvel::shell::desktop::detail
