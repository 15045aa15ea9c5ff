// The compare tab's rules: the shared materials, the figures' texts and
// tones, the stones' cards and their evaluation in the shared material.

#include "shell/semantics/studios/library_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "domain/display.hpp"

namespace orvel::shell {

namespace display = domain::display;

namespace {

// Compares two pinned designs by evaluating both in one shared material and setting their figures
// side by side. Pinning a design or choosing a material only sets `compare_dirty`; the next
// refresh_compare does the evaluation and fills both snapshots, which the rows and card texts are
// made from. Each row keeps the raw difference and its direction flag beside the rounded text, in
// the form delta_tone takes. The evaluator is passed in, so the refresh itself does not depend on
// a particular one.
constexpr std::array<CompareMaterial, 8> materials{{
    {"Quartz (1.54)", 1.544, 0.013},
    {"Beryl (1.58)", 1.577, 0.014},
    {"Tourmaline (1.62)", 1.624, 0.017},
    {"Spinel (1.72)", 1.718, 0.020},
    {"Corundum (1.77)", 1.770, 0.018},
    {"Garnet (1.79)", 1.790, 0.027},
    {"Zircon (1.93)", 1.930, 0.039},
    {"Diamond (2.417)", 2.417, 0.044},
}};

std::string ratio_text(double x) { return display::shown(display::Quantity::ratio, x, '.'); }

}  // namespace

std::span<const CompareMaterial> compare_materials() { return materials; }

std::string compare_pct(double fraction) { return display::shown(display::Quantity::percent, fraction * 100.0, '.') + "%"; }

std::string compare_delta_pct(double fraction) {
  const double p = fraction * 100.0;
  // The bound is in percentage points after scaling, and a smaller change is written without a
  // sign. A fraction of 0.0004 is 0.04 points and reads 0.0%, while 0.002 is 0.2 points and gets a
  // plus.
  if (std::fabs(p) < 0.05) return "0.0%";
  return (p > 0.0 ? "+" : "-") + display::shown(display::Quantity::percent, std::fabs(p), '.') + "%";
}

std::string compare_delta_ratio(double ratio) {
  // Half a unit of the third decimal: 0.0004 reads 0.000, while -0.0006 keeps its minus sign.
  if (std::fabs(ratio) < 5e-4) return "0.000";
  return (ratio > 0.0 ? "+" : "-") + ratio_text(std::fabs(ratio));
}

DeltaTone delta_tone(double delta, bool higher_is_better) {
  // This band is tighter than the rounding of the texts, so a difference of 0.0003 reads 0.0% but
  // still gets a better or worse tone. The bound itself counts as neutral.
  if (std::fabs(delta) <= 1e-4) return DeltaTone::neutral;
  return (higher_is_better ? delta > 0.0 : delta < 0.0) ? DeltaTone::better : DeltaTone::worse;
}

std::vector<CompareRow> compare_rows(const authoring::CompareSnapshot& a, const authoring::CompareSnapshot& b) {
  using Snapshot = authoring::CompareSnapshot;
  struct Figure {
    const char* label;
    double Snapshot::* value;
    bool higher_is_better;
    bool ratio;
  };
  // The order here is the order of the rows. The first flag tells whether more is better, which
  // holds for all but leakage; the second prints the figure as a plain ratio instead of a
  // percentage.
  static constexpr Figure figures[] = {
      {"COS Brightness (face-up)", &Snapshot::cos_brightness, true, false},
      {"ISO Brightness (hemisphere)", &Snapshot::iso_brightness, true, false},
      {"Windowing / Leakage (lower is better)", &Snapshot::leakage, false, false},
      {"Tilt Mean Brightness (19-view)", &Snapshot::tilt_brightness, true, false},
      {"Scintillation Index", &Snapshot::scintillation, true, false},
      {"Chromatic Fire (B/D/G)", &Snapshot::fire, true, false},
      {"High-Angle Return (45–75°)", &Snapshot::return_beyond_45, true, false},
      {"Weight Yield (Vol/W³)", &Snapshot::volume_to_width_cubed, true, true},
      {"L / W Ratio", &Snapshot::length_to_width, true, true},
  };
  std::vector<CompareRow> rows;
  rows.reserve(std::size(figures));
  for (const Figure& figure : figures) {
    const double va = a.*figure.value;
    const double vb = b.*figure.value;
    // The difference is B minus A, so 0.80 against 0.85 gives a positive 0.05, read as B having 5
    // points more.
    const double delta = vb - va;
    if (figure.ratio) {
      rows.push_back({figure.label, ratio_text(va), ratio_text(vb), compare_delta_ratio(delta), delta,
                      figure.higher_is_better});
    } else {
      rows.push_back({figure.label, compare_pct(va), compare_pct(vb), compare_delta_pct(delta), delta,
                      figure.higher_is_better});
    }
  }
  return rows;
}

std::string compare_card_title(std::string_view heading, const authoring::CompareSnapshot& snapshot) {
  return std::string(heading) + ": " + (snapshot.valid ? snapshot.title : std::string("Not Assigned"));
}

std::string compare_card_facts(const authoring::CompareSnapshot& snapshot) {
  // The figures of a snapshot that is not valid are not shown; the card tells how to fill it
  // instead.
  if (!snapshot.valid) return "Pin a design from Library or click Active → A/B";
  return base::decimal(snapshot.facet_count) + " facets  •  L/W " + ratio_text(snapshot.length_to_width) + "  •  H/W " +
         ratio_text(snapshot.height_to_width) + "  •  Vol/W³ " + ratio_text(snapshot.volume_to_width_cubed);
}

const CompareEvaluator& application_compare_evaluator() {
  // Built once on first use and kept for the life of the program, so callers may hold the returned
  // reference.
  static const CompareEvaluator evaluate = [](const domain::Design& design, double ri, double dispersion,
                                              unsigned samples) {
    return authoring::evaluate_for_compare(design, ri, dispersion, samples);
  };
  return evaluate;
}

bool refresh_compare(LibraryCompareState& state, const CompareEvaluator& evaluate) {
  if (!state.compare_dirty) return false;
  // Without this reset each call would evaluate both stones again.
  state.compare_dirty = false;
  // choose_compare_material refuses rows outside the table, but the stored row is still clamped
  // before the lookup: -1 would take the first material and 20 the last.
  const std::size_t row = std::clamp<std::int32_t>(state.material, 0, std::int32_t(materials.size()) - 1);
  const CompareMaterial& material = materials[row];
  const auto snapshot = [&](const std::optional<domain::Design>& pin) {
    // An empty pin gives a fresh snapshot, which also clears the figures of a stone that stood
    // there before.
    return pin ? evaluate(*pin, material.refractive_index, material.dispersion, compare_samples)
               : authoring::CompareSnapshot{};
  };
  state.snapshot_a = snapshot(state.pin_a);
  state.snapshot_b = snapshot(state.pin_b);
  return true;
}

void choose_compare_material(LibraryCompareState& state, std::int32_t row) {
  if (row < 0 || row >= std::int32_t(materials.size())) return;
  state.material = row;
  state.compare_dirty = true;
}

bool pin_shown_design(LibraryCompareState& state, const domain::Design* shown, bool to_b) {
  if (shown == nullptr) return false;
  (to_b ? state.pin_b : state.pin_a) = *shown;
  // Marks both snapshots for renewal, not only the side that was pinned. The pin holds its own
  // copy of the design, not the pointer.
  state.compare_dirty = true;
  return true;
}

void swap_compare_pins(LibraryCompareState& state) {
  std::swap(state.pin_a, state.pin_b);
  // The snapshots travel with their pins, so a swap needs no new evaluation. The dirty flag is
  // left alone, and an evaluation that was already due still happens.
  std::swap(state.snapshot_a, state.snapshot_b);
}

}  // namespace orvel::shell
