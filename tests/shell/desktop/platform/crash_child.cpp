// A child program for the crash report's tests: installs the crash report
// with a note path, enters a start stage and then fails in the way asked.
//
//   orvel_desktop_crash_child NOTE STAGE HOW
//
// HOW: "segv" (a write through a null pointer), "abort", "overflow" (the
// stack exhausted), "earlier-segv" and "earlier-abort" (a SIGSEGV handler of
// the test's own installed before the crash report, then that fault), or
// "second-fault" (standard output filled so that the report's write waits,
// while another thread faults with SIGBUS).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/start_stage.hpp"

namespace detail = orvel::shell::desktop::detail;

namespace {

volatile int* volatile nowhere = nullptr;

// A real fault, not the undefined-behaviour checker's report of one.
__attribute__((no_sanitize_undefined)) void write_through_null() { *nowhere = 1; }

void earlier_handler(int) {
  constexpr char text[] = "earlier handler\n";
  [[maybe_unused]] auto written = ::write(1, text, sizeof text - 1);
  ::_exit(3);
}

void fill_standard_output() {
  const int flags = ::fcntl(1, F_GETFL);
  ::fcntl(1, F_SETFL, flags | O_NONBLOCK);
  char block[4096];
  std::memset(block, 'x', sizeof block);
  while (::write(1, block, sizeof block) > 0) {
  }
  while (::write(1, block, 1) > 0) {
  }
  ::fcntl(1, F_SETFL, flags);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string_view how = argv[3];
  if (how.starts_with("earlier-")) {
    struct sigaction ours {};
    ours.sa_handler = earlier_handler;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGSEGV, &ours, nullptr);
  }
  detail::install_crash_report({argv[1]});
  for (unsigned value = 0; value < 14; ++value) {
    const auto stage = static_cast<detail::StartStage>(value);
    if (detail::name(stage) == argv[2]) detail::enter_stage(stage);
  }

  if (how == "segv" || how == "earlier-segv") {
    write_through_null();
  } else if (how == "abort" || how == "earlier-abort") {
    std::abort();
  } else if (how == "overflow") {
    detail::overflow_the_stack();
  } else if (how == "second-fault") {
    fill_standard_output();
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ::raise(SIGBUS);
    }).detach();
    write_through_null();
  }
  return 1;
}
