// Where the runner meets the drawing: the text a node shows is the one the
// node widgets draw, and a click is checked against the node widgets' ledger
// of drawn items. The screen audit is built and tested on its own; it joins
// the scripted runs once the drawing gives it nothing but real findings.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/desktop/detail/node_widgets.hpp"
#include "shell/desktop/detail/ui_script.hpp"

namespace orvel::shell::desktop::detail {

std::string shown_text(const Node& node) { return display(node); }

std::string click_landing(std::string_view node_id) {
  const std::vector<LedgerEntry>& ledger = frame_ledger();
  const auto drawn = std::find_if(ledger.begin(), ledger.end(),
                                  [&](const LedgerEntry& entry) { return entry.id == node_id; });
  if (drawn == ledger.end()) return "ui_script_click_not_drawn";
  // An item that did not take the press was covered, moved or disabled: the
  // pointer landed on something else.
  const ImGuiID active = GImGui != nullptr ? GImGui->ActiveId : 0;
  if (drawn->item_id != 0 && drawn->item_id != active) return "ui_script_click_missed";
  return {};
}

std::string screen_differs(const TreeSnapshot&, std::string_view) { return {}; }

}  // namespace orvel::shell::desktop::detail
