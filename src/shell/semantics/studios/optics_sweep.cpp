// The Optical Lab's computations of the design itself: the analysis of its
// judges, the crown × pavilion sweep, applying a chosen cell, and the mesh
// exports. Each long computation runs through its own slot on a copy of the
// design; the rules here decide when one starts.

#include <cmath>
#include <numbers>
#include <utility>

#include "application/design_facts.hpp"
#include "shell/semantics/studios/optics_rules.hpp"

namespace orvel::shell {

// Fills the settings that every caller shares, such as zero absorption and the bounce limit, and
// takes the rest from its arguments. The flag `full` switches the tilt views and the maps
// together, while fire is computed either way. refresh_analysis calls it with a grid of 96, a tilt
// grid of 20 and `full` on.
optics::AnalysisConfig lab_analysis_config(double ri, double dispersion, double head_degrees, std::size_t grid,
                                           std::size_t tilt_grid, bool full) {
  optics::AnalysisConfig config;
  config.refractive_index = ri;
  config.dispersion = dispersion;
  config.absorption = 0.0;
  config.head_cone_degrees = head_degrees;
  config.grid = grid;
  config.tilt_grid = tilt_grid;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = full;
  config.with_fire = true;
  config.with_maps = full;
  return config;
}

// Without a shown design the pointer stays null and the id text empty, but the history token is
// still read. The functions that take a view test the pointer before they use the design.
LabView lab_view(const WorkstationModel& model) {
  LabView view;
  view.design = model.shown_design();
  if (view.design != nullptr) view.design_id = view.design->id.to_string();
  view.history = model.work().history_token();
  return view;
}

// Takes the material over from a newly shown design. It compares against `analysed_design`, which
// only refresh_analysis updates, so it has to run before refresh_analysis; afterwards the ids
// would match and the new design would be judged with the previous material.
void follow_design(const LabView& view, OpticsPanelState& state) {
  if (view.design == nullptr || view.design_id == state.analysed_design) return;
  const application::WorkingRi working = application::working_material(*view.design);
  const MaterialChoice choice = material_for(working.material, state.dispersion, optics::materials());
  state.material_index = choice.index;
  state.ri = choice.ri;
  state.dispersion = choice.dispersion;
  drop_sweep(state);
  state.apply_message.clear();
}

// The selection is an index into the sweep's candidates, so the two are reset together. Cancelling
// the slot keeps a sweep of the former inputs from being taken later.
void drop_sweep(OpticsPanelState& state) {
  state.sweep.reset();
  state.selected_candidate.reset();
  state.sweep_slot.cancel();
}

bool take_analysis(OpticsPanelState& state) {
  // The outer optional says whether the slot had an answer to hand over, the inner one whether the
  // computation produced a report. A failed analysis is therefore also an arrival, and the
  // function returns true for it.
  std::optional<std::optional<optics::OpticalReport>> taken = state.analysis_slot.poll();
  if (!taken) return false;
  if (*taken) {
    state.report = std::move(**taken);
    state.analysis_error.clear();
  } else {
    state.report.reset();
    state.analysis_error = "Current design does not form a closed solid.";
  }
  return true;
}

bool take_sweep(OpticsPanelState& state) {
  std::optional<std::optional<authoring::AngleMeritResult>> taken = state.sweep_slot.poll();
  if (!taken) return false;
  if (*taken) {
    // The best index is read before the next line moves the result out of `taken`.
    state.selected_candidate = (*taken)->best;
    state.sweep = std::move(**taken);
    state.sweep_error.clear();
  } else {
    state.sweep.reset();
    state.selected_candidate.reset();
    state.sweep_error = "Optimizer requires a closed design with crown and pavilion tiers.";
  }
  return true;
}

bool refresh_analysis(const LabView& view, OpticsPanelState& state) {
  if (view.design == nullptr) return false;
  const bool same_inputs = view.design_id == state.analysed_design &&
                           view.history == state.analysed_history &&
                           std::fabs(state.ri - state.analysed_ri) <= 1e-6 &&
                           std::fabs(state.dispersion - state.analysed_dispersion) <= 1e-6 &&
                           std::fabs(state.head_shadow_deg - state.analysed_head) <= 1e-6;
  // Equal inputs alone are not enough to skip: there must also be a report, an error text or a
  // busy slot. The error counts as an answer, so a design that does not close is not analysed
  // again each time this is called.
  const bool answered = state.report || !state.analysis_error.empty() || !state.analysis_slot.idle();
  if (same_inputs && answered) return false;
  // The inputs are recorded when the job is submitted, not when it finishes, so a call made while
  // it runs finds them unchanged and does not submit again. Changes of at most 1e-6 in the three
  // numbers are ignored: 1.5400005 after 1.54 starts nothing.
  state.analysed_design = view.design_id;
  state.analysed_history = view.history;
  state.analysed_ri = state.ri;
  state.analysed_dispersion = state.dispersion;
  state.analysed_head = state.head_shadow_deg;
  const optics::AnalysisConfig config =
      lab_analysis_config(state.ri, state.dispersion, state.head_shadow_deg, 96, 20, true);
  // The job owns a copy of the design and of the settings, so edits made while it runs do not
  // reach it.
  state.analysis_slot.submit([design = *view.design, config]() -> std::optional<optics::OpticalReport> {
    auto report = authoring::evaluate_design_optics(design, config);
    if (!report) return std::nullopt;
    return std::move(*report);
  });
  return true;
}

// Gathers what a held sweep is compared by. The merit preset and the grid choice belong to it, so
// changing either one releases a hold set by cancel_sweep.
SweepInputs sweep_inputs(const LabView& view, const OpticsPanelState& state) {
  return {view.design_id,        view.history,       state.ri,         state.dispersion,
          state.head_shadow_deg, state.merit_preset, state.grid_choice};
}

// Starting a sweep lifts any hold and clears the last error. The request is built in the capture,
// before the job is submitted, so the job never reads the panel's state. The previous result stays
// in place until take_sweep replaces it.
void run_sweep(const domain::Design& design, OpticsPanelState& state) {
  state.sweep_error.clear();
  state.sweep_held.reset();
  state.sweep_slot.submit(
      [copy = design, request = sweep_request(state)]() -> std::optional<authoring::AngleMeritResult> {
        auto result = authoring::optimize_angles(copy, request);
        if (!result) return std::nullopt;
        return std::move(*result);
      });
}

bool auto_start_sweep(const LabView& view, OpticsPanelState& state) {
  if (view.design == nullptr || state.sweep || !state.sweep_error.empty() || !state.sweep_slot.idle()) {
    return false;
  }
  // After a cancel there is neither a result nor an error and the slot may be idle, so without
  // this test the cancelled sweep would start again at once. It stays held until one of its inputs
  // changes or run_sweep is called directly.
  if (state.sweep_held && *state.sweep_held == sweep_inputs(view, state)) return false;
  run_sweep(*view.design, state);
  return true;
}

void cancel_sweep(const LabView& view, OpticsPanelState& state) {
  state.sweep_slot.cancel();
  state.sweep_held = sweep_inputs(view, state);
}

void apply_chosen(WorkstationModel& model, OpticsPanelState& state, bool as_copy) {
  if (!state.sweep || !state.selected_candidate ||
      *state.selected_candidate >= state.sweep->candidates.size()) {
    return;
  }
  // The index was checked against the candidates above, and a cell marked invalid is not applied.
  // The tier ids come from the sweep itself, so the angles go to the tiers that it varied.
  const authoring::AngleMeritCandidate& chosen = state.sweep->candidates[*state.selected_candidate];
  if (!chosen.valid) return;
  // Candidates hold degrees and the model takes radians: a crown of 41 degrees is passed as about
  // 0.7156.
  constexpr double radians = std::numbers::pi / 180.0;
  const base::Expected<void> applied =
      model.apply_angle_optimization(state.sweep->crown_tier_id, chosen.crown_degrees * radians,
                                     state.sweep->pavilion_tier_id, chosen.pavilion_degrees * radians, as_copy);
  if (applied) {
    state.apply_message = as_copy ? "Applied to a new copy (undoable)" : "Applied angles (undoable)";
    state.apply_failed = false;
    // With the remembered token at 0, any other current token differs from it, and the next
    // refresh_analysis starts a fresh analysis.
    state.analysed_history = 0;
  } else {
    state.apply_message = "Could not apply angles to current design";
    state.apply_failed = true;
  }
}

namespace {

// One export; returns its line for the message and whether it worked.
std::pair<std::string, bool> export_one(WorkstationModel& model, std::filesystem::path path, bool obj,
                                        double width_mm) {
  // The suffix is added only when the name has none: "stone" becomes "stone.obj", while "stone.v2"
  // is kept as typed. The format written follows `obj`, not the extension.
  if (!path.has_extension()) path += obj ? ".obj" : ".stl";
  report::MeshExportOptions options;
  options.width_mm = width_mm;
  options.center_girdle = true;
  const auto written = model.export_stone_mesh(path, options, obj);
  if (!written) return {"Export failed", false};
  return {"Saved " + path.filename().string(), true};
}

}  // namespace

bool write_pending_exports(WorkstationModel& model, OpticsPanelState& state) {
  if (!state.pending_obj_path && !state.pending_stl_path) return false;
  // Both kinds can be chosen before the panel's next frame; each is written,
  // OBJ first, and the message tells of both.
  std::string message;
  bool failed = false;
  for (const bool obj : {true, false}) {
    std::optional<std::filesystem::path>& pending = obj ? state.pending_obj_path : state.pending_stl_path;
    if (!pending) continue;
    std::filesystem::path path = std::move(*pending);
    // The request is cleared before the file is written, so a failed export is reported once and
    // not repeated on the next call.
    pending.reset();
    auto [line, ok] = export_one(model, std::move(path), obj, state.export_width_mm);
    if (!message.empty()) message += "; ";
    message += line;
    // One failure marks the whole message as failed, even when the other file was saved, as in
    // "Saved stone.obj; Export failed".
    failed = failed || !ok;
  }
  state.export_message = std::move(message);
  state.export_failed = failed;
  return true;
}

}  // namespace orvel::shell
