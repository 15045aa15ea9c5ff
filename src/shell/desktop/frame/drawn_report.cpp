// The frame's report of what it drew, read from the node widgets' ledger.
#include "shell/desktop/frame/drawn_report.hpp"

#include <optional>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {

namespace {

void gather_rows(const Node& node, std::set<std::string>& rows) {
  if (node.role == Role::row) rows.insert(node.id);
  for (const Node& child : node.children) gather_rows(child, rows);
}

// A label drawn beside a control, or a part of one, is not where its node is;
// nor is the place of a node its pane leaves undrawn beneath a studio.
bool stands_for_node(const LedgerEntry& entry) {
  return !entry.part && entry.mark != "label" && entry.mark != "ring-label" && entry.mark != beneath_studio_mark;
}

}  // namespace

DrawnReport drawn_report(const std::vector<LedgerEntry>& ledger, const Node* root) {
  DrawnReport report;
  // Gathered only when a clipped entry needs them: most frames have none.
  std::optional<std::set<std::string>> rows;
  const bool keep_bounds_of_hidden_rows = ui_probes().offscreen_bounds;
  for (const LedgerEntry& entry : ledger) {
    if (!stands_for_node(entry)) continue;
    const bool hidden = entry.clipped || entry.visible_fraction < 0.25f;
    if (hidden && !entry.marker && !keep_bounds_of_hidden_rows) {
      if (!rows) {
        rows.emplace();
        if (root != nullptr) {
          rows->insert(root->id);
          gather_rows(*root, *rows);
        }
      }
      if (rows->contains(entry.id)) {
        report.offscreen.insert(entry.id);
        continue;
      }
    }
    report.bounds[entry.id] = LogicalRect{static_cast<double>(entry.x), static_cast<double>(entry.y),
                                          static_cast<double>(entry.w), static_cast<double>(entry.h)};
  }
  for (const LedgerEntry& entry : ledger) {
    if (stands_for_node(entry) && entry.mark == "reason" && !entry.clipped) report.reasons.insert(entry.id);
  }
  return report;
}

void report_drawn(WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot>& snapshot = cached_snapshot();
  DrawnReport report = drawn_report(frame_ledger(), snapshot != nullptr ? &snapshot->root : nullptr);
  model.set_drawn_bounds(std::move(report.bounds));
  model.set_offscreen(std::move(report.offscreen));
  model.set_drawn_reasons(std::move(report.reasons));
}

}  // namespace orvel::shell::desktop::detail
