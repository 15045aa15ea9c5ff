// The keyboard walk of the design workspace's menu bar over a real
// application: every move of the walk, how it ends, and how it keeps in step
// with the menu the desktop shows open.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

constexpr std::string_view menus_ended = "";  // the walk is over

struct MenusMoveCase {
  std::string_view start;  // focused in the walk; empty: no walk yet
  std::string_view command;
  std::string_view argument;
  std::string_view focused;  // menus_ended: back where the keyboard was before
  std::vector<std::string> open;
};

TEST(WorkstationMenuWalk, MovesThroughTheDesignWorkspaceMenus) {
  const MenusMoveCase cases[] = {
      {"", "menu.open", "menu.file", "command.project.new", {"menu.file"}},
      {"", "menu.open", "menu.file.export", "command.report.exportAsc", {"menu.file", "menu.file.export"}},
      {"", "menu.enter", "", "menu.file", {}},
      {"command.view.nextPanel", "menu.open", "menu.edit", "command.edit.undo", {"menu.edit"}},
      {"command.view.nextPanel", "menu.enter", "", "menu.file", {}},
      // Along the bar, wrapping round; into a menu from the bar.
      {"menu.replay", "menu.move", "right", "menu.file", {}},
      {"menu.file", "menu.move", "left", "menu.replay", {}},
      {"menu.file", "menu.move", "up", "command.report.print", {"menu.file"}},
      {"menu.file", "menu.move", "down", "command.project.new", {"menu.file"}},
      // Up and down stay among the items standing directly in the menu.
      {"command.project.new", "menu.move", "up", "command.report.print", {"menu.file"}},
      {"command.report.print", "menu.move", "down", "command.project.new", {"menu.file"}},
      {"command.report.exportAsc", "menu.move", "up", "command.report.exportPdf", {"menu.file", "menu.file.export"}},
      {"command.report.exportPdf", "menu.move", "down", "command.report.exportAsc", {"menu.file", "menu.file.export"}},
      // Into and out of a submenu, and on to the neighbouring menus.
      {"menu.file.export", "menu.move", "right", "command.report.exportAsc", {"menu.file", "menu.file.export"}},
      {"command.report.exportAsc", "menu.move", "left", "menu.file.export", {"menu.file"}},
      {"menu.file.export", "menu.move", "left", "command.replay.step", {"menu.replay"}},
      {"command.report.exportSvg", "menu.move", "right", "command.design.new", {"menu.design"}},
      {"command.project.new", "menu.move", "right", "command.design.new", {"menu.design"}},
      {"command.replay.step", "menu.move", "right", "command.project.new", {"menu.file"}},
      // Escape climbs one level at a time and ends the walk from the bar.
      {"command.view.stone.crown", "menu.escape", "", "menu.view.stone", {"menu.view"}},
      {"menu.view.stone", "menu.escape", "", "menu.view", {}},
      {"menu.view", "menu.escape", "", menus_ended, {}},
      // Choosing opens menus and submenus, and runs items.
      {"menu.file", "menu.choose", "", "command.project.new", {"menu.file"}},
      {"menu.file.export", "menu.choose", "", "command.report.exportAsc", {"menu.file", "menu.file.export"}},
      {"command.view.planLayout", "menu.choose", "", menus_ended, {}},
      {"command.report.exportAsc", "menu.leave", "", menus_ended, {}},
      // Neither an unknown command nor an unknown id moves anything.
      {"command.project.new", "menu.sideways", "", "command.project.new", {"menu.file"}},
      {"menu.nowhere", "menu.move", "right", "menu.nowhere", {}},
      {"menu.nowhere", "menu.escape", "", "menu.nowhere", {}},
  };
  for (const MenusMoveCase& c : cases) {
    Workstation work;
    const FocusDomain domain_before = work.model.focus().domain();
    const std::string focused_before(work.model.focus().focused());
    if (!c.start.empty()) work.model.focus().enter_menu(std::string(c.start));

    EXPECT_TRUE(work.model.menu_command(c.command, c.argument)) << c.start << " " << c.command << " " << c.argument;
    const std::string label = std::string(c.start) + " " + std::string(c.command) + " " + std::string(c.argument);
    if (c.focused == menus_ended) {
      EXPECT_EQ(work.model.focus().domain(), domain_before) << label;
      EXPECT_EQ(work.model.focus().focused(), focused_before) << label;
      EXPECT_FALSE(work.model.menu_keys()) << label;
      continue;
    }
    EXPECT_EQ(work.model.focus().domain(), FocusDomain::menu) << label;
    EXPECT_EQ(work.model.focus().focused(), c.focused) << label;
    EXPECT_EQ(work.model.menu_keys_open(), c.open) << label;
  }
}

TEST(WorkstationMenuWalk, OutsideAWalkOnlyOpeningOrEnteringStartsOne) {
  for (std::string_view command : {"menu.move", "menu.escape", "menu.choose", "menu.leave", "menu.open"}) {
    Workstation work;
    const std::string focused(work.model.focus().focused());
    const FocusDomain domain = work.model.focus().domain();
    const std::uint64_t requests = work.model.focus().requests();
    // "menu.open" with an id that names no menu or item is ignored too.
    EXPECT_TRUE(work.model.menu_command(command, command == "menu.open" ? "menu.nowhere" : "down")) << command;
    EXPECT_EQ(work.model.focus().domain(), domain) << command;
    EXPECT_EQ(work.model.focus().focused(), focused) << command;
    EXPECT_EQ(work.model.focus().requests(), requests) << command;
  }
}

TEST(WorkstationMenuWalk, ChoosingAnItemEndsTheWalkAndGivesTheCommandsResult) {
  Workstation work;
  ASSERT_TRUE(work.model.focus().observe("facet.table"));
  ASSERT_TRUE(work.model.menu_command("menu.open", "menu.edit"));
  ASSERT_EQ(work.model.focus().focused(), "command.edit.undo");
  const base::Expected<void> chosen = work.model.menu_command("menu.choose", "");
  const base::Expected<void> direct = work.model.dispatch("edit.undo", "");
  // Nothing to undo: the walk has ended all the same, with undo's own refusal.
  ASSERT_FALSE(chosen);
  ASSERT_FALSE(direct);
  EXPECT_EQ(chosen.error().front().code, direct.error().front().code);
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::panels);
  EXPECT_EQ(work.model.focus().focused(), "facet.table");
  EXPECT_TRUE(work.model.menu_keys_open().empty());
}

struct MenusShownCase {
  const char* name;
  std::string_view start;                  // "menu.open" argument, or empty for "menu.enter"
  std::vector<std::string_view> reports;   // what the desktop shows open, frame by frame
  bool walking;
};

TEST(WorkstationMenuWalk, TheWalkKeepsInStepWithTheMenuTheDesktopShows) {
  const MenusShownCase cases[] = {
      {"not shown yet", "menu.file", {""}, true},
      {"shown", "menu.file", {"", "menu.file"}, true},
      {"shown, then closed by the toolkit", "menu.file", {"menu.file", ""}, false},
      {"closed while still not shown", "menu.file", {"menu.edit", ""}, true},
      {"a submenu's walk is shown by its top menu", "menu.file.export", {"menu.file", ""}, false},
      {"the keys on the bar, nothing open", "", {"", ""}, true},
      {"the keys on the bar, a menu opened otherwise", "", {"menu.edit"}, false},
  };
  for (const MenusShownCase& c : cases) {
    Workstation work;
    if (c.start.empty()) {
      ASSERT_TRUE(work.model.menu_command("menu.enter", "")) << c.name;
    } else {
      ASSERT_TRUE(work.model.menu_command("menu.open", c.start)) << c.name;
    }
    for (std::string_view open : c.reports) work.model.menu_open_observed(std::string(open));
    EXPECT_EQ(work.model.focus().domain() == FocusDomain::menu, c.walking) << c.name;
  }
}

TEST(WorkstationMenuWalk, AMenuShownOutsideAWalkChangesNoFocus) {
  Workstation work;
  const std::string focused(work.model.focus().focused());
  work.model.menu_open_observed("menu.file");
  work.model.menu_open_observed("");
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::panels);
  EXPECT_EQ(work.model.focus().focused(), focused);
}

}  // namespace
}  // namespace orvel::shell
