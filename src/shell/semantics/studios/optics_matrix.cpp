// The material matrix: the shown design at its present angles, analysed in
// eight gem materials spread over the refractive-index range.

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "base/base.hpp"
#include "optics/optics.hpp"
#include "shell/semantics/studios/optics_rules.hpp"

namespace orvel::shell {

namespace {

constexpr std::array<double, 8> matrix_targets{1.54, 1.58, 1.62, 1.66, 1.72, 1.77, 1.93, 2.42};

}  // namespace

std::vector<std::size_t> matrix_materials(std::span<const optics::MaterialConstants> table) {
  std::vector<std::size_t> sorted(table.size());
  std::iota(sorted.begin(), sorted.end(), std::size_t{0});
  // Stable: of rows with equal nD the earlier table row comes first, and the
  // scan below keeps the first of equally near rows, so the choice is fixed.
  std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
    return table[a].refractive_index < table[b].refractive_index;
  });
  std::vector<std::size_t> taken;
  std::vector<bool> used(table.size(), false);
  for (const double target : matrix_targets) {
    std::optional<std::size_t> best;
    double best_distance = 1e9;
    for (const std::size_t row : sorted) {
      if (used[row]) continue;
      const double distance = std::fabs(table[row].refractive_index - target);
      if (distance < best_distance) {
        best_distance = distance;
        best = row;
      }
    }
    if (!best) break;
    used[*best] = true;
    taken.push_back(*best);
  }
  std::stable_sort(taken.begin(), taken.end(), [&](std::size_t a, std::size_t b) {
    return table[a].refractive_index < table[b].refractive_index;
  });
  return taken;
}

std::vector<MaterialMatrixRow> compute_material_matrix(const domain::Design& design, double head_degrees) {
  const std::span<const optics::MaterialConstants> table = optics::materials();
  std::vector<MaterialMatrixRow> rows;
  for (const std::size_t index : matrix_materials(table)) {
    const optics::MaterialConstants& material = table[index];
    const auto report = authoring::evaluate_design_optics(design, lab_analysis_config(material.refractive_index, material.dispersion, head_degrees, 26, 28, false));
    if (!report) continue;
    MaterialMatrixRow row;
    row.material = index;
    row.name = std::string(material.display_name);
    row.ri = material.refractive_index;
    row.dispersion = material.dispersion;
    const std::optional<double> critical = optics::critical_angle(material.refractive_index);
    row.critical_deg = critical ? base::degrees(*critical) : 0.0;
    row.cos = report->cos_brightness;
    row.iso = report->iso_brightness;
    row.leak = report->windowing;
    row.fire = report->fire;
    rows.push_back(std::move(row));
  }
  return rows;
}

bool take_matrix(OpticsPanelState& state) {
  std::optional<std::vector<MaterialMatrixRow>> taken = state.matrix_slot.poll();
  if (!taken) return false;
  state.matrix_rows = std::move(*taken);
  return true;
}

bool refresh_material_matrix(const LabView& view, OpticsPanelState& state) {
  if (view.design == nullptr) return false;
  const bool new_work = view.design_id != state.matrix_design || view.history != state.matrix_history;
  // An empty matrix is tried again only under a new key: a design that does
  // not close ends every computation without rows, and a cancel leaves none.
  const bool empty_again = state.matrix_rows.empty() && !state.matrix_slot.busy() &&
                           (!state.matrix_head || *state.matrix_head != state.head_shadow_deg);
  if (!new_work && !empty_again) return false;
  state.matrix_design = view.design_id;
  state.matrix_history = view.history;
  state.matrix_head = state.head_shadow_deg;
  state.matrix_slot.submit([copy = *view.design, head = state.head_shadow_deg]() {
    return compute_material_matrix(copy, head);
  });
  return true;
}

void cancel_matrix(OpticsPanelState& state) { state.matrix_slot.cancel(); }

void ask_matrix_again(OpticsPanelState& state) { state.matrix_head.reset(); }

void optimize_for(const LabView& view, const MaterialMatrixRow& row, OpticsPanelState& state) {
  state.material_index = static_cast<std::int32_t>(row.material);
  state.ri = row.ri;
  state.dispersion = row.dispersion;
  state.right_tab = 0;
  if (view.design != nullptr) run_sweep(*view.design, state);
}

}  // namespace orvel::shell
