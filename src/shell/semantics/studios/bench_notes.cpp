// What the Bench's step card says: the index setting, the instruction line
// and the notes about the machine and the material.
#include <cmath>
#include <variant>

#include "base/base.hpp"
#include "optics/optics.hpp"
#include "shell/semantics/studios/bench_rules.hpp"

namespace orvel::shell {
namespace {

// Writes the texts of the step card from one cut step and a set of facts about the machine and the
// material. The index readout and the instruction line read only the step, while bench_notes runs
// its checks one after another in a fixed order, so several notes can appear together. Figures are
// written with a decimal point, whatever the locale.
constexpr domain::display::Quantity angle_kind = domain::display::Quantity::angle;

std::string degrees_text(double degrees) { return domain::display::shown(angle_kind, degrees, '.'); }

}  // namespace

BenchIndexReadout bench_index_readout(const plan::CutStep& step, std::uint64_t notch) {
  const std::size_t f = step.facets.size();
  if (f == 0) return {"--", "1 / 0"};
  // A notch past the end is held to the last facet: with 8 facets, notch 9 reads "8 / 8". The
  // empty step is answered above, so f - 1 cannot wrap.
  const std::uint64_t k = std::min<std::uint64_t>(notch, f - 1);
  return {domain::index_text(step.facets[k].position, domain::IndexForm::plain, '.'),
          std::to_string(k + 1) + " / " + std::to_string(f)};
}

std::string bench_instruction_line(const plan::CutStep& step) {
  std::string line = step.instruction;
  // Adds the separator only between parts, so a step with no instruction of its own does not begin
  // with a bar.
  const auto join = [&line](const std::string& more) {
    if (!line.empty()) line += "  |  ";
    line += more;
  };
  if (const auto* recut = std::get_if<plan::Recut>(&step.kind)) join("Recut of " + recut->earlier_label);
  if (const auto* built = std::get_if<plan::BuiltThrough>(&step.kind)) {
    if (std::string note = built->orvel_note(); !note.empty()) join(note);
  }
  // The stock sentences below serve only a step that gave no text at all; a recut or build note
  // alone is enough to replace them.
  if (!line.empty()) return line;
  if (step.side == domain::FacetSide::girdle) return "Set girdle outline at 90.00 deg.";
  if (step.side == domain::FacetSide::table) return "Cut table flat to meet crown breaks.";
  return "Cut cleanly to meetpoint.";
}

std::vector<BenchNote> bench_notes(const BenchNoteFacts& facts, const MachinePreferences& machine) {
  std::vector<BenchNote> notes;
  const double a = facts.mast_angle_deg;
  // A tier below 1 degree is treated as a flat table. The quill check starts at 1 degree, so the
  // two notes exclude each other, and without the adapter such a tier gets neither.
  if (a < 1.0 && machine.has_45_table_adapter) {
    notes.push_back({false, "45° Table Adapter Active — Set mast to 45.00° for true 0.00° table"});
  }
  if (a >= 1.0 && a < machine.min_quill_angle_deg) {
    notes.push_back({true, "Quill Clearance Risk: tier angle is below machine minimum (" +
                               degrees_text(machine.min_quill_angle_deg) + "°)"});
  }
  const std::optional<double> critical = optics::critical_angle(facts.refractive_index);
  // Zero stands for no critical angle, and the test for more than 1 degree then drops the note. An
  // index of 1.54 gives about 40.5 degrees, so with a margin of 2 a pavilion angle of 42 is
  // flagged and one of 43 is not.
  const double c = critical ? base::degrees(*critical) : 0.0;
  if (facts.side == domain::FacetSide::pavilion && c > 1.0 && a < c + machine.critical_angle_margin_deg) {
    notes.push_back({true, "Critical Angle Risk: pavilion angle near critical (" + degrees_text(c) + "° for RI " +
                               domain::display::shown(domain::display::Quantity::refractive_index,
                                                      facts.refractive_index, '.') +
                               ") — tilt-windowing possible"});
  }
  // The gear of 0 is resolved before the comparison, otherwise a plan that names no gear would be
  // reported as a mismatch.
  const std::uint32_t gear = facts.plan_gear == 0 ? plan::default_gear : facts.plan_gear;
  if (machine.index_gear != gear) {
    notes.push_back({true, "Gear Mismatch: Design uses " + std::to_string(gear) + "-index, Machine Profile is " +
                               std::to_string(machine.index_gear) + "-index"});
  }
  if (machine.clockwise_index && !facts.mirrored) {
    notes.push_back({false, "CW Gear Chirality Check: Asymmetric cut — verify mirror direction before cutting"});
  }
  return notes;
}

double bench_refractive_index(const domain::Design& design) {
  const application::WorkingRi working = application::working_material(design);
  return working.material ? working.material->refractive_index : 1.54;
}

}  // namespace orvel::shell
