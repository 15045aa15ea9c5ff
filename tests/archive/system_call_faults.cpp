// Races and failures of system calls staged on cue for the archive tests.
#include "system_call_faults.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace orvel::archive::fault {
namespace {

std::function<void()> read_action;
std::string unlink_path;
int unlink_error = 0;

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void before_next_read(std::function<void()> action) { read_action = std::move(action); }

void fail_next_unlink(const std::filesystem::path& path, int error) {
  unlink_path = path.string();
  unlink_error = error;
}

void clear() {
  read_action = nullptr;
  unlink_path.clear();
  unlink_error = 0;
}

}  // namespace orvel::archive::fault

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using namespace orvel::archive::fault;
  static const auto real = next_definition<ssize_t (*)(int, void*, size_t)>("read");
  if (read_action) {
    const std::function<void()> action = std::move(read_action);
    read_action = nullptr;
    action();
  }
  return real(fd, buffer, size);
}

extern "C" int unlink(const char* path) {
  using namespace orvel::archive::fault;
  static const auto real = next_definition<int (*)(const char*)>("unlink");
  if (unlink_error != 0 && unlink_path == path) {
    const int error = unlink_error;
    unlink_path.clear();
    unlink_error = 0;
    errno = error;
    return -1;
  }
  return real(path);
}
