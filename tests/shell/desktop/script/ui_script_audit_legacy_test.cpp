// How the screen audit reads the items of a legacy region: they stand for
// the ledger item the region names, so neither the search for items drawn
// without a node nor the focus check counts them, and the list of hooked
// items names their region's item.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "shell/desktop/script/audit_fixture.hpp"
#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// A button drawn with no ledger entry of its own, inside a legacy region
// or not, as the hooks see it in a real frame.
std::vector<DrawnItem> button_without_node(bool in_region) {
  testing::WidgetsHarness ui;
  ui.hooks = true;
  ui.frame([&] {
    if (in_region) {
      const LegacyRegion region("drawn before it had a node", "strip.undo");
      ImGui::Button("Old");
    } else {
      ImGui::Button("Old");
    }
  });
  set_item_hooks(false);
  return frame_items();
}

TEST(ScreenAuditLegacy, ItemsOfALegacyRegionAreNotDrawnWithoutANode) {
  EXPECT_EQ(item_without_node({}, button_without_node(false)),
            "\"Old\" in Workstation (drawn without a semantic node)");
  EXPECT_EQ(item_without_node({}, button_without_node(true)), "");
}

DrawnItem legacy_undo() {
  DrawnItem item;
  item.id = 9;
  item.window = "Workstation";
  item.label = "Old undo";
  item.legacy = true;
  item.legacy_item = "strip.undo";
  return item;
}

TEST(ScreenAuditLegacy, TheFrameAuditPassesLegacyItemsAndKeepsFindingOthers) {
  Frame frame;
  frame.items = {legacy_undo()};
  EXPECT_EQ(frame.audit(), "");
  frame.items.front().legacy = false;
  EXPECT_EQ(frame.audit(), "\"Old undo\" in Workstation (drawn without a semantic node)");
}

TEST(ScreenAuditLegacy, ImGuisFocusOnALegacyItemIsNotAFocusWithoutANode) {
  Frame frame;
  frame.items = {legacy_undo()};
  frame.nav_focus = 9;
  EXPECT_EQ(frame.audit(), "");
  frame.items.front().legacy = false;
  EXPECT_EQ(frame.audit(), "\"Old undo\" (ImGui's focus, drawn without a node)");
}

TEST(ScreenAuditLegacy, TheListOfHookedItemsNamesTheRegionsItem) {
  Frame frame;
  DrawnItem plain;
  plain.id = 2;
  plain.window = "Workstation";
  plain.label = "Angle";
  frame.items = {plain, legacy_undo()};
  std::ostringstream listed;
  frame.ledger_debug = &listed;
  EXPECT_EQ(frame.audit(), "");
  EXPECT_EQ(listed.str(), "ledger 4 items 2\n  Workstation | Angle\n  Workstation | Old undo | legacy, strip.undo\n");
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
