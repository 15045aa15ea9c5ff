#pragma once

// What one drawn frame tells the model: where each node was drawn, which
// rows were scrolled out of view and which reasons were drawn whole. The
// model copies these onto the next snapshot's nodes, so that a node's bounds
// say where a user would find it on screen.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

struct DrawnReport {
  std::map<std::string, LogicalRect> bounds;
  std::set<std::string> offscreen;
  std::set<std::string> reasons;
};

// Reads the ledger in drawing order; `root` names the rows (the root and
// every descendant of role row) that count as off screen when clipped.
DrawnReport drawn_report(const std::vector<LedgerEntry>& ledger, const Node* root);

// This frame's ledger against this frame's snapshot, handed to the model.
void report_drawn(WorkstationModel& model);

}  // namespace orvel::shell::desktop::detail
