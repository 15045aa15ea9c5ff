// The menus drawn headless over the starter project's real model: the look
// of toggles and chords, a click that becomes the item's invoke, an
// intercepted click that sends nothing, and the Design menu's groups.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/desktop/frame/workstation_menus.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// The value holds either a toggle's on or off word or a chord, so one builder serves each row of
// the look table; an item that is not selected carries no states at all.
Node menu_item(std::string value, bool selected) {
  Node item;
  item.id = "command.view.test";
  item.role = Role::menu_item;
  item.name = "Test";
  item.value = std::move(value);
  if (selected) item.states.push_back(State::selected);
  return item;
}

TEST(MenuItemLook, TogglesShowACheckAndChordsShowAsShortcuts) {
  struct LookCase {
    const char* value;
    bool selected;
    bool checked;
    const char* shortcut;
  };
  // A check comes from either source, the value on or the selected state, so off with selected
  // still shows one. The words on and off leave the shortcut empty, while Ctrl+Z passes through as
  // text whether the item is selected or not.
  const std::vector<LookCase> cases{
      {"on", false, true, ""},        {"on", true, true, ""},
      {"off", false, false, ""},      {"off", true, true, ""},
      {"Ctrl+Z", false, false, "Ctrl+Z"}, {"Ctrl+Z", true, true, "Ctrl+Z"},
      {"", false, false, ""},         {"", true, true, ""},
  };
  for (const LookCase& c : cases) {
    const detail::MenuItemLook look = detail::menu_item_look(menu_item(c.value, c.selected));
    EXPECT_EQ(look.checked, c.checked) << c.value << " selected " << c.selected;
    EXPECT_EQ(look.shortcut, c.shortcut) << c.value << " selected " << c.selected;
  }
}

// Returns the first entry with that id, or null. The pointer reaches into the ledger, so read it
// before drawing another frame, as MenuRig::click does when it works out the centre.
const detail::LedgerEntry* ledger_entry(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The menu `menu_id` drawn inside an open popup, as the menu bar opens it.
class MenuRig {
 public:
  void draw(std::string_view menu_id, const detail::MenuIntercept& intercept) {
    harness.frame([&] {
      // Asked for on each frame: ImGui keeps a popup that is reopened on consecutive frames, and
      // one that a click has closed opens again. EndPopup may follow only a BeginPopup that
      // returned true.
      ImGui::OpenPopup("menus.test");
      if (!ImGui::BeginPopup("menus.test")) return;
      if (const Node* menu = detail::node_named(harness.snapshot->root, menu_id); menu != nullptr) {
        detail::draw_menu_items(harness.station.model, *menu, intercept);
      }
      ImGui::EndPopup();
    });
  }

  // Clicks the item `item_id` of the menu: moves there, presses, releases.
  void click(std::string_view menu_id, std::string_view item_id, const detail::MenuIntercept& intercept) {
    // Puts the item into the ledger, since its rectangle is known only once it has been drawn.
    draw(menu_id, intercept);
    const detail::LedgerEntry* entry = ledger_entry(item_id);
    // A failed ASSERT returns from click alone, not from the test that called it, so the caller's
    // own expectations still run.
    ASSERT_NE(entry, nullptr) << item_id;
    const ImVec2 centre(entry->x + entry->w * 0.5f, entry->y + entry->h * 0.5f);
    harness.io().AddMousePosEvent(centre.x, centre.y);
    draw(menu_id, intercept);
    // Press and release each get a frame of their own, because ImGui counts a click when the
    // button goes up over the item it went down on.
    harness.io().AddMouseButtonEvent(0, true);
    draw(menu_id, intercept);
    harness.io().AddMouseButtonEvent(0, false);
    draw(menu_id, intercept);
    draw(menu_id, intercept);
  }

  WidgetsHarness harness;
};

TEST(MenuItems, AClickSendsTheItemsInvoke) {
  MenuRig rig;
  // Without this, a modal already open would satisfy the expectation after the click.
  ASSERT_FALSE(rig.harness.station.model.modal_open());
  rig.click("menu.design", "command.design.new", {});
  EXPECT_TRUE(rig.harness.station.model.modal_open()) << "New design opened its dialog";
}

TEST(MenuItems, AnItemTheInterceptTakesSendsNoInvoke) {
  MenuRig rig;
  std::vector<std::string> taken;
  rig.click("menu.design", "command.design.new", [&taken](const Node& item) {
    taken.push_back(item.id);
    return true;
  });
  // Comparing the whole list also rules out a second call, or a call for another item, during the
  // five frames that click draws.
  EXPECT_EQ(taken, std::vector<std::string>{"command.design.new"});
  EXPECT_FALSE(rig.harness.station.model.modal_open());
}

TEST(MenuItems, AnInterceptThatDeclinesLetsTheInvokeThrough) {
  MenuRig rig;
  int asked = 0;
  rig.click("menu.design", "command.design.new", [&asked](const Node&) {
    ++asked;
    return false;
  });
  // Hovering and pressing must not ask the intercept; only the completed click does, and once.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(rig.harness.station.model.modal_open());
}

TEST(MenuItems, EveryItemIsRecordedWithItsDisplayTextAndAvailability) {
  MenuRig rig;
  rig.draw("menu.edit", {});
  const Node menu = rig.harness.node("menu.edit");
  // An empty menu would let the loop pass without checking anything.
  ASSERT_FALSE(menu.children.empty());
  for (const Node& child : menu.children) {
    const detail::LedgerEntry* entry = ledger_entry(child.id);
    ASSERT_NE(entry, nullptr) << child.id;
    // A submenu counts as enabled without an invoke action of its own; other items are enabled
    // exactly when they can be invoked.
    EXPECT_EQ(entry->enabled, child.role == Role::menu || detail::can(child, ActionKind::invoke)) << child.id;
    if (child.role != Role::menu) EXPECT_EQ(entry->text, detail::display(child)) << child.id;
  }
}

TEST(DesignMenu, ASeparatorOpensEachGroup) {
  WidgetsHarness harness;
  // The second frame lays out the popup at its measured size.
  for (int frame = 0; frame < 2; ++frame) {
    harness.frame([&] {
      ImGui::OpenPopup("menus.test");
      if (ImGui::BeginPopup("menus.test")) {
        detail::draw_design_menu_items(harness.station.model);
        ImGui::EndPopup();
      }
    });
  }
  const Node menu = harness.node("menu.design");
  // Two children give at least one step, so min_element below never looks at an empty range.
  ASSERT_GE(menu.children.size(), 2u);
  // Items follow each other at one step; a separator widens the step.
  std::vector<float> steps;
  for (std::size_t i = 1; i < menu.children.size(); ++i) {
    const detail::LedgerEntry* before = ledger_entry(menu.children[i - 1].id);
    const detail::LedgerEntry* after = ledger_entry(menu.children[i].id);
    ASSERT_NE(before, nullptr) << menu.children[i - 1].id;
    ASSERT_NE(after, nullptr) << menu.children[i].id;
    steps.push_back(after->y - before->y);
  }
  // The smallest step stands for two items with no separator between them. With steps of 20, 20
  // and 26, least is 20: the 26 exceeds 21 and passes as a group's opening, and the others lie
  // within 0.5 of least.
  const float least = *std::min_element(steps.begin(), steps.end());
  bool any_group = false;
  for (std::size_t i = 1; i < menu.children.size(); ++i) {
    const std::string& id = menu.children[i].id;
    // Only items after the first are judged, as a step needs an item before it; steps[i - 1] is
    // the distance down to item i.
    const bool opens_group =
        id == "command.liveFacet.edit" || id == "command.tier.remove" || id == "command.liveFacet.commit";
    any_group = any_group || opens_group;
    if (opens_group) {
      EXPECT_GT(steps[i - 1], least + 1.0f) << id;
    } else {
      EXPECT_NEAR(steps[i - 1], least, 0.5f) << id;
    }
  }
  // If none of the three ids were in the menu, the loop would have checked even spacing only.
  EXPECT_TRUE(any_group) << "the starter's Design menu holds at least one group";
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
