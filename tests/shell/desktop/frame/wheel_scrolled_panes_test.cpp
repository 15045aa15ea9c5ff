// A pane the user scrolls with the wheel past the place that holds the
// keyboard (or, in the facet table, past the chosen facet the keyboard
// walks) stays where the user put it, and the screen audit passes the place
// out of view while the focus stays; the next key moves on, brings the new
// place into view, and the audit judges that place as before. Over the project tree, the facet table and the Inspector's
// transform panel (under its body and under its footer), on a design with
// many tiers, through the window's own input.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/desktop/handled_workstation.hpp"
#include "shell/desktop/kept_place_captures.hpp"
#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

const std::string many_tiers = std::string(ORVEL_UI_SCRIPTS) + "/many_tiers.asc";

const detail::LedgerEntry* plain_entry_of(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part && !entry.marker) return &entry;
  }
  return nullptr;
}

// The middle of the window Dear ImGui drew under that name.
ImVec2 window_middle(const char* window) {
  const ImGuiWindow* found = ImGui::FindWindowByName(window);
  if (found == nullptr) {
    ADD_FAILURE() << "no window " << window;
    return ImVec2(0.0f, 0.0f);
  }
  return ImVec2(found->Pos.x + found->Size.x * 0.5f, found->Pos.y + found->Size.y * 0.5f);
}

class WheelScrolledPanes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.station.model.dispatch("project.importDesign", many_tiers).has_value());
    w.frames(4);
  }

  std::string focused() { return std::string(w.station.model.focus().focused()); }

  // The place (the focused one unless named) drawn in view last frame, with
  // a clean audit.
  void expect_in_view(std::string_view what, std::string place = {}) {
    if (place.empty()) place = focused();
    const detail::LedgerEntry* entry = plain_entry_of(place);
    ASSERT_NE(entry, nullptr) << what << ": " << place;
    EXPECT_TRUE(detail::in_clips(*entry)) << what << ": " << place;
    EXPECT_EQ(w.audit(), "") << what;
  }

  // The wheel turned at `at` until the place (the focused one unless named)
  // is out of view; then it stays there for frames on end, the focus where
  // it was and the audit clean.
  void wheel_it_away(ImVec2 at, float notches, std::string place = {}) {
    const std::string focus = focused();
    if (place.empty()) place = focus;
    for (int turn = 0; turn < 20; ++turn) {
      w.wheel_at(at, notches);
      const detail::LedgerEntry* entry = plain_entry_of(place);
      if (entry != nullptr && !detail::in_clips(*entry)) break;
    }
    w.frames(4);
    ASSERT_EQ(focused(), focus) << "the wheel moves no focus";
    const detail::LedgerEntry* entry = plain_entry_of(place);
    ASSERT_NE(entry, nullptr) << place;
    EXPECT_FALSE(detail::in_clips(*entry)) << place << " stays where the wheel put it";
    EXPECT_TRUE(entry->moved_by_wheel) << place;
    EXPECT_EQ(w.audit(), "") << "the place the wheel took out of view";
  }

  HandledWorkstation w;
};

TEST_F(WheelScrolledPanes, TheProjectTree) {
  // The imported design's last tier, far down the tree.
  const domain::Design& imported = w.station.application.project().designs.back();
  ASSERT_GT(imported.tiers.size(), 30u);
  detail::act(w.station.model, ids::tier_row(imported.tiers.back().id), ActionKind::select, "");
  w.frames(4);
  ASSERT_EQ(focused(), ids::tier_row(imported.tiers.back().id));
  expect_in_view("the last tier chosen");
  wheel_it_away(window_middle("Project Tree"), 5.0f);
  w.press(SDLK_UP);
  w.frames(2);
  EXPECT_NE(focused(), ids::tier_row(imported.tiers.back().id));
  EXPECT_TRUE(ids::parse_tier_row(focused()).has_value()) << focused();
  expect_in_view("Up");
}

// The table holds the keyboard as a whole, its arrows walking the chosen
// facet: the wheel takes the chosen facet's row out of view.
TEST_F(WheelScrolledPanes, TheFacetTable) {
  const std::string first = w.keys_to_facet_table();
  ASSERT_FALSE(first.empty());
  w.frames(4);
  expect_in_view("the chosen facet's row", first);
  wheel_it_away(window_middle("Tier and facet table"), -5.0f, first);
  w.press(SDLK_DOWN);
  w.frames(4);
  EXPECT_EQ(focused(), ids::facet_table);
  const auto snapshot = w.station.model.snapshot();
  const Node* table = detail::node_named(snapshot->root, ids::facet_table);
  ASSERT_NE(table, nullptr);
  std::string chosen;
  for (const Node& row : table->children) {
    if (row.role == Role::row && detail::has(row, State::selected)) {
      chosen = row.id;
      break;
    }
  }
  ASSERT_FALSE(chosen.empty());
  EXPECT_NE(chosen, first) << "Down chooses the next facet";
  expect_in_view("Down", chosen);
}

class WheelOverTheStretch : public WheelScrolledPanes {
 protected:
  void SetUp() override {
    WheelScrolledPanes::SetUp();
    w.press_ctrl_shift(SDLK_L);
    w.frames(4);
    ASSERT_EQ(focused(), ids::transform_ratio);
    // A longer outline: the panel lists the tiers the stretch changes.
    w.press_with(SDLK_LCTRL, SDL_KMOD_LCTRL, SDLK_A);
    w.type("1.4");
    w.press(SDLK_RETURN);
    w.frames(4);
    ASSERT_EQ(focused(), ids::transform_ratio);
    expect_in_view("the stretch's L/W box");
  }

  // Tab takes the keyboard on to the panel's next place, in view.
  void tab_on() {
    w.press(SDLK_TAB);
    w.frames(4);
    EXPECT_NE(focused(), ids::transform_ratio);
    expect_in_view("Tab");
  }
};

TEST_F(WheelOverTheStretch, UnderTheBody) {
  // The panel's body, the child window the L/W box scrolls in.
  const ImGuiWindow* body = nullptr;
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (std::string_view(window->Name).find("##inspector.body") != std::string_view::npos) body = window;
  }
  ASSERT_NE(body, nullptr);
  const ImVec2 over(body->Pos.x + body->Size.x * 0.5f, body->Pos.y + 40.0f);
  wheel_it_away(over, -5.0f);
  tab_on();
}

// The footer holds no scroll of its own: the wheel over it scrolls the body,
// which then stays where the wheel put it too.
TEST_F(WheelOverTheStretch, UnderTheFooter) {
  const detail::LedgerEntry* footer = plain_entry_of(ids::transform_below);
  ASSERT_NE(footer, nullptr);
  wheel_it_away(ImVec2(footer->x + footer->w * 0.5f, footer->y + footer->h * 0.5f), -5.0f);
  tab_on();
}

// The real program over a design of many tiers: the wheel over the tree,
// the facet table and the Inspector (its body and its footer) takes the
// place the keyboard holds out of view; every step passes its screen audit,
// and the next key brings the new place into view.
TEST(WheelPastTheKeyboardRun, EveryStepPassesWithThePlacesOutOfView) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "wheel_past_the_keyboard.json", capture,
                                 {"--import-design", (run_scripts / "many_tiers.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  expect_places_wheeled_out_of_view(capture);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
