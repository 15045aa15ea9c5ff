// Which binding a key press triggers now, which chord runs a command now,
// and the chain of menus the keyboard walk holds open. Every answer is a
// scan of the constant command surface: no allocation per key event.

#include <cctype>

#include "shell/semantics/commands/menu_walk.hpp"
#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view esc = "Esc";

// Gives a binding that no typing state or condition holds back, for cases the caller has already
// decided by its own checks.
KeyBinding fixed_binding(std::string_view key, std::string_view command, std::string_view argument,
                         KeyContext context) {
  return KeyBinding{key, command, argument, context, false, false, BindingCondition::any};
}

KeyBinding binding_of(const CommandSurfaceRow& row) {
  return KeyBinding{row.key, row.command, row.argument, row.context,
                    row.skip_in_number, row.skip_in_text, row.when};
}

// An item's binding while the keyboard walks the menus.
KeyBinding item_binding(const detail::MenuWalk& walk, const MenuItemSpec& item) {
  // A submenu's binding opens it by its id, while a plain item's names its own command and
  // argument, so the caller gets the real command rather than menu.choose.
  if (walk.is_submenu(menu_item_node_id(item))) {
    return fixed_binding("", "menu.open", item.id, KeyContext::menu);
  }
  return fixed_binding("", item.command, item.argument, KeyContext::menu);
}

}  // namespace

// Tells chord_binding which session rows may act now. The transform session is asked first, so
// while one exists no liveFacet command is owned, even with a live facet open. Commands that start
// a session are not counted as owned by it.
bool WorkstationModel::session_owns(std::string_view command) const {
  if (transform_session() != nullptr) {
    return command.starts_with("transform.") && !transform_of_starter(command);
  }
  if (live_facet() != nullptr) {
    if (command.starts_with("liveFacet.") && !starts_live_command(command)) return true;
    // These two lack the liveFacet prefix, so they are named here; otherwise chord_binding would
    // pass over session rows that run them.
    return command == "window.discardAndClose" || command == "window.cutAndClose";
  }
  return false;
}

// Within a session the rows it owns are scanned first and global rows second; outside one only
// global rows count. The first match wins, so the order of the command surface decides between
// rows that share a key.
std::optional<KeyBinding> WorkstationModel::chord_binding(std::string_view key, InputContext context) const {
  // Tested before the scans and the typing check, so Esc leaves presentation first, even during a
  // session or while text is being typed.
  if (window_mode.presentation && key == esc) {
    return fixed_binding(esc, "view.presentation", "off", KeyContext::global);
  }
  const TransformSession* transform = transform_session();
  const auto holds = [&](const CommandSurfaceRow& row) {
    switch (row.when) {
      case BindingCondition::any: return true;
      case BindingCondition::live_facet: return live_facet() != nullptr;
      case BindingCondition::transform: return transform != nullptr;
      // This condition and the next never hold together, so one key can have a row for each kind
      // of transform.
      case BindingCondition::plain_transform: return transform != nullptr && !adaptation(transform->kind());
      case BindingCondition::adaptation: return transform != nullptr && adaptation(transform->kind());
      case BindingCondition::presentation: return window_mode.presentation;
      case BindingCondition::enabled: return application.command_enabled(row.command);
    }
    return false;
  };
  // The bar's menus are out of reach while presenting.
  const auto passed_over = [&](const CommandSurfaceRow& row) {
    return window_mode.presentation && row.command.size() > 4 && row.command.starts_with("menu.");
  };

  const CommandSurfaceRow* taken = nullptr;
  const KeyContext wanted = in_session() ? KeyContext::session : KeyContext::global;
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.key != key || row.context != wanted || !holds(row) || passed_over(row)) continue;
    if (in_session() && !session_owns(row.command)) continue;
    taken = &row;
    break;
  }
  if (taken == nullptr) {
    // A global chord works while a session is open.
    for (const CommandSurfaceRow& row : command_surface()) {
      if (row.key != key || row.context != KeyContext::global || !holds(row) || passed_over(row)) continue;
      taken = &row;
      break;
    }
  }
  if (taken == nullptr) return std::nullopt;
  // The check comes after the choice, so a row blocked by typing ends the search. A session row
  // with skip_in_text gives nothing at typing 2, even if a global row has the same key.
  if ((context.typing == 2 && taken->skip_in_text) || (context.typing == 1 && taken->skip_in_number)) {
    return std::nullopt;
  }
  return binding_of(*taken);
}

// The focus domain picks the route. Outside the menus the order is open popup or dialog,
// diagnostics details, Alt letter, then chord_binding; inside them, only menu rows and access
// letters are tried, and ordinary chords do not run.
std::optional<KeyBinding> WorkstationModel::binding_for(std::string_view key, InputContext context) const {
  const WorkspaceSpec& spec = menus_shown();
  if (focus_graph.domain() != FocusDomain::menu) {
    if (context.menu_or_dialog_open != 0) return std::nullopt;
    // Being ahead of chord_binding, this closes the details before Esc can end presentation or
    // reach a session.
    if (diagnostics_details && key == esc) {
      return fixed_binding(esc, "diagnostics.details", "off", KeyContext::global);
    }
    // Five characters means "Alt+" and one letter, so "Alt+f" looks for access key F on the bar.
    // If no shown menu has that letter, the key goes on to chord_binding.
    if (key.size() == 5 && key.starts_with("Alt+") && !window_mode.presentation) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[4])));
      for (const CommandSurfaceRow& row : command_surface()) {
        if (row.menu != "menu" || row.access_key != letter) continue;
        for (const MenuSpec& menu : spec.menus) {
          if (menu.id == row.command) return fixed_binding("", "menu.open", row.command, KeyContext::global);
        }
      }
    }
    return chord_binding(key, context);
  }

  // The keyboard walks an open menu: neither a popup nor typing stops it.
  const detail::MenuWalk walk(spec);
  const std::string_view focused = focus_graph.focused();
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.context != KeyContext::menu || row.key != key) continue;
    // Choosing an item returns that item's own binding. On the bar, or when the walk does not know
    // the focused id, the row's menu.choose is returned instead.
    if (row.command == "menu.choose" && !walk.on_bar(focused)) {
      if (const MenuItemSpec* item = walk.item(focused)) return item_binding(walk, *item);
    }
    return fixed_binding(row.key, row.command, row.argument, KeyContext::menu);
  }

  std::string_view rest = key;
  // Alt is optional inside a menu: "Alt+s" and "s" both end up as the letter S.
  if (rest.starts_with("Alt+")) {
    rest.remove_prefix(4);
  } else if (rest.size() > 3) {
    return std::nullopt;
  }
  if (rest.size() != 1) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
  // Letters are looked up at the focused level: the bar's menus when focus is on the bar,
  // otherwise the items beside the focused one.
  const std::string owner = walk.on_bar(focused) ? std::string("menu") : walk.parent(focused);
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.menu != owner || row.access_key != letter) continue;
    if (owner == "menu") return fixed_binding("", "menu.open", row.command, KeyContext::menu);
    for (const MenuItemSpec* item : walk.items(owner)) {
      // An item without a command is matched by its id; one with a command must match on the
      // argument too, since items may share a command.
      const bool same = item->command.empty() ? item->id == row.command
                                              : item->command == row.command && item->argument == row.argument;
      if (same) return item_binding(walk, *item);
    }
  }
  return std::nullopt;
}

// Returns a key only if chord_binding would run this very command and argument with it now. A
// chord that another row takes over, or whose condition fails, is skipped, and the result is empty
// when none is left.
std::string WorkstationModel::key_for(std::string_view command, std::string_view argument) const {
  if (command == "liveFacet.cancel") command = "liveFacet.escape";
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.context == KeyContext::menu || row.key.empty()) continue;
    if (row.command != command || row.argument != argument) continue;
    const std::optional<KeyBinding> binding = chord_binding(row.key, InputContext{});
    if (binding && binding->command == command && binding->argument == argument) return std::string(row.key);
  }
  return {};
}

std::vector<std::string> WorkstationModel::menu_keys_open() const {
  if (focus_graph.domain() != FocusDomain::menu) return {};
  const detail::MenuWalk walk(menus_shown());
  std::vector<std::string> chain;
  // Climbs from the focused id and puts each parent in front, so the outermost menu comes first.
  // The focused id itself is left out. For an item in submenu B of bar menu A the chain is A, B;
  // menu_command relies on A being at the front.
  for (std::string p = walk.parent(focus_graph.focused()); !p.empty() && p != "menu"; p = walk.parent(p)) {
    chain.insert(chain.begin(), p);
  }
  return chain;
}

std::optional<WorkstationModel::MenuKeys> WorkstationModel::menu_keys() const {
  if (focus_graph.domain() != FocusDomain::menu) return std::nullopt;
  return MenuKeys{std::string(focus_graph.focused()), menu_keys_open()};
}

}  // namespace orvel::shell
