// A user's file written through a flushed, checked temporary and renamed
// into place.

#include "shell/semantics/commands/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "archive/archive.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell::detail {

namespace {

// Replaces a user's file as a whole and looks at what is on disk without following a link in the
// last path component. Writing is left to the archive library's atomic write, reduced here to
// success or failure. Reading stops at the given limit, so a shorter file comes back whole.
std::optional<std::string> whole_file(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a pipe that has no writer would hang before the file type check
  // below could refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buffer[65536];
  while (out.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
    // A signal interrupted the read before any data came, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
  return archive::write_atomic_exact(target, bytes, archive::DiagnosticContext{"shell", std::string(shell_component_version)})
      .has_value();
}

FileAt file_at(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // ENOTDIR means a parent in the path is not a folder, so nothing can exist there.
    return errno == ENOENT || errno == ENOTDIR ? FileAt::nothing : FileAt::unreadable;
  }
  if (S_ISREG(status.st_mode)) return FileAt::regular;
  if (S_ISDIR(status.st_mode)) return FileAt::folder;
  return FileAt::other;
}

std::optional<std::string> leading_bytes(const std::filesystem::path& path, std::size_t size) {
  return whole_file(path, size);
}

}  // namespace orvel::shell::detail
