// What the desktop reported of the frame it drew last, put on the tree.

#include "shell/semantics/model/drawn_frame.hpp"

namespace orvel::shell {

void apply_drawn(const DrawnFrame& drawn, Node& node) {
  if (const auto found = drawn.drawn_bounds.find(node.id); found != drawn.drawn_bounds.end()) {
    node.bounds = {found->second.x, found->second.y, found->second.width, found->second.height};
  }
  node.reason_drawn = drawn.drawn_reasons.contains(node.id);
  if (drawn.offscreen.contains(node.id)) node.states.push_back(State::offscreen);
  for (Node& child : node.children) apply_drawn(drawn, child);
}

}  // namespace orvel::shell
