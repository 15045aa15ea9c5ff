#pragma once

// What each of the five studio windows keeps between frames: how the
// workstation places it, whether its start-up variable was read, what it
// asks the workstation for (a native dialog, a workspace), the paths that
// come back, and the background slots of its long computations. Each studio
// panel adds the rest of its own state here.
//
// Destroying a state cancels its slots: a worker still running stores
// nothing and frees its copies when it ends. Move-assigning one cancels the
// replaced slots, so no result of the replaced state's work is ever handed
// out. UI thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "authoring/optimizer/optimizer.hpp"
#include "authoring/rough_fit/rough_fit.hpp"
#include "base/base.hpp"
#include "bench/cutting_assistant.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "optics/analysis.hpp"
#include "plan/plan.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/studios/library/library_folder_scan.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/desktop/widgets/studio_window.hpp"

namespace orvel::shell::desktop::detail {

struct CutStudioState : StudioWindow {
  bool environment_read = false;  // ORVEL_OPEN_CUT_STUDIO was read
  std::int32_t mode = 0;          // 0 parametric families, 1 level-girdle preforms
  std::int32_t family = 0;
  std::int32_t preform = 0;
  std::int32_t material_index = 0;
  double refractive_index = 1.54;
  double dispersion = 0.013;
  std::int32_t gear = 96;
  std::int32_t fold = 8;
  double length_width = 1.35;
  double corner_bevel = 0.26;
  double outline_bow = 0.1;
  std::int32_t pavilion_steps = 3;
  std::int32_t crown_steps = 2;
  double pavilion_angle = 41.5;  // degrees
  double crown_angle = 32.0;     // degrees
  double girdle_thickness = 3.0;  // per cent
  double table_width = 56.0;      // per cent
  bool regenerate = true;         // rebuild the preview when next drawn
  // The preview drawn between regenerations, and why there is none.
  std::optional<domain::Design> preview_design;
  std::optional<geometry::Solid> preview_solid;
  geometry::Dimensions preview_dimensions;
  bool has_dimensions = false;
  std::optional<optics::OpticalReport> preview_report;
  std::uint64_t meet_count = 0;
  std::string status_text;
  std::string add_message;  // outcome of the last create button
  bool add_failed = false;
};

struct BenchPanelState : StudioWindow {
  bool environment_read = false;  // the preferences and ORVEL_OPEN_BENCH were read
  std::int32_t pending_advances = 0;  // spent by the next refresh of the cache
  // The plan of the shown design and its walk, current while `cache_valid`
  // and the design and the Work's history token are still these.
  base::DesignId cached_design;
  std::uint64_t cached_history = 0;
  bool cache_valid = false;
  plan::CutPlan plan;
  std::map<std::string, std::uint32_t> facet_index;  // facet identity text to listed index
  bench::CuttingAssistant assistant;
  std::int32_t lap = 1;  // "600"
  double cheater = 0.0;  // degrees
  std::int32_t view = 0;  // 0 Auto, 1 Pavilion, 2 Crown
  bool daylight = false;
  // The machine the bench works for, taken from the preferences and given
  // back to them for saving.
  MachinePreferences machine;
  std::array<char, 160> notes{};  // the bench log, zero-terminated
};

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
  StudioAsyncSlot<std::vector<authoring::RoughCutCandidate>> ranking{"best-cut ranking"};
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
  StudioAsyncSlot<FolderScanResult> scan{"library folder scan"};
};

}  // namespace orvel::shell::desktop::detail
