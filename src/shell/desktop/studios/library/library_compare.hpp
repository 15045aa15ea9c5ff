#pragma once

// The Pattern Library & Compare window's parts that need no Dear ImGui: the
// entries it offers and how its search and shape chips filter them, the
// folder scan's hand-over, opening and pinning an entry, the grid's
// columns, the plan drawing's faces, and the compare tab's shared material,
// pins, evaluations and the texts and tones of its figures. The panel draws
// from these; tests run them headless. UI thread only (the scan itself runs
// on the state's slot).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/library/library.hpp"
#include "shell/desktop/studios/studio_states.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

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

// The grid's columns for an available width, and a card's width.
int library_grid_columns(float width);
float library_card_width(float width, int columns);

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

// ---- The plan drawing ------------------------------------------------------------------

// A face of the drawing in screen pixels, its corners in loop order.
using PlanOutline = std::vector<std::array<float, 2>>;

// The top view of a stone drawn in a square of `side` pixels at (x, y):
// the faces looking downward (drawn filled, first) and upward (drawn
// outlined, over them); girdle faces are left out. Nothing without a solid
// or vertices. With a label the drawing sits 4 pixels lower.
struct PlanFaces {
  std::vector<PlanOutline> lower;
  std::vector<PlanOutline> upper;
};
PlanFaces plan_faces(const geometry::Solid* solid, float x, float y, float side, bool labelled);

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

// ---- Drawing (UI thread, inside a UI frame) ----------------------------------------------

// The window for this frame; nothing while `state.open` is false. The
// compare tab evaluates stale stones with `evaluate`.
void draw_library_compare(WorkstationModel& model, LibraryCompareState& state,
                          const CompareEvaluator& evaluate = application_compare_evaluator());

}  // namespace orvel::shell::desktop::detail
