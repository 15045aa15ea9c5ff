// Durable replacement of a file: write beside it, flush, then rename into place.
#include "archive/detail/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "archive/detail/exclusive_rename.hpp"

namespace orvel::archive {
namespace {

namespace fs = std::filesystem;

base::Expected<void> fail(const DiagnosticContext& context, base::Code code) {
  return base::failure<void>(error(context, code, ""));
}

// Whether a failed status query means that nothing is at the path: no such
// name, or a folder on the way that is a file (so nothing can be below it).
bool nothing_there(int query_error) noexcept {
  return query_error == ENOENT || query_error == ENOTDIR;
}

template <class Stage>
base::Expected<void> consult(const std::function<std::optional<base::Diagnostic>(Stage)>& hook,
                             Stage stage) {
  if (!hook) return {};
  if (std::optional<base::Diagnostic> injected = hook(stage)) {
    return base::failure<void>(std::move(*injected));
  }
  return {};
}

// The folder a path lies in; the current folder when the path names none.
fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The steady clock's tick count in nanoseconds: distinct for every write of
// one process, and the exclusive create refuses the rare clash with another.
std::string tick_text() {
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  char digits[24];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(ticks));
  return std::string(digits, written.ptr);
}

// The file name every temporary of the last good copy starts with.
std::string last_good_temporary_prefix(const fs::path& target) {
  return target.filename().native() + ".last-good.tmp-";
}

// Removes a temporary when the operation ends, unless it was moved into
// place. It is armed only once this operation has created the file, so a
// name clash never removes another writer's temporary.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (created_) ::unlink(path_.c_str());
  }
  const fs::path& path() const noexcept { return path_; }
  void created() noexcept { created_ = true; }
  void moved_into_place() noexcept { created_ = false; }

 private:
  fs::path path_;
  bool created_ = false;
};

base::Expected<void> write_and_flush(TemporaryFile& temporary, std::span<const std::uint8_t> bytes,
                                     const DiagnosticContext& context) {
  // Private to the owner: the file that replaces the target keeps these bits.
  const int fd =
      ::open(temporary.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(context, "temporary_file_open_failed");
  temporary.created();

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const bool no_space = n < 0 && errno == ENOSPC;
      ::close(fd);
      return fail(context,
                  no_space ? base::Code("disk_full") : base::Code("temporary_file_write_failed"));
    }
    written += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) return fail(context, "temporary_file_flush_failed");
  return {};
}

base::Expected<void> flush_folder(const fs::path& folder, const DiagnosticContext& context) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(context, "directory_flush_failed");
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return fail(context, "directory_flush_failed");
  return {};
}

// Copies the target's current content to its last good path through a
// flushed temporary of its own. Runs only for a target that exists.
base::Expected<void> keep_last_good_copy(const fs::path& target, const fs::path& folder,
                                         const DiagnosticContext& context) {
  auto current = read_file(target, Limits{}, context, base::Code("last_good_source_open_failed"));
  if (!current) return std::unexpected(std::move(current.error()));

  TemporaryFile copy(folder / (last_good_temporary_prefix(target) + tick_text()));
  if (auto written = write_and_flush(copy, *current, context); !written) return written;
  if (::rename(copy.path().c_str(), last_good_path(target).c_str()) != 0) {
    return fail(context, "last_good_retention_failed");
  }
  copy.moved_into_place();
  return flush_folder(folder, context);
}

}  // namespace

base::Expected<void> write_atomic(const fs::path& target, std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options) {
  const DiagnosticContext& context = options.context;
  if (!options.validator) return fail(context, "archive_validator_missing");
  if (auto go_on = consult(options.fault_hook, SaveStage::start); !go_on) return go_on;

  const fs::path folder = folder_of(target);
  TemporaryFile temporary(folder / (target.filename().native() + ".tmp-" + tick_text()));
  if (auto go_on = consult(options.fault_hook, SaveStage::temporary_named); !go_on) return go_on;

  if (auto written = write_and_flush(temporary, bytes, context); !written) return written;
  if (auto go_on = consult(options.fault_hook, SaveStage::temporary_written); !go_on) return go_on;

  if (auto valid = options.validator(temporary.path()); !valid) return valid;
  if (auto go_on = consult(options.fault_hook, SaveStage::validated); !go_on) return go_on;

  if (options.keep_last_good) {
    // Only a target that certainly does not exist goes without a last good
    // copy: any other doubt stops the write before the target is replaced.
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
      if (auto kept = keep_last_good_copy(target, folder, context); !kept) return kept;
    } else if (!nothing_there(errno)) {
      return base::failure<void>(
          error(context, "last_good_source_open_failed", target.filename().string()));
    }
  }
  if (auto go_on = consult(options.fault_hook, SaveStage::before_replace); !go_on) return go_on;

  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return fail(context, "atomic_replace_failed");
  }
  temporary.moved_into_place();
  return flush_folder(folder, context);
}

base::Expected<void> rename_atomic(const fs::path& source, const fs::path& destination,
                                   const AtomicRenameOptions& options) {
  const DiagnosticContext& context = options.context;
  if (!options.validator) return fail(context, "archive_validator_missing");
  if (auto go_on = consult(options.fault_hook, RenameStage::start); !go_on) return go_on;

  struct stat status {};
  if (::stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return fail(context, "atomic_rename_source_missing");
  }
  // Not following a link: a dangling link at the destination is something
  // there all the same.
  if (::lstat(destination.c_str(), &status) == 0) {
    return fail(context, "atomic_rename_destination_exists");
  }
  if (!nothing_there(errno)) return fail(context, "atomic_rename_destination_check_failed");

  if (auto valid = options.validator(source); !valid) return valid;
  if (auto go_on = consult(options.fault_hook, RenameStage::validated); !go_on) return go_on;
  if (auto go_on = consult(options.fault_hook, RenameStage::before_rename); !go_on) return go_on;

  if (const int failure = detail::rename_no_replace(source, destination); failure != 0) {
    return fail(context, failure == EEXIST ? base::Code("atomic_rename_destination_exists")
                                           : base::Code("atomic_rename_failed"));
  }

  const fs::path source_folder = folder_of(source);
  const fs::path destination_folder = folder_of(destination);
  if (auto flushed = flush_folder(source_folder, context); !flushed) return flushed;
  if (destination_folder != source_folder) return flush_folder(destination_folder, context);
  return {};
}

base::Expected<void> remove_file_durable(const fs::path& path, const DiagnosticContext& context) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (nothing_there(errno)) return {};
    return fail(context, "file_remove_check_failed");
  }
  if (::unlink(path.c_str()) != 0) return fail(context, "file_remove_failed");
  return flush_folder(folder_of(path), context);
}

fs::path write_temporary_prefix(const fs::path& target) {
  return folder_of(target) / (target.filename().native() + ".tmp-");
}

bool is_write_temporary(const fs::path& target, const fs::path& candidate) {
  const fs::path prefix = write_temporary_prefix(target);
  if (folder_of(candidate) != folder_of(prefix)) return false;
  const std::string name = candidate.filename().native();
  return name.starts_with(prefix.filename().native()) ||
         name.starts_with(last_good_temporary_prefix(target));
}

fs::path last_good_path(const fs::path& target) { return fs::path(target.native() + ".last-good"); }

base::Expected<SaveReport> save_outcome(const std::filesystem::path& target,
                                        std::span<const std::uint8_t> bytes,
                                        base::Expected<void> written, const Limits& limits,
                                        const DiagnosticContext& context) {
  if (written) return SaveReport{};
  const base::Diagnostics& diagnostics = written.error();
  if (diagnostics.size() == 1 && diagnostics[0].code == "directory_flush_failed") {
    const auto on_disk = read_file(target, limits, context);
    if (on_disk && std::equal(on_disk->begin(), on_disk->end(), bytes.begin(), bytes.end())) {
      base::Diagnostic flush = diagnostics[0];
      flush.severity = base::Severity::warning;
      return SaveReport{false, {std::move(flush)}};
    }
  }
  return std::unexpected(diagnostics);
}

base::Expected<SaveReport> write_atomic_exact(const fs::path& target, std::string_view text,
                                              const DiagnosticContext& context) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  // One byte more than expected would already be too many.
  Limits exact{};
  exact.max_total_bytes = bytes.size();
  AtomicWriteOptions options;
  options.context = context;
  options.validator = [&](const fs::path& temporary) -> base::Expected<void> {
    auto written = read_file(temporary, exact, context);
    if (!written) return std::unexpected(std::move(written.error()));
    if (!std::equal(written->begin(), written->end(), bytes.begin(), bytes.end())) {
      return fail(context, "temporary_file_write_failed");
    }
    return {};
  };
  return save_outcome(target, bytes, write_atomic(target, bytes, options), exact, context);
}

}  // namespace orvel::archive
