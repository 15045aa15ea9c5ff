// The welcome hub drawn headless over a real model: its cards, recent
// files, starter cuts and show-at-start preference, and what the
// workstation does with the hub's and the palette's choices.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/overlays/welcome_hub.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::WelcomeHubAction;
namespace kind = detail::hub_action;

// Draws the welcome hub once in each harness frame and keeps the choice it returns, so that a test
// can queue ImGui input, step frames and read what the hub did. The hub works on the rig's own
// state and preferences, which carry over from frame to frame; a test may set them before the
// first frame. A frame has to be drawn before windows or labels can be read, and a sweep gives the
// places that a click then uses.
class HubRig {
 public:
  explicit HubRig(ImVec2 display = ImVec2(1280.0f, 800.0f)) : harness(display) {
    harness.hooks = true;
    // The callback holds this rig's address, so the rig has to stay where it was built for as long
    // as the harness draws.
    harness.after = [this] {
      action = detail::draw_welcome_hub(harness.station.model, state, preferences);
      // A frame without a choice reports none, so only other kinds are kept; a test can then draw
      // more frames and still read the choice.
      if (action.kind != kind::none) last = action;
    };
    state.open = true;
  }
  void frame() { harness.frame([] {}); }

  ImGuiWindow* window(std::string_view prefix) const {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      // ImGui keeps windows in its list after they stop being drawn, so a closed hub is told apart
      // by Active alone. A child's name starts with its parent's, and the parent stands before its
      // children in the list, so the bare hub prefix finds the hub itself.
      if (std::string_view(window->Name).starts_with(prefix) && window->Active) return window;
    }
    return nullptr;
  }

  // The labels of the buttons drawn in the last frame, in order.
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const detail::DrawnItem& item : detail::frame_items()) out.push_back(item.label);
    return out;
  }

  // Compares whole labels: "Newest" is not found when the hub drew "Newest (missing)".
  bool drew(std::string_view label) const {
    const std::vector<std::string> all = labels();
    return std::find(all.begin(), all.end(), label) != all.end();
  }

  // Moves the mouse down a column at x, one frame a step, and gives the
  // middle of each item it hovered, in order from the top.
  std::vector<std::pair<ImGuiID, ImVec2>> sweep(float x, float top, float bottom) {
    std::vector<std::pair<ImGuiID, ImVec2>> found;
    float first = 0.0f;
    for (float y = top; y < bottom; y += 3.0f) {
      harness.io().AddMousePosEvent(x, y);
      frame();
      const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
      if (hovered == 0) continue;
      // Only the last entry is compared, so an item hovered over many steps stays one entry. A gap
      // between items hovers nothing and adds none, which lets the tests count the items in a
      // column.
      if (found.empty() || found.back().first != hovered) {
        found.push_back({hovered, ImVec2(x, y)});
        first = y;
      }
      // The middle lies between the first and the latest step that hovered the item: hovered from
      // 100 to 130, it ends at 115.
      found.back().second.y = (first + y) / 2.0f;
    }
    return found;
  }

  // The move, the press and the release each get their own frame, so ImGui knows what is hovered
  // before the button goes down and sees the press and the release apart.
  void click(ImVec2 at) {
    harness.io().AddMousePosEvent(at.x, at.y);
    frame();
    harness.io().AddMouseButtonEvent(0, true);
    frame();
    harness.io().AddMouseButtonEvent(0, false);
    frame();
  }

  WidgetsHarness harness;
  detail::WelcomeHubState state;
  detail::UserPreferences preferences;
  WelcomeHubAction action;
  WelcomeHubAction last;
};

// The kind word comes back in the action when the file is chosen, so a test can tell a design from
// a project.
detail::RecentFileEntry recent(const fs::path& path, std::string title, std::string kind_word = "project") {
  return {path.string(), std::move(title), std::move(kind_word)};
}

// The stream is a temporary and closes at the end of the statement, so the file is on disk when
// this returns.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(WelcomeHub, ShowsTheFiveNewestOfTwelveRecentFiles) {
  const test_support::TemporaryFolder folder("orvel-hub-recent");
  HubRig rig;
  for (int i = 0; i < 12; ++i) {
    const fs::path file = folder.path() / ("cut" + std::to_string(i) + ".korvand");
    touch(file);
    // The front of the list counts as newest: Cut 0 to Cut 4 are shown, Cut 5 to Cut 11 are not.
    // The files exist, so their labels carry no missing mark.
    rig.preferences.recent_files.push_back(recent(file, "Cut " + std::to_string(i)));
  }
  rig.frame();
  const std::vector<std::string> labels = rig.labels();
  for (int i = 0; i < 12; ++i) {
    const bool listed = std::find(labels.begin(), labels.end(), "Cut " + std::to_string(i)) != labels.end();
    EXPECT_EQ(listed, i < 5) << i;
  }
}

TEST(WelcomeHub, AnEmptyRecentListSaysSoAndDrawsNoFileButton) {
  HubRig rig;
  rig.frame();
  for (const std::string& label : rig.labels()) EXPECT_EQ(label.find("(missing)"), std::string::npos);
  EXPECT_TRUE(rig.state.checked_paths.empty());
}

TEST(WelcomeHub, AFileDeletedWhileOpenTurnsMissingWithinASecondAndCannotBeChosen) {
  const test_support::TemporaryFolder folder("orvel-hub-missing");
  const fs::path newest = folder.path() / "newest.korvand";
  const fs::path older = folder.path() / "older.asc";
  touch(newest);
  touch(older);
  HubRig rig;
  rig.preferences.recent_files = {recent(newest, "Newest"), recent(older, "Older", "design")};
  rig.frame();
  EXPECT_TRUE(rig.drew("Newest"));
  EXPECT_FALSE(rig.drew("Newest (missing)"));
  fs::remove(newest);
  // Within the second the hub keeps what it found when it opened.
  rig.frame();
  EXPECT_TRUE(rig.drew("Newest"));
  // One frame a full second long brings the next look at the disk without waiting for real time.
  // The step then goes back to ImGui's usual 1/60 for the input frames.
  rig.harness.io().DeltaTime = 1.0f;
  rig.frame();
  rig.harness.io().DeltaTime = 1.0f / 60.0f;
  rig.frame();
  EXPECT_TRUE(rig.drew("Newest (missing)"));
  EXPECT_TRUE(rig.drew("Older"));

  // Find the present file's row, then click it and the missing one above.
  const ImGuiWindow* left = rig.window("##WelcomeHub/##welcome_left");
  ASSERT_NE(left, nullptr);
  const float x = left->Pos.x + left->Size.x / 2.0f;
  const auto hovered = rig.sweep(x, left->Pos.y, left->Pos.y + left->Size.y);
  ASSERT_EQ(hovered.size(), 6u);  // four cards and the two files
  // Index 4 is the missing file, first after the four cards. The sweep still hovers it, so the
  // count stays six, but a click on it neither chooses nor closes.
  rig.click(hovered[4].second);
  EXPECT_EQ(rig.last.kind, kind::none);
  EXPECT_TRUE(rig.state.open);
  rig.click(hovered[5].second);
  EXPECT_EQ(rig.last, (WelcomeHubAction{kind::recent_file, older.string(), "design", 0}));
  EXPECT_FALSE(rig.state.open);
}

TEST(WelcomeHub, EscapeAndContinueDismiss) {
  {
    // Each way out gets a rig of its own, since the first one closes its hub.
    HubRig rig;
    rig.frame();
    rig.harness.io().AddKeyEvent(ImGuiKey_Escape, true);
    rig.frame();
    EXPECT_EQ(rig.last.kind, kind::dismissed);
    EXPECT_FALSE(rig.state.open);
  }
  {
    HubRig rig;
    rig.frame();
    const ImGuiWindow* hub = rig.window("##WelcomeHub");
    ASSERT_NE(hub, nullptr);
    // The button sits at the content region's right edge, under the header.
    const float x = hub->Pos.x + hub->Size.x - hub->WindowPadding.x - 89.0f;
    const auto hovered = rig.sweep(x, hub->Pos.y, hub->Pos.y + 80.0f);
    // One hit shows that the column crosses the button and nothing else in the top 80 pixels, so
    // the click below cannot land on another item.
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_TRUE(rig.state.open);
    rig.click(hovered.front().second);
    EXPECT_EQ(rig.last.kind, kind::dismissed);
    EXPECT_FALSE(rig.state.open);
  }
}

TEST(WelcomeHub, TheStartCardsAskForTheirActionsInOrder) {
  HubRig rig;
  rig.frame();
  const ImGuiWindow* left = rig.window("##WelcomeHub/##welcome_left");
  ASSERT_NE(left, nullptr);
  const float x = left->Pos.x + left->Size.x / 2.0f;
  const auto hovered = rig.sweep(x, left->Pos.y, left->Pos.y + left->Size.y);
  ASSERT_EQ(hovered.size(), 4u);
  const std::int32_t expected[] = {kind::new_parametric_cut, kind::import_design, kind::best_cut_for_rough,
                                   kind::bench_mode};
  for (std::size_t i = 0; i < 4; ++i) {
    // A chosen card closes the hub, so each round opens it again, and clears the last choice lest
    // the round before pass for this one. The places from the one sweep are reused, so the cards
    // must come back where they were.
    rig.state.open = true;
    rig.last = {};
    rig.click(hovered[i].second);
    EXPECT_EQ(rig.last.kind, expected[i]) << i;
    EXPECT_FALSE(rig.state.open) << i;
  }
}

TEST(WelcomeHub, TheSecondStarterCardGivesIndexOne) {
  HubRig rig;
  rig.frame();
  ASSERT_TRUE(rig.state.starters_loaded);
  ASSERT_EQ(rig.state.starters.size(), 4u);
  const ImGuiWindow* right = rig.window("##WelcomeHub/##welcome_right");
  ASSERT_NE(right, nullptr);
  // Three quarters across falls in the second of two columns. The starters fill row by row, 0 and
  // 1 above 2 and 3, so the upper card here is index 1.
  const float x = right->Pos.x + right->Size.x * 0.75f;
  const auto hovered = rig.sweep(x, right->Pos.y, right->Pos.y + right->Size.y);
  ASSERT_EQ(hovered.size(), 2u);  // the cards of the right-hand column
  rig.click(hovered.front().second);
  EXPECT_EQ(rig.last.kind, kind::starter_cut);
  EXPECT_EQ(rig.last.starter, 1u);
}

TEST(WelcomeHub, TheCheckboxWritesThePreferencesCopy) {
  HubRig rig;
  rig.frame();
  const ImGuiWindow* hub = rig.window("##WelcomeHub");
  ASSERT_NE(hub, nullptr);
  // Eight pixels in from the content's left edge falls on the box itself, and the sweep keeps to
  // the hub's bottom 70 pixels.
  const float x = hub->Pos.x + hub->WindowPadding.x + 8.0f;
  const auto hovered = rig.sweep(x, hub->Pos.y + hub->Size.y - 70.0f, hub->Pos.y + hub->Size.y);
  ASSERT_EQ(hovered.size(), 1u);
  ASSERT_TRUE(rig.preferences.show_welcome_on_startup);
  rig.click(hovered.front().second);
  EXPECT_FALSE(rig.preferences.show_welcome_on_startup);
  EXPECT_TRUE(rig.state.open);  // the preference does not close the hub
  rig.click(hovered.front().second);
  EXPECT_TRUE(rig.preferences.show_welcome_on_startup);
}

TEST(WelcomeHub, ASmallDisplayShrinksTheHub) {
  struct Case {
    ImVec2 display;
    ImVec2 size;
  };
  // Each axis is the display less 40, capped at 940 by 600, and is worked out by itself: 979 by
  // 900 gives 939 by 600. A display of 980 by 640 is the smallest that holds the full size.
  const Case cases[] = {
      {{1280.0f, 800.0f}, {940.0f, 600.0f}},
      {{980.0f, 640.0f}, {940.0f, 600.0f}},
      {{900.0f, 600.0f}, {860.0f, 560.0f}},
      {{979.0f, 900.0f}, {939.0f, 600.0f}},
  };
  for (const Case& c : cases) {
    const ImVec2 size = detail::welcome_hub_size(c.display);
    EXPECT_EQ(size.x, c.size.x) << c.display.x;
    EXPECT_EQ(size.y, c.size.y) << c.display.y;
  }
  HubRig rig(ImVec2(900.0f, 600.0f));
  rig.frame();
  const ImGuiWindow* hub = rig.window("##WelcomeHub");
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->Size.x, 860.0f);
  EXPECT_EQ(hub->Size.y, 560.0f);
  // The hub is centred: (900 - 860) / 2 and (600 - 560) / 2 both give 20.
  EXPECT_EQ(hub->Pos.x, 20.0f);
  EXPECT_EQ(hub->Pos.y, 20.0f);
}

TEST(WelcomeHub, StartersAreTheFourFamiliesInOrder) {
  const std::vector<authoring::LibraryEntry> library = authoring::builtin_library_entries();
  const std::vector<authoring::LibraryEntry> starters = detail::choose_starter_cuts(library);
  ASSERT_EQ(starters.size(), 4u);
  const char* families[] = {"Round", "Emerald", "Portuguese", "Cushion"};
  const char* ids[] = {"builtin-srb-quartz", "builtin-emerald-step", "builtin-portuguese-12",
                       "builtin-cut-corner-cushion"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(starters[i].shape, families[i]);
    EXPECT_EQ(starters[i].id, ids[i]);
  }
}

TEST(WelcomeHub, ALibraryWithoutTheFamiliesGivesItsFirstEntriesAndAnEmptyOneNone) {
  // Each entry is named by its place in the library, so that two entries of one shape can be told
  // apart.
  const auto named = [](std::vector<const char*> shapes) {
    std::vector<authoring::LibraryEntry> library;
    for (const char* shape : shapes) {
      authoring::LibraryEntry entry;
      entry.shape = shape;
      entry.name = std::string("entry ") + std::to_string(library.size());
      library.push_back(entry);
    }
    return library;
  };
  struct Case {
    std::vector<const char*> shapes;
    std::vector<std::string> chosen;
  };
  // The chosen entries follow the order of the families, not of the library, so Round comes first
  // even when listed second. One entry is taken for each family, its first, and the list is not
  // filled up to four. Only a library with no family at all falls back to its first four entries.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"Oval", "Pear"}, {"entry 0", "entry 1"}},
      {{"Oval", "Pear", "Heart", "Marquise", "Trillion"}, {"entry 0", "entry 1", "entry 2", "entry 3"}},
      // A family word is matched exactly; one found family is enough.
      {{"round", "Cushion", "Oval", "Cushion"}, {"entry 1"}},
      {{"Cushion", "Round"}, {"entry 1", "entry 0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> chosen;
    for (const authoring::LibraryEntry& entry : detail::choose_starter_cuts(named(c.shapes))) chosen.push_back(entry.name);
    EXPECT_EQ(chosen, c.chosen) << c.shapes.size();
  }
}

TEST(WelcomeHub, AClosedHubDrawsNothingAndChoosesNothing) {
  HubRig rig;
  // The rig opens the hub when built, so it is closed before the first frame; the starters are
  // then never loaded.
  rig.state.open = false;
  rig.frame();
  EXPECT_EQ(rig.window("##WelcomeHub"), nullptr);
  EXPECT_FALSE(rig.state.starters_loaded);
  rig.harness.io().AddKeyEvent(ImGuiKey_Escape, true);
  rig.frame();
  EXPECT_EQ(rig.last.kind, kind::none);
}

TEST(WelcomeStart, OpensAsTheVariableOrAnInteractiveStartAsks) {
  struct Case {
    const char* variable;
    bool interactive;
    bool project;
    bool import;
    bool show;
    bool opens;
  };
  // A variable of "1" wins over the rest. Without one, the start must be interactive, the
  // preference on, and neither a project nor an import given.
  const Case cases[] = {
      {"1", false, false, false, false, true},   // the variable opens it in any run
      {"1", false, true, true, false, true},
      {"", false, false, false, true, false},     // set but empty counts as unset
      {nullptr, true, false, false, true, true}, // an interactive start with nothing to open
      {nullptr, true, true, false, true, false},
      {nullptr, true, false, true, true, false},
      {nullptr, true, false, false, false, false},
      {nullptr, false, false, false, true, false},  // smoke and scripted runs
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::welcome_opens_at_start({c.variable, c.interactive, c.project, c.import, c.show}), c.opens)
        << (c.variable ? c.variable : "unset") << c.interactive << c.project << c.import << c.show;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
