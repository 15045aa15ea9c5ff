// The six workspaces: their tabs' order, the places the shortcuts' digits
// name, and which windows the screen audit takes for a studio's own.
#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Holds the workspace table, the functions that read it and the menu specs against values written
// out by hand. The first test walks the table place by place, the second sorts window titles into
// studio windows and studio area, and the third compares which menu spec a workspace gets. Nothing
// passes from one test to the next.
TEST(Workspaces, TheTabsRunInTheirOrderAndEachPlaceNamesItsWorkspace) {
  struct Case {
    Workspace workspace;
    std::string_view label;
  };
  const Case cases[] = {{Workspace::design, "Design"},   {Workspace::cut, "Cut Studio"},
                        {Workspace::optics, "Optical Lab"}, {Workspace::rough, "Rough"},
                        {Workspace::library, "Library"}, {Workspace::bench, "Bench"}};
  // Stops the test before the loop indexes the table by place: with a shorter table,
  // workspace_table[place] would read past its end.
  ASSERT_EQ(std::size(cases), workspace_table.size());
  for (std::size_t place = 0; place < std::size(cases); ++place) {
    const Case& c = cases[place];
    EXPECT_EQ(workspace_table[place].label, c.label) << place;
    EXPECT_EQ(workspace_tab(c.workspace).label, c.label) << place;
    EXPECT_EQ(workspace_place(c.workspace), place) << c.label;
    EXPECT_EQ(workspace_at(place), c.workspace) << place;
    EXPECT_TRUE(workspace_tab_label(c.label)) << c.label;
  }
  // Places count from zero, so the table's size is the first place that names no workspace.
  EXPECT_EQ(workspace_at(workspace_table.size()), std::nullopt);
  EXPECT_FALSE(workspace_tab_label("Commands"));
  EXPECT_FALSE(workspace_tab_label("Rough Studio"));
}

TEST(Workspaces, OnlyTheStudiosWindowsAndTheViewBesideTheRoughOneAreTheStudiosArea) {
  struct Case {
    std::string_view title;
    bool studio_window;
    bool studio_area;
  };
  // The area is the wider of the two answers: "##RoughLive3DViewport" belongs to it without being
  // a studio window, while its "/child" belongs to neither. A tab label such as "Rough" is not a
  // window title either.
  const Case cases[] = {
      {"Cut Studio  \xE2\x80\x94  Preforms & Parametric Families", true, true},
      {"Optical Lab  \xE2\x80\x94  Judges & Angle Optimizer", true, true},
      {"Rough Studio \xE2\x80\x94 Rough Fitting & Yield###RoughStudio", true, true},
      {"Pattern Library & Compare###LibraryCompare", true, true},
      {"Bench Mode \xE2\x80\x94 Cutting Assistant###BenchMode", true, true},
      {"##RoughLive3DViewport", false, true},
      {"##RoughLive3DViewport/child", false, false},
      {"Korvand Workstation", false, false},
      {"Project Tree", false, false},
      {"Design", false, false},
      {"Rough", false, false},
      {"Library", false, false},
      {"Bench", false, false},
      {"##WelcomeHub", false, false},
      {"##CommandPalette", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(studio_window_title(c.title), c.studio_window) << c.title;
    EXPECT_EQ(studio_area_title(c.title), c.studio_area) << c.title;
  }
  EXPECT_EQ(rough_live_view_window, workspace_tab(Workspace::rough).beside_title);
}

TEST(Workspaces, TheModelKeepsItsOwnMenusOnlyForTheBench) {
  // The studios have no menus of the model's own: they show the design
  // workspace's, as the model did before it knew them.
  for (const Workspace workspace : {Workspace::cut, Workspace::optics, Workspace::rough, Workspace::library}) {
    // Compares addresses, not contents: the workspaces must share one spec object, and an equal
    // copy would fail.
    EXPECT_EQ(&workspace_spec(workspace), &workspace_spec(Workspace::design)) << workspace_place(workspace);
  }
  EXPECT_NE(&workspace_spec(Workspace::bench), &workspace_spec(Workspace::design));
}

}  // namespace
}  // namespace orvel::shell
