#pragma once

// The Pattern Library & Compare window's state between frames and its rules
// without its drawing: the entries it offers and how its search and shape
// chips filter them, the folder scan's hand-over, opening and pinning an
// entry, the card texts, and the compare tab's shared material, pins,
// evaluations and the texts and tones of its figures. The window draws from
// these; tests run them headless. UI thread only (the scan itself runs on
// the state's slot).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/library/library.hpp"
#include "domain/domain.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/studios/library_folder_scan.hpp"
#include "shell/semantics/studios/studio_slot.hpp"
#include "shell/semantics/studios/studio_window.hpp"

namespace orvel::shell {

struct LibraryCompareState : StudioWindow {
  // The folder scans run and are counted as `workers` say.
  explicit LibraryCompareState(const std::shared_ptr<StudioWorkers>& workers)
      : scan("library folder scan", workers) {}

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
  StudioAsyncSlot<FolderScanResult> scan;
};

// ---- The library tab -----------------------------------------------------------------

// The shape chips, "All" first and "Local" (scanned entries only) last.
std::span<const std::string_view> library_shape_chips();

// First frame only: the built-in entries, and stones A and B when not yet
// pinned (A the shown design, else the first entry's; B the eighth entry's).
// False when the entries were already loaded.
bool load_library_entries(LibraryCompareState& state, const domain::Design* shown);

// Takes a finished scan: the previous scan's entries make way for its
// entries (even for none) and the status line says what came of it. False
// when no result was waiting.
bool take_scan_result(LibraryCompareState& state);

// Starts the scan of the folder waiting in `pending_folder`: the folder
// text follows it, the status says the folder is being indexed. False when
// no folder waits.
bool start_pending_scan(LibraryCompareState& state);

// "Scan": the typed folder is scanned at the next frame; with none typed,
// the folder dialog is asked for instead.
void press_scan(LibraryCompareState& state);

// Positions in `entries` of the entries the search text and shape chip let
// through, in order.
std::vector<std::size_t> library_matches(const LibraryCompareState& state);

// "Open in Project": a copy of the entry's design with fresh identities is
// added to the Work, so the same entry can be opened again. An entry
// without a design does nothing (false, status unchanged).
bool open_entry_in_project(WorkstationModel& model, LibraryCompareState& state, std::size_t index);

// "Pin A" / "Pin B": the entry's design becomes the stone; false for an
// entry without a design.
bool pin_entry(LibraryCompareState& state, std::size_t index, bool to_b);

// A card's two lines of facts: family, facets and index; L/W and gear.
std::string library_card_facts(const authoring::LibraryEntry& entry);
std::string library_card_ratio(const authoring::LibraryEntry& entry);

// The window's line under its tabs: the pinned stones' names.
std::string pinned_names_line(const LibraryCompareState& state);

// ---- The compare tab -------------------------------------------------------------------

// One shared gem material of the comparison.
struct CompareMaterial {
  std::string_view label;
  double refractive_index = 0.0;
  double dispersion = 0.0;
};
std::span<const CompareMaterial> compare_materials();

// Texts of the compare table ("." whatever the locale).
std::string compare_pct(double fraction);          // 0.1234 → "12.3%"
std::string compare_delta_pct(double fraction);    // "+1.5%", "-1.5%", "0.0%"
std::string compare_delta_ratio(double ratio);     // "+0.012", "-0.012", "0.000"

// Whether B beats A on a figure; differences within 1e-4 are neutral.
enum class DeltaTone { neutral, better, worse };
DeltaTone delta_tone(double delta, bool higher_is_better);

// One row of the compare table; delta is B − A.
struct CompareRow {
  std::string label;
  std::string a;
  std::string b;
  std::string delta_text;
  double delta = 0.0;
  bool higher_is_better = true;
};
std::vector<CompareRow> compare_rows(const authoring::CompareSnapshot& a, const authoring::CompareSnapshot& b);

// A card's heading line and its facts line.
std::string compare_card_title(std::string_view heading, const authoring::CompareSnapshot& snapshot);
std::string compare_card_facts(const authoring::CompareSnapshot& snapshot);

// How a stone is evaluated: design, refractive index, dispersion, samples.
using CompareEvaluator =
    std::function<authoring::CompareSnapshot(const domain::Design&, double, double, unsigned)>;
// The application's own evaluation.
const CompareEvaluator& application_compare_evaluator();
// The optical samples of one evaluation.
inline constexpr unsigned compare_samples = 80;

// When the snapshots are stale: both evaluated in the shared material (an
// unpinned stone gives an empty snapshot). False when nothing was stale.
bool refresh_compare(LibraryCompareState& state, const CompareEvaluator& evaluate);

// The shared material's row; both stones are evaluated again.
void choose_compare_material(LibraryCompareState& state, std::int32_t row);
// "Active → A" / "Active → B": the shown design becomes the stone; false
// when no design is shown.
bool pin_shown_design(LibraryCompareState& state, const domain::Design* shown, bool to_b);
// "Swap A ↔ B": stones and their snapshots change places, nothing is
// evaluated again.
void swap_compare_pins(LibraryCompareState& state);

}  // namespace orvel::shell
