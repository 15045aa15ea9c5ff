#pragma once

// The Cut Studio's state and rules without its drawing: the shape rows and
// the defaults each shape brings, which controls a shape shows and which
// segment they select, the preview rebuilt from the state (generation,
// reconstruction, meets, measurement and optics), the two create buttons'
// effect on the Work and the Optical Lab, and the texts under the preview.
// The window draws from the state and calls these; tests run them headless.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/generators/generators.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "optics/analysis.hpp"
#include "optics/materials.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/studios/optics_rules.hpp"
#include "shell/semantics/studios/studio_window.hpp"
#include "shell/semantics/studios/studio_words.hpp"

namespace orvel::shell {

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

// One selectable row of the shape list: its label and right-hand subtitle.
struct CutShapeRow {
  std::string_view label;
  std::string_view subtitle;
};
// The five rows of a mode: cut families (mode 0) or level-girdle preforms.
std::span<const CutShapeRow> cut_shape_rows(std::int32_t mode);

// The chosen shape's proportions and the mode's angles; girdle thickness,
// gear and material stay. Always asks for a new preview.
void apply_shape_defaults(CutStudioState& state);
// The mode control and a row click: both bring the shape's defaults, a row
// also when it was already chosen.
void choose_cut_mode(CutStudioState& state, std::int32_t mode);
void choose_cut_shape(CutStudioState& state, std::int32_t row);
void choose_cut_material(CutStudioState& state, std::int32_t index,
                         std::span<const optics::MaterialConstants> table);

// ---- Which controls the shape shows, and the segment each selects ----------

enum class SymmetryChoice { none, six_to_twelve, eight_to_sixteen };
SymmetryChoice symmetry_choice(const CutStudioState& state);
bool shows_length_width(const CutStudioState& state);
bool shows_corner_bevel(const CutStudioState& state);
bool shows_outline_bow(const CutStudioState& state);
bool shows_step_tiers(const CutStudioState& state);

// A value outside a control's list selects the segment of the default.
int gear_segment(std::int32_t gear);                // 64, 72, 96, 120
int fold_segment(SymmetryChoice choice, std::int32_t fold);
std::int32_t gear_of_segment(int segment);
std::int32_t fold_of_segment(SymmetryChoice choice, int segment);

// One scrubbed parameter row. Bevel and bow are stored as fractions but
// shown, stepped and typed in percent (`scale` 100), so that the field reads
// "26.0 %" rather than the fraction under a percent sign.
struct CutStepperRow {
  const char* id = "";
  const char* label = "";
  double CutStudioState::*field = nullptr;
  double scale = 1.0;
  double step = 0.0;  // in stored units, as are the bounds
  double minimum = 0.0;
  double maximum = 0.0;
  domain::display::Quantity quantity = domain::display::Quantity::ratio;
  const char* unit = "";
};
// The rows the current shape shows, top to bottom; the step tiers' control
// goes before "pav".
std::vector<CutStepperRow> cut_stepper_rows(const CutStudioState& state);
// The row's value as shown: "1.350", "26.0%", "41.50°".
double stepper_shown_value(const CutStudioState& state, const CutStepperRow& row);
std::string stepper_value_text(const CutStudioState& state, const CutStepperRow& row);
// A scrubbed value back into the state, which asks for a new preview.
void set_stepper_value(CutStudioState& state, const CutStepperRow& row, double shown);

// The stepper row's number as the scrubber writes it: degrees and percent
// with one decimal and their sign, anything else bare with two.
struct StepperFormat {
  const char* suffix = "";
  int decimals = 2;
};
StepperFormat stepper_format(std::string_view value_text);

// ---- The preview ------------------------------------------------------------------

// The design the state describes, with identifiers from `ids`.
base::Expected<domain::Design> generate_cut(const CutStudioState& state, base::IdGenerator& ids);
// The preview's optics: the state's material, an 80-cell grid and the
// diagnostic maps, without tilt views or fire.
optics::AnalysisConfig cut_analysis_config(double refractive_index, double dispersion);
// Rebuilds the preview from the state with fresh identifiers and clears
// `regenerate`; a failure empties it and says why in `status_text`.
void regenerate_preview(CutStudioState& state);
// The preview of one generated design, or of a failed generation.
void show_preview(CutStudioState& state, base::Expected<domain::Design> design);

// "Create Design" (`lab` null) or "Create & Open Optical Lab": the state's
// design generated afresh goes into the Work. After an added design the lab
// opens on it in this panel's material, and the Cut Studio closes. False
// when nothing was added. `entropy` empty: the operating system's.
bool create_cut_design(WorkstationModel& model, CutStudioState& state, OpticsPanelState* lab,
                       const base::EntropySource& entropy = {});

// ---- Texts ------------------------------------------------------------------------

// "Material critical angle: 40.49°", flagged when the pavilion lies below
// it; nothing for a material that has no critical angle.
struct CriticalAngleLine {
  std::string text;
  bool pavilion_below = false;
};
std::optional<CriticalAngleLine> critical_angle_line(double refractive_index, double pavilion_degrees);

// "L/W 1.000   •   H/W …   •   12 tiers"; empty without dimensions.
std::string cut_ratios_line(const CutStudioState& state);

}  // namespace orvel::shell
