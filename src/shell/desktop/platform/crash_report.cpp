#include "shell/desktop/platform/crash_report.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <nlohmann/json.hpp>

#include "shell/desktop/platform/start_stage.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Everything the handler touches is static and prepared before any fault:
// it may run with a corrupted heap, on an exhausted stack, on any thread.
char note_path[4096] = {};
// The whole line, its line end included, stays within 2,047 bytes.
constexpr std::size_t line_limit = 2046;
char crash_scratch[2048];
std::size_t crash_length = 0;
char module_path[4096];
std::atomic<bool> crash_entered{false};
static_assert(std::atomic<bool>::is_always_lock_free);
alignas(16) char alternate_stack[65536];

constexpr std::array<int, 5> fatal_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* description(int signal) noexcept {
  switch (signal) {
    case SIGSEGV: return "signal SIGSEGV";
    case SIGBUS: return "signal SIGBUS";
    case SIGILL: return "signal SIGILL";
    case SIGFPE: return "signal SIGFPE";
    case SIGABRT: return "signal SIGABRT";
    default: return "a fatal signal";
  }
}

// Fixed pieces of the line, copied as they are.
void put_raw(const char* text) noexcept {
  for (; *text != '\0'; ++text) {
    if (crash_length >= line_limit) return;
    crash_scratch[crash_length++] = *text;
  }
}

void put_byte(char byte) noexcept {
  if (crash_length < line_limit) crash_scratch[crash_length++] = byte;
}

// Variable texts: quotes and backslashes escaped, control bytes and blanks
// made blanks, everything else copied, so the line is always one JSON line.
void put_escaped(const char* text) noexcept {
  for (; *text != '\0'; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte == '\\' || byte == '"') {
      if (crash_length + 2 > line_limit) return;
      put_byte('\\');
      put_byte(static_cast<char>(byte));
    } else if (byte <= 0x20) {
      put_byte(' ');
    } else {
      put_byte(static_cast<char>(byte));
    }
  }
}

const char* after_last_separator(const char* path) noexcept {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;
  return start;
}

// Only write, open, close, sigaction and raise; no allocation, no lock, no
// stream: the line is formatted by hand into the static scratch buffer.
void on_signal(int signal, siginfo_t*, void*) {
  if (!crash_entered.exchange(true)) {
    module_path[0] = '\0';
    const char* what = description(signal);
    const StartStage stage = current_stage();
    const std::string_view stage_name = name(stage);  // points into a static table

    crash_length = 0;
    put_raw("{\"code\":\"desktop_crashed\",\"component\":\"desktop\",\"exception\":\"");
    put_escaped(what);
    put_raw("\",\"message\":\"");
    put_escaped("Korvand stopped: ");
    put_escaped(what);
    put_raw(" in ");
    put_escaped(module_path[0] == '\0' ? "an unknown module" : after_last_separator(module_path));
    // The stage names are NUL-terminated literals, so their data can be
    // read as C strings without copying.
    if (stage == StartStage::running) {
      put_raw(" while running");
    } else {
      put_raw(" at start-up stage ");
      put_escaped(stage_name.data());
    }
    put_raw(".\",\"module\":\"");
    put_escaped(module_path);
    put_raw("\",\"outside\":false,\"severity\":\"error\",\"stage\":\"");
    put_escaped(stage_name.data());
    put_raw("\"}");
    // The line end always fits: the text before it stops one byte short.
    crash_scratch[crash_length++] = '\n';

    [[maybe_unused]] const auto written = ::write(1, crash_scratch, crash_length);
    if (note_path[0] != '\0') {
      // Start-up removed the last note, so anything at the path now is not
      // ours: it is never replaced, never followed through a link, and a
      // pipe without a reader never holds the handler up.
      const int fd = ::open(note_path,
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                            0600);
      if (fd >= 0) {
        [[maybe_unused]] const auto noted = ::write(fd, crash_scratch, crash_length);
        ::close(fd);
      }
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

void install_crash_report(const CrashReportOptions& options) {
  const std::string& note = options.note.native();
  // A path of 4,095 bytes or more leaves the report without a note.
  if (!note.empty() && note.size() < sizeof note_path - 1) {
    std::memcpy(note_path, note.c_str(), note.size() + 1);
  }

  bool installed = false;
  for (const int signal : fatal_signals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction handler {};
    handler.sa_sigaction = on_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    if (::sigaction(signal, &handler, nullptr) == 0) installed = true;
  }
  if (!installed) return;

  stack_t present {};
  if (::sigaltstack(nullptr, &present) == 0 && (present.ss_flags & SS_DISABLE) != 0) {
    stack_t ours {};
    ours.ss_sp = alternate_stack;
    ours.ss_size = sizeof alternate_stack;
    ours.ss_flags = 0;
    ::sigaltstack(&ours, nullptr);
  }
}

std::string take_previous_stop(const std::filesystem::path& note) {
  if (note.empty()) return {};
  // Judged without following a link: a mistyped path must never cost the
  // user a file of theirs.
  struct stat seen {};
  if (::lstat(note.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) ||
      static_cast<std::uintmax_t>(seen.st_size) > crash_note_limit) {
    return {};
  }
  const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev ||
      opened.st_ino != seen.st_ino) {
    ::close(fd);
    return {};
  }
  std::string text;
  char buffer[crash_note_limit + 1];
  bool readable = true;
  while (text.size() <= crash_note_limit) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      readable = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!readable || text.size() > crash_note_limit) return {};
  ::unlink(note.c_str());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

StopWords previous_stop_words(const PreviousStop& stop) {
  std::string module_name = "an unknown module";
  if (!stop.module.empty()) {
    const auto cut = stop.module.find_last_of("/\\");
    module_name = cut == std::string::npos ? stop.module : stop.module.substr(cut + 1);
  }
  const std::string when = stop.stage == "running" ? "while in use" : "during start-up";
  const std::string foreign =
      (stop.module.empty() ? std::string("That module") : module_name) +
      " is not part of Korvand or the system: another program put it into Korvand's process.";
  const std::string foreign_advice =
      "Turning that program off for Korvand, or adding Korvand to its exclusions, may stop this "
      "happening again.";
  const std::string terminal_advice =
      "If it happens again, start Korvand from a terminal (on Windows, Command Prompt) and send "
      "the lines it prints with your report.";

  if (stop.code == "foreign_fault") {
    return {"The last time Korvand ran, a fault in " + module_name +
                " came just before it stopped, " + when + ". " + foreign,
            foreign_advice};
  }
  if (stop.code == "desktop_crashed" && stop.outside) {
    return {"The last time Korvand ran, it stopped " + when + " because of a fault in " +
                module_name + ". " + foreign,
            foreign_advice};
  }
  if (stop.code == "desktop_crashed") {
    return {"The last time Korvand ran, it stopped unexpectedly " + when + ".", terminal_advice};
  }
  return {"The last time Korvand ran, it stopped without saying why.", terminal_advice};
}

StopNotice stop_notice(std::string_view note_text) {
  const auto parsed = nlohmann::json::parse(note_text, nullptr, false);
  PreviousStop stop;
  std::string line_code;
  std::string line_message;
  if (parsed.is_object()) {
    const auto string_member = [&parsed](const char* key) -> std::string {
      const auto found = parsed.find(key);
      return found != parsed.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    stop.code = string_member("code");
    stop.module = string_member("module");
    stop.stage = string_member("stage");
    const auto outside = parsed.find("outside");
    stop.outside = outside != parsed.end() && outside->is_boolean() && outside->get<bool>();
    line_code = stop.code;
    line_message = string_member("message");
  }
  const StopWords words = previous_stop_words(stop);
  StopNotice notice;
  notice.detail_message = words.account + " (";
  notice.detail_message +=
      line_message.empty() ? std::string("its line unreadable") : line_code + ": " + line_message;
  notice.detail_message += ")";
  notice.dialog_message = words.account + "\n\n" + words.advice;
  return notice;
}

std::string keep_crash_report() { return {}; }

void end_crash_report() {}

}  // namespace orvel::shell::desktop::detail
