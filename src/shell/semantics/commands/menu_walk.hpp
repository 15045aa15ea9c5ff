#pragma once

// A read-only view of one workspace's menus for walking them by keyboard:
// menus of the bar are named by their ids, items and submenus by their node
// ids, and "menu" names the bar itself.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/commands/menus.hpp"

namespace orvel::shell::detail {

class MenuWalk {
 public:
  explicit MenuWalk(const WorkspaceSpec& spec) : spec_(spec) {}

  bool on_bar(std::string_view id) const;
  const MenuItemSpec* item(std::string_view id) const;
  // The menu or submenu that holds `id`; "menu" for a menu of the bar.
  std::string parent(std::string_view id) const;
  std::vector<const MenuItemSpec*> items(std::string_view id) const;
  std::string first(std::string_view id, bool last) const;
  bool is_submenu(std::string_view id) const;

 private:
  const WorkspaceSpec& spec_;
};

}  // namespace orvel::shell::detail
