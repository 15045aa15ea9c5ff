#pragma once

// Saving a Project durably, the autosave beside its file after every
// committed change, and recovery from that autosave.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "project/detail/work.hpp"
#include "project/detail/project_archive.hpp"

namespace orvel::project {

// The durable save's options and report, shared with every file the
// program replaces durably.
using SaveOptions = archive::SaveOptions;
using SaveReport = archive::SaveReport;

enum class RecoveryState : std::uint32_t {
  none = 0,       // no autosave, or none newer than the project file
  available = 1,  // the autosave loads and is newer, or the project file does not load
  corrupt = 2,    // an autosave exists and does not load
};

struct RecoveryInfo {
  RecoveryState state = RecoveryState::none;
  std::filesystem::path autosave_path;
  std::uint64_t saved_revision = 0;
  std::uint64_t autosave_revision = 0;
  std::vector<base::Diagnostic> diagnostics;
};

std::filesystem::path autosave_path(const std::filesystem::path& path);
std::filesystem::path last_good_path(const std::filesystem::path& path);

// Reads and decodes one project file.
base::Expected<LoadResult> load(const std::filesystem::path& path, const archive::Limits& limits);

// Replaces the file with the encoded Project, which is read back in full
// from its temporary before the rename; content the reader would refuse
// never replaces a project file.
base::Expected<SaveReport> save_atomic(const std::filesystem::path& path, const Project& project,
                                       const SaveOptions& options);

// The same write to the autosave of the project path `path`, never with a
// last good copy.
base::Expected<SaveReport> save_autosave(const std::filesystem::path& path, const Project& project,
                                         const SaveOptions& options);

// Whether the autosave beside `path` holds work the project file does not.
// Never fails: the state and diagnostics say what went wrong.
RecoveryInfo inspect_recovery(const std::filesystem::path& path, const archive::Limits& limits);

// Restores the autosave over the project file and removes the autosave.
base::Expected<LoadResult> accept_recovery(const std::filesystem::path& path,
                                           const SaveOptions& options);

}  // namespace orvel::project
