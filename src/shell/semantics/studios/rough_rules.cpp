// The Rough Studio's rules: the refresh of the rough, the solid and the
// fit, what its controls do, the best-cut ranking and the overlay of the
// rough around the stone.
#include "shell/semantics/studios/rough_rules.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "geometry/reconstruction.hpp"
#include "shell/semantics/studios/library_copy.hpp"
#include "shell/semantics/studios/studio_words.hpp"

namespace orvel::shell {
namespace {

using domain::display::Quantity;

// The row number is what the state stores as its material, and its default of 2 means the third
// row, so inserting or reordering rows changes what a stored index selects. The labels show
// rounded values, while the computations use the columns: Beryl reads 1.58 but is ranked with
// 1.577.
constexpr RoughMaterial material_table[] = {
    {"Quartz (RI 1.54 | SG 2.65)", 1.544, 0.013, 2.65},     {"Beryl (RI 1.58 | SG 2.72)", 1.577, 0.014, 2.72},
    {"Tourmaline (RI 1.62 | SG 3.06)", 1.624, 0.017, 3.06}, {"Spinel (RI 1.72 | SG 3.60)", 1.718, 0.020, 3.60},
    {"Corundum (RI 1.77 | SG 4.00)", 1.77, 0.018, 4.00},    {"Garnet (RI 1.79 | SG 4.15)", 1.79, 0.027, 4.15},
    {"Zircon (RI 1.93 | SG 4.68)", 1.93, 0.039, 4.68},      {"Diamond (RI 2.42 | SG 3.52)", 2.417, 0.044, 3.52},
};

// The position of a row is its segment number in both directions: choose_habit indexes the table
// with it and habit_segment searches for it.
constexpr RoughHabit habit_table[] = {
    {"Pebble", authoring::RoughPreset::alluvial_pebble},
    {"Octahedron", authoring::RoughPreset::octahedron_crystal},
    {"Hex Prism", authoring::RoughPreset::hexagonal_prism},
    {"Slab", authoring::RoughPreset::tabular_slab},
    {"Dodecahedron", authoring::RoughPreset::garnet_dodecahedron},
};

// These accessors return references, so that one function pointer per stepper row is enough both
// to read and to change its field of the placement.
double& offset_x(authoring::RoughPlacement& p) { return p.offset.x; }
double& offset_y(authoring::RoughPlacement& p) { return p.offset.y; }
double& offset_z(authoring::RoughPlacement& p) { return p.offset.z; }
double& yaw(authoring::RoughPlacement& p) { return p.yaw_degrees; }
double& pitch(authoring::RoughPlacement& p) { return p.pitch_degrees; }
double& roll(authoring::RoughPlacement& p) { return p.roll_degrees; }
double& width(authoring::RoughPlacement& p) { return p.width_mm; }
// placement_changed recognises the margin row by the address of this function, so the row has to
// keep pointing here.
double& margin(authoring::RoughPlacement& p) { return p.clearance_mm; }

// Each row gives heading, id, label, step, minimum, maximum, whether it is in degrees, and the
// accessor. A null heading continues the group above, so the first row of a group must carry the
// text.
constexpr RoughStepperRow stepper_table[] = {
    {"Scale & Safety Allowance", "rf_w", "Stone Width W", 0.25, 0.5, 40.0, false, width},
    {nullptr, "rf_m", "Grind Margin", 0.05, 0.0, 1.5, false, margin},
    {"Position inside Rough (mm)", "rf_tx", "Offset X", 0.2, -20.0, 20.0, false, offset_x},
    {nullptr, "rf_ty", "Offset Y", 0.2, -20.0, 20.0, false, offset_y},
    {nullptr, "rf_tz", "Offset Z", 0.2, -20.0, 20.0, false, offset_z},
    {"Orientation (degrees)", "rf_yaw", "Yaw (Z)", 15.0, -180.0, 180.0, true, yaw},
    {nullptr, "rf_pitch", "Pitch (Y)", 15.0, -180.0, 180.0, true, pitch},
    {nullptr, "rf_roll", "Roll (X)", 15.0, -180.0, 180.0, true, roll},
};

// The closed solid of a design, or none: an error anywhere in the rebuild,
// or anything short of a closed solid, leaves nothing to fit.
std::optional<geometry::Solid> closed_solid(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  // The diagnostics are searched first because an error rules the solid out even when one was
  // built and its status says closed.
  for (const base::Diagnostic& d : rebuilt.reconstruction.diagnostics) {
    if (d.severity == base::Severity::error) return std::nullopt;
  }
  if (!rebuilt.reconstruction.solid || rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) {
    return std::nullopt;
  }
  // The solid is a member of a local object, so a plain return would copy it; the move avoids
  // that.
  return std::move(rebuilt.reconstruction.solid);
}

// Replaces the mesh but computes nothing more. The old fit and the old ranking stay in the state,
// marked stale, until ensure_rough_and_solid and run_wizard renew them.
void new_generated_rough(RoughStudioState& state) {
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.fit_stale = true;
  state.ranking_stale = true;
}

// The width is in place when the design took it, and also when it already
// had exactly that width (the application refuses a change that changes
// nothing).
bool width_in_place(const base::Expected<void>& set) {
  return set.has_value() || base::find_diagnostic(set.error(), "authoring_no_change") != nullptr;
}

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string clipped_utf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The byte at `end` is the first one to be dropped. If it continues a character, the cut moves
  // back to that character's first byte. With a limit of 511 and a two-byte character at bytes 510
  // and 511, the text is cut to 510 bytes and the character goes as a whole.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  text.resize(end);
  return text;
}

std::string shown(Quantity quantity, double x) { return domain::display::shown(quantity, x, '.'); }

}  // namespace

std::span<const RoughMaterial> rough_materials() { return material_table; }

const RoughMaterial& rough_material(std::int32_t index) {
  // The size is converted to the index's signed type so that the clamp can compare them and a
  // negative index stays negative. With eight rows, -1 gives row 0 and 99 gives row 7.
  const std::int32_t last = static_cast<std::int32_t>(std::size(material_table)) - 1;
  return material_table[std::clamp(index, 0, last)];
}

std::span<const RoughHabit> rough_habits() { return habit_table; }

int habit_segment(const RoughStudioState& state) {
  // The preset keeps its last value while a file's mesh is in use, so this test must come before
  // the search or that old habit would show as selected.
  if (state.loaded_from_file) return -1;
  for (std::size_t i = 0; i < std::size(habit_table); ++i) {
    if (habit_table[i].preset == state.preset) return static_cast<int>(i);
  }
  return -1;
}

std::string rough_mm_text(double millimetres) { return studio_number(Quantity::millimetres, millimetres, " mm"); }
std::string rough_ct_text(double carats) { return studio_number(Quantity::carats, carats, " ct"); }
std::string rough_pct_text(double percent) { return studio_number(Quantity::percent, percent, "%"); }
std::string rough_deg_text(double degrees) { return studio_number(Quantity::angle, degrees, "°"); }

std::string rough_box_text(const std::array<double, 3>& extent) {
  return shown(Quantity::millimetres, extent[0]) + " x " + shown(Quantity::millimetres, extent[1]) + " x " +
         shown(Quantity::millimetres, extent[2]) + " mm";
}

// The steps build on each other: first the solid, then the rough, then a requested auto-fit, then
// the fit at the current placement. Each step runs only when its input is missing, changed or
// marked stale, so repeated calls with a closed solid and nothing changed do little.
void ensure_rough_and_solid(WorkstationModel& model, RoughStudioState& state) {
  const domain::Design* design = model.shown_design();
  if (design == nullptr) {
    // The last evaluation is left in the state, so its readers must also test the solid, as
    // corners_outside and fill_rough_overlay do. The empty solid forces a rebuild once a design is
    // shown again.
    state.solid.reset();
    return;
  }
  const std::uint64_t history = model.work().history_token();
  // A missing solid counts as out of date even under the same id and token. The token catches
  // edits that leave the design's id as it was.
  if (!state.solid || design->id != state.seen_design || history != state.seen_history) {
    state.seen_design = design->id;
    state.seen_history = history;
    state.solid = closed_solid(*design);
    state.fit_stale = true;
  }
  // The rough is made before the test for a solid, so a design that does not close still leaves a
  // rough for the ranking to work on.
  if (!state.rough) new_generated_rough(state);
  // Returning here leaves the stale mark and any auto-fit request set, so both are served by a
  // later call that has a solid.
  if (!state.solid) return;
  const double sg = rough_material(state.material).specific_gravity;
  if (state.auto_fit_requested) {
    state.auto_fit_requested = false;
    authoring::AutoFitResult fit =
        authoring::auto_fit_max_carat(*state.rough, *state.solid, state.placement.clearance_mm, sg);
    // The auto-fit read the margin from the old placement before this line replaces it. It also
    // delivers the evaluation of its own pose, so clearing the stale mark spares a second
    // evaluation below.
    state.placement = fit.placement;
    state.evaluation = std::move(fit.evaluation);
    state.fit_stale = false;
  }
  if (state.fit_stale) {
    state.evaluation = authoring::evaluate_rough_fit(*state.rough, *state.solid, state.placement, sg);
    state.fit_stale = false;
  }
}

// A segment outside the table changes nothing. Choosing the segment already selected still makes a
// new rough, and choosing any segment is the way back from a file's mesh to a generated one.
void choose_habit(RoughStudioState& state, int segment) {
  if (segment < 0 || segment >= static_cast<int>(std::size(habit_table))) return;
  state.preset = habit_table[segment].preset;
  state.loaded_from_file = false;
  state.message.clear();
  new_generated_rough(state);
}

void step_rough_size(RoughStudioState& state, int direction) {
  const double size =
      std::clamp(state.preset_size_mm + (direction > 0 ? 1.0 : -1.0), rough_size_min_mm, rough_size_max_mm);
  // At a limit the clamp gives back the same number, so the exact comparison holds and neither the
  // mesh nor the ranking is disturbed.
  if (size == state.preset_size_mm) return;
  state.preset_size_mm = size;
  // With a rough from a file only the number changes; it takes effect when a habit is chosen next.
  if (!state.loaded_from_file) new_generated_rough(state);
}

bool load_pending_rough(RoughStudioState& state) {
  if (!state.pending_path) return false;
  const std::filesystem::path path = std::move(*state.pending_path);
  // The request is cleared before the file is read, so a file that cannot be loaded is tried once.
  state.pending_path.reset();
  state.path_text = clipped_utf8(path.string(), 511);
  authoring::RoughRead read = authoring::load_rough_file(path);
  if (!read) {
    // A failed load keeps the previous rough, its fit and its ranking, though the path text
    // already names the new file. It returns true because a pending request was dealt with.
    state.message_failed = true;
    state.message = std::move(read.error());
    return true;
  }
  state.message_failed = false;
  // The message needs the name and the triangle count, so it is built before the mesh is moved
  // into the state.
  state.message = "Loaded " + read->name + " (" + base::decimal(read->triangles.size()) + " tris)";
  state.rough = std::move(*read);
  state.loaded_from_file = true;
  state.fit_stale = true;
  state.ranking_stale = true;
  return true;
}

// Specific gravity enters the fit's weights, and the ranking uses the two optical values as well,
// so both become stale.
void choose_rough_material(RoughStudioState& state, std::int32_t index) {
  state.material = std::clamp(index, 0, static_cast<std::int32_t>(std::size(material_table)) - 1);
  state.fit_stale = true;
  state.ranking_stale = true;
}

// The ranking takes nothing but the margin from the placement, so moving the stone back leaves it
// valid.
void reset_pose(RoughStudioState& state) {
  state.placement.offset = {};
  state.placement.yaw_degrees = 0.0;
  state.placement.pitch_degrees = 0.0;
  state.placement.roll_degrees = 0.0;
  state.fit_stale = true;
}

// Does the work of a requested auto-fit at once and reports it in the message. The placement it
// stores keeps no trace of the old offsets, angles or width, because only the margin is handed to
// the search.
void run_auto_fit(RoughStudioState& state) {
  if (!state.rough || !state.solid) return;
  authoring::AutoFitResult fit = authoring::auto_fit_max_carat(
      *state.rough, *state.solid, state.placement.clearance_mm, rough_material(state.material).specific_gravity);
  state.placement = fit.placement;
  state.evaluation = std::move(fit.evaluation);
  state.fit_stale = false;
  state.message_failed = false;
  state.message = "Auto-fit solved: " + rough_ct_text(state.evaluation.stone_carats) + " (" +
                  rough_pct_text(state.evaluation.yield_percent) + " yield)";
}

void apply_width_to_design(WorkstationModel& model, RoughStudioState& state) {
  const double w = state.placement.width_mm;
  // A design that already has this width is reported as applied too, because the result asked for
  // is in place.
  if (width_in_place(model.set_planning_width(w))) {
    state.message_failed = false;
    state.message = "Applied planning width W = " + rough_mm_text(w) + " (undoable)";
  } else {
    state.message_failed = true;
    state.message = "Could not apply width to design.";
  }
}

std::span<const RoughStepperRow> rough_stepper_rows() { return stepper_table; }

void placement_changed(RoughStudioState& state, const RoughStepperRow& row) {
  state.fit_stale = true;
  // The ranking is given the margin but not the width or the pose, and each candidate carries a
  // placement of its own, so the other rows leave the ranking valid.
  if (row.value == &margin) state.ranking_stale = true;
}

// Copies the rough, the library and the margin, and captures the material's numbers by value, so
// the job shares nothing with the state that the controls go on changing. Without a rough it ranks
// for an empty mesh.
void run_wizard(RoughStudioState& state) {
  if (state.library.empty()) state.library = authoring::builtin_library_entries();
  authoring::RoughMesh rough = state.rough ? *state.rough : authoring::RoughMesh{};
  std::vector<authoring::LibraryEntry> entries = state.library;
  const double clearance = state.placement.clearance_mm;
  const RoughMaterial& material = rough_material(state.material);
  // The mark is cleared at the start, not on arrival: it then tells only of changes made after
  // these inputs were copied, and choosing the tab again does not restart a running job.
  state.ranking_stale = false;
  state.ranking.submit([rough = std::move(rough), entries = std::move(entries), clearance,
                        nd = material.refractive_index, dispersion = material.dispersion,
                        sg = material.specific_gravity] {
    return authoring::rank_cuts_for_rough(rough, entries, clearance, nd, dispersion, sg, 24);
  });
}

// The finished table replaces the old one as a whole. The stale mark is left alone, so a change
// made while the ranking ran still causes a new one when the wizard tab is chosen.
bool take_ranking(RoughStudioState& state) {
  std::optional<std::vector<authoring::RoughCutCandidate>> ranked = state.ranking.poll();
  if (!ranked) return false;
  state.candidates = std::move(*ranked);
  return true;
}

// The stale mark stays cleared after a cancel, so with a filled table and unchanged inputs,
// choosing the wizard tab does not start a ranking again.
void cancel_ranking(RoughStudioState& state) { state.ranking.cancel(); }

void choose_rough_tab(RoughStudioState& state, std::int32_t tab) {
  state.tab = tab == 1 ? 1 : 0;
  // An empty table ranks only when no ranking of the same inputs runs or
  // waits: clicking the tab again would drop it and start over.
  if (state.tab == 1 && (state.ranking_stale || (state.candidates.empty() && state.ranking.idle()))) {
    run_wizard(state);
  }
}

// Unlike choose_rough_tab, this ranks even when the table is filled and up to date. Clearing the
// flag first makes one request start one ranking.
void take_wizard_request(RoughStudioState& state) {
  if (!state.wizard_requested) return;
  state.wizard_requested = false;
  state.tab = 1;
  run_wizard(state);
}

bool open_candidate(WorkstationModel& model, RoughStudioState& state, std::size_t index, bool card) {
  if (index >= state.candidates.size()) return false;
  const authoring::RoughCutCandidate& chosen = state.candidates[index];
  // Both refusals come before any change to the state, so a false return leaves the message, the
  // tab and the placement as they were.
  if (!chosen.entry.design || !add_library_copy(model, *chosen.entry.design)) return false;
  const std::string name = chosen.entry.name;
  const authoring::RoughPlacement placement = chosen.fit.placement;
  const double carats = chosen.fit.evaluation.stone_carats;
  // The width is set after the copy has been added, so that it goes to the opened cut and not to
  // the design shown before.
  const bool width_taken = width_in_place(model.set_planning_width(placement.width_mm));
  // The ranked placement is taken over whole, margin included, even when the width was refused.
  // The fit is marked stale because it has to be evaluated against the solid of the newly opened
  // design.
  state.placement = placement;
  state.fit_stale = true;
  state.tab = 0;
  state.message_failed = !width_taken;
  if (!width_taken) {
    // The design is open, but its size is not the one it was ranked at.
    state.message = "Opened '" + name + "', but its width W = " + rough_mm_text(placement.width_mm) +
                    " was not applied";
  } else if (card) {
    state.message = "Opened '" + name + "' fitted to W = " + rough_mm_text(placement.width_mm) + " (" +
                    rough_ct_text(carats) + ")";
  } else {
    state.message = "Opened '" + name + "' fitted to W = " + shown(Quantity::millimetres, placement.width_mm) +
                    " mm";
  }
  return true;
}

std::string wizard_summary_text(const RoughStudioState& state) {
  // This stand-by mesh is a named local so that the reference below stays valid and an existing
  // rough is read without copying its mesh.
  const authoring::RoughMesh empty;
  const authoring::RoughMesh& rough = state.rough ? *state.rough : empty;
  return rough.name + "  |  " +
         shown(Quantity::carats, rough.weight_carats(rough_material(state.material).specific_gravity)) +
         " ct  |  " + rough_box_text(rough.extent_mm()) + "  |  Margin " +
         shown(Quantity::millimetres, state.placement.clearance_mm) + " mm";
}

std::string winner_title_text(const authoring::RoughCutCandidate& winner) {
  // Scores are fractions and the text function expects percent: 0.873 is shown as "87.3%".
  return "#1 RECOMMENDED CUT  (Score " + rough_pct_text(100.0 * winner.score) + ")";
}

std::string winner_weight_text(const authoring::RoughCutCandidate& winner) {
  return "Cut: " + rough_ct_text(winner.fit.evaluation.stone_carats) + "  (" +
         rough_pct_text(winner.fit.evaluation.yield_percent) + " yield, W = " +
         rough_mm_text(winner.fit.placement.width_mm) + ")";
}

std::string winner_optics_text(const authoring::RoughCutCandidate& winner) {
  return "COS: " + rough_pct_text(100.0 * winner.cos_brightness) + "  •  Leakage: " +
         rough_pct_text(100.0 * winner.leakage) + "  •  Fire: " + rough_pct_text(100.0 * winner.fire);
}

std::vector<bool> corners_outside(const RoughStudioState& state) {
  const authoring::RoughFitEvaluation& e = state.evaluation;
  // An empty result means that there is nothing to judge, which callers can tell from a list of
  // all false, meaning that every corner is inside.
  if (!e.evaluated || !state.solid || !state.rough) return {};
  std::vector<bool> outside(e.placed_vertices.size(), false);
  if (e.inside) return outside;
  // The fit judged each corner against the rough's skin as well as against
  // the margin: the same verdict the Clearance tile gives.
  for (std::size_t i = 0; i < outside.size(); ++i) outside[i] = i >= e.vertex_inside.size() || !e.vertex_inside[i];
  return outside;
}

bool fill_rough_overlay(RoughStudioState& state) {
  RoughViewportOverlay& overlay = state.overlay;
  // Starting from a fresh overlay drops the points of the previous fit, so the early return leaves
  // it empty and hidden, and the lists filled below do not grow from call to call.
  overlay = RoughViewportOverlay{};
  const authoring::RoughFitEvaluation& e = state.evaluation;
  if (!state.solid || !state.rough || state.rough->vertices.empty() || state.rough->triangles.empty() ||
      !e.evaluated) {
    return false;
  }
  overlay.visible = true;
  // This follows `clear`, not `inside`: a stone that lies within the rough but breaks the margin
  // is not shown as a safe fit.
  overlay.safe_fit = e.clear;
  overlay.cut_weight_ct = e.stone_carats;
  overlay.rough_weight_ct = e.rough_carats;
  overlay.weight_yield_percent = e.yield_percent;
  // The rough is brought into the stone's model space, where the solid's vertices already are, so
  // the corner positions below need no conversion.
  overlay.vertices = authoring::rough_in_stone_model_space(*state.rough, *state.solid, state.placement);
  overlay.triangles = state.rough->triangles;
  // The stone's own corners that come closer to the rough's skin than the
  // margin, those outside the rough apart from those inside it.
  const std::vector<bool> outside = corners_outside(state);
  const std::vector<geometry::Vertex>& corners = state.solid->vertices;
  // One index addresses the solid's corners, the margin verdicts and the outside verdicts alike,
  // so the loop stops at the shortest of the three.
  const std::size_t flagged = std::min({corners.size(), e.vertex_clear.size(), outside.size()});
  for (std::size_t i = 0; i < flagged; ++i) {
    // Corners that keep the margin go into neither list. With a margin of 0.5 mm, a corner 0.2 mm
    // inside the skin is tight, and one beyond the skin is protruding.
    if (e.vertex_clear[i]) continue;
    (outside[i] ? overlay.protruding_points : overlay.tight_points).push_back(corners[i].position);
  }
  overlay.protruding_count = overlay.protruding_points.size();
  overlay.tight_count = overlay.tight_points.size();
  return true;
}

bool refresh_rough_overlay(WorkstationModel& model, RoughStudioState& state) {
  // With the studio closed and no rough made yet, the refresh is skipped, so showing a design does
  // not by itself generate a rough or rebuild a solid.
  if (state.show_envelope && (state.rough || state.open)) {
    ensure_rough_and_solid(model, state);
    if (fill_rough_overlay(state)) return true;
  }
  // Only the visible flag is certain to be reset here; when the refresh was skipped, the other
  // fields keep their last values, so readers must test the flag first.
  state.overlay.visible = false;
  return false;
}

}  // namespace orvel::shell
