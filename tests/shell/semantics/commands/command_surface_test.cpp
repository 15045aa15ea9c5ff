// The command surface and the effect table: the lookups over them, and that
// the surface agrees with the menus it points into.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// A menu item of any workspace together with the menu or submenu holding it.
struct SurfaceHeldItem {
  // Both fields borrow from the tables behind workspaces() and nothing is copied, so a held item
  // is good only as long as those tables live.
  std::string_view owner;
  const MenuItemSpec* item = nullptr;
};

// Flattens the menus of both workspaces into one list, in table order and without removing
// duplicates. The two workspaces are not told apart in the result.
std::vector<SurfaceHeldItem> surface_held_items() {
  std::vector<SurfaceHeldItem> out;
  for (const WorkspaceSpec& spec : workspaces()) {
    for (const MenuSpec& menu : spec.menus) {
      for (const MenuItemSpec& item : menu.items) {
        // Items of a submenu lie flat in the list of the menu above it and name the submenu in
        // parent. Such an item is filed under the submenu alone, which is why report.exportPdf
        // belongs to menu.file.export and not to menu.file.
        out.push_back({item.parent.empty() ? menu.id : item.parent, &item});
      }
    }
  }
  return out;
}

// Only the name is raised to upper case, so the letter must come as an upper-case letter or a
// digit: 'Z' is found in "Scale Z", while 'z' would never match. RowsAreWellFormed holds the table
// to that form.
bool surface_contains_letter(std::string_view name, char letter) {
  for (char c : name) {
    // std::toupper is undefined for negative values other than EOF, and a char of a non-ASCII name
    // can be negative; the cast keeps it in range.
    if (std::toupper(static_cast<unsigned char>(c)) == letter) {
      return true;
    }
  }
  return false;
}

// A letter is looked up by menu, command and argument together, and 0 means that no row has all
// three. So liveFacet.new gives 'B' with "table" but 0 with "bottom", and a command can have a
// letter in one menu and none in another.
TEST(CommandSurface, AccessKeys) {
  struct Case {
    std::string_view menu, command, argument;
    char expected;
  };
  const Case cases[] = {
      {"menu.design", "liveFacet.new", "table", 'B'},
      {"menu.design", "liveFacet.new", "bottom", 0},
      {"menu.design", "liveFacet.new", "", 0},
      {"menu", "menu.file", "", 'F'},
      {"menu", "menu.replay", "", 'P'},
      {"menu", "menu.prepare", "", 0},
      {"menu.file", "menu.file.export", "", 'E'},
      {"menu.file.export", "report.exportPdf", "", 'P'},
      {"menu.file", "report.print", "", 'P'},
      {"menu.file", "report.exportPdf", "", 0},  // held by the submenu, not the menu
      {"menu.edit", "transform.tangentRatio", "scale-z", 'Z'},
      {"menu.transform", "transform.tangentRatio", "scale-z", 0},
      {"menu.transform", "transform.tangentRatio", "", 'T'},
      {"menu.view.stone", "viewport.view", "3/4", '3'},
      {"menu.view.stone", "viewport.view", "crown", 0},  // case counts
      {"", "viewport.view", "Crown", 0},                 // the presentation chord has none
      {"menu.design", "tier.move", "later-keep", 'H'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(access_key(c.menu, c.command, c.argument), c.expected)
        << c.menu << " " << c.command << " " << c.argument;
  }
}

// The match is on the whole command. The refused cases cover a bare prefix, a longer name, and a
// command that is only the tail of a listed one: "tier.edit" against "inspector.tier.edit".
TEST(CommandSurface, LiveStarters) {
  const std::pair<std::string_view, bool> cases[] = {
      {"liveFacet.new", true},     {"liveFacet.edit", true},  {"inspector.tier.edit", true},
      {"liveFacet.commit", false}, {"liveFacet.", false},     {"liveFacet.newer", false},
      {"tier.edit", false},        {"inspector.tier", false}, {"", false},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(starts_live_command(command), expected) << command;
  }
}

// The order of the effect table carries meaning. If the "viewport." prefix stood above
// viewport.material, that command would be classed as interface instead of edit. A command that no
// row matches gives nullopt, so callers can tell it from every real effect.
TEST(CommandSurface, EffectsTakeTheFirstRowThatMatches) {
  using enum CommandEffect;
  const std::pair<std::string_view, std::optional<CommandEffect>> cases[] = {
      {"viewport.view", interface},
      {"viewport.material", edit},  // exact rows before the "viewport." prefix
      {"viewport.refractive_index", edit},
      {"viewport.dispersion", edit},
      {"viewport.", interface},  // a command equal to the prefix matches it
      {"machine.bind", edit},
      {"tier.followAgain", edit},
      {"tier.setAngle", edit},
      {"menu.file.export", interface},
      {"project.new", replace_work},
      {"recovery.accept", replace_work},
      {"design.new", edit},
      {"edit.undo", history},
      {"project.save", output},
      {"report.print", output},
      {"bench.start", start},
      {"geometry.rebuild", start},
      {"geometry.acceptResult", edit},
      {"window.close", interface},
      {"window.cutAndClose", session},
      {"inspector.tier.edit", session},
      {"inspector.tier.angle", edit},
      {"liveFacet.new", session},
      {"transform.apply", session},
      {"dialog.newDesign.length", interface},
      {"dialog.newDesign", std::nullopt},  // only what begins with the prefix's dot
      {"Viewport.view", std::nullopt},     // case counts
      {"tier", std::nullopt},
      {"inspector.tier", std::nullopt},
      {"selection.setX", std::nullopt},  // exact rows do not match as prefixes
      {"", std::nullopt},
      {"no.such", std::nullopt},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(command_effect(command), expected) << command;
  }
}

TEST(CommandSurface, EveryCommandTheWindowReachesHasAnEffect) {
  // Three sources feed this set: the surface rows, the menu items of both workspaces, and the
  // commands listed as not on a menu. A command found in several of them is checked once.
  std::set<std::string_view> commands;
  for (const CommandSurfaceRow& row : command_surface()) {
    commands.insert(row.command);
  }
  for (const SurfaceHeldItem& held : surface_held_items()) {
    // An item may carry an id and no command. Adding its empty string would fail the check below,
    // because the empty command has no effect.
    if (!held.item->command.empty()) {
      commands.insert(held.item->command);
    }
  }
  for (std::string_view command : not_on_a_menu()) {
    commands.insert(command);
  }
  for (std::string_view command : commands) {
    EXPECT_TRUE(command_effect(command).has_value()) << command;
  }
}

// The keys the window answers itself are rows of the same table, found by
// their whole chord only.
TEST(CommandSurface, TheWindowsOwnKeysAreFoundByTheirChord) {
  struct Case {
    std::string_view chord;
    std::string_view command;  // empty: none
    std::string_view argument;
    BindingCondition when;
  };
  const Case cases[] = {
      {"F5", "geometry.rebuild", "", BindingCondition::any},
      {"F6", "job.cancel", "", BindingCondition::enabled},
      {"Ctrl+1", "workspace.show", "1", BindingCondition::any},
      {"Ctrl+4", "workspace.show", "4", BindingCondition::any},
      {"Ctrl+6", "workspace.show", "6", BindingCondition::any},
      {"Ctrl+K", "palette.toggle", "", BindingCondition::any},
      {"Ctrl+7", "", "", BindingCondition::any},
      {"Ctrl+Shift+1", "", "", BindingCondition::any},
      {"K", "", "", BindingCondition::any},
      {"Ctrl+N", "", "", BindingCondition::any},  // a chord of the model, not the window's
      {"F10", "", "", BindingCondition::any},
  };
  for (const Case& c : cases) {
    const std::optional<KeyBinding> own = window_key(c.chord);
    if (c.command.empty()) {
      // The message names the binding that was found by mistake, and it tests the optional first,
      // since there is normally nothing in it to read.
      EXPECT_FALSE(own) << c.chord << " gave " << (own ? own->command : "");
      continue;
    }
    // Stops the test here when the chord is not found, because the lines below read through the
    // optional.
    ASSERT_TRUE(own) << c.chord;
    EXPECT_EQ(own->command, c.command) << c.chord;
    EXPECT_EQ(own->argument, c.argument) << c.chord;
    EXPECT_EQ(own->when, c.when) << c.chord;
    // The context has no column in the cases: every chord found by window_key must belong to the
    // window, whatever its command.
    EXPECT_EQ(own->context, KeyContext::window) << c.chord;
  }
}

TEST(CommandSurface, RowsAreWellFormed) {
  const std::span<const CommandSurfaceRow> rows = command_surface();
  // The exact count makes adding or dropping a row a deliberate change here too. Being an ASSERT,
  // it also keeps front() and back() from running on an empty span.
  ASSERT_EQ(rows.size(), 99u);
  EXPECT_EQ(rows.front().command, "menu.file");
  EXPECT_EQ(rows.back().command, "menu.escape");
  // Maps a menu and letter to the command that took it first. The menu is part of the key, so the
  // same letter may be used again in another menu.
  std::map<std::pair<std::string_view, char>, std::string_view> letters;
  for (const CommandSurfaceRow& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + std::string(row.argument));
    EXPECT_FALSE(row.command.empty());
    // A letter exactly where there is a menu to underline it in.
    EXPECT_EQ(row.access_key != 0, !row.menu.empty());
    if (row.access_key != 0) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(row.access_key)) ||
                  std::isdigit(static_cast<unsigned char>(row.access_key)));
      // Two items of one menu never share a letter.
      const auto [at, fresh] = letters.emplace(std::pair{row.menu, row.access_key}, row.command);
      // emplace keeps the earlier entry when the key is taken, so at->second names the command
      // that already had the letter.
      EXPECT_TRUE(fresh) << "letter shared with " << at->second;
    }
    // Chords carry their modifiers in the order the desktop builds them.
    std::string_view key = row.key;
    // Each modifier is stripped at most once and in this order. "Ctrl+Shift+1" shrinks to "1", but
    // "Shift+Ctrl+1" loses only its "Shift+" and leaves "Ctrl+1", whose plus sign fails the next
    // check.
    for (std::string_view modifier : {"Ctrl+", "Shift+", "Alt+"}) {
      if (key.starts_with(modifier)) {
        key.remove_prefix(modifier.size());
      }
    }
    EXPECT_EQ(key.find('+'), std::string_view::npos) << row.key;
    // Catches a chord made of modifiers alone: "Ctrl+" strips down to nothing although the row's
    // key is not empty.
    EXPECT_EQ(key.empty(), row.key.empty()) << row.key;
    // Only one-character keys must not be lower case; longer names such as "F10" pass unchecked.
    if (key.size() == 1) {
      EXPECT_FALSE(std::islower(static_cast<unsigned char>(key.front()))) << row.key;
    }
    // Only the open menu's own keys live in the menu context, and they bind
    // whatever is being typed.
    if (row.context == KeyContext::menu) {
      EXPECT_TRUE(row.menu.empty());
      EXPECT_FALSE(row.skip_in_number || row.skip_in_text);
      EXPECT_EQ(row.when, BindingCondition::any);
    }
  }
}

TEST(CommandSurface, MenusOfTheBarAreTheDesignWorkspacesMenus) {
  const WorkspaceSpec& design = workspace_spec(Workspace::design);
  std::vector<std::string_view> bar;
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.menu != "menu") continue;
    bar.push_back(row.command);
    const MenuSpec* found = nullptr;
    for (const MenuSpec& menu : design.menus) {
      // In rows of the bar the command column holds the id of a menu, not something to run.
      if (menu.id == row.command) found = &menu;
    }
    ASSERT_NE(found, nullptr) << row.command;
    EXPECT_TRUE(surface_contains_letter(found->label, row.access_key)) << found->label;
  }
  std::vector<std::string_view> ids;
  for (const MenuSpec& menu : design.menus) {
    ids.push_back(menu.id);
  }
  // Comparing whole vectors checks order and count as well. The loop above would not notice a
  // design menu that has no row.
  EXPECT_EQ(bar, ids);
}

TEST(CommandSurface, EveryRowOnAMenuIsAnItemOfThatMenu) {
  const std::vector<SurfaceHeldItem> items = surface_held_items();
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.menu.empty() || row.menu == "menu") continue;
    SCOPED_TRACE(std::string(row.command) + " " + std::string(row.argument));
    const MenuItemSpec* found = nullptr;
    for (const SurfaceHeldItem& held : items) {
      const MenuItemSpec& item = *held.item;
      // An item without a command is matched by its id, and then the row may have no argument. Any
      // other item must agree in both command and argument, or rows that differ only in argument
      // would match each other's items.
      const bool same = item.command.empty()
                            ? item.id == row.command && row.argument.empty()
                            : item.command == row.command && item.argument == row.argument;
      // The owner has to agree too, since the same command may sit in more than one menu.
      if (held.owner == row.menu && same) {
        found = &item;
        break;
      }
    }
    ASSERT_NE(found, nullptr) << "not on " << row.menu;
    // The tree underlines the letter in the name the item shows.
    const std::string name =
        found->label.empty() ? command_name(row.command, row.argument) : std::string(found->label);
    EXPECT_TRUE(surface_contains_letter(name, row.access_key)) << name << " " << row.access_key;
  }
}

TEST(CommandSurface, EveryItemOfTheDesignWorkspaceHasALetter) {
  // An item the surface forgot could not be reached from the keyboard.
  for (const MenuSpec& menu : workspace_spec(Workspace::design).menus) {
    for (const MenuItemSpec& item : menu.items) {
      // The lookup must use the submenu where there is one: asking for report.exportPdf under
      // menu.file gives 0 even though the item has a letter.
      const std::string_view owner = item.parent.empty() ? menu.id : item.parent;
      const char letter = item.command.empty() ? access_key(owner, item.id, "")
                                               : access_key(owner, item.command, item.argument);
      EXPECT_NE(letter, 0) << menu_item_node_id(item);
    }
  }
}

}  // namespace
}  // namespace orvel::shell
