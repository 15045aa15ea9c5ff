#pragma once

// Durable replacement of project and machine store files. A save either
// leaves the old file in place or the complete new one; a crash at any
// moment leaves at worst a stray temporary beside the target; and a file is
// replaced only by content that was flushed and validated first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "archive/detail/zip_container.hpp"
#include "base/base.hpp"

namespace orvel::archive {

// The points of `write_atomic` at which the fault hook is consulted.
enum class SaveStage : std::int32_t {
  start = 0,              // nothing done yet
  temporary_named = 1,    // the temporary's name is chosen; nothing is on disk
  temporary_written = 2,  // the temporary is written and flushed
  validated = 3,          // the temporary passed the validator
  before_replace = 4,     // the last good copy is kept (when asked); the rename is next
};

// The points of `rename_atomic` at which the fault hook is consulted.
enum class RenameStage : std::int32_t {
  start = 0,          // nothing done yet
  validated = 1,      // source and destination tested, the source validated
  before_rename = 2,  // nothing left but the rename
};

// Reads back the file at the given path and says whether it may replace the
// target.
using FileValidator = std::function<base::Expected<void>(const std::filesystem::path&)>;

struct AtomicWriteOptions {
  // Returns a diagnostic to make the write fail at that stage.
  std::function<std::optional<base::Diagnostic>(SaveStage)> fault_hook{};
  // Keep the target's current content at `last_good_path(target)` first.
  bool keep_last_good = false;
  FileValidator validator{};  // mandatory
  DiagnosticContext context{};
};

struct AtomicRenameOptions {
  std::function<std::optional<base::Diagnostic>(RenameStage)> fault_hook{};
  FileValidator validator{};  // mandatory
  DiagnosticContext context{};
};

// What a caller of a durable save of a whole file (a project, a machine
// archive) chooses; the same record for every kind of file.
struct SaveOptions {
  Limits limits{};
  // Handed to the durable write; a returned diagnostic stops it there.
  std::function<std::optional<base::Diagnostic>(SaveStage)> fault_hook{};
  // Copy the replaced file to its ".last-good" path first.
  bool keep_last_good = false;
};

// A durable save that succeeded: the file holds the new content. When the
// folder could not be flushed after the rename, `flushed` is false and
// `warnings` holds "directory_flush_failed" as a warning: the new file is in
// place but a power cut could still bring the old one back.
struct SaveReport {
  bool flushed = true;
  std::vector<base::Diagnostic> warnings;
};

// Replaces or creates `target` with exactly `bytes` through a temporary
// beside it (created exclusively, mode 0600) that is written, flushed and
// validated before it is renamed over the target; the folder is flushed
// after. Before the final rename every failure leaves the target untouched
// and no temporary behind.
base::Expected<void> write_atomic(const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options);

// Moves the regular file `source` to `destination`, which must not exist;
// never replaces anything, even a file that appears between the check and
// the rename. Nothing changes on disk before the rename.
base::Expected<void> rename_atomic(const std::filesystem::path& source,
                                   const std::filesystem::path& destination,
                                   const AtomicRenameOptions& options);

// Removes the file at `path` (a link itself, not what it points to), if
// there is one, and flushes its folder.
base::Expected<void> remove_file_durable(const std::filesystem::path& path,
                                         const DiagnosticContext& context);

// The folder and name prefix every write temporary of `target` starts with:
// the target's folder (the current folder when it has none) and its file
// name followed by ".tmp-".
std::filesystem::path write_temporary_prefix(const std::filesystem::path& target);

// True when `candidate` lies in the folder of `target`'s temporaries and its
// file name begins with the target's file name and ".tmp-", or with the
// target's file name and ".last-good.tmp-": a temporary left by an
// interrupted write or by an interrupted copy of the last good content.
bool is_write_temporary(const std::filesystem::path& target,
                        const std::filesystem::path& candidate);

// The target's whole path text with ".last-good" appended.
std::filesystem::path last_good_path(const std::filesystem::path& target);

// What a failed `write_atomic` of `bytes` to `target` means. A
// "directory_flush_failed" alone comes either after the rename (the target
// already holds `bytes`: saved, not flushed) or before it (the target kept
// its old content: not saved); the target's content tells which. Every other
// failure stays a failure.
base::Expected<SaveReport> save_outcome(const std::filesystem::path& target,
                                        std::span<const std::uint8_t> bytes,
                                        base::Expected<void> written, const Limits& limits,
                                        const DiagnosticContext& context);

// `write_atomic` of content that has no validator of its own (a preference
// file, a trace, an exported text): the temporary is read back and accepted
// only when it holds exactly `text`, and the outcome is read as
// `save_outcome` reads it.
base::Expected<SaveReport> write_atomic_exact(const std::filesystem::path& target,
                                              std::string_view text,
                                              const DiagnosticContext& context);

}  // namespace orvel::archive
