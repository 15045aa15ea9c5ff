#pragma once

// What the Rough Studio and Library windows keep between frames: how the
// workstation places each, whether its start-up variable was read, what it
// asks the workstation for (a native dialog, a workspace), the paths that
// come back, and the background slots of its long computations. The Cut
// Studio's, the Optical Lab's and the Bench's states are the model's own.
//
// Destroying a state cancels its slots: a worker still running stores
// nothing and frees its copies when it ends. Move-assigning one cancels the
// replaced slots, so no result of the replaced state's work is ever handed
// out. UI thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/optimizer/optimizer.hpp"
#include "authoring/rough_fit/rough_fit.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "optics/analysis.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

struct RoughStudioState : StudioWindow {
  RoughStudioState() = default;
  RoughStudioState(RoughStudioState&&) = default;
  RoughStudioState& operator=(RoughStudioState&&) = default;
  // Withdraws its overlay from the viewport when that is the one published,
  // so the viewport never draws from a state that is gone.
  ~RoughStudioState();

  bool environment_read = false;  // ORVEL_OPEN_ROUGH and ORVEL_SHOW_ROUGH_3D were read
  bool auto_fit_requested = false;
  bool wizard_requested = false;  // open the wizard and rank at the next frame
  std::int32_t tab = 0;  // 0 fit the active design, 1 the best-cut wizard
  bool show_envelope = true;
  RoughViewportOverlay overlay;  // what the 3-D viewport draws while published
  authoring::RoughPreset preset = authoring::RoughPreset::alluvial_pebble;
  double preset_size_mm = 12.0;
  bool loaded_from_file = false;
  std::string path_text;  // the last file loaded, at most 511 bytes
  std::string message;
  bool message_failed = false;
  std::optional<authoring::RoughMesh> rough;
  authoring::RoughPlacement placement;
  std::int32_t material = 2;  // Tourmaline
  // The design and history token the solid was built for.
  base::DesignId seen_design;
  std::uint64_t seen_history = 0;
  std::optional<geometry::Solid> solid;
  authoring::RoughFitEvaluation evaluation;
  bool fit_stale = true;
  std::vector<authoring::LibraryEntry> library;  // the built-in cuts, loaded on the first ranking
  std::vector<authoring::RoughCutCandidate> candidates;  // the last ranking, best first
  bool ranking_stale = true;  // the rough, material or margin changed since
  bool browse_requested = false;  // the workstation asks for the open dialog
  std::optional<std::filesystem::path> pending_path;  // chosen or dropped, not yet loaded
  StudioAsyncSlot<std::vector<authoring::RoughCutCandidate>> ranking{"best-cut ranking", studio_workers()};
};

struct LibraryCompareState : StudioWindow {
  bool environment_read = false;  // ORVEL_OPEN_LIBRARY was read
  std::int32_t tab = 0;           // 0 the library, 1 the side-by-side compare
  bool entries_loaded = false;    // the built-in entries were loaded
  // The built-in entries, then those of the last folder scan.
  std::vector<authoring::LibraryEntry> entries;
  std::array<char, 128> search{};
  std::string shape = "All";  // the shape chip chosen
  std::array<char, 512> folder{};
  std::string status;
  bool status_is_error = false;
  // Stones A and B hold their own copies: later edits of the project do not
  // reach them until they are pinned again.
  std::optional<domain::Design> pin_a;
  std::optional<domain::Design> pin_b;
  std::int32_t material = 2;  // row of the shared compare materials
  authoring::CompareSnapshot snapshot_a;
  authoring::CompareSnapshot snapshot_b;
  bool compare_dirty = true;  // the snapshots are evaluated again when next shown
  bool browse_requested = false;  // the workstation asks for the folder dialog
  std::optional<std::filesystem::path> pending_folder;  // scanned at the next frame
  StudioAsyncSlot<FolderScanResult> scan{"library folder scan", studio_workers()};
};

}  // namespace orvel::shell::desktop::detail
