// A user's file written through a flushed, checked temporary and renamed
// into place.

#include "shell/semantics/detail/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "archive/archive.hpp"
#include "shell/semantics/detail/shell_error.hpp"

namespace orvel::shell::detail {

namespace {

std::optional<std::string> whole_file(const std::filesystem::path& path, std::size_t limit) {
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

bool holds(const std::filesystem::path& path, std::string_view bytes) {
  // One byte more than expected tells a longer file from an equal one.
  const std::optional<std::string> read = whole_file(path, bytes.size() + 1);
  return read && *read == bytes;
}

}  // namespace

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
  archive::AtomicWriteOptions options;
  options.context = archive::DiagnosticContext{"shell", std::string(shell_component_version)};
  options.validator = [bytes](const std::filesystem::path& temporary) -> base::Expected<void> {
    if (holds(temporary, bytes)) return {};
    return base::failure<void>(shell_error("export_write_failed", ""));
  };
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const base::Expected<void> written = archive::write_atomic(target, content, options);
  if (written) return true;
  // A folder that could not be flushed after the rename still holds the new
  // file; before the rename it holds the old one. The content tells which.
  const bool flush_only = written.error().size() == 1 && written.error().front().code == "directory_flush_failed";
  return flush_only && holds(target, bytes);
}

FileAt file_at(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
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
