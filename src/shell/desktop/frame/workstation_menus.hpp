#pragma once

// The workstation's menus and their items, drawn from the frame's snapshot
// (see node_widgets.hpp); every act goes back to the model. UI thread only.

#include <functional>
#include <string>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Called with a clicked item; true when it handled the item itself, so that
// the item's own invoke is not sent.
using MenuIntercept = std::function<bool(const Node&)>;

// How an item shows its value: "on" and "off" are the values of toggles,
// which show their state as a check mark; any other value is the item's key
// chord, beside a check mark only for a selected item.
struct MenuItemLook {
  bool checked = false;
  std::string shortcut;  // empty: none
};
MenuItemLook menu_item_look(const Node& item);

// Draws the children of `menu` inside the open menu, recursing into submenus.
void draw_menu_items(WorkstationModel& model, const Node& menu, const MenuIntercept& intercept);
// Draws the children of "menu.design", with separators before the groups
// that start at editing a facet, removing a tier and committing a facet.
void draw_design_menu_items(WorkstationModel& model);

}  // namespace orvel::shell::desktop::detail
