/*
 * Runs the desktop program as a child process with its own home and a newly built environment,
 * then waits for it and reports what it used. The process record links the two steps: starting
 * fills in the pid and home, and finishing reaps the child, deletes the home and sets the pid back
 * to 0. A failed start leaves an error and pid 0, which finishing turns into an error without
 * waiting.
 */
#include "desktop_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>

namespace orvel::bench {

namespace fs = std::filesystem;

DesktopProcess start_desktop(const std::vector<std::string>& arguments, bool gpu) {
  DesktopProcess process;
  char pattern[] = "/tmp/orvel-bench-home-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    process.error = "no temporary home";
    return process;
  }
  process.home = pattern;
  fs::create_directories(process.home / "data");
  std::vector<std::string> argv_text{ORVEL_DESKTOP_EXECUTABLE};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment{"HOME=" + process.home.string(),
                                       "XDG_DATA_HOME=" + (process.home / "data").string(),
                                       "PATH=/usr/bin:/bin",
                                       std::string("SDL_VIDEO_DRIVER=") + (gpu ? "x11" : "offscreen")};
  // Copied only when set, so an unset variable stays unset instead of becoming empty.
  for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_ICD_FILENAMES", "WGPU_BACKEND"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  // These pointers refer into the strings above, so both string lists must stay unchanged until
  // the spawn. The null entry ends each array.
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than -1, and the pid is unspecified after a
  // failure, so it is reset.
  if (spawned != 0) {
    process.error = "spawn failed";
    process.pid = 0;
    fs::remove_all(process.home);
  }
  return process;
}

DesktopExit finish(DesktopProcess& process) {
  DesktopExit exit;
  if (process.pid <= 0) {
    // Waiting for pid 0 would wait for any child of the benchmark.
    exit.error = "the program was not started";
    return exit;
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, where getrusage would add up all children waited for
  // so far.
  if (wait4(process.pid, &status, 0, &usage) != process.pid) {
    exit.error = "lost the program";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    exit.error = "the program did not end cleanly";
  }
  // For example, 2 s and 500000 µs become 2.5.
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  exit.processor_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  exit.peak_resident_kib = usage.ru_maxrss;
  fs::remove_all(process.home);
  // A second call now stops at the check above instead of waiting for a pid already reaped.
  process.pid = 0;
  return exit;
}

}  // namespace orvel::bench
