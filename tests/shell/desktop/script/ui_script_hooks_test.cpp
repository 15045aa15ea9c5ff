// Where the script runner meets the drawing: a click is checked against the
// drawn item that took the press, and a node's text is the one drawn.
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

const Node* first_enabled_button(const Node& node) {
  if (node.role == Role::button && detail::can(node, ActionKind::invoke) && !detail::has(node, State::disabled)) {
    return &node;
  }
  for (const Node& child : node.children) {
    if (const Node* found = first_enabled_button(child)) return found;
  }
  return nullptr;
}

class ClickLanding : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.station.application.set_selection(base::TierId::from_stable_name("desktop-starter-tier", "tier-1"),
                                         application::SelectionSource::program, false);
    const auto now = ui.station.model.snapshot();
    const Node* button = first_enabled_button(now->root);
    ASSERT_NE(button, nullptr);
    button_id = button->id;
  }

  // The button, then an area drawn for another node with no item of its own.
  void frame() {
    ui.frame([&] {
      detail::draw_node(ui.station.model, *detail::node_named(ui.snapshot->root, button_id));
      const Node* title = detail::node_named(ui.snapshot->root, "inspector.tier.angle");
      ASSERT_NE(title, nullptr);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      detail::record_area(*title, detail::display(*title), at, ImVec2(at.x + 80.0f, at.y + 20.0f));
      ImGui::Dummy(ImVec2(10.0f, 400.0f));
      for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
        if (entry.id == button_id && !entry.part) drawn = entry;
      }
    });
  }

  // Pointer to `at` and the button down, as the runner's second frame leaves it.
  void press_at(ImVec2 at) {
    ui.io().AddMousePosEvent(at.x, at.y);
    frame();
    ui.io().AddMouseButtonEvent(0, true);
    frame();
  }

  WidgetsHarness ui;
  std::string button_id;
  detail::LedgerEntry drawn;
};

TEST_F(ClickLanding, APressOnTheDrawnItemLands) {
  frame();
  ASSERT_NE(drawn.item_id, 0u);
  press_at(ImVec2(drawn.x + drawn.w / 2.0f, drawn.y + drawn.h / 2.0f));
  EXPECT_EQ(detail::click_landing(button_id), "");
}

TEST_F(ClickLanding, APressBesideTheItemMissesIt) {
  frame();
  press_at(ImVec2(500.0f, 600.0f));
  EXPECT_EQ(detail::click_landing(button_id), "ui_script_click_missed");
}

TEST_F(ClickLanding, ANodeWithoutAnEntryWasNotDrawnAndAnAreaWithoutAnItemTakesNoPress) {
  frame();
  press_at(ImVec2(500.0f, 600.0f));
  EXPECT_EQ(detail::click_landing("inspector.tier.name.not-a-node"), "ui_script_click_not_drawn");
  // An area has no item that could take the press: nothing to miss.
  EXPECT_EQ(detail::click_landing("inspector.tier.angle"), "");
}

TEST(ShownText, IsWhatTheWidgetsDraw) {
  Node named;
  named.name = "Angle";
  named.value = "41.5°";
  EXPECT_EQ(detail::shown_text(named), "Angle: 41.5°");
  named.value.clear();
  EXPECT_EQ(detail::shown_text(named), "Angle");
  Node bare;
  bare.value = "7";
  EXPECT_EQ(detail::shown_text(bare), "7");
}

}  // namespace
}  // namespace orvel::shell::desktop
