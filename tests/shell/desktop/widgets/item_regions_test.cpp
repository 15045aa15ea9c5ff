// Legacy and enforced regions: the item hooks copy the innermost region's
// mark into every item drawn inside it, and nothing outside any region is
// marked.
#include <algorithm>

#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

const detail::DrawnItem* hooked_item(ImGuiID id) {
  const auto& items = detail::frame_items();
  const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
  return found != items.end() ? &*found : nullptr;
}

TEST(ItemRegions, TheInnermostRegionMarksTheItemsDrawnInIt) {
  WidgetsHarness ui;
  ui.hooks = true;
  ImGuiID before = 0;
  ImGuiID legacy = 0;
  ImGuiID enforced = 0;
  ImGuiID legacy_again = 0;
  ImGuiID after = 0;
  ImGuiID scrolled_away = 0;
  bool inside = false;
  bool outside = true;
  std::string item_inside;
  ui.frame([&] {
    ImGui::Button("Before");
    before = ImGui::GetItemID();
    {
      const detail::LegacyRegion region("drawn before it had a node", "inspector.design.outline");
      inside = detail::in_legacy_region();
      item_inside = detail::legacy_region_item();
      ImGui::Button("Old");
      legacy = ImGui::GetItemID();
      {
        const detail::EnforcedRegion strict;
        ImGui::Button("Menu");
        enforced = ImGui::GetItemID();
      }
      ImGui::Button("Old again");
      legacy_again = ImGui::GetItemID();
      // Far below the window: recorded by the add hook as clipped.
      ImGui::SetCursorPosY(2000.0f);
      ImGui::Button("Far");
      scrolled_away = ImGui::GetItemID();
    }
    outside = detail::in_legacy_region();
    ImGui::Button("After");
    after = ImGui::GetItemID();
  });
  EXPECT_TRUE(inside);
  EXPECT_EQ(item_inside, "inspector.design.outline");
  EXPECT_FALSE(outside);
  EXPECT_EQ(detail::legacy_region_item(), "");

  for (const ImGuiID id : {legacy, legacy_again, scrolled_away}) {
    const detail::DrawnItem* item = hooked_item(id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->legacy) << item->label;
    EXPECT_EQ(item->legacy_item, "inspector.design.outline") << item->label;
  }
  EXPECT_TRUE(hooked_item(scrolled_away)->clipped);
  for (const ImGuiID id : {before, enforced, after}) {
    const detail::DrawnItem* item = hooked_item(id);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->legacy) << item->label;
    EXPECT_EQ(item->legacy_item, "") << item->label;
  }
}

// The id a legacy region names is checked as the program is built: a
// literal that is no node id does not compile, a node id does.
static_assert(detail::LedgerId("strip.undo").view() == "strip.undo");
static_assert(detail::LedgerId("live-facet.lock.1").view() == "live-facet.lock.1");

}  // namespace
}  // namespace orvel::shell::desktop
