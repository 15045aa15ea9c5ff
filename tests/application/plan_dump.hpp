#pragma once

// A cutting plan as plain text, for golden comparisons: the header, the
// steps with their kinds and facets in cutting order, the counts and
// dimensions, the views' sizes, the GemCad scale and the change words.
// Numbers are written with fixed decimals so the text is stable.

#include <string>

#include "plan/plan.hpp"

namespace orvel::application::testing {

std::string dump(const plan::CutPlan& plan);

// The golden file `name` in the test data folder, compared with `text`. With
// ORVEL_UPDATE_GOLDEN set in the environment the file is written instead.
void expect_golden(const std::string& name, const std::string& text);

}  // namespace orvel::application::testing
