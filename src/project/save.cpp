// Durable save, autosave and recovery of project files.

#include "project/save.hpp"

#include <algorithm>
#include <system_error>

#include "project/detail/field_readers.hpp"

namespace orvel::project {

namespace {

namespace fs = std::filesystem;

// Appends to the whole file name instead of replacing the extension: "a.prj" becomes
// "a.prj.autosave" in the same directory.
fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

// A status that cannot be read counts as nothing there, so inspect_recovery then goes on as if the
// file were absent.
bool something_at(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

}  // namespace

fs::path autosave_path(const fs::path& path) { return with_suffix(path, ".autosave"); }

fs::path last_good_path(const fs::path& path) { return archive::last_good_path(path); }

base::Expected<LoadResult> load(const fs::path& path, const archive::Limits& limits) {
  auto bytes =
      archive::read_file(path, limits, archive_context(), base::Code("project_file_open_failed"));
  if (!bytes) return std::unexpected(bytes.error());
  return decode(*bytes, limits);
}

base::Expected<SaveReport> save_atomic(const fs::path& path, const Project& project,
                                       const SaveOptions& options) {
  // Encoding comes first, so a Project that cannot be encoded fails before a file is written.
  auto bytes = encode(project, options.limits);
  if (!bytes) return std::unexpected(bytes.error());
  archive::AtomicWriteOptions write_options;
  write_options.fault_hook = options.fault_hook;
  write_options.keep_last_good = options.keep_last_good;
  // Loads the temporary with the limits used for encoding, so content that exceeds them fails at
  // save time and not at the next open. The decoded Project is dropped; only success or the error
  // counts.
  write_options.validator =
      [limits = options.limits](const fs::path& temporary) -> base::Expected<void> {
    auto loaded = load(temporary, limits);
    if (!loaded) return std::unexpected(loaded.error());
    return {};
  };
  write_options.context = archive_context();
  auto written = archive::write_atomic(path, *bytes, write_options);
  // A failed write is handed over too: save_outcome gets the whole result and decides what is
  // reported.
  return archive::save_outcome(path, *bytes, std::move(written), options.limits, archive_context());
}

base::Expected<SaveReport> save_autosave(const fs::path& path, const Project& project,
                                         const SaveOptions& options) {
  // Works on a copy, so the caller's limits and fault hook carry over and its own options stay
  // unchanged.
  SaveOptions autosave = options;
  autosave.keep_last_good = false;
  return save_atomic(autosave_path(path), project, autosave);
}

// The autosave is examined first. If it is absent or does not load, the answer is given without
// opening the project file.
RecoveryInfo inspect_recovery(const fs::path& path, const archive::Limits& limits) {
  RecoveryInfo info;
  info.autosave_path = autosave_path(path);
  if (!something_at(info.autosave_path)) return info;
  auto autosave = load(info.autosave_path, limits);
  if (!autosave) {
    info.state = RecoveryState::corrupt;
    info.diagnostics = std::move(autosave.error());
    return info;
  }
  info.autosave_revision = autosave->project.revision;
  // Without a project file saved_revision stays 0, so an autosave at revision 1 is available but
  // one at revision 0 is not.
  if (something_at(path)) {
    auto saved = load(path, limits);
    if (!saved) {
      base::Diagnostic invalid = error("explicit_save_invalid", "");
      // Lowered to a warning because the autosave has already loaded and can replace the
      // unreadable file.
      invalid.severity = base::Severity::warning;
      info.state = RecoveryState::available;
      info.diagnostics.push_back(std::move(invalid));
      return info;
    }
    info.saved_revision = saved->project.revision;
  }
  // The autosave must be strictly newer: revisions 8 against 7 give available, 7 against 7 give
  // none.
  info.state =
      info.autosave_revision > info.saved_revision ? RecoveryState::available : RecoveryState::none;
  return info;
}

// The autosave is removed only after the save succeeds, so a failure on the way leaves it for
// another try. Revisions are not compared here; that is the job of inspect_recovery, to be called
// beforehand.
base::Expected<LoadResult> accept_recovery(const fs::path& path, const SaveOptions& options) {
  auto recovered = load(autosave_path(path), options.limits);
  if (!recovered) return recovered;
  auto saved = save_atomic(path, recovered->project, options);
  if (!saved) return std::unexpected(saved.error());
  // The project file now holds the recovered work; an autosave that cannot
  // be removed only offers the same revision again.
  std::error_code ignored;
  fs::remove(autosave_path(path), ignored);
  return recovered;
}

}  // namespace orvel::project
