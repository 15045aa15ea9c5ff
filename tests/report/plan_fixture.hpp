#pragma once

// A cutting plan built by hand for the drawn-view and typed-report tests: an
// octagon with pavilion mains, a girdle, crown mains and a table, seen in
// all four views with row names, a girdle band, index zero, eight dial marks
// and dimension lines.

#include "plan/plan.hpp"

namespace orvel::report::fixture {

// `facets_per_row` facets in each of the pavilion and crown rows (8 for the
// octagon); the outline has as many sides.
plan::CutPlan octagon_plan(unsigned facets_per_row = 8);

}  // namespace orvel::report::fixture
