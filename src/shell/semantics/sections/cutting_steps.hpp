#pragma once

// The lines about one cutting step that the inspector shows beside a tier.

#include <vector>

#include "plan/plan.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

// Korvand's mark on an instruction written before a later change, then
// what the step recuts; each only when it has words.
std::vector<Node> cutting_step_rows(const plan::CutPlan& plan, const plan::CutStep& step, NumericLocale locale);

}  // namespace orvel::shell
