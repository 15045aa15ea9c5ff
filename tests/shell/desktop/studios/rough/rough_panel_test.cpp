// The Rough Studio drawn headless over a real workstation with the studio
// slot synchronous, as in scripted runs: the fit tab with its views, the
// wizard's ranking arriving on the frame after the request, and the panel
// without a design or without a closed stone.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr const char* rough_window = "Rough Studio — Rough Fitting & Yield###RoughStudio";

class RoughPanel : public testing::SynchronousStudio {
 protected:
  void SetUp() override {
    SynchronousStudio::SetUp();
    state.open = true;
    state.embedded = true;
    state.embed_size = {1100.0f, 760.0f};
  }
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_rough_studio(model, state);
    sync_rough_viewport_overlay(model, state);
    ImGui::Render();
  }

  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  RoughStudioPanelState state{studio_workers()};
};

TEST_F(RoughPanel, ClosedDrawsNothingAndMakesNoRough) {
  shell::testing::Workstation station;
  state.open = false;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(rough_window), nullptr);
  EXPECT_FALSE(state.rough);
}

TEST_F(RoughPanel, TheFitTabShowsTheFitAndPublishesTheEnvelope) {
  shell::testing::Workstation station;
  frame(station.model);
  const ImGuiWindow* window = ImGui::FindWindowByName(rough_window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Size.x, 1100.0f);
  EXPECT_TRUE(state.evaluation.evaluated);
  EXPECT_EQ(rough_viewport_overlay(), &state.overlay);
  // The three views and the readouts drew their draw commands.
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 1000);
}

TEST_F(RoughPanel, AFloatingWindowIsCentredAndClosable) {
  shell::testing::Workstation station;
  state.embedded = false;
  frame(station.model);
  const ImGuiWindow* window = ImGui::FindWindowByName(rough_window);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Size.x, 1080.0f);
  EXPECT_EQ(window->Size.y, 680.0f);
  EXPECT_TRUE(window->HasCloseButton);
}

TEST_F(RoughPanel, AWizardRequestRanksAndTheNextFrameShowsTheTable) {
  shell::testing::Workstation station;
  state.library = authoring::builtin_library_entries();
  state.library.resize(2);
  state.wizard_requested = true;
  frame(station.model);
  EXPECT_EQ(state.tab, 1);
  EXPECT_TRUE(state.candidates.empty());  // submitted, taken at the top of the next frame
  frame(station.model);
  EXPECT_FALSE(state.candidates.empty());
  frame(station.model);  // the winner card and the table
}

TEST_F(RoughPanel, WithoutADesignOnlyTheHintShows) {
  shell::testing::Workstation station(shell::testing::project_with({}));
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(rough_window), nullptr);
  EXPECT_FALSE(state.solid);
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
}

TEST_F(RoughPanel, AStoneThatDoesNotCloseKeepsTheHeader) {
  shell::testing::Workstation station(shell::testing::project_with({testing::open_design()}));
  frame(station.model);
  EXPECT_FALSE(state.solid);
  EXPECT_TRUE(state.rough);
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
