// The Optical Lab drawn headless over a real workstation with the studio
// slot synchronous, as in scripted runs: the first frame after a change
// submits, the next shows what came back.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using testing::open_design;

// Dear ImGui finds a window by a hash of its whole name, so this must match the title byte for
// byte, double spaces included. A mismatch would let the closed test pass without proving
// anything.
constexpr const char* lab_window = "Optical Lab  —  Judges & Angle Optimizer";

class OpticsPanel : public testing::SynchronousStudio {
 protected:
  void SetUp() override {
    SynchronousStudio::SetUp();
    state.embed_position[0] = 0.0f;
    state.embed_position[1] = 0.0f;
    state.embed_size[0] = 1280.0f;
    state.embed_size[1] = 800.0f;
    // The sweep test's count of 49 candidates holds for this grid choice.
    state.grid_choice = 0;
  }
  // One complete ImGui frame. Work submitted in one call has finished by its end, and the next
  // call takes the result.
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_optics_lab(model, state);
    ImGui::Render();
  }

  // Declared before the state, so the ImGui context is destroyed after it.
  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  OpticsPanelState state{studio_workers()};
};

TEST_F(OpticsPanel, ClosedDrawsAndStartsNothing) {
  shell::testing::Workstation station;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(lab_window), nullptr);
  EXPECT_TRUE(state.analysed_design.empty());
  // False means no result was waiting, so the closed lab submitted nothing.
  EXPECT_FALSE(take_analysis(state));
  EXPECT_FALSE(take_sweep(state));
}

TEST_F(OpticsPanel, JudgesAndSweepArriveOnTheNextFrame) {
  shell::testing::Workstation station;
  state.open = true;
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(lab_window), nullptr);
  // Submitted in the first frame, not yet taken.
  EXPECT_FALSE(state.report);
  EXPECT_FALSE(state.sweep);
  // The design id is recorded at submission, while the report is still empty.
  EXPECT_EQ(state.analysed_design, lab_view(station.model).design_id);
  frame(station.model);
  ASSERT_TRUE(state.report);
  EXPECT_FALSE(state.report->angular_map.rgba.empty());
  ASSERT_TRUE(state.sweep);
  EXPECT_EQ(state.sweep->candidates.size(), 49u);
  EXPECT_EQ(state.selected_candidate, state.sweep->best);
  // Nothing new starts while nothing changes.
  frame(station.model);
  EXPECT_TRUE(state.report);
  // In synchronous mode a submission in the third frame would already have left a result to take
  // here.
  EXPECT_FALSE(take_analysis(state));
  EXPECT_FALSE(take_sweep(state));
}

TEST_F(OpticsPanel, AnOpenDesignSaysWhyInBothPanes) {
  shell::testing::Workstation station(shell::testing::project_with({open_design()}));
  state.open = true;
  // One frame submits and one takes; the third shows that the error stays.
  for (int i = 0; i < 3; ++i) frame(station.model);
  EXPECT_EQ(state.analysis_error, "Current design does not form a closed solid.");
  EXPECT_EQ(state.sweep_error, "Optimizer requires a closed design with crown and pavilion tiers.");
  state.right_tab = 1;
  for (int i = 0; i < 3; ++i) frame(station.model);
  EXPECT_TRUE(state.matrix_rows.empty());
  // An open design must not leave the matrix slot waiting for a computation.
  EXPECT_FALSE(state.matrix_slot.busy());
  EXPECT_EQ(state.matrix_head, 0.0);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
