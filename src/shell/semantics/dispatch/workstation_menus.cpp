// The menu bar walked by keyboard alone: the model owns the walk, the
// focus graph holds where it is, and the clipboard hand-over.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/commands/menu_walk.hpp"
#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

namespace {

// The bar menu `step` places after (or before, with -1) the menu `id`,
// wrapping round; an id that is not on the bar counts as the first menu.
std::string bar_neighbour(const std::vector<std::string_view>& bar, std::string_view id, int step) {
  const auto found = std::find(bar.begin(), bar.end(), id);
  const std::size_t k = found == bar.end() ? 0 : static_cast<std::size_t>(found - bar.begin());
  const std::size_t n = bar.size();
  return std::string(bar[step > 0 ? (k + 1) % n : (k + n - 1) % n]);
}

}  // namespace

base::Expected<void> WorkstationModel::menu_command(std::string_view command, std::string_view argument) {
  const WorkspaceSpec& spec = menus_shown();
  std::vector<std::string_view> bar;
  for (const MenuSpec& menu : spec.menus) bar.push_back(menu.id);
  if (bar.empty() || window_mode.presentation) return {};

  const detail::MenuWalk walk(spec);
  const bool walking = focus_graph.domain() == FocusDomain::menu;
  const std::string focused = walking ? std::string(focus_graph.focused()) : std::string{};

  if (command == "menu.open") {
    // A script may name anything; only a menu or an item of this workspace
    // can take the keyboard focus.
    if (walk.on_bar(argument) || walk.item(argument) != nullptr) focus_graph.enter_menu(walk.first(argument, false));
    return {};
  }
  if (command == "menu.enter") {
    focus_graph.enter_menu(std::string(bar.front()));
    return {};
  }
  if (!walking) return {};

  // An id the menus do not hold is left where it is rather than moved to a
  // guessed neighbour.
  const bool known = walk.on_bar(focused) || walk.item(focused) != nullptr;
  if (command == "menu.move") {
    if (!known) return {};
    if (walk.on_bar(focused)) {
      if (argument == "up") {
        focus_graph.enter_menu(walk.first(focused, true));
      } else if (argument == "right" || argument == "left") {
        focus_graph.enter_menu(bar_neighbour(bar, focused, argument == "right" ? 1 : -1));
      } else {
        focus_graph.enter_menu(walk.first(focused, false));
      }
      return {};
    }
    // Left and right leave a menu for its neighbour on the bar, counted from
    // the top menu that holds the focus, however deep the focus is.
    const std::vector<std::string> chain = menu_keys_open();
    const std::string outermost = chain.empty() ? focused : chain.front();
    if (argument == "left") {
      const std::string parent = walk.parent(focused);
      if (walk.on_bar(parent)) {
        focus_graph.enter_menu(walk.first(bar_neighbour(bar, outermost, -1), false));
      } else {
        focus_graph.enter_menu(parent);
      }
      return {};
    }
    if (argument == "right") {
      if (walk.is_submenu(focused)) {
        focus_graph.enter_menu(walk.first(focused, false));
      } else {
        focus_graph.enter_menu(walk.first(bar_neighbour(bar, outermost, 1), false));
      }
      return {};
    }
    const std::vector<const MenuItemSpec*> siblings = walk.items(walk.parent(focused));
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [&](const MenuItemSpec* item) { return menu_item_node_id(*item) == focused; });
    if (at == siblings.end()) {
      focus_graph.enter_menu(focused);
      return {};
    }
    const std::size_t n = siblings.size();
    const std::size_t i = static_cast<std::size_t>(at - siblings.begin());
    focus_graph.enter_menu(menu_item_node_id(*siblings[argument == "down" ? (i + 1) % n : (i + n - 1) % n]));
    return {};
  }
  if (command == "menu.escape") {
    if (walk.on_bar(focused)) {
      leave_menu();
    } else if (known) {
      focus_graph.enter_menu(walk.parent(focused));
    }
    return {};
  }
  if (command == "menu.choose") {
    if (walk.on_bar(focused) || walk.is_submenu(focused)) {
      focus_graph.enter_menu(walk.first(focused, false));
      return {};
    }
    if (const MenuItemSpec* item = walk.item(focused)) {
      // The walk ends before the command runs, so whatever the command
      // focuses is not taken back by leaving the menu afterwards.
      leave_menu();
      return dispatch(item->command, std::string(item->argument));
    }
    return {};
  }
  if (command == "menu.leave") leave_menu();
  return {};
}

void WorkstationModel::leave_menu() {
  focus_graph.leave_menu();
  following.menu_focus.clear();
}

std::optional<std::string> WorkstationModel::take_clipboard() { return std::exchange(notices.clipboard, std::nullopt); }

}  // namespace orvel::shell
