// The Cut Studio's window: the preview's readings, the layout and the plan
// it draws; then the panel drawn headless over a real workstation, and the
// hand-off through the workspaces.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optics/materials.hpp"
#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/studios/cut/cut_studio.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Tests the Cut Studio from the inside out: the generated preview and the readings derived from
// it, the column and plan arithmetic, then the drawn panel and its place in the workspace.
// CutStudioState carries everything between these stages. Its regenerate flag starts set, the
// first open frame builds the preview and clears it, and later frames reuse the result until the
// flag is set again. The title has no ### part, so ImGui identifies the window by the whole string
// and a lookup must match it exactly, double spaces included.
constexpr const char* cut_window = "Cut Studio  —  Preforms & Parametric Families";

TEST(CutStudioPreview, TheDefaultIsTheRoundBrilliantWithItsReadings) {
  CutStudioState state;
  // Called directly, without a frame or an ImGui context, so the preview can be checked apart from
  // the drawing.
  regenerate_preview(state);
  EXPECT_FALSE(state.regenerate);
  ASSERT_TRUE(state.preview_design);
  ASSERT_TRUE(state.preview_solid);
  ASSERT_TRUE(state.has_dimensions);
  EXPECT_TRUE(state.status_text.empty());
  EXPECT_GT(state.meet_count, 0u);
  ASSERT_TRUE(state.preview_report);
  EXPECT_EQ(state.preview_report->angular_map.width, 80u);

  const std::vector<InstrumentCell> cells = cut_instrument_cells(state);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].value,
            std::to_string(state.preview_solid->faces.size()) + " / " + std::to_string(state.meet_count));
  EXPECT_NE(cells[1].value, "—");
  EXPECT_EQ(cells[1].value.back(), '%');
  const std::string line = cut_ratios_line(state);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(line.rfind("L/W 1.000   •   H/W ", 0), 0u) << line;
  EXPECT_NE(line.find(std::to_string(state.preview_design->tiers.size()) + " tiers"), std::string::npos);

  // A windowing above 15% turns its reading red; without a report both
  // optical cells read "—" and nothing is red.
  state.preview_report->windowing = 0.16;
  // In ImGui's default packing the bytes run alpha, blue, green, red, so this value is red ec,
  // green 62, blue 5c, fully opaque. The cells are worked out anew on each call, so editing the
  // report is enough and nothing is regenerated.
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0xff5c62ecu);
  EXPECT_EQ(cut_instrument_cells(state)[2].value, "16.0%");
  state.preview_report->windowing = 0.15;
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0u);
  state.preview_report.reset();
  EXPECT_EQ(cut_instrument_cells(state)[1].value, "—");
  EXPECT_EQ(cut_instrument_cells(state)[2].value, "—");
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0u);
  // Without dimensions the yield reads "—" too.
  state.has_dimensions = false;
  EXPECT_EQ(cut_instrument_cells(state)[3].value, "—");
}

TEST(CutStudioLayout, ColumnsNeverShrinkAndThePlanSideIsClamped) {
  // 430 is 43% of 1000, and the right column gets what remains after a gap of 14: 1000 - 430 - 14
  // = 556. At 500 the left would be 215 and the right 161, so the minimums 325 and 340 apply, and
  // together they are wider than the space given.
  EXPECT_FLOAT_EQ(cut_columns(1000.0f).left, 430.0f);
  EXPECT_FLOAT_EQ(cut_columns(1000.0f).right, 556.0f);
  EXPECT_FLOAT_EQ(cut_columns(500.0f).left, 325.0f);
  EXPECT_FLOAT_EQ(cut_columns(500.0f).right, 340.0f);
  EXPECT_FLOAT_EQ(cut_plan_side(800.0f, 400.0f), 193.0f);
  // The narrow case ends at the lower bound 165 and the large one at the upper bound 245; 193
  // above lies between them.
  EXPECT_FLOAT_EQ(cut_plan_side(300.0f, 800.0f), 165.0f);
  EXPECT_FLOAT_EQ(cut_plan_side(900.0f, 900.0f), 245.0f);
}

TEST(CutStudioPlan, TheBrilliantFillsTheSquareWithUpperAndLowerFaces) {
  CutStudioState state;
  regenerate_preview(state);
  ASSERT_TRUE(state.preview_solid);
  const geometry::Solid& solid = *state.preview_solid;
  // The square starts at (100, 50) with side 200, so its middle is (200, 150). The label shift
  // makes that (200, 154), and the drawing spans 200 - 48 = 152.
  const FacetPlan plan = facet_plan(solid, 100.0f, 50.0f, 200.0f);
  // The girdle facets stand upright and are left out.
  EXPECT_FALSE(plan.lower.empty());
  EXPECT_FALSE(plan.upper.empty());
  EXPECT_LT(plan.lower.size() + plan.upper.size(), solid.faces.size());
  // The bounds start inverted, so the first point replaces all four. Both face groups go into one
  // box, because the scale is set by the whole stone.
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const auto* faces : {&plan.lower, &plan.upper}) {
    for (const std::vector<PlanPoint>& outline : *faces) {
      for (const PlanPoint& p : outline) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
      }
    }
  }
  // The wider extent spans the side less 48, about the square's middle
  // (4 lower for its label).
  EXPECT_NEAR(max_x - min_x, 152.0f, 0.01f);
  EXPECT_NEAR((min_x + max_x) / 2.0f, 200.0f, 0.01f);
  EXPECT_NEAR((min_y + max_y) / 2.0f, 154.0f, 0.01f);
  // The table is the one face pointing straight up, seen whole.
  std::size_t table_like = 0;
  // The table is recognised by its eight corners. Other upper faces might have eight too, so the
  // check asks for at least one.
  for (const std::vector<PlanPoint>& outline : plan.upper) table_like += outline.size() == 8 ? 1 : 0;
  EXPECT_GE(table_like, 1u);
  // A solid without vertices has no extent to scale by and must still give an empty plan.
  EXPECT_TRUE(facet_plan(geometry::Solid{}, 0.0f, 0.0f, 200.0f).upper.empty());
}

// The plan is the stone seen from above with the design's +y upwards on
// the screen and +x to the right: a top face pointing to +y points up.
TEST(CutStudioPlan, TheDesignsPlusYPointsUp) {
  geometry::Solid solid;
  for (const geometry::Vec3& at : {geometry::Vec3{0.0, 0.0, 1.0}, geometry::Vec3{1.0, 0.0, 1.0},
                                   geometry::Vec3{0.0, 2.0, 1.0}, geometry::Vec3{0.0, 0.0, 0.0}}) {
    geometry::Vertex vertex;
    vertex.position = at;
    solid.vertices.push_back(vertex);
  }
  geometry::Face top;
  top.id = "top";
  // This order runs counter-clockwise seen from above, so the face's normal points to +z and it
  // counts as an upper face. The fourth vertex belongs to no face.
  top.loop = {0, 1, 2};
  solid.faces.push_back(top);
  const FacetPlan plan = facet_plan(solid, 0.0f, 0.0f, 200.0f);
  ASSERT_TRUE(plan.lower.empty());
  ASSERT_EQ(plan.upper.size(), 1u);
  const std::vector<PlanPoint>& outline = plan.upper.front();
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_LT(outline[2].y, outline[0].y) << "the corner at +y is drawn higher";
  // The y extent of 2 is the wider one, so it fills the 152 pixels at 76 per unit. Corners are
  // compared by index, which relies on the outline keeping the loop's order.
  EXPECT_NEAR(outline[0].y - outline[2].y, 152.0f, 0.01f);
  EXPECT_GT(outline[1].x, outline[0].x) << "the corner at +x is drawn to the right";
}

// Draws the panel frame by frame over state that persists between frames, as the workstation
// would. The state starts closed, so a test that wants the window opens it first. The lab state is
// there because draw_cut_studio takes it for handing a design over.
class CutStudioPanel : public testing::SynchronousStudio {
 protected:
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_cut_studio(model, state, lab);
    ImGui::Render();
  }
  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  CutStudioState state;
  OpticsPanelState lab{studio_workers()};
};

TEST_F(CutStudioPanel, ClosedDrawsAndBuildsNothing) {
  shell::testing::Workstation station;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(cut_window), nullptr);
  // The flag must survive a closed frame, otherwise the window would later open without a preview.
  EXPECT_TRUE(state.regenerate);
  EXPECT_FALSE(state.preview_design);
}

TEST_F(CutStudioPanel, TheFirstFrameBuildsThePreviewAndLaterFramesKeepIt) {
  shell::testing::Workstation station;
  state.open = true;
  state.embedded = true;
  state.embed_size = {1200.0f, 760.0f};
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(cut_window), nullptr);
  EXPECT_FALSE(state.regenerate);
  ASSERT_TRUE(state.preview_design);
  // The design's id serves as the mark of a generation: it must be the same after an idle frame
  // and different after the regeneration below.
  const std::string id = state.preview_design->id.to_string();
  frame(station.model);
  ASSERT_TRUE(state.preview_design);
  EXPECT_EQ(state.preview_design->id.to_string(), id);  // not generated again
  state.pavilion_angle = 40.0;
  // The new angle is set together with the flag, since the flag is what asks the next frame to
  // build again.
  state.regenerate = true;
  frame(station.model);
  ASSERT_TRUE(state.preview_design);
  EXPECT_NE(state.preview_design->id.to_string(), id);
}

TEST(CutStudioWorkspace, TheWorkspaceDrawsThePanelInTheDockArea) {
  testing::HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  shell::testing::Workstation station;
  PanelMemory panels;
  panels.workspace = Workspace::cut;
  const DockArea dock{0.0f, 30.0f, 1280.0f, 700.0f};
  ImGui::NewFrame();
  draw_studio_windows(station.model, panels, dock);
  ImGui::Render();
  // Nothing here opened the panel; choosing the workspace made draw_studio_windows do it, and the
  // preview was built within that single frame.
  EXPECT_TRUE(panels.cut_studio.open);
  EXPECT_TRUE(panels.cut_studio.preview_design);
  const ImGuiWindow* window = ImGui::FindWindowByName(cut_window);
  ASSERT_NE(window, nullptr);
  // The window starts at the dock area's top edge, y = 30, not at the top of the display.
  EXPECT_FLOAT_EQ(window->Pos.y, 30.0f);
  EXPECT_FALSE(panels.optics.open);
  EXPECT_EQ(panels.workspace, Workspace::cut);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
