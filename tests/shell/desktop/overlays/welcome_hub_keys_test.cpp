// The welcome hub over the docked workstation keeps the keyboard while it
// stands, through the window's own input routing: with a row of the
// project tree focused beneath it, a click on one of the hub's controls and
// a key the hub answers act in the hub, and the keyboard stays there, not
// on the row the model focuses beneath it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/desktop/handled_workstation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

constexpr std::string_view hub_window = "##WelcomeHub";
constexpr std::string_view show_at_start = "Show Welcome Hub on startup";

bool hub_holds_keyboard() {
  const ImGuiWindow* holder = GImGui->NavWindow;
  return holder != nullptr && std::string_view(holder->RootWindow->Name).starts_with(hub_window);
}

TEST(WelcomeHubKeys, TheHubKeepsTheKeyboardOverAFocusedRow) {
  HandledWorkstation w;
  const std::string row(w.station.model.focus().focused());
  ASSERT_TRUE(ids::parse_tier_row(row).has_value()) << "the chosen tier's row is focused";
  w.memory.welcome.open = true;
  w.frames(3);

  const bool shown_at_start = w.memory.preferences.show_welcome_on_startup;
  ASSERT_TRUE(w.click_item(hub_window, show_at_start)) << "the hub's check box was not drawn";
  w.frames(4);
  EXPECT_NE(w.memory.preferences.show_welcome_on_startup, shown_at_start) << "the click acts in the hub";
  EXPECT_TRUE(hub_holds_keyboard());

  // The arrows walk the hub's controls, up and back down to the check box,
  // and Space presses it again.
  const ImGuiID box = GImGui->NavId;
  w.press(SDLK_UP);
  EXPECT_NE(GImGui->NavId, box) << "Up walks the hub";
  EXPECT_TRUE(hub_holds_keyboard());
  w.press(SDLK_DOWN);
  EXPECT_EQ(GImGui->NavId, box);
  w.press(SDLK_SPACE);
  w.frames(4);
  EXPECT_EQ(w.memory.preferences.show_welcome_on_startup, shown_at_start) << "the key acts in the hub";
  EXPECT_TRUE(w.memory.welcome.open);
  EXPECT_TRUE(hub_holds_keyboard()) << "the keyboard went back to the row beneath";
  EXPECT_EQ(w.station.model.focus().focused(), row) << "the model's focus beneath the hub stays on the row";
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
