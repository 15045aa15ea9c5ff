// The menu bar is drawn inside an enforced region: even with a legacy
// region open around the whole workstation, the menus' items stay items
// that must each have a node, while the rest carries the legacy mark.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <set>
#include <string>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

TEST(MenuBarRegion, TheMenusAreEnforcedInsideALegacyRegion) {
  WidgetsHarness ui;
  ui.io().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
  detail::details_popup_state() = {};
  detail::inspector_pane_state() = {};
  detail::DialogRequestQueue dialogs;
  detail::DesktopLayoutState layout;
  detail::PanelMemory memory;
  for (int frame = 0; frame < 3; ++frame) {
    ImGui::NewFrame();
    detail::set_item_hooks(true);
    detail::begin_frame();
    {
      const detail::LegacyRegion region("a test's whole workstation", "window.project");
      detail::build_imgui_workstation(ui.station.model, ui.station.application, dialogs, nullptr, layout, {},
                                      memory);
    }
    detail::mark_covered();
    ImGui::Render();
  }
  const auto snapshot = ui.station.model.snapshot();
  const Node* menu = detail::node_named(snapshot->root, "menu");
  ASSERT_NE(menu, nullptr);
  std::set<std::string> menus;
  for (const Node& child : menu->children) menus.insert(child.name);
  ASSERT_FALSE(menus.empty());
  // A menu named like a window title or a workspace tab is exempt from the
  // audit's node checks whatever its region; the others are looked at.
  std::set<std::string> seen;
  std::set<std::string> exempt;
  bool legacy_elsewhere = false;
  for (const detail::DrawnItem& item : detail::frame_items()) {
    if (item.exempt) {
      exempt.insert(item.label);
    } else if (menus.contains(item.label)) {
      seen.insert(item.label);
      EXPECT_FALSE(item.legacy) << item.label;
      EXPECT_EQ(item.legacy_item, "") << item.label;
    } else if (item.legacy) {
      EXPECT_EQ(item.legacy_item, "window.project") << item.label;
      legacy_elsewhere = true;
    }
  }
  EXPECT_FALSE(seen.empty());
  for (const std::string& name : menus) {
    EXPECT_TRUE(seen.contains(name) || exempt.contains(name)) << name << " was not drawn";
  }
  EXPECT_TRUE(legacy_elsewhere) << "the region marked what the frame drew outside the menu bar";
  detail::set_item_hooks(false);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
