// A library that leaves a block behind when it is unloaded (as Mesa's CPU
// Vulkan driver does on some processors) fails no run of the program, while
// a leak of the program's own still does. The leaky library is the suite's
// own, so the fault is made on every machine, not only where a driver has it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"

namespace orvel::shell::desktop::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool leaks_are_checked = true;
#else
constexpr bool leaks_are_checked = false;
#endif

constexpr const char* leak_report = "LeakSanitizer: detected memory leaks";
constexpr const char* unloaded_library_cause = "allocated only by a library that was unloaded";
constexpr const char* program_cause = "LeakSanitizer reported a leak in the program";

TEST(UnloadedLibrary, ItsBlockLeftAtUnloadFailsNoRunWhileTheProgramsOwnLeakStillDoes) {
  if (!leaks_are_checked) GTEST_SKIP() << "only the AddressSanitizer build checks for leaks";
  const std::string beside_lavapipe =
      std::string("VK_ICD_FILENAMES=") + ORVEL_LAVAPIPE_ICD + ":" + ORVEL_LEAKY_VULKAN_DRIVER;
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    bool keep_libraries_loaded;
    const char* cause;  // what the driver says failed the run, or "" for a clean run
  } cases[] = {
      {"a library's block left at its unload", ORVEL_UNLOADING_CHILD, {"unload"}, {}, true, ""},
      // Where the program unloads the library itself, the sanitizer may name the
      // gone library's frame after another module, so the driver's reading of
      // the cause is not asked for here; that the run fails is.
      {"the same, unloaded for real", ORVEL_UNLOADING_CHILD, {"unload"}, {}, false,
       "LeakSanitizer"},
      {"the program's own leak beside it", ORVEL_UNLOADING_CHILD, {"unload-leak"}, {}, true,
       program_cause},
      {"the real program beside a leaky Vulkan driver", desktop_executable, {"--smoke"},
       {beside_lavapipe}, true, ""},
      {"the same, unloaded for real", desktop_executable, {"--smoke"}, {beside_lavapipe}, false,
       unloaded_library_cause},
  };
  const Driver driver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.program = c.program;
    launch.arguments = c.arguments;
    launch.environment = c.environment;
    launch.keep_libraries_loaded = c.keep_libraries_loaded;
    Ended ended;
    if (*c.cause == '\0') {
      ended = driver.run(launch);
      EXPECT_EQ(ended.exit_code, 0) << ended.err;
      EXPECT_EQ(ended.err.find(leak_report), std::string::npos) << ended.err;
    } else {
      // The driver names the cause as a failure of the test: expected here.
      EXPECT_NONFATAL_FAILURE(ended = driver.run(launch), c.cause);
      EXPECT_NE(ended.exit_code, 0);
      EXPECT_NE(ended.err.find(leak_report), std::string::npos) << ended.err;
    }
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
