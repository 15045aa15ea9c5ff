// The two lines the inspector shows about a tier's cutting step: the mark
// set beside an instruction older than a later change of the design, and
// what a recut does to the facets an earlier step cut.

#include "plan/plan.hpp"
#include "shell/semantics/sections/cutting_steps.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

std::vector<Node> cutting_step_rows(const plan::CutPlan& plan, const plan::CutStep& step, NumericLocale locale) {
  std::vector<Node> rows;
  if (!step.mark.empty()) {
    Node mark = detail::status_node(std::string(ids::inspector_tier_mark), "Korvand's mark", step.mark);
    mark.code = base::Code("notice.instruction_predates");
    rows.push_back(std::move(mark));
  }
  const char separator = locale == NumericLocale::de_de ? ',' : '.';
  if (std::string words = plan::recut_words(plan, step, separator); !words.empty()) {
    rows.push_back(detail::status_node(std::string(ids::inspector_tier_recuts), "Recuts", std::move(words)));
  }
  return rows;
}

}  // namespace orvel::shell
