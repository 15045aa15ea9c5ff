#pragma once

// The Rough Studio's parts that need no Dear ImGui: the rough materials and
// habits, the texts of its numbers, the refresh that keeps the rough, the
// shown design's solid and the fit up to date, what each control does to the
// state, the best-cut ranking and the opening of a ranked cut, the overlay
// the 3-D viewport draws, and the geometry of the three orthographic views.
// The panel draws from the state and calls these; tests run them headless.
// UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/rough_fit/rough_fit.hpp"
#include "shell/desktop/studios/studio_states.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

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
// The scrubber's suffix and decimals for a value text: "mm" and 2 when it
// holds "mm", else "°" and 1 when it holds "°", else "" and 2.
struct ScrubberUnit {
  std::string_view suffix;
  int decimals;
};
ScrubberUnit scrubber_unit(std::string_view value_text);

// ---- The readouts -------------------------------------------------------------------

inline constexpr std::uint32_t rough_safe_colour = 0xff9cd648u;
inline constexpr std::uint32_t rough_tight_colour = 0xff34aeecu;
inline constexpr std::uint32_t rough_protruding_colour = 0xff5c56eeu;

// The four tiles of the fit: cut weight, rough weight, yield, clearance.
std::vector<InstrumentCell> rough_fit_cells(const RoughStudioState& state);

// ---- The best-cut ranking -------------------------------------------------------------

// Starts a ranking of the library's cuts for the rough, on the slot.
void run_wizard(RoughStudioState& state);
// Takes a finished ranking from the slot; true when one arrived.
bool take_ranking(RoughStudioState& state);
// Ends a running ranking; the table shown stays.
void cancel_ranking(RoughStudioState& state);
// Chooses a tab; the wizard's ranks again when stale or empty.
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

// ---- The 3-D overlay ---------------------------------------------------------------------

// Fills `state.overlay` from the fit (the solid's vertices below the margin
// marked); false, with the overlay not visible, when there is no fit to
// show.
bool fill_rough_overlay(RoughStudioState& state);
// Refreshes and publishes the overlay to the viewport while "3D Envelope"
// is on and there is a rough (or the studio is open); publishes none
// otherwise.
void sync_rough_viewport_overlay(WorkstationModel& model, RoughStudioState& state);

// ---- The orthographic views ---------------------------------------------------------------

struct OrthoLayout {
  float top_height = 0.0f;
  float bottom_height = 0.0f;
  float half_width = 0.0f;
  double extent_mm = 2.0;
  float scale = 1.0f;  // pixels per millimetre, the same in the three views
};
// The views in a column `width` × `height` for the rough and a stone `width_mm` wide.
OrthoLayout ortho_layout(float width, float height, const authoring::RoughMesh& rough, double width_mm);
// Whether a view `view_width` wide draws its 2 mm bar at `scale`.
bool scale_bar_drawn(float scale, float view_width);
// A point's view coordinates in millimetres: view 0 top (x, y), 1 front
// (x, z), 2 side (y, z).
std::array<double, 2> ortho_coordinates(int view, const geometry::Vec3& point);
// The evaluation's placed points can be drawn as the solid: valid and one
// per solid vertex.
bool placed_stone_drawable(const authoring::RoughFitEvaluation& evaluation, const geometry::Solid& solid);

// ---- Drawing (UI thread, inside a UI frame) ----------------------------------------------

// The Rough Studio for this frame; nothing while `state.open` is false.
void draw_rough_studio(WorkstationModel& model, RoughStudioState& state);
// The wizard tab's body under the header.
void draw_rough_wizard(WorkstationModel& model, RoughStudioState& state);
// The three views and their legend, in the current child window.
void draw_rough_ortho_views(const RoughStudioState& state);

}  // namespace orvel::shell::desktop::detail
