#pragma once

// The header and size section of a cutting plan, as the workstation's plan
// panel and the printed report show it, and the small word builders of plan
// steps. Every number is written with the decimal separator the caller
// passes ("." or ","), so one plan reads in either numeric locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain.hpp"
#include "plan/detail/cut_plan.hpp"

namespace orvel::plan {

// One line of the header or size section; callers find a line by its key
// (the report prefixes "report." to every key).
struct KeyedLine {
  std::string key;
  std::string text;
};

// Where size lines are shown; only the words given without a weight differ.
enum class Medium : std::uint32_t {
  screen = 0,
  report = 1,
};

// The refractive index, counts of facets and meet points, symmetry, gear
// and, for a stone that closes, its proportions and their conventions.
std::vector<KeyedLine> header_lines(const CutPlan& plan, char separator);

// The stone's size and ideal weight at its planning width; empty without a
// planned size.
std::vector<KeyedLine> size_lines(const CutPlan& plan, char separator, Medium medium);

// The sizes at the planning width and, with a specific gravity (the planning
// size's own before `gravity`), the ideal weight; absent for a stone that
// does not close.
std::optional<SizeAndWeight> size_and_weight(const DesignHeader& header,
                                             const domain::PlanningSize& planning,
                                             std::optional<double> gravity);

// Which of the stone's extents W is, named by the gear's two lines.
std::string width_words(std::uint32_t gear, char separator);

// A step's indexes as printed: zero-padded to the width of the gear's count
// and joined by "-" (03-27-51-75 on a 96 gear).
std::string printed_indexes(const CutStep& step, char separator);

// What a recut step does to the facets of the earlier step; empty for any
// other kind of step.
std::string recut_words(const CutPlan& plan, const CutStep& step, char separator);

// A change of depth in design units and, where the plan has a planned size,
// in millimetres at the planning width.
std::string depth_words(const CutPlan& plan, double from, double to, char separator);

// A length in design units as millimetres at the planning width; absent
// without a planned size, without dimensions or with no width.
std::optional<double> millimetres(const CutPlan& plan, double length);

// Said when a plan is exported as GemCad ASCII.
std::string_view header_not_in_file() noexcept;

}  // namespace orvel::plan
