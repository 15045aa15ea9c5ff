// The checks that compare two cutting plans line by line.
#include "plan/detail/differences.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "domain/domain.hpp"
#include "plan/row_codes.hpp"
#include "plan/detail/wording.hpp"

namespace orvel::plan {

namespace {

using wording::concat;

// An absolute bound, shared by angles, distances, refractive indexes and places on the gear. An
// angle of 43 matches 43.0000000005 but not 43.00000001.
constexpr double tolerance = 1e-9;

// Within the tolerance; a NaN on either side is never the same.
bool close_to(double a, double b) noexcept { return std::abs(a - b) <= tolerance; }

// Two items a and b become "[a | b]", which keeps the boundaries visible when the items themselves
// contain commas.
std::string list_text(const std::vector<std::string>& items) {
  return concat(wording::list_open, wording::joined(items, wording::list_between),
                wording::list_close);
}

// The decimal point is fixed here, so these lines do not follow the separator chosen for the
// header.
std::string place_text(const domain::IndexPosition& position) {
  return domain::index_text(position, domain::IndexForm::precise, '.');
}

// The same place on the same gear. Places are compared round the gear, so
// a facet a hair below the count notch is the same as one on it.
bool same_place(const domain::IndexPosition& a, const domain::IndexPosition& b) noexcept {
  // Equal angles on gears with different tooth counts still count as different places, because an
  // index means something only together with its gear.
  if (a.gear != b.gear) return false;
  // A gear of 0 would make the divisor of the remainders zero; it is treated as 1.
  const double g = std::max<std::uint32_t>(a.gear, 1);
  // Adding a full turn lifts a place slightly below zero to the top of the range. On a 96 gear,
  // index 0 with fraction -1e-12 lands just under 96, while index 96 lands on 0.
  const double pa = std::fmod(a.fraction + a.index + g, g);
  const double pb = std::fmod(b.fraction + b.index + g, g);
  // The remainder keeps the sign of a place far below zero, so the two may
  // lie up to two turns apart: bring the distance back within one turn.
  const double apart = std::fmod(std::abs(pa - pb), g);
  // Takes the shorter way round. The two places in that example lie almost 96 apart one way and
  // 1e-12 the other, so they match.
  return std::min(apart, g - apart) <= tolerance;
}

// Collects the findings in the order they are added, all in one form: "gear: 96, read back 80".
class Lines {
 public:
  void add(std::string_view what, std::string_view written, std::string_view read) {
    lines_.push_back(concat(what, wording::value_opening, written, wording::read_back, read));
  }
  // Moves the list out, so it is meant to be called once, after the last add.
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// Adds one line for each property that differs. The step number k counts from 1, and the whole
// written plan is passed in for its scale.
void compare_steps(const CutPlan& written, const CutStep& a, const CutStep& b, std::size_t k,
                   Lines& lines) {
  const std::string prefix = concat(wording::step_prefix, wording::decimal(k),
                                    wording::open_parenthesis, a.label, wording::close_parenthesis);
  // A GemCad file cannot hold blanks in a name, so losing them is no change.
  if (written_name(a.label) != written_name(b.label)) {
    lines.add(concat(prefix, wording::what_label), a.label, b.label);
  }
  if (a.side != b.side) {
    lines.add(concat(prefix, wording::what_side), wording::one_side, wording::another_side);
  }
  if (!close_to(a.mast_angle, b.mast_angle)) {
    lines.add(concat(prefix, wording::what_angle), number(a.mast_angle), number(b.mast_angle));
  }
  // The scale applies to the written side alone: an offset of 0.5 at scale 2 must read back as 1.
  // The line also shows the scaled value, so both numbers are in the same units.
  const double scaled = a.offset * written.written_scale;
  if (!close_to(scaled, b.offset)) {
    lines.add(concat(prefix, wording::what_distance), number(scaled), number(b.offset));
  }
  if (a.facets.size() != b.facets.size()) {
    lines.add(concat(prefix, wording::what_facets), wording::decimal(a.facets.size()),
              wording::decimal(b.facets.size()));
  }
  // Facets are paired by position in the list, up to the shorter length, which keeps both lookups
  // in range. A facet lost in the middle shifts the later pairs, so they may be reported too.
  const std::size_t facets = std::min(a.facets.size(), b.facets.size());
  for (std::size_t i = 0; i < facets; ++i) {
    const domain::IndexPosition& pa = a.facets[i].position;
    const domain::IndexPosition& pb = b.facets[i].position;
    if (!same_place(pa, pb)) {
      lines.add(concat(prefix, wording::what_index), place_text(pa), place_text(pb));
    }
    const std::string name_a = written_name(a, static_cast<unsigned>(i));
    const std::string name_b = written_name(b, static_cast<unsigned>(i));
    // The names are compared in their written form but shown as they stand, and the line is filed
    // under the place from the written plan.
    if (written_name(name_a) != written_name(name_b)) {
      lines.add(concat(prefix, wording::what_name_at_index, place_text(pa)), name_a, name_b);
    }
  }
  if (a.instruction != b.instruction) {
    lines.add(concat(prefix, wording::what_instruction), a.instruction, b.instruction);
  }
  // The order of the lines counts: the same instructions in another order are a difference.
  if (a.continuation_instructions != b.continuation_instructions) {
    lines.add(concat(prefix, wording::what_step_g_lines), list_text(a.continuation_instructions),
              list_text(b.continuation_instructions));
  }
}

}  // namespace

// Twelve significant digits without padding, so 43.5 stays "43.5". The buffer is far larger than
// the longest such number, and to_chars ignores the locale.
std::string number(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  return std::string(buffer, result.ptr);
}

// An empty result means that no difference was found. Findings on the whole design come first,
// then those of each step in cutting order.
std::vector<std::string> differences(const CutPlan& written, const CutPlan& read) {
  Lines lines;
  if (written.gear != read.gear) {
    lines.add(wording::what_gear, wording::decimal(written.gear), wording::decimal(read.gear));
  }
  if (written.gear_rotation != read.gear_rotation) {
    lines.add(wording::what_gear_rotation, wording::signed_decimal(written.gear_rotation),
              wording::signed_decimal(read.gear_rotation));
  }
  if (written.radial_fold != read.radial_fold ||
      written.bilateral_mirror != read.bilateral_mirror) {
    lines.add(wording::what_symmetry, wording::decimal(written.radial_fold),
              wording::decimal(read.radial_fold));
  }
  const auto& ri_a = written.designed_refractive_index;
  const auto& ri_b = read.designed_refractive_index;
  // Checking for presence first makes the dereference of ri_b valid: when ri_a has a value here,
  // ri_b has one too. Two missing indexes count as equal.
  if (ri_a.has_value() != ri_b.has_value() || (ri_a && !close_to(*ri_a, *ri_b))) {
    lines.add(wording::what_ri, ri_a ? number(*ri_a) : std::string(wording::no_value),
              ri_b ? number(*ri_b) : std::string(wording::no_value));
  }
  // The written side goes through written_headings(), while the read side is used as stored. The
  // footnotes below are compared in the same way.
  if (const auto headings = written.written_headings(); headings != read.headings) {
    lines.add(wording::what_headings, list_text(headings), list_text(read.headings));
  }
  if (written.continuation_instructions != read.continuation_instructions) {
    lines.add(wording::what_design_g_lines, list_text(written.continuation_instructions),
              list_text(read.continuation_instructions));
  }
  if (const auto footnotes = written.written_footnotes(); footnotes != read.footnotes) {
    lines.add(wording::what_footnotes, list_text(footnotes), list_text(read.footnotes));
  }
  if (written.steps.size() != read.steps.size()) {
    lines.add(wording::what_steps, wording::decimal(written.steps.size()),
              wording::decimal(read.steps.size()));
  }
  // Steps beyond the shorter plan are covered by the count above and get no lines of their own.
  const std::size_t steps = std::min(written.steps.size(), read.steps.size());
  for (std::size_t k = 0; k < steps; ++k) {
    compare_steps(written, written.steps[k], read.steps[k], k + 1, lines);
  }
  return lines.take();
}

// Checks a plan against itself: each recut must refer to an earlier step that cuts the same
// indexes. An empty result means every recut passed.
std::vector<std::string> consistent(const CutPlan& plan) {
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const CutStep& step = plan.steps[s];
    const Recut* recut = std::get_if<Recut>(&step.kind);
    if (recut == nullptr) continue;
    // The search stops before the recut itself, so a step cannot count as its own earlier cut, and
    // a recut in first place always fails.
    const auto earlier_end = plan.steps.begin() + static_cast<std::ptrdiff_t>(s);
    // Matches by tier id, not by label, and takes the first step that fits.
    const auto earlier = std::find_if(plan.steps.begin(), earlier_end, [&](const CutStep& other) {
      return other.tier_id == recut->earlier_tier_id;
    });
    if (earlier == earlier_end) {
      lines.push_back(
          concat(step.label, wording::recuts, recut->earlier_label, wording::no_earlier_step));
      // Without this the loop below would use the end of the search range, which is the recut step
      // itself, as if it were the earlier cut.
      continue;
    }
    for (const StepFacet& facet : step.facets) {
      // The lookup is given the index alone, without the fraction. Each facet that is not found
      // gets its own line.
      if (earlier->cuts(facet.position.index)) continue;
      lines.push_back(concat(step.label, wording::recuts, recut->earlier_label, wording::middle_dot,
                             place_text(facet.position), wording::not_cut_earlier));
    }
  }
  return lines;
}

}  // namespace orvel::plan
