#pragma once

// The library's folder scan: walks a folder of the user's own GemCad ASCII
// (".asc") and Gem Cut Studio (".gcs") files and makes one library entry per
// design it imports. It runs on a studio worker with its own copies of its
// inputs and touches nothing but the file system, so it is safe off the UI
// thread.
//
// A folder can be anything the user points at, a file-system root included:
// files above the design-source limit are skipped before they are read, and
// the walk ends after a bounded number of visited entries, saying so.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/library/library.hpp"

namespace orvel::shell {

struct FolderScanResult {
  std::string folder;  // the folder text as the user sees it
  // One per imported design, in the order the walk met the files.
  std::vector<authoring::LibraryEntry> entries;
  // False when the walk ended before the folder was read to the end: too
  // many entries visited, or an error of the walk itself.
  bool complete = true;
};

// At most this many designs per scan: each entry holds a whole design and
// its reconstructed stone.
inline constexpr std::size_t library_scan_design_limit = 96;
// At most this many directory entries (files and folders) are visited.
inline constexpr std::size_t library_scan_visit_limit = 20'000;

// Walks `path` and its sub-folders (not following links to folders, skipping
// folders it may not read) and imports every ".asc" and ".gcs" file in any
// letter case. Files that cannot be read or imported are skipped without a
// word; a design that does not close is listed without a stone.
FolderScanResult scan_library_folder(const std::filesystem::path& path, std::string folder);

// The library's status line for a scan result.
struct LibraryScanStatus {
  std::string text;
  bool is_error = false;

  friend bool operator==(const LibraryScanStatus&, const LibraryScanStatus&) = default;
};

LibraryScanStatus library_scan_status(const FolderScanResult& result);

}  // namespace orvel::shell
