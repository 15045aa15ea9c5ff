#pragma once

// The machine store's own pieces: its finding, the limits of every read and
// write, the checks of one file, the folders and the per-machine writer lock.

#include <filesystem>
#include <string>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "machine/detail/machine_archive.hpp"

namespace orvel::machine::store_detail {

inline constexpr const char* trash_folder = "trash";
inline constexpr const char* locks_folder = "locks";
inline constexpr const char* recovery_folder = "recovery";
inline constexpr std::string_view tombstone_schema = "machine-tombstone-reservation-v1.0";

// Severity error, message key "machine.<code>", the store's version.
base::Diagnostic error(base::Code code, std::string subject = {});

template <class T = void>
base::Expected<T> refuse(base::Code code, std::string subject = {}) {
  return base::failure<T>(error(code, std::move(subject)));
}

archive::DiagnosticContext context();
const archive::Limits& limits();
const DocumentLimits& document_limits();
// The store limits, no fault hook, the last good copy kept.
archive::SaveOptions save_options();

// The archive at `path` loads and holds machine `id`.
base::Expected<void> validate_machine_file(const std::filesystem::path& path, base::MachineId id);
// The file at `path` is a purged machine's reservation of `id`.
base::Expected<void> validate_reservation(const std::filesystem::path& path, base::MachineId id);
base::Expected<void> ensure_store_directories(const std::filesystem::path& root);

// An exclusive advisory lock on one machine's lock file, held while alive.
class WriterLock {
 public:
  explicit WriterLock(int fd) : fd_(fd) {}
  WriterLock(WriterLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  WriterLock& operator=(WriterLock&& other) noexcept;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock();

 private:
  int fd_ = -1;
};

// Never waits: a lock held elsewhere, even in this process, is
// "writer_lock_contended".
base::Expected<WriterLock> acquire_lock(const std::filesystem::path& lock_path);

// Removes the machine's recovery file after a committed write. A failure is
// no longer the write's: it comes back as a warning beside the success.
std::vector<base::Diagnostic> drop_recovery_file(const std::filesystem::path& recovery_path);

// Removes every write temporary left beside `target`.
base::Expected<void> remove_write_temporaries(const std::filesystem::path& target);

// A file name's bytes as UTF-8 text: file names are bytes, so each invalid
// sequence becomes U+FFFD rather than failing a later write of the text or
// passing bytes through that no reader accepts.
std::string filename_utf8(const std::filesystem::path& path);

// A finding that may come from a file another process is moving or replacing
// at that moment: the reader looks again instead of giving up.
bool is_retry_code(const base::Diagnostic& d);

// How often a reader looks again before it reports what it saw.
inline constexpr int read_attempts = 32;

}  // namespace orvel::machine::store_detail
