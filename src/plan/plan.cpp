// The cutting plan: the note of a step built through points, and its lookups.
#include "plan/detail/cut_plan.hpp"

#include <algorithm>

#include "plan/detail/wording.hpp"

namespace orvel::plan {

std::string BuiltThrough::orvel_note() const {
  if (words.empty()) return {};
  std::string note(wording::note_opening);
  // A lone point needs no number; with several, each says which it is.
  const bool numbered = words.size() > 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) note.append(wording::list_semicolon);
    note.append(words[i]);
    if (numbered) {
      note.append(wording::point_marker);
      note.append(wording::decimal(i + 1));
      note.append(wording::close_parenthesis);
    }
  }
  return note;
}

bool CutStep::cuts(std::uint32_t index) const noexcept {
  return std::any_of(facets.begin(), facets.end(),
                     [index](const StepFacet& facet) { return facet.position.index == index; });
}

std::uint64_t CutPlan::facet_count() const noexcept {
  std::uint64_t count = 0;
  for (const CutStep& step : steps) count += step.facets.size();
  return count;
}

std::uint64_t CutPlan::step_of(const base::TierId& tier) const noexcept {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].tier_id == tier) return i + 1;
  }
  return 0;
}

}  // namespace orvel::plan
