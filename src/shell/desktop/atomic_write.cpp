/*
 * Replaces a file in one step by writing a temporary in the target's own folder and renaming it
 * over the target. Each attempt asks for a name, creates and flushes that file, renames it and
 * then syncs the folder. Readers of the target see either the old content or the new.
 */
#include "shell/desktop/detail/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "base/base.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> sequence{0};

// One attempt of the atomic write: the temporary created exclusively,
// written whole, flushed and closed. On failure it is gone again.
bool write_temporary(const fs::path& temporary, std::string_view content) {
  // O_EXCL makes a name already in use fail here, before anything of the other file is touched.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool good = true;
  std::size_t done = 0;
  // write may take only part of the content, so the rest is offered again from where it stopped.
  while (done < content.size()) {
    const auto wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote <= 0) {
      good = false;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (good && ::fsync(fd) != 0) good = false;
  if (::close(fd) != 0) good = false;
  if (!good) ::unlink(temporary.c_str());
  return good;
}

// Best effort: the rename has already happened, so a failure here does not change the result.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path folder_written_into(const fs::path& target) {
  const fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

fs::path unique_temporary_path(const fs::path& target) {
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The counter separates calls that read the same tick: tick 8 with counts 0 and 1 gives 8 and 9.
  const std::uint64_t number = ticks ^ sequence.fetch_add(1, std::memory_order_relaxed);
  fs::path name = target.filename();
  name += ".tmp.";
  name += base::decimal(number);
  return folder_written_into(target) / name;
}

bool write_atomic(const fs::path& target, std::string_view content) {
  return write_atomic(target, content, unique_temporary_path);
}

bool write_atomic(const fs::path& target, std::string_view content,
                  const std::function<fs::path(const fs::path&)>& temporary_for) {
  try {
    // A failed temporary is retried under another name; a failed rename ends the attempts.
    for (int attempt = 0; attempt < 32; ++attempt) {
      const fs::path temporary = temporary_for(target);
      if (!write_temporary(temporary, content)) continue;
      if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
      }
      sync_folder(folder_written_into(target));
      return true;
    }
  } catch (...) {
  }
  return false;
}

}  // namespace orvel::shell::desktop::detail
