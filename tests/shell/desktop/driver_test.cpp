// The driver's reading of why a run of the real program failed for a reason
// outside it: the words a failing test then starts with.
#include <gtest/gtest.h>

#include <string>

#include "driver.hpp"

namespace orvel::shell::desktop::testing {
namespace {

constexpr const char* unloaded_driver_leak =
    "==4242==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 128 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f10 in __interceptor_realloc ../../src/libsanitizer/asan/asan_malloc_linux.cpp:85\n"
    "    #1 0x7f2a  (<unknown module>)\n"
    "    #2 0x7f2b  (<unknown module>)\n"
    "\n"
    "SUMMARY: AddressSanitizer: 128 byte(s) leaked in 1 allocation(s).\n";

// A library's leak whose stack reaches the program through the call that
// loaded the library: the block is still the library's.
constexpr const char* unloaded_library_leak_below_the_program =
    "==4242==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 128 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f10 in __interceptor_malloc ../../src/libsanitizer/asan/asan_malloc_linux.cpp:69\n"
    "    #1 0x7f2a  (<unknown module>)\n"
    "    #2 0x7f3b in call_init elf/dl-init.c:70\n"
    "    #3 0x7f4c in dlopen (/lib/x86_64-linux-gnu/libc.so.6+0x8a1e2)\n"
    "    #4 0x55aa in main unloading_child.cpp:40\n";

constexpr const char* program_leak =
    "==4242==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 64 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f10 in operator new(unsigned long) asan_new_delete.cpp:95\n"
    "    #1 0x55aa in orvel::shell::desktop::run_start(RunState&) run_start.cpp:120\n"
    "    #2 0x7f2a  (<unknown module>)\n";

TEST(OutsideCause, NamesWhatFailedTheRunOutsideTheProgram) {
  const struct {
    const char* name;
    int exit_code;
    const char* out;
    const char* err;
    bool x_display;
    const char* starts;  // the cause's first words, or "" for none
  } cases[] = {
      {"a clean run", 0, "{}\n", "", false, ""},
      {"a leak only an unloaded library made", 1, "{}\n", unloaded_driver_leak, false,
       "The program ran, but LeakSanitizer reported memory allocated only by a library"},
      {"a leak an unloaded library made while the program loaded it", 1, "{}\n",
       unloaded_library_leak_below_the_program, false,
       "The program ran, but LeakSanitizer reported memory allocated only by a library"},
      {"a leak in the program", 1, "{}\n", program_leak, false,
       "LeakSanitizer reported a leak in the program"},
      {"no X display where one was wanted", 4,
       "{\"code\":\"sdl_initialization_failed\",\"message\":\"No available video device\"}\n", "",
       true, "The program could not open the X display"},
      // Without an X display asked for, a missing one is what the test is about.
      {"no display on another driver", 4,
       "{\"code\":\"sdl_initialization_failed\",\"message\":\"No available video device\"}\n", "",
       false, ""},
      {"an ordinary failure", 13, "{\"code\":\"design_import_failed\"}\n", "", true, ""},
  };
  for (const auto& c : cases) {
    Ended ended;
    ended.exit_code = c.exit_code;
    ended.out = c.out;
    ended.err = c.err;
    const std::string cause = outside_cause(ended, c.x_display);
    EXPECT_TRUE(cause.starts_with(c.starts)) << c.name << ": " << cause;
    EXPECT_EQ(cause.empty(), std::string(c.starts).empty()) << c.name << ": " << cause;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
