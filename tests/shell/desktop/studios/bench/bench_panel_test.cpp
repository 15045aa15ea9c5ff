// The Bench window: the stone diagram's geometry in screen pixels and whole
// frames drawn headless.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/studios/bench_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Checks the Bench at two depths: first the pure geometry functions, called with hand-computed
// pixels, then complete ImGui frames drawn without a screen. The frame tests share one
// BenchPanelState, which draw_bench_mode both reads and changes, so a test steers the window
// through flags and queued key events and reads the outcome from the same state. Progress is
// measured as the number of notches marked done. A window must have been drawn once before it can
// be found, focused or sent keys, which is why those tests begin with a plain frame.
constexpr double bench_pi = std::numbers::pi;

std::uint64_t bench_done(const BenchPanelState& state) { return bench_cut_notches(state.assistant); }

using shell::testing::bench_diagram_state;

// ---- The stone diagram in pixels ----------------------------------------

TEST(BenchDiagram, ThePavilionViewMirrorsTheDial) {
  // Index 0 straight down; a quarter turn goes right in the crown view and
  // left in the pavilion view.
  const ImVec2 down = bench_dial_direction(0.0, false);
  // Screen y grows downwards, so (0, 1) is straight down. At a quarter turn the sine is 1, and the
  // pavilion view flips only the sign of x.
  EXPECT_NEAR(down.x, 0.0f, 1e-6f);
  EXPECT_NEAR(down.y, 1.0f, 1e-6f);
  EXPECT_NEAR(bench_dial_direction(bench_pi / 2, false).x, 1.0f, 1e-6f);
  EXPECT_NEAR(bench_dial_direction(bench_pi / 2, true).x, -1.0f, 1e-6f);
}

// The square's middle is (2, 2) and its corners lie √2 from it, so a radius of 50 gives 50 / √2 ≈
// 35.36 pixels per unit. The corner (3, 3), one unit right and one up, lands near (135.36, 64.64).
TEST(BenchDiagram, TheFrameFitsTheOutlineToTheRadius) {
  plan::DiagramView view;
  view.outline = {{1.0, 1.0}, {3.0, 1.0}, {3.0, 3.0}, {1.0, 3.0}};
  const BenchDiagramFrame frame = bench_diagram_frame(view, ImVec2(100, 100), 50);
  const ImVec2 corner = frame.map({3.0, 3.0});
  EXPECT_NEAR(corner.x, 100 + 50 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(corner.y, 100 - 50 / std::sqrt(2.0), 1e-4);  // y up in the plan
}

TEST(BenchDiagram, ThePointerSkipsTableAndCuletAndDotsTheGirdle) {
  BenchPanelState state = bench_diagram_state();
  const ImVec2 c(200, 200);
  EXPECT_FALSE(bench_pointer(state, false, c, 100, 80));  // the table
  // The current step is still 0, so changing its side in place tests the culet with everything
  // else unchanged.
  state.plan.steps[0].side = domain::FacetSide::culet;
  EXPECT_FALSE(bench_pointer(state, false, c, 100, 80));
  state.assistant.current_step = 1;
  state.assistant.current_notch = 1;  // index 30 of 96: right of down, a little up
  const auto pointer = bench_pointer(state, false, c, 100, 80);
  ASSERT_TRUE(pointer);
  EXPECT_TRUE(pointer->rim_dot);
  // 30 of 96 is 112.5 degrees, with sine about 0.924 and cosine about -0.383. The tip lies 86
  // pixels from the centre, 6 beyond the dot's 80, so it falls near (279.5, 167.1); mirroring
  // turns x into about 120.5.
  const double theta = 30.0 * 2.0 * bench_pi / 96.0;
  EXPECT_NEAR(pointer->tip.x, 200 + 86 * std::sin(theta), 1e-3);
  EXPECT_NEAR(pointer->tip.y, 200 + 86 * std::cos(theta), 1e-3);
  EXPECT_NEAR(pointer->dot.x, 200 + 80 * std::sin(theta), 1e-3);
  const auto mirrored = bench_pointer(state, true, c, 100, 80);
  ASSERT_TRUE(mirrored);
  EXPECT_NEAR(mirrored->tip.x, 200 - 86 * std::sin(theta), 1e-3);
  state.assistant.current_notch = 4;
  // The result is empty at this notch position, so a caller has to test it before reading the tip
  // or the dot.
  EXPECT_FALSE(bench_pointer(state, false, c, 100, 80));
}

// ---- Whole frames, headless ----------------------------------------------

constexpr const char* bench_window = "Bench Mode — Cutting Assistant###BenchMode";

class BenchFrames : public ::testing::Test {
 protected:
  // Key events queued before this call are taken in by NewFrame, so the panel sees them in the
  // same frame it draws.
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_bench_mode(model, state);
    ImGui::Render();
  }
  // The key goes down in one frame and up in the next. Without the second frame the key would stay
  // held, and a later press of it would not count as new.
  void press(ImGuiKey key, WorkstationModel& model) {
    ImGui::GetIO().AddKeyEvent(key, true);
    frame(model);
    ImGui::GetIO().AddKeyEvent(key, false);
    frame(model);
  }

  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  // The panel draws nothing while closed, so the shared state starts open; a test of the closed
  // window has to clear the flag itself.
  BenchPanelState state = [] {
    BenchPanelState s;
    s.open = true;
    s.embedded = true;
    s.embed_size = {1280.0f, 760.0f};
    return s;
  }();
};

TEST_F(BenchFrames, SpaceWithTheWindowFocusedMarksOncePerPress) {
  shell::testing::Workstation station;
  frame(station.model);
  // ImGui hashes a window name from its ### onwards, so this lookup depends on the BenchMode part
  // and not on the title before it.
  ImGuiWindow* window = ImGui::FindWindowByName(bench_window);
  ASSERT_NE(window, nullptr);
  ImGui::FocusWindow(window);
  frame(station.model);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, true);
  // At ImGui's default step of 1/60 s, 40 frames last about 0.67 s, longer than its default key
  // repeat delay, so a repeating shortcut would mark more than one notch.
  for (int i = 0; i < 40; ++i) frame(station.model);  // held: no repeat
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, false);
  frame(station.model);
  EXPECT_EQ(bench_done(state), 1u);
  press(ImGuiKey_Enter, station.model);
  EXPECT_EQ(bench_done(state), 2u);
  // The right arrow may move the walk but must not mark, so the count stays at 2.
  press(ImGuiKey_RightArrow, station.model);
  EXPECT_EQ(bench_done(state), 2u);
}

TEST_F(BenchFrames, TheKeysDriveTheWalkAndPressNoButton) {
  // Keyboard navigation is on in the workstation: the arrows must not walk
  // a cursor over the bench's buttons for Space to press one of them.
  shell::testing::Workstation station;
  frame(station.model);
  ImGui::FocusWindow(ImGui::FindWindowByName(bench_window));
  frame(station.model);
  // Kept for comparison, because a button pressed by mistake could change this setting without
  // touching the notch count.
  const bench::HalfOnDop dop = state.assistant.half_on_dop;
  for (ImGuiKey key : {ImGuiKey_DownArrow, ImGuiKey_RightArrow, ImGuiKey_DownArrow, ImGuiKey_LeftArrow,
                       ImGuiKey_Space}) {
    press(key, station.model);
  }
  EXPECT_EQ(bench_done(state), 1u);
  EXPECT_EQ(state.assistant.half_on_dop, dop);
  EXPECT_FALSE(state.daylight);
  // A NavId of 0 means that ImGui's keyboard cursor rests on no item, so Space had no button to
  // press.
  EXPECT_EQ(ImGui::GetCurrentContext()->NavId, 0u);
}

TEST_F(BenchFrames, SpaceTypedIntoTheLogMarksNothing) {
  shell::testing::Workstation station;
  frame(station.model);
  ImGui::FocusWindow(ImGui::FindWindowByName(bench_window));
  frame(station.model);
  ImGuiWindow* right = nullptr;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    // ImGui builds a child window's full name from its parent's name and an id suffix, so the
    // child is found by a part of its name.
    if (std::string_view(window->Name).find("##BenchRight") != std::string_view::npos) right = window;
  }
  ASSERT_NE(right, nullptr);
  // The id must come from the child window itself, since ImGui seeds an item's id with its window.
  // The activation is only queued here; the following frames carry it out and let WantTextInput
  // report it.
  ImGui::ActivateItemByID(right->GetID("##bench_notes"));
  frame(station.model);
  frame(station.model);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, true);
  // ImGui takes keys and typed characters through separate queues. The key event is what could
  // trigger the shortcut, the character is what reaches the text field, so both are sent.
  ImGui::GetIO().AddInputCharacter(' ');
  frame(station.model);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, false);
  ImGui::GetIO().AddInputCharacter('x');
  frame(station.model);
  EXPECT_EQ(bench_done(state), 0u);
  EXPECT_STREQ(state.notes.data(), " x");
}

TEST_F(BenchFrames, ClosedDrawsNothingAndAnEmptyWorkOnlyTheSentence) {
  shell::testing::Workstation station;
  state.open = false;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(bench_window), nullptr);
  EXPECT_FALSE(state.cache_valid);

  // The state is reused on purpose: its cache is still invalid after the closed frame, so the last
  // check shows that drawing a project without designs does not fill it.
  shell::testing::Workstation empty(shell::testing::project_with({}));
  state.open = true;
  frame(empty.model);
  EXPECT_NE(ImGui::FindWindowByName(bench_window), nullptr);
  EXPECT_FALSE(state.cache_valid);
}

TEST_F(BenchFrames, EveryLookAndViewDrawsTheBrilliant) {
  shell::testing::Workstation station(shell::testing::project_with({test_support::brilliant_193()}));
  for (bool daylight : {false, true}) {
    for (std::int32_t view : {0, 1, 2}) {
      state.daylight = daylight;
      state.view = view;
      frame(station.model);
      EXPECT_TRUE(state.cache_valid);
    }
  }
  // The draw data belongs to the latest Render, so this counts the vertices of the last
  // combination, daylight with view 2.
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(BenchFrames, TheStartupVariableAdvances43NotchesOnce) {
  shell::testing::Workstation station(shell::testing::project_with({test_support::brilliant_193()}));
  PanelMemory panels;
  // The lookup is passed in, so the test answers for the one variable itself and leaves the
  // process environment alone.
  read_startup_environment(panels, [](const char* name) -> const char* {
    return std::string_view(name) == "ORVEL_OPEN_BENCH" ? "transfer" : nullptr;
  });
  // Further frames would push the count past 43 if the pending advances were applied again instead
  // of being used up.
  for (int i = 0; i < 3; ++i) {
    ImGui::NewFrame();
    draw_studio_windows(station.model, panels, DockArea{0.0f, 0.0f, 1280.0f, 800.0f});
    ImGui::Render();
  }
  EXPECT_EQ(bench_done(panels.bench), 43u);
  EXPECT_EQ(panels.bench.pending_advances, 0);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
