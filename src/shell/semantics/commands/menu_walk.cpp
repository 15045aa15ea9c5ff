// Walking the menus of a workspace by node id.

#include "shell/semantics/commands/menu_walk.hpp"

namespace orvel::shell::detail {

// Answers where a node id sits in a workspace's menus by scanning the spec afresh on each call,
// menu by menu. Items are matched by menu_item_node_id, not by their raw id, and the first match
// wins. The pointers handed out lead into the spec, which must outlive them and the walk.
bool MenuWalk::on_bar(std::string_view id) const {
  for (const MenuSpec& menu : spec_.menus) {
    if (menu.id == id) return true;
  }
  return false;
}

const MenuItemSpec* MenuWalk::item(std::string_view id) const {
  for (const MenuSpec& menu : spec_.menus) {
    for (const MenuItemSpec& candidate : menu.items) {
      if (menu_item_node_id(candidate) == id) return &candidate;
    }
  }
  return nullptr;
}

std::string MenuWalk::parent(std::string_view id) const {
  if (on_bar(id)) return "menu";
  for (const MenuSpec& menu : spec_.menus) {
    for (const MenuItemSpec& candidate : menu.items) {
      if (menu_item_node_id(candidate) != id) continue;
      // An item without a parent hangs directly from its menu, so the menu's id is the answer.
      return std::string(candidate.parent.empty() ? menu.id : candidate.parent);
    }
  }
  return {};
}

std::vector<const MenuItemSpec*> MenuWalk::items(std::string_view id) const {
  std::vector<const MenuItemSpec*> found;
  for (const MenuSpec& menu : spec_.menus) {
    for (const MenuItemSpec& candidate : menu.items) {
      const bool direct = menu.id == id && candidate.parent.empty();
      if (direct || candidate.parent == id) found.push_back(&candidate);
    }
  }
  return found;
}

std::string MenuWalk::first(std::string_view id, bool last) const {
  const std::vector<const MenuItemSpec*> listed = items(id);
  // This keeps front() and back() off an empty list.
  if (listed.empty()) return std::string(id);
  return menu_item_node_id(last ? *listed.back() : *listed.front());
}

bool MenuWalk::is_submenu(std::string_view id) const {
  const MenuItemSpec* found = item(id);
  return found != nullptr && found->command.empty() && !items(id).empty();
}

}  // namespace orvel::shell::detail
