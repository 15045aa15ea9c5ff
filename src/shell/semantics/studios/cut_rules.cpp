// The Cut Studio's state changes and the texts under its preview: shape
// defaults, the preview rebuilt from the state, and the create buttons.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "authoring/meets/meets.hpp"
#include "base/base.hpp"
#include "geometry/reconstruction.hpp"
#include "shell/semantics/studios/cut_rules.hpp"

namespace orvel::shell {

namespace display = domain::display;

namespace {

// Turns the Cut Studio's settings into a generated design and a measured preview. Choosing a mode,
// shape, material or stepper value sets `regenerate`; regenerate_preview clears it, generates the
// design and hands it to show_preview, which rebuilds the solid, measures it and runs the optics.
// create_cut_design generates once more from the settings instead of adding the previewed design.
// The row order of the two shape tables is the index kept in `family` and `preform`, which the
// defaults, the visibility tests and the generator kinds all depend on.
constexpr std::array<CutShapeRow, 5> family_rows{{
    {"Round Brilliant", "8–16× Brilliant"},
    {"Emerald / Square Step", "Step • Rect"},
    {"Portuguese Brilliant", "12–16× Multi-tier"},
    {"Cut-Corner Cushion", "Pillow Brilliant"},
    {"Triangular Brilliant", "3× Triangle"},
}};

constexpr std::array<CutShapeRow, 5> preform_rows{{
    {"Round Preform", "Circular girdle"},
    {"Oval Preform", "Elliptical L/W"},
    {"Emerald Preform", "Beveled corners"},
    {"Cushion Preform", "Bowed pillow"},
    {"Triangular Preform", "3-fold bowed"},
}};

// A position in this list is the segment number of its button, so reordering it also changes what
// the fallback segment 2 in gear_segment means.
constexpr std::array<std::int32_t, 4> gears{64, 72, 96, 120};
// These names count the choices in each list, not a symmetry: four folds from 6 to 12 here, three
// from 8 to 16 below.
constexpr std::array<std::int32_t, 4> folds_of_four{6, 8, 10, 12};
constexpr std::array<std::int32_t, 3> folds_of_three{8, 12, 16};

// Only mode 1 means preforms; any other value counts as families, in agreement with
// cut_shape_rows.
bool families(const CutStudioState& state) { return state.mode != 1; }

// Drops the results of the last design together, so a failed attempt is not shown with an older
// solid. `preview_dimensions` keeps its old figures, which is why a reader must test
// `has_dimensions` first.
void clear_preview(CutStudioState& state, std::string_view why) {
  state.preview_design.reset();
  state.preview_solid.reset();
  state.has_dimensions = false;
  state.preview_report.reset();
  state.meet_count = 0;
  state.status_text = why;
}

// Guards the cast to unsigned, where -1 would become 4294967295.
std::uint32_t positive(std::int32_t value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0u; }

}  // namespace

std::span<const CutShapeRow> cut_shape_rows(std::int32_t mode) {
  if (mode == 1) return preform_rows;
  return family_rows;
}

void apply_shape_defaults(CutStudioState& state) {
  // Set ahead of the early returns, so a shape outside the tables still asks for a new preview.
  state.regenerate = true;
  if (!families(state)) {
    state.pavilion_angle = 43.0;
    state.crown_angle = 34.0;
    state.table_width = 58.0;
    // Each case resets only the fields it names and the rest carry over: a fold of 16 chosen for
    // the round preform is still in the state after a change to the oval one.
    switch (state.preform) {
      case 0: state.fold = 8; break;
      case 1: state.length_width = 1.35; break;
      case 2:
        state.length_width = 1.4;
        state.corner_bevel = 0.25;
        break;
      case 3:
        state.length_width = 1.2;
        state.outline_bow = 0.12;
        break;
      case 4: state.outline_bow = 0.12; break;
      default: break;
    }
    return;
  }
  struct Angles {
    double pavilion, crown, table;
  };
  // One row per family in the order of family_rows, each with pavilion angle, crown angle and
  // table percentage. A family added there needs a row here, or the range test below leaves its
  // angles unset.
  constexpr std::array<Angles, 5> angles{{
      {41.5, 32.0, 56.0}, {42.0, 28.0, 60.0}, {41.0, 26.0, 48.0}, {42.5, 32.0, 56.0}, {42.0, 32.0, 56.0}}};
  if (state.family < 0 || state.family >= static_cast<std::int32_t>(angles.size())) return;
  const Angles& row = angles[static_cast<std::size_t>(state.family)];
  state.pavilion_angle = row.pavilion;
  state.crown_angle = row.crown;
  state.table_width = row.table;
  // The default folds, 8 and 12, are both in the button list of their own family, so the buttons
  // show them without a fallback.
  switch (state.family) {
    case 0: state.fold = 8; break;
    case 1:
      state.length_width = 1.35;
      state.corner_bevel = 0.26;
      state.pavilion_steps = 3;
      state.crown_steps = 2;
      break;
    case 2: state.fold = 12; break;
    case 3:
      state.length_width = 1.25;
      state.corner_bevel = 0.26;
      break;
    case 4: state.outline_bow = 0.10; break;
    default: break;
  }
}

void choose_cut_mode(CutStudioState& state, std::int32_t mode) {
  state.mode = mode;
  // The mode must be stored first, because the defaults read it to decide between families and
  // preforms.
  apply_shape_defaults(state);
}

// The row goes to the field of the current mode, so each mode remembers its own last shape while
// the other is in use.
void choose_cut_shape(CutStudioState& state, std::int32_t row) {
  (families(state) ? state.family : state.preform) = row;
  apply_shape_defaults(state);
}

void choose_cut_material(CutStudioState& state, std::int32_t index,
                         std::span<const optics::MaterialConstants> table) {
  // An index outside the table changes nothing and does not ask for a new preview.
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
  const optics::MaterialConstants& material = table[static_cast<std::size_t>(index)];
  state.material_index = index;
  // The constants are copied into the state, so the preview and the lab handover work without the
  // table.
  state.refractive_index = material.refractive_index;
  state.dispersion = material.dispersion;
  state.regenerate = true;
}

// The choice also decides which fold list fold_segment and fold_of_segment use, so these tests
// must agree with the default folds. Shapes with `none` still pass their stored fold to the
// generator.
SymmetryChoice symmetry_choice(const CutStudioState& state) {
  if (families(state)) {
    if (state.family == 0) return SymmetryChoice::six_to_twelve;
    if (state.family == 2) return SymmetryChoice::eight_to_sixteen;
    return SymmetryChoice::none;
  }
  return state.preform == 0 ? SymmetryChoice::eight_to_sixteen : SymmetryChoice::none;
}

bool shows_length_width(const CutStudioState& state) {
  // By the tables above, families 1 and 3 are the emerald and the cushion, and preforms 1 to 3 are
  // the oval, the emerald and the cushion.
  return families(state) ? state.family == 1 || state.family == 3 : state.preform >= 1 && state.preform <= 3;
}

bool shows_corner_bevel(const CutStudioState& state) {
  return families(state) ? state.family == 1 || state.family == 3 : state.preform == 2;
}

bool shows_outline_bow(const CutStudioState& state) {
  return families(state) ? state.family == 4 : state.preform == 3 || state.preform == 4;
}

bool shows_step_tiers(const CutStudioState& state) { return families(state) && state.family == 1; }

namespace {

// The segment of `value` in `values`, or `fallback` for a value not listed.
template <std::size_t N>
int segment_of(const std::array<std::int32_t, N>& values, std::int32_t value, int fallback) {
  const auto found = std::find(values.begin(), values.end(), value);
  return found == values.end() ? fallback : static_cast<int>(found - values.begin());
}

template <std::size_t N>
std::int32_t value_of(const std::array<std::int32_t, N>& values, int segment, std::int32_t fallback) {
  // The negative case is tested first, since the cast would turn it into a huge position.
  if (segment < 0 || static_cast<std::size_t>(segment) >= N) return fallback;
  return values[static_cast<std::size_t>(segment)];
}

}  // namespace

// A gear that is not listed lights segment 2, which is 96, the same gear that gear_of_segment
// falls back on.
int gear_segment(std::int32_t gear) { return segment_of(gears, gear, 2); }

// Fallback segment 1 is 12 in the list of three and 8 in the list of four, matching the folds that
// fold_of_segment falls back on.
int fold_segment(SymmetryChoice choice, std::int32_t fold) {
  if (choice == SymmetryChoice::eight_to_sixteen) return segment_of(folds_of_three, fold, 1);
  return segment_of(folds_of_four, fold, 1);
}

std::int32_t gear_of_segment(int segment) { return value_of(gears, segment, 96); }

std::int32_t fold_of_segment(SymmetryChoice choice, int segment) {
  if (choice == SymmetryChoice::eight_to_sixteen) return value_of(folds_of_three, segment, 12);
  return value_of(folds_of_four, segment, 8);
}

std::vector<CutStepperRow> cut_stepper_rows(const CutStudioState& state) {
  using Q = display::Quantity;
  std::vector<CutStepperRow> rows;
  if (shows_length_width(state)) {
    rows.push_back({"lw", "L/W Ratio", &CutStudioState::length_width, 1.0, 0.05, 1.0, 1.8, Q::ratio, ""});
  }
  if (shows_corner_bevel(state)) {
    // The bevel is stored as a fraction and shown times 100, while its limits stay in stored
    // units: 0.14 to 0.42 appears as 14 to 42%. The outline bow works the same way.
    rows.push_back({"bevel", "Corner Bevel", &CutStudioState::corner_bevel, 100.0, 0.02, 0.14, 0.42, Q::percent, "%"});
  }
  if (shows_outline_bow(state)) {
    rows.push_back({"bow", "Outline Bow", &CutStudioState::outline_bow, 100.0, 0.02, 0.0, 0.22, Q::percent, "%"});
  }
  // The angles, table and girdle rows apply to all shapes and are stored as shown, so their scale
  // is 1.
  rows.push_back({"pav", "Pavilion Angle", &CutStudioState::pavilion_angle, 1.0, 0.5, 22.0, 62.0, Q::angle, "°"});
  rows.push_back({"crn", "Crown Angle", &CutStudioState::crown_angle, 1.0, 0.5, 14.0, 52.0, Q::angle, "°"});
  rows.push_back({"table", "Table Width", &CutStudioState::table_width, 1.0, 2.0, 38.0, 74.0, Q::percent, "%"});
  rows.push_back(
      {"girdle", "Girdle Thick.", &CutStudioState::girdle_thickness, 1.0, 0.5, 1.5, 8.0, Q::percent, "%"});
  return rows;
}

double stepper_shown_value(const CutStudioState& state, const CutStepperRow& row) {
  return row.scale * (state.*row.field);
}

std::string stepper_value_text(const CutStudioState& state, const CutStepperRow& row) {
  return studio_number(row.quantity, stepper_shown_value(state, row), row.unit);
}

void set_stepper_value(CutStudioState& state, const CutStepperRow& row, double shown) {
  // The shown figure is scaled back before clamping, because the limits are in stored units: a
  // bevel typed as 50 becomes 0.5 and is held at 0.42, so it then shows 42%.
  state.*row.field = std::clamp(shown / row.scale, row.minimum, row.maximum);
  state.regenerate = true;
}

StepperFormat stepper_format(std::string_view value_text) {
  // Only the unit sign in the text decides, not the figure. The degree sign takes more than one
  // byte in UTF-8, so it is searched for as a string.
  if (value_text.find("°") != std::string_view::npos) return {"°", 1};
  if (value_text.find('%') != std::string_view::npos) return {"%", 1};
  return {"", 2};
}

namespace {

// The fields both generators read alike; the text fields stay empty so
// that the generator names the design.
template <class Spec>
Spec shape_spec(const CutStudioState& state) {
  Spec spec;
  // A negative gear or fold reaches the generator as 0.
  spec.gear = positive(state.gear);
  spec.radial_fold = positive(state.fold);
  spec.length_to_width = state.length_width;
  spec.corner_bevel = state.corner_bevel;
  spec.outline_bow = state.outline_bow;
  spec.pavilion_angle_degrees = state.pavilion_angle;
  spec.crown_angle_degrees = state.crown_angle;
  spec.girdle_percent = state.girdle_thickness;
  spec.table_percent = state.table_width;
  spec.refractive_index = state.refractive_index;
  return spec;
}

}  // namespace

base::Expected<domain::Design> generate_cut(const CutStudioState& state, base::IdGenerator& ids) {
  if (families(state)) {
    auto spec = shape_spec<authoring::FamilySpec>(state);
    // The cast works only while FamilyKind numbers its kinds in the order of family_rows; the
    // preform cast below depends on preform_rows in the same way.
    spec.kind = static_cast<authoring::FamilyKind>(positive(state.family));
    spec.pavilion_steps = positive(state.pavilion_steps);
    spec.crown_steps = positive(state.crown_steps);
    return authoring::generate_family(spec, ids);
  }
  auto spec = shape_spec<authoring::PreformSpec>(state);
  spec.kind = static_cast<authoring::PreformKind>(positive(state.preform));
  return authoring::generate_preform(spec, ids);
}

optics::AnalysisConfig cut_analysis_config(double refractive_index, double dispersion) {
  optics::AnalysisConfig config = lab_analysis_config(refractive_index, dispersion, 0.0, 80, 28, false);
  // Set after the call, so these two switches hold whatever lab_analysis_config chose for them.
  config.with_fire = false;
  config.with_maps = true;
  return config;
}

void regenerate_preview(CutStudioState& state) {
  // Cleared before the work, so settings that fail are not tried again until one of them changes.
  state.regenerate = false;
  // These identifiers serve only the preview; create_cut_design draws its own for a design that
  // joins the project.
  base::IdGenerator ids;
  show_preview(state, generate_cut(state, ids));
}

void show_preview(CutStudioState& state, base::Expected<domain::Design> design) {
  if (!design) {
    clear_preview(state, "Parameters did not close a bounded solid.");
    return;
  }
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(*design);
  // A solid alone is not enough: the status must also be closed, or an open shape would be
  // measured and shown.
  if (!rebuilt.reconstruction.solid ||
      rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) {
    clear_preview(state, "Could not reconstruct generated solid.");
    return;
  }
  geometry::Solid& solid = *rebuilt.reconstruction.solid;
  state.meet_count = authoring::stone_meets(*design, solid, {}, 1e-6).size();
  const std::optional<geometry::Dimensions> dimensions = geometry::measure(solid, 1e-9);
  state.has_dimensions = dimensions.has_value();
  // When the measurement fails the dimensions are set to defaults, and only `has_dimensions` tells
  // them from measured ones.
  state.preview_dimensions = dimensions.value_or(geometry::Dimensions{});
  // `solid` refers into the local reconstruction and is emptied here, so the meets and the
  // dimensions have to be taken before this line.
  state.preview_solid = std::move(solid);
  state.preview_design = std::move(*design);
  state.status_text.clear();

  // Reads the design from the state, because `design` itself was moved there just above.
  base::Expected<optics::OpticalReport> report = authoring::evaluate_design_optics(
      *state.preview_design, cut_analysis_config(state.refractive_index, state.dispersion));
  if (report) {
    state.preview_report = std::move(*report);
  } else {
    // A failed analysis drops only the report; the solid, its dimensions and the meet count stay,
    // with no status text.
    state.preview_report.reset();
  }
}

bool create_cut_design(WorkstationModel& model, CutStudioState& state, OpticsPanelState* lab,
                       const base::EntropySource& entropy) {
  // Each creation draws fresh identifiers, so two clicks give two designs.
  base::IdGenerator ids(entropy);
  // Works from the settings as they are now, so a change made since the last preview is included.
  base::Expected<domain::Design> design = generate_cut(state, ids);
  if (!design) return false;
  const base::Expected<base::DesignId> added = model.add_generated_design(std::move(*design));
  state.add_failed = !added.has_value();
  state.add_message = added ? "Added to project (undoable)" : "Could not add design to project";
  // The windows change only after a successful add with a lab to hand over to; otherwise the
  // studio stays open with its message.
  if (!added || lab == nullptr) return added.has_value();
  state.open = false;
  lab->open = true;
  lab->material_index = state.material_index;
  lab->ri = state.refractive_index;
  lab->dispersion = state.dispersion;
  // The lab counts the new design as already followed: otherwise it would
  // take the design's working material on its next frame, which may be a
  // different table row with another dispersion. History 0 still makes it
  // analyse afresh.
  lab->analysed_design = added->to_string();
  lab->analysed_history = 0;
  // A sweep still held by the lab belongs to what it showed before, not to the new design.
  drop_sweep(*lab);
  return true;
}

std::optional<CriticalAngleLine> critical_angle_line(double refractive_index, double pavilion_degrees) {
  const std::optional<double> critical = optics::critical_angle(refractive_index);
  if (!critical) return std::nullopt;
  const double degrees = base::degrees(*critical);
  CriticalAngleLine line;
  line.text = "Material critical angle: " + studio_number(display::Quantity::angle, degrees, "°");
  // An angle equal to the critical one is not marked. With an index of 1.54 the limit is about
  // 40.5 degrees, so a pavilion of 40 gets the warning and one of 41.5 does not.
  line.pavilion_below = pavilion_degrees < degrees;
  if (line.pavilion_below) line.text += " (pavilion below critical!)";
  return line;
}

std::string cut_ratios_line(const CutStudioState& state) {
  // Without a measurement the dimensions are defaults or left from an earlier design, so no ratios
  // are formed from them.
  if (!state.has_dimensions) return {};
  const geometry::Ratios r = geometry::ratios(state.preview_dimensions);
  const auto ratio = [](double x) { return studio_number(display::Quantity::ratio, x); };
  const std::size_t tiers = state.preview_design ? state.preview_design->tiers.size() : 0;
  return "L/W " + ratio(r.lw) + "   •   H/W " + ratio(r.height) + "   •   P/W " + ratio(r.pavilion) +
         "   •   C/W " + ratio(r.crown) + "   •   " + std::to_string(tiers) + " tiers";
}

}  // namespace orvel::shell
