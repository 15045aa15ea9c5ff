#pragma once

// Two checks over cutting plans, each a list of English lines that is empty
// when all is well: what a GemCad file lost or changed of a plan on the way
// out and back in, and whether every recut step names an earlier printed
// step that cuts all of its indexes.

#include <string>
#include <vector>

#include "plan/detail/cut_plan.hpp"

namespace orvel::plan {

// A number as the check lines write it: 12 significant digits in general
// notation with "." as decimal point, whatever the locale.
std::string number(double value);

// One line per fact of the written plan that the plan read back from the
// written file lost or changed.
std::vector<std::string> differences(const CutPlan& written, const CutPlan& read);

// One line per recut step, in step order, whose earlier step is missing or
// does not cut one of its indexes.
std::vector<std::string> consistent(const CutPlan& plan);

}  // namespace orvel::plan
