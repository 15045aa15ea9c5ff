#pragma once

// The Rough Studio's state between frames and its rules without its
// drawing: the rough materials and habits, the texts of its numbers, the
// refresh that keeps the rough, the shown design's solid and the fit up to
// date, what each control does to the state, the best-cut ranking and the
// opening of a ranked cut, and the overlay of the rough around the stone.
// The window draws from the state and calls these, and the desktop shows
// the overlay in its 3-D view; tests run them headless. UI thread only (the
// ranking itself runs on the state's slot).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/library/library.hpp"
#include "authoring/rough_fit/rough_fit.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/studios/studio_slot.hpp"
#include "shell/semantics/studios/studio_window.hpp"

namespace orvel::shell {

// The rough drawn around the stone in the 3-D view: filled from the fit
// into the Rough Studio's state, and shown from there while the desktop
// publishes it. The stone's corners that come closer to the rough's skin
// than the margin are of two kinds, kept apart so the view says what the
// Clearance tile says: those outside the rough (protruding) and those
// inside it but within the margin (tight).
struct RoughViewportOverlay {
  bool visible = false;
  bool safe_fit = false;
  double cut_weight_ct = 0.0;
  double rough_weight_ct = 0.0;
  double weight_yield_percent = 0.0;
  std::uint64_t protruding_count = 0;  // corners outside the rough
  std::vector<geometry::Vec3> vertices;
  std::vector<std::array<std::uint64_t, 3>> triangles;
  std::vector<geometry::Vec3> protruding_points;  // in the stone's model space
  std::uint64_t tight_count = 0;  // corners inside the rough but within the margin
  std::vector<geometry::Vec3> tight_points;
};

struct RoughStudioState : StudioWindow {
  // The ranking runs and is counted as `workers` say.
  explicit RoughStudioState(const std::shared_ptr<StudioWorkers>& workers)
      : ranking("best-cut ranking", workers) {}

  bool environment_read = false;  // ORVEL_OPEN_ROUGH and ORVEL_SHOW_ROUGH_3D were read
  bool auto_fit_requested = false;
  bool wizard_requested = false;  // open the wizard and rank at the next frame
  std::int32_t tab = 0;  // 0 fit the active design, 1 the best-cut wizard
  bool show_envelope = true;
  RoughViewportOverlay overlay;  // what the 3-D view draws while published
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
  StudioAsyncSlot<std::vector<authoring::RoughCutCandidate>> ranking;
};

// ---- Materials and habits ------------------------------------------------------

// A rough material: its menu label, nD, B-G dispersion and specific gravity
// (which turns volumes into carats).
struct RoughMaterial {
  const char* label;
  double refractive_index;
  double dispersion;
  double specific_gravity;
};
std::span<const RoughMaterial> rough_materials();
// The row `index`, the nearest end of the table outside it.
const RoughMaterial& rough_material(std::int32_t index);

// The rough shape segments, in display order, with the preset each makes.
struct RoughHabit {
  const char* label;
  authoring::RoughPreset preset;
};
std::span<const RoughHabit> rough_habits();
// The segment shown selected: none (-1) for a rough from a file.
int habit_segment(const RoughStudioState& state);

inline constexpr double rough_size_min_mm = 4.0;
inline constexpr double rough_size_max_mm = 40.0;

// ---- Texts of numbers (decimal point "." whatever the locale) --------------------

std::string rough_mm_text(double millimetres);  // 6 → "6.00 mm"
std::string rough_ct_text(double carats);       // " ct"
std::string rough_pct_text(double percent);     // already in percent: 41.26 → "41.3%"
std::string rough_deg_text(double degrees);     // "°"
// "12.00 x 9.81 x 7.40 mm", kind of millimetres.
std::string rough_box_text(const std::array<double, 3>& extent);

// ---- The refresh ------------------------------------------------------------------

// Keeps the state's solid on the shown design (rebuilt on a new design or a
// new history token), makes the preset rough when there is none, runs a
// requested auto-fit and evaluates a stale fit. Without a shown design it
// only empties the solid.
void ensure_rough_and_solid(WorkstationModel& model, RoughStudioState& state);

// ---- What the controls do ----------------------------------------------------------

// A new generated rough of the preset at the state's size.
void choose_habit(RoughStudioState& state, int segment);
// The size by one millimetre within 4 to 40; a generated rough is made
// again at the new size, a rough from a file keeps its mesh.
void step_rough_size(RoughStudioState& state, int direction);
// Loads the pending file, if any; false when none was pending.
bool load_pending_rough(RoughStudioState& state);
void choose_rough_material(RoughStudioState& state, std::int32_t index);
// Offsets and angles to 0; the width and the margin stay.
void reset_pose(RoughStudioState& state);
// The largest stone that keeps the margin; its pose, width and fit replace
// the state's. Nothing without a rough and a solid.
void run_auto_fit(RoughStudioState& state);
// The pose's width written to the shown design as its planning width.
void apply_width_to_design(WorkstationModel& model, RoughStudioState& state);

// One row of the placement steppers.
struct RoughStepperRow {
  const char* heading;  // the group's heading on its first row, else null
  const char* id;
  const char* label;
  double step;
  double minimum;
  double maximum;
  bool degrees;  // else millimetres
  double& (*value)(authoring::RoughPlacement&);
};
std::span<const RoughStepperRow> rough_stepper_rows();
// A stepper moved: the fit is stale; a new margin also stales the ranking.
void placement_changed(RoughStudioState& state, const RoughStepperRow& row);

// ---- The best-cut ranking -------------------------------------------------------------

// Starts a ranking of the library's cuts for the rough, on the slot.
void run_wizard(RoughStudioState& state);
// Takes a finished ranking from the slot; true when one arrived.
bool take_ranking(RoughStudioState& state);
// Ends a running ranking; the table shown stays.
void cancel_ranking(RoughStudioState& state);
// Chooses a tab; the wizard's ranks again when stale, or when empty with no
// ranking running or waiting in its slot.
void choose_rough_tab(RoughStudioState& state, std::int32_t tab);
// A request from outside the panel: the wizard tab and a new ranking.
void take_wizard_request(RoughStudioState& state);

// Opens a ranked cut: a fresh-id copy of its design added to the Work (so
// it may be opened again), its planning width set, the fit shown at its
// placement. `card` words the message with carats, as on the winner card.
// False, with nothing changed, when it has no design or the copy is
// refused.
bool open_candidate(WorkstationModel& model, RoughStudioState& state, std::size_t index, bool card);

// The line over the ranking: the rough's name, weight, box and margin.
std::string wizard_summary_text(const RoughStudioState& state);
// The winner card's lines below the name.
std::string winner_title_text(const authoring::RoughCutCandidate& winner);
std::string winner_weight_text(const authoring::RoughCutCandidate& winner);
std::string winner_optics_text(const authoring::RoughCutCandidate& winner);

// ---- The overlay -------------------------------------------------------------------------

// Per vertex of the shown solid, whether the fit places it outside the
// rough (its clearance below 0), judged as the fit judges every corner;
// all false when the stone lies wholly inside, empty without a fit.
std::vector<bool> corners_outside(const RoughStudioState& state);

// Fills `state.overlay` from the fit (the solid's vertices below the margin
// marked, those outside the rough apart from those inside it); false, with
// the overlay not visible, when there is no fit to show.
bool fill_rough_overlay(RoughStudioState& state);
// Refreshes the overlay while "3D Envelope" is on and there is a rough (or
// the studio is open): true when it is to be shown. Otherwise, and when
// there is no fit to show, false with the overlay not visible.
bool refresh_rough_overlay(WorkstationModel& model, RoughStudioState& state);

}  // namespace orvel::shell
