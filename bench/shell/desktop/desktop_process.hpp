// The real orvel_desktop started as a benchmark's child: a fresh home of its
// own, the presenter's video driver, and only the display and Vulkan
// settings passed on from the benchmark's environment, so that what the run
// costs does not depend on the caller's preferences or caches.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvel::bench {

struct DesktopProcess {
  pid_t pid = 0;
  std::filesystem::path home;  // removed by `finish`
  std::string error;           // empty when it started
};

// Starts the program with `arguments` (after the program's own name), the
// GPU presenter on X11 or the software presenter on the offscreen driver;
// its standard streams go to /dev/null.
DesktopProcess start_desktop(const std::vector<std::string>& arguments, bool gpu);

struct DesktopExit {
  double processor_seconds = 0.0;  // user and system time of every thread
  long peak_resident_kib = 0;
  std::string error;               // empty when it exited with status 0
};

// Waits for the program to end and removes its home.
DesktopExit finish(DesktopProcess& process);

}  // namespace orvel::bench
