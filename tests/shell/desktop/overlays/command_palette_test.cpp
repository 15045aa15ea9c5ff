// The command palette: its ranking as a pure function, the selection's
// keys, and the drawn palette run by keyboard over a real model.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/overlays/command_palette.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::palette_entries;
using detail::rank_palette;

// Checks the palette from its ranking up to its drawn window. rank_palette returns rows as indexes
// into palette_entries with a score, and the helpers here boil that list down to titles or score
// runs for comparison. The drawing tests keep one CommandPaletteState across frames, feed keys and
// pointer events to ImGuiIO, and read the command that a frame's draw returned. Many expected
// numbers, such as 26 rows or a last index of 25, follow from the entry table and change with it.
std::vector<std::string> titles(const std::vector<detail::Scored>& ranked, std::int32_t score) {
  std::vector<std::string> out;
  for (const detail::Scored& row : ranked) {
    if (row.score == score) out.emplace_back(palette_entries[row.row].title);
  }
  return out;
}

// The scores in order, as (score, count) runs.
std::vector<std::pair<std::int32_t, std::size_t>> runs(const std::vector<detail::Scored>& ranked) {
  std::vector<std::pair<std::int32_t, std::size_t>> out;
  for (const detail::Scored& row : ranked) {
    // A new run starts whenever the score changes, so 500, 500, 150 gives (500, 2), (150, 1). A
    // score that comes back later starts a second run, so a list out of score order fails the
    // comparison.
    if (out.empty() || out.back().first != row.score) out.emplace_back(row.score, 0);
    ++out.back().second;
  }
  return out;
}

// Rows of one score must keep table order.
void expect_table_order(const std::vector<detail::Scored>& ranked) {
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    // Strictly less, so a row listed twice in a run fails as well.
    if (ranked[i].score == ranked[i - 1].score) EXPECT_LT(ranked[i - 1].row, ranked[i].row) << i;
  }
}

TEST(CommandPaletteRanking, QueriesRankAsTheTableSays) {
  struct Case {
    const char* query;
    std::vector<std::pair<std::int32_t, std::size_t>> runs;
    std::vector<std::string> first_titles;  // the leading run's titles
    std::string last_title;                 // the list's last row; empty when none
  };
  // An empty query keeps all 26 rows at 100. "open" keeps 20: seven at 500 in places 0 to 6, then
  // thirteen at 150 from place 7 on. An empty title list means that the leading run's titles are
  // not compared.
  const std::vector<Case> cases = {
      {"", {{100, 26}}, {}, "Export Printable Bench Sheet (PDF)..."},
      {"open",
       {{500, 7}, {150, 13}},
       {"Open Cut Studio", "Open Optical Lab", "Open Rough Studio", "Open Pattern Library & Compare",
        "Open Bench Mode (Cutting Assistant)", "Open Welcome Hub", "Open Project..."},
       "Export Printable Bench Sheet (PDF)..."},
      {"OPEN",
       {{500, 7}, {150, 13}},
       {"Open Cut Studio", "Open Optical Lab", "Open Rough Studio", "Open Pattern Library & Compare",
        "Open Bench Mode (Cutting Assistant)", "Open Welcome Hub", "Open Project..."},
       "Export Printable Bench Sheet (PDF)..."},
      {"view",
       {{300, 6}, {150, 1}},
       {"Switch to Design Workspace", "Camera: Crown View", "Camera: Pavilion View", "Camera: Profile View",
        "Camera: 3/4 Perspective", "Toggle Presentation View"},
       "New Crown Tier"},
      {"crwn", {{150, 12}}, {}, "Camera: 3/4 Perspective"},
      {"zzz", {}, {}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<detail::Scored> ranked = rank_palette(c.query);
    EXPECT_EQ(runs(ranked), c.runs) << c.query;
    expect_table_order(ranked);
    // Only rows with the leading score are compared, so for "view" the one row at 150 is left to
    // the check of the last title.
    if (!c.first_titles.empty()) EXPECT_EQ(titles(ranked, c.runs.front().first), c.first_titles) << c.query;
    if (c.last_title.empty()) {
      EXPECT_TRUE(ranked.empty()) << c.query;
    } else {
      ASSERT_FALSE(ranked.empty()) << c.query;
      EXPECT_EQ(palette_entries[ranked.back().row].title, c.last_title) << c.query;
    }
  }
  // The in-order matches of "open" and "crwn" begin at the table's first row.
  EXPECT_EQ(palette_entries[rank_palette("open")[7].row].title, "Switch to Design Workspace");
  EXPECT_EQ(palette_entries[rank_palette("crwn").front().row].title, "Switch to Design Workspace");
}

TEST(CommandPaletteRanking, AnEmptyQueryListsEveryRowInTableOrder) {
  const std::vector<detail::Scored> ranked = rank_palette("");
  ASSERT_EQ(ranked.size(), palette_entries.size());
  // All the scores are equal here, so the table's order alone decides the places.
  for (std::size_t i = 0; i < ranked.size(); ++i) EXPECT_EQ(ranked[i].row, i);
}

TEST(CommandPaletteRanking, SpacesCountAndLettersMustComeInOrder) {
  // "crown view" is in the crown camera row's words; "view crown" is not,
  // and its letters in order are found only where they follow each other.
  const std::vector<detail::Scored> whole = rank_palette("crown view");
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(palette_entries[whole.front().row].command, "cmd.view.crown");
  EXPECT_EQ(whole.front().score, 300);
  const std::vector<detail::Scored> reversed = rank_palette("view crown");
  // This holds for an empty list too; it only rules out a row ranked by any other score.
  for (const detail::Scored& row : reversed) EXPECT_EQ(row.score, 150);
  // The leading space does not make this count as an empty query, which would list every row.
  EXPECT_TRUE(rank_palette(" zz").empty());
}

TEST(CommandPaletteSelection, KeysWrapAndClampToTheList) {
  struct Case {
    std::int32_t selected;
    std::size_t count;
    bool down;
    bool up;
    std::int32_t expected;
  };
  const Case cases[] = {
      {25, 26, true, false, 0},   // Down from the last row wraps to the first
      {0, 26, false, true, 25},   // Up from the first wraps to the last
      {3, 26, true, true, 4},     // Down wins over Up
      {5, 26, false, false, 5},   // no key: the selection stays
      {19, 7, false, false, 6},   // the list shrank under it: clamped
      {4, 0, true, false, 0},     // no rows: 0
      {-3, 5, false, false, 0},   // never below the first row
  };
  for (const Case& c : cases) {
    // The count is that of the list as it now stands: with 19 selected and 7 rows left, the
    // selection becomes 6, the last index.
    EXPECT_EQ(detail::step_palette_selection(c.selected, c.count, c.down, c.up), c.expected)
        << c.selected << " of " << c.count;
  }
}

// The palette drawn over the headless workstation window, with keys fed
// through ImGuiIO.
class PaletteRig {
 public:
  // The hook captures this, so a rig must stay where it was built. Each draw overwrites chosen, so
  // a command has to be read before the next frame is drawn.
  PaletteRig() {
    harness.after = [this] { chosen = detail::draw_command_palette(state); };
  }
  void frame() { harness.frame([] {}); }
  // Draws one frame with the key down and one with it up, so that the next press of the same key
  // counts as new. By the time it returns, chosen belongs to the release frame; tests that look
  // for a command therefore send Enter themselves and draw a single frame.
  void press(ImGuiKey key) {
    harness.io().AddKeyEvent(key, true);
    frame();
    harness.io().AddKeyEvent(key, false);
    frame();
  }

  WidgetsHarness harness;
  detail::CommandPaletteState state;
  std::string chosen;
};

TEST(CommandPaletteDrawing, TypedQueryAndEnterRunTheBestRow) {
  PaletteRig rig;
  detail::open_palette(rig.state);
  rig.frame();
  EXPECT_FALSE(rig.state.focus_input);
  // Dear ImGui gives a field the keyboard a frame after it is asked for, so another frame is drawn
  // before any text is typed.
  rig.frame();
  rig.harness.io().AddInputCharactersUTF8("crown view");
  rig.frame();
  rig.frame();
  EXPECT_STREQ(rig.state.query.data(), "crown view");
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, true);
  rig.frame();
  EXPECT_EQ(rig.chosen, "cmd.view.crown");
  EXPECT_FALSE(rig.state.open);
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, false);
  rig.frame();
  EXPECT_EQ(rig.chosen, "");  // closed: nothing more is chosen
}

TEST(CommandPaletteDrawing, DownMovesTheSelectionAndEnterRunsIt) {
  PaletteRig rig;
  rig.state.open = true;
  rig.frame();
  rig.press(ImGuiKey_DownArrow);
  rig.press(ImGuiKey_DownArrow);
  EXPECT_EQ(rig.state.selected, 2);
  // Three presses from row 2 go to 1, to 0 and then round to 25, the last of the 26 rows.
  rig.press(ImGuiKey_UpArrow);
  rig.press(ImGuiKey_UpArrow);
  rig.press(ImGuiKey_UpArrow);
  EXPECT_EQ(rig.state.selected, 25);
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, true);
  rig.frame();
  EXPECT_EQ(rig.chosen, "dialog.pdf");
}

TEST(CommandPaletteDrawing, ANarrowingQueryClampsTheSelectionAndNoMatchRunsNothing) {
  PaletteRig rig;
  rig.state.open = true;
  rig.state.selected = 22;
  // The text goes straight into the state's buffer, past the input field. "open" matches 20 rows,
  // so the selection of 22 drops to 19; "zzz" matches none, so it drops to 0.
  std::strcpy(rig.state.query.data(), "open");
  rig.frame();
  EXPECT_EQ(rig.state.selected, 19);
  std::strcpy(rig.state.query.data(), "zzz");
  rig.frame();
  EXPECT_EQ(rig.state.selected, 0);
  // With no row to run, Enter neither chooses a command nor closes the palette.
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, true);
  rig.frame();
  EXPECT_EQ(rig.chosen, "");
  EXPECT_TRUE(rig.state.open);
}

TEST(CommandPaletteDrawing, EscapeClosesWithoutChoosing) {
  PaletteRig rig;
  rig.state.open = true;
  rig.frame();
  // Escape acts in the frame where the key goes down, so no release is needed before the checks.
  rig.harness.io().AddKeyEvent(ImGuiKey_Escape, true);
  rig.frame();
  EXPECT_FALSE(rig.state.open);
  EXPECT_EQ(rig.chosen, "");
}

TEST(CommandPaletteDrawing, HoveringARowSelectsItAndAClickRunsIt) {
  PaletteRig rig;
  rig.state.open = true;
  rig.frame();
  // The fourth row of the list: the list's child window holds 40-pixel rows.
  ImGuiWindow* list = nullptr;
  // Dear ImGui names a child window after its parent and its own label, then adds an id, so only
  // the start of the name is matched. The window is in the list only once a frame has drawn it.
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(window->Name).starts_with("##CommandPalette/##cmd_list")) list = window;
  }
  ASSERT_NE(list, nullptr);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // Three whole rows with their spacing lie above the fourth, and 20 more pixels reach its middle.
  // With a spacing of 4 that is 3 * 44 + 20 = 152 below the list's top padding.
  const ImVec2 at(list->Pos.x + 60.0f, list->Pos.y + list->WindowPadding.y + 3.0f * (40.0f + spacing) + 20.0f);
  rig.harness.io().AddMousePosEvent(at.x, at.y);
  rig.frame();
  // Hovering is worked out from the windows of the frame before, so the pointer is given a second
  // frame to settle on the row.
  rig.frame();
  EXPECT_EQ(rig.state.selected, 3);
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, true);
  rig.frame();
  EXPECT_EQ(rig.chosen, "mode.rough");
  rig.harness.io().AddKeyEvent(ImGuiKey_Enter, false);
  // Opened by the flag alone, which leaves the selection as it was, with the pointer still on the
  // fourth row. The frame drawn next, with no key or button, empties chosen, so the command read
  // at the end can only come from the click.
  rig.state.open = true;
  rig.frame();
  rig.harness.io().AddMouseButtonEvent(0, true);
  rig.frame();
  // The row runs on the release: had it run on the press, the palette would be closed by now and
  // this frame would have emptied chosen.
  rig.harness.io().AddMouseButtonEvent(0, false);
  rig.frame();
  EXPECT_EQ(rig.chosen, "mode.rough");
  EXPECT_FALSE(rig.state.open);
}

TEST(CommandPaletteDrawing, OpeningStartsAfresh) {
  detail::CommandPaletteState state;
  // Both fields are filled with leftovers first, so the checks below show that open_palette resets
  // them and not that they began empty.
  state.selected = 9;
  std::strcpy(state.query.data(), "crown");
  detail::open_palette(state);
  EXPECT_TRUE(state.open);
  EXPECT_TRUE(state.focus_input);
  EXPECT_EQ(state.selected, 0);
  EXPECT_EQ(state.query[0], '\0');
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
