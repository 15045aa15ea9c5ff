#pragma once

// The audit of one drawn view: labels on labels, paths across labels,
// leaders crossing or running close to each other or along dimension lines,
// row codes neither labelled nor keyed, key statements that do not hold,
// leaders that end off their face or do not start at their label, and
// dimension lines that touch labels or leaders. A report with a faulty figure
// is never encoded.

#include <string>
#include <vector>

#include "base/base.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

// The faults of the figure, in the order found; never fails.
std::vector<Fault> audit_view(const Figure& figure, const ViewItems& items);

// The texts of `audit_view` on the figure with nothing known of the view.
std::vector<std::string> figure_collisions(const Figure& figure);

// Fails with "report_figure_overlap" (subject: the first fault's text) at the
// first figure of the report that has a fault: its stored faults, or, when it
// was never audited, those of `audit_view` with nothing known of the view.
base::Expected<void> check_figures(const TypedReport& report);

}  // namespace orvel::report
