#pragma once

// The Optical Lab's state between frames and its rules without its drawing:
// the material the lab follows, the steppers, the texts of its numbers, the
// heat map's geometry and colours, and the three computations (the design's
// analysis, the crown × pavilion sweep and the material matrix) with the
// rules that decide when each one starts. The panel draws from this state
// and calls these functions; tests run them headless.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "authoring/optimizer/optimizer.hpp"
#include "optics/analysis.hpp"
#include "optics/materials.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/studios/studio_slot.hpp"
#include "shell/semantics/studios/studio_window.hpp"

namespace orvel::shell {

// One material of the matrix: the design at its present angles in it.
struct MaterialMatrixRow {
  std::uint64_t material = 0;  // row of the material table
  std::string name;            // the table's display name
  double ri = 0.0;
  double dispersion = 0.0;
  double critical_deg = 0.0;  // 0 when the material has none
  double cos = 0.0;
  double iso = 0.0;
  double leak = 0.0;  // the windowing share
  double fire = 0.0;

  friend bool operator==(const MaterialMatrixRow&, const MaterialMatrixRow&) = default;
};

// What a sweep is started from. A cancelled sweep keeps these, and the tab
// does not start one by itself again until one of them changes: otherwise
// the automatic start would begin a new sweep in the frame of the cancel.
struct SweepInputs {
  std::string design;
  std::uint64_t history = 0;
  double ri = 0.0;
  double dispersion = 0.0;
  double head = 0.0;
  std::int32_t preset = 0;
  std::int32_t grid = 0;

  friend bool operator==(const SweepInputs&, const SweepInputs&) = default;
};

struct OpticsPanelState : StudioWindow {
  // The lab's computations run and are counted as `workers` say.
  explicit OpticsPanelState(const std::shared_ptr<StudioWorkers>& workers)
      : analysis_slot("optical analysis", workers),
        sweep_slot("angle sweep", workers),
        matrix_slot("material matrix", workers) {}

  bool environment_read = false;  // ORVEL_OPEN_OPTICS_LAB was read
  std::int32_t right_tab = 0;  // 1 the material matrix, else the optimizer
  std::int32_t material_index = -1;  // -1: the user's own RI and dispersion
  double ri = 1.54;
  double dispersion = 0.013;
  double head_shadow_deg = 0.0;
  std::int32_t map_kind = 0;  // 0 Angular, 1 COS, 2 ISO, 3 Leakage
  std::int32_t merit_preset = 0;
  std::int32_t grid_choice = 1;  // 0 7×7, 1 9×9, 2 11×11
  double export_width_mm = 8.0;
  std::string export_message;
  bool export_failed = false;
  std::optional<optics::OpticalReport> report;
  std::string analysis_error;
  std::string analysed_design;
  std::uint64_t analysed_history = 0;  // 0 forces a new analysis
  double analysed_ri = 0.0;
  double analysed_dispersion = 0.0;
  double analysed_head = 0.0;
  std::vector<MaterialMatrixRow> matrix_rows;
  std::string matrix_design;
  std::uint64_t matrix_history = 0;
  // Head-shadow angle of the last matrix started for matrix_design and
  // matrix_history; empty before the first and after the user asks again.
  // An empty matrix is computed again only when this key changes: a design
  // that does not close gives no rows, and must not start one computation
  // per frame.
  std::optional<double> matrix_head;
  std::optional<authoring::AngleMeritResult> sweep;
  std::string sweep_error;
  std::optional<std::size_t> selected_candidate;
  std::optional<SweepInputs> sweep_held;  // set by a cancel
  std::string apply_message;
  bool apply_failed = false;
  bool export_obj_requested = false;
  bool export_stl_requested = false;
  std::optional<std::filesystem::path> pending_obj_path;
  std::optional<std::filesystem::path> pending_stl_path;
  StudioAsyncSlot<std::optional<optics::OpticalReport>> analysis_slot;
  StudioAsyncSlot<std::optional<authoring::AngleMeritResult>> sweep_slot;
  StudioAsyncSlot<std::vector<MaterialMatrixRow>> matrix_slot;
};

// ---- Texts of numbers (decimal point "." whatever the locale) ---------------

std::string deg_text(double degrees);          // 34.5 → "34.50°"
std::string pct_text(double fraction);         // 0.7234 → "72.3%"
std::string signed_pct_text(double fraction);  // "+0.1%", "-1.2%", "0.0%"
std::string ri_text(double ri);                // three decimals, trimmed to two
std::string dispersion_text(double dispersion);
std::string width_text(double millimetres);  // 8 → "8.00 mm"

// ---- Material, steppers and head shadow ----------------------------------------

struct MaterialChoice {
  std::int32_t index = -1;
  double ri = 1.54;
  double dispersion = 0.0;

  friend bool operator==(const MaterialChoice&, const MaterialChoice&) = default;
};

// The material a newly shown design brings: its working material's nD (1.54
// without one) and dispersion when it carries one, then the first table row
// within 0.015 of that nD with the row's dispersion; `dispersion` is kept
// when neither gives one.
MaterialChoice material_for(const std::optional<domain::WorkingMaterial>& working, double dispersion,
                            std::span<const optics::MaterialConstants> table);

// The button's label: the row's display name, "Custom" outside the table.
std::string material_label(std::int32_t index, std::span<const optics::MaterialConstants> table);
// A material's menu entry: its display name and nD, "Sapphire (1.77)".
std::string material_item_text(const optics::MaterialConstants& material);
// "Iolite (cordierite)" → "Iolite": cut before "(" and trailing blanks.
std::string short_material_name(std::string_view name);

double ri_stepped(double ri, int direction);  // ±0.02 within [1.1, 3.0]
double dispersion_stepped(double dispersion, int direction);  // ±0.005 within [0, 0.15]
double width_stepped(double millimetres, int direction);  // ±0.5 within [2, 50]
// The stepper moves the value and leaves the table: the material is "Custom".
void step_ri(OpticsPanelState& state, int direction);
void step_dispersion(OpticsPanelState& state, int direction);
void choose_material(OpticsPanelState& state, std::int32_t index,
                     std::span<const optics::MaterialConstants> table);

std::int32_t head_segment(double head_degrees);  // 0 Off, 1 12°, 2 15°
double head_for_segment(std::int32_t segment);

// ---- The sweep's request and its heat map ----------------------------------------

std::size_t sweep_steps(std::int32_t grid_choice);  // 7, 9 or 11; 9 otherwise
authoring::AngleSweepRequest sweep_request(const OpticsPanelState& state);

// Packed 0xAABBGGRR, opaque: the merit ramp at t in [0, 1].
std::uint32_t ramp_colour(double t);

struct MeritScale {
  double low = 0.0;
  double span = 1.0;  // at least 1e-6

  friend bool operator==(const MeritScale&, const MeritScale&) = default;
};
MeritScale merit_scale(std::span<const authoring::AngleMeritCandidate> candidates);
double merit_position(const MeritScale& scale, double merit);  // clamped to [0, 1]

struct HeatGrid {
  float gx = 0.0f, gy = 0.0f;  // top-left of the cells
  float width = 0.0f, height = 0.0f;
  std::size_t rows = 0, columns = 0;
  float cell_w = 0.0f, cell_h = 0.0f;
};
float heat_frame_height(float available_height);
// The cells inside a frame at (x, y) of width `frame_w` and height `frame_h`.
HeatGrid heat_grid(float x, float y, float frame_w, float frame_h, std::size_t rows,
                   std::size_t columns);

struct CellBox {
  float left = 0.0f, top = 0.0f;
};
// Row 0 is at the bottom (lowest crown), column 0 at the left (lowest pavilion).
CellBox cell_box(const HeatGrid& grid, std::size_t row, std::size_t column);
// The candidate index under the pointer, when it lies on the grid.
std::optional<std::size_t> cell_at(const HeatGrid& grid, float mouse_x, float mouse_y);
// x of the dashed critical-angle line, when the angle lies in the pavilion range.
std::optional<float> critical_line_x(const HeatGrid& grid, const authoring::AngleMeritResult& result);
struct MarkerPoint {
  float x = 0.0f, y = 0.0f;
};
// Where the design's own angles sit on the map, when they lie inside it.
std::optional<MarkerPoint> base_marker(const HeatGrid& grid, const authoring::AngleMeritResult& result);
// A click on a valid candidate chooses it; elsewhere the choice stays.
void click_cell(OpticsPanelState& state, std::optional<std::size_t> hovered);

// An axis label of the heat map: one decimal and "°".
std::string axis_angle_text(double degrees);

// ---- The left pane's energy bar ----------------------------------------------------------

struct BarSegment {
  float left = 0.0f;  // from the bar's left edge
  float width = 0.0f;
  std::uint32_t colour = 0;
};
// Red, green, blue, leak and dark shares laid from the left over `width`;
// a segment of half a pixel or less is left out and takes no room.
std::vector<BarSegment> energy_segments(const optics::OpticalReport& report, float width);

// ---- The material matrix ---------------------------------------------------------------

// Eight rows spread over the nD range, ascending by nD; of rows with equal
// nD the earlier table row is taken.
std::vector<std::size_t> matrix_materials(std::span<const optics::MaterialConstants> table);
// A row's fill: the material in use (nD within 0.015 of the panel's) stands
// out, the others alternate.
std::uint32_t matrix_row_fill(double row_ri, double panel_ri, std::size_t i);
std::uint32_t leak_marker_colour(double leak);
// x of a row's "Optimize" from the pane's left, or empty: right after the
// fire value in a narrow pane.
std::optional<float> optimize_button_x(float pane_width);
std::vector<MaterialMatrixRow> compute_material_matrix(const domain::Design& design, double head_degrees);

// ---- The three computations and when they start ------------------------------------

// The lab's analysis settings: no absorption, 16 bounces, an energy floor of
// 1e-4, fire at 0.5° of spread and fire on; tilt views and maps only for the
// full judges (`full`).
optics::AnalysisConfig lab_analysis_config(double ri, double dispersion, double head_degrees, std::size_t grid,
                                           std::size_t tilt_grid, bool full);

// What the lab reads of the workstation in one frame.
struct LabView {
  const domain::Design* design = nullptr;
  std::string design_id;
  std::uint64_t history = 0;
};
LabView lab_view(const WorkstationModel& model);

// A newly shown design brings its material, drops the sweep (`drop_sweep`)
// and clears the apply message.
void follow_design(const LabView& view, OpticsPanelState& state);

// Forgets the sweep of a design the lab no longer shows: the map, its chosen
// cell, and a sweep still running or waiting in the slot, so that no other
// design's map lands over the one shown.
void drop_sweep(OpticsPanelState& state);

// Each takes what its slot hands out; true when something was taken.
bool take_analysis(OpticsPanelState& state);
bool take_sweep(OpticsPanelState& state);
bool take_matrix(OpticsPanelState& state);

// Starts an analysis when its inputs changed or nothing is shown, running or
// waiting in the slot.
bool refresh_analysis(const LabView& view, OpticsPanelState& state);

SweepInputs sweep_inputs(const LabView& view, const OpticsPanelState& state);
void run_sweep(const domain::Design& design, OpticsPanelState& state);
// The tab fills itself: no sweep, no message, nothing running or waiting in
// the slot, and not held by a cancel with the same inputs.
bool auto_start_sweep(const LabView& view, OpticsPanelState& state);
void cancel_sweep(const LabView& view, OpticsPanelState& state);

bool refresh_material_matrix(const LabView& view, OpticsPanelState& state);
void cancel_matrix(OpticsPanelState& state);
// The user shows the matrix tab: an empty matrix may be computed again.
void ask_matrix_again(OpticsPanelState& state);
// A row's "Optimize": the row's material, the optimizer tab, a sweep.
void optimize_for(const LabView& view, const MaterialMatrixRow& row, OpticsPanelState& state);

// "Apply Angles" (in place) or "Apply to a Copy" of the chosen candidate.
void apply_chosen(WorkstationModel& model, OpticsPanelState& state, bool as_copy);

// Writes every chosen export path, OBJ first; a path without an extension
// gets the kind's own. True when one was pending. The shown design is
// written.
bool write_pending_exports(WorkstationModel& model, OpticsPanelState& state);

}  // namespace orvel::shell
