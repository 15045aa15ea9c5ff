// Where the runner meets the drawing. The node widgets will keep a ledger of
// every item they draw; until then the semantic tree's bounds are the only
// record of a drawn node, so a click lands where the tree says the node is
// and the screen has nothing to disagree with.
#include "shell/desktop/detail/ui_script.hpp"

namespace orvel::shell::desktop::detail {

std::string shown_text(const Node& node) { return node.value.empty() ? node.name : node.value; }

std::string click_landing(std::string_view) { return {}; }

std::string screen_differs(const TreeSnapshot&, std::string_view) { return {}; }

}  // namespace orvel::shell::desktop::detail
