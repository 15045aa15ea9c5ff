// Where the runner meets the drawing: the text a node shows is the one the
// node widgets draw, and a click is checked against the node widgets' ledger
// of drawn items, and the screen audit reads the frame just rendered (the
// covering pass has already run before Render).
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/desktop/script/ui_audit.hpp"
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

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

std::string screen_differs(const TreeSnapshot& snapshot, std::string_view window_title) {
  return screen_audit(snapshot, window_title);
}

}  // namespace orvel::shell::desktop::detail
