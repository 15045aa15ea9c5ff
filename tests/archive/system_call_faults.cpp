// Races and failures of system calls staged on cue for the archive tests.
#include "system_call_faults.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace orvel::archive::fault {
namespace {

// Each fault keeps its own globals and its own sign of being armed: a callable action, a non-empty
// prefix, an error other than zero.
std::function<void()> read_action;
std::string write_prefix;
std::size_t write_kept = 0;
std::string unlink_path;
int unlink_error = 0;

template <class Function>
Function next_definition(const char* name) {
  // RTLD_NEXT starts the search after the object that holds this code, so it finds the C library's
  // definition. A plain lookup could return the replacement below, which would then call itself
  // without end.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The name of the file an open descriptor writes to, empty when unknown.
std::string file_name_of(int fd) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, target, sizeof target);
  // readlink cuts a long target short without an error, so a length that fills the buffer counts
  // as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
  const std::string path(target, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void before_next_read(std::function<void()> action) { read_action = std::move(action); }

void keep_only_start_of_next_write(std::string name_prefix, std::size_t kept) {
  write_prefix = std::move(name_prefix);
  write_kept = kept;
}

void fail_next_unlink(const std::filesystem::path& path, int error) {
  unlink_path = path.string();
  unlink_error = error;
}

void clear() {
  read_action = nullptr;
  write_prefix.clear();
  write_kept = 0;
  unlink_path.clear();
  unlink_error = 0;
}

}  // namespace orvel::archive::fault

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using namespace orvel::archive::fault;
  static const auto real = next_definition<ssize_t (*)(int, void*, size_t)>("read");
  if (read_action) {
    // The action is moved out and disarmed before it runs, so a read it makes itself goes straight
    // through. The reset is needed because a moved-from std::function need not be empty.
    const std::function<void()> action = std::move(read_action);
    read_action = nullptr;
    action();
  }
  return real(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  using namespace orvel::archive::fault;
  static const auto real = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
  if (!write_prefix.empty() && file_name_of(fd).starts_with(write_prefix)) {
    write_prefix.clear();
    // With 10 bytes given and 4 kept, 4 are stored and 10 reported; a real failure is passed on
    // unchanged.
    const ssize_t stored = real(fd, buffer, std::min(size, write_kept));
    return stored < 0 ? stored : static_cast<ssize_t>(size);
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
    // errno is set last, so that nothing done here can overwrite it.
    errno = error;
    return -1;
  }
  return real(path);
}
