#pragma once

// The Cut Studio's parts that need no Dear ImGui: the shape rows and the
// defaults each shape brings, which controls a shape shows and which segment
// they select, the preview rebuilt from the state (generation,
// reconstruction, meets, measurement and optics), the two create buttons'
// effect on the Work and the Optical Lab, and the texts and geometry the
// panel draws. The panel calls these; tests run them headless.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/generators/generators.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/studios/studio_states.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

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

// The four readings under the map; "—" where the preview has no value.
std::vector<InstrumentCell> cut_instrument_cells(const CutStudioState& state);
// "L/W 1.000   •   H/W …   •   12 tiers"; empty without dimensions.
std::string cut_ratios_line(const CutStudioState& state);

// ---- Layout and the face-up plan --------------------------------------------------

struct CutColumns {
  float left = 0.0f;
  float right = 0.0f;
};
CutColumns cut_columns(float available_width);
// The side of the plan and map squares.
float cut_plan_side(float available_height, float right_width);

struct PlanPoint {
  float x = 0.0f;
  float y = 0.0f;
};
// The solid seen from above inside a square of side `side` at (left, top):
// downward faces (seen through the stone) and upward faces, each a closed
// outline; near-vertical faces are left out.
struct FacetPlan {
  std::vector<std::vector<PlanPoint>> lower;
  std::vector<std::vector<PlanPoint>> upper;
};
FacetPlan facet_plan(const geometry::Solid& solid, float left, float top, float side);

// ---- Drawing (UI thread, inside a UI frame) -----------------------------------------

// The Cut Studio for this frame; nothing while `state.open` is false. Only
// "Create & Open Optical Lab" writes `lab`.
void draw_cut_studio(WorkstationModel& model, CutStudioState& state, OpticsPanelState& lab);

}  // namespace orvel::shell::desktop::detail
