// The rename that never replaces an existing target, on Linux.
#include "archive/detail/exclusive_rename.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvel::archive::detail {

int rename_no_replace(const std::filesystem::path& source,
                      const std::filesystem::path& destination) noexcept {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int failure = errno;
  // EINVAL: this filesystem has no no-replace rename; ENOSYS: nor has the
  // kernel.
  if (failure != EINVAL && failure != ENOSYS) return failure;
  return link_then_unlink(source, destination);
}

int link_then_unlink(const std::filesystem::path& source,
                     const std::filesystem::path& destination) noexcept {
  if (::link(source.c_str(), destination.c_str()) != 0) return errno;
  if (::unlink(source.c_str()) != 0) {
    const int failure = errno;
    ::unlink(destination.c_str());
    return failure;
  }
  return 0;
}

}  // namespace orvel::archive::detail
