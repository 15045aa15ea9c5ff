// The Pattern Library & Compare window over a real workstation: the scan
// button's folder dialog, the grid, the plan drawing's faces, and the
// window drawn headless in its workspace, loading, scanning and evaluating
// (counted through a stand-in evaluator) as it is shown.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/studios/library/library_compare.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/studios/library_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;
using shell::testing::scan_round;
using shell::testing::scan_write;

// Follows the library from a press of the scan button to indexed entries and compared designs. A
// press leaves a request in LibraryCompareState: a typed folder becomes pending_folder, an empty
// field asks for a dialog. A later draw picks up the pending folder, submits the scan and takes
// its result on the frame after. Studio work runs synchronously in these fixtures, so the outcome
// depends on the number of frames drawn and not on timing. The plan drawing and the grid are
// checked as plain arithmetic, without a window.
constexpr const char* library_window = "Pattern Library & Compare###LibraryCompare";

class LibraryPanel : public testing::SynchronousStudio {};

TEST_F(LibraryPanel, ScanWithNoFolderTypedAsksForTheFolderDialog) {
  LibraryCompareState state{studio_workers()};
  press_scan(state);
  EXPECT_TRUE(state.browse_requested);
  EXPECT_FALSE(state.pending_folder);

  // The workstation carries the request out as the folder dialog.
  PanelMemory panels;
  // This is a separate state from the one pressed above, so the request is set by hand to test the
  // second half of the path alone.
  panels.library.browse_requested = true;
  panels.preferences.library_directory = "/designs";
  std::vector<DialogAsk> asked;
  // The asks are collected instead of opening a dialog, which lets the test inspect the command
  // and the folder flag.
  ask_studio_dialogs(panels, [&](const DialogAsk& ask) { asked.push_back(ask); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].command, "studio.library.scanFolder");
  EXPECT_TRUE(asked[0].folder);
  // The request must be cleared once it is passed on, or each later call would ask for the dialog
  // again.
  EXPECT_FALSE(panels.library.browse_requested);

  LibraryCompareState typed{studio_workers()};
  // The path is 11 characters long and copy writes no terminator, so the text ends correctly
  // because the rest of the buffer is already zero.
  std::string("/some/where").copy(typed.folder.data(), 11);
  press_scan(typed);
  EXPECT_FALSE(typed.browse_requested);
  ASSERT_TRUE(typed.pending_folder);
  EXPECT_EQ(*typed.pending_folder, fs::path("/some/where"));
}

TEST(LibraryGrid, ThreeColumnsFromEightHundredAndSixtyPixels) {
  EXPECT_EQ(library_grid_columns(859.9f), 2);
  EXPECT_EQ(library_grid_columns(860.0f), 3);
  EXPECT_EQ(library_grid_columns(1400.0f), 3);
  // Ten pixels per column come off the width before it is shared: (860 - 30) / 3 ≈ 276.67, and
  // (600 - 20) / 2 = 290.
  EXPECT_FLOAT_EQ(library_card_width(860.0f, 3), 830.0f / 3.0f);
  EXPECT_FLOAT_EQ(library_card_width(600.0f, 2), 290.0f);
}

// ---- The plan drawing ------------------------------------------------------------------

struct LibraryPlanBox {
  // Inverted limits let the first point set all four. A drawing without points leaves them
  // inverted, with each minimum above its maximum.
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
};
// Measures lower and upper faces together, since the margins hold for the whole stone and not for
// one group.
LibraryPlanBox library_plan_box(const PlanFaces& faces) {
  LibraryPlanBox box;
  for (const auto* group : {&faces.lower, &faces.upper}) {
    for (const PlanOutline& outline : *group) {
      for (const auto& p : outline) {
        box.min_x = std::min(box.min_x, p[0]);
        box.max_x = std::max(box.max_x, p[0]);
        box.min_y = std::min(box.min_y, p[1]);
        box.max_y = std::max(box.max_y, p[1]);
      }
    }
  }
  return box;
}

TEST(LibraryPlanDrawing, UpperAndLowerFacesOfAStoneAndNothingWithout) {
  const std::vector<authoring::LibraryEntry> entries = authoring::builtin_library_entries();
  ASSERT_TRUE(entries[0].solid);
  const geometry::Solid& solid = *entries[0].solid;
  // The square starts at (10, 20) with side 92, so the stone's longer extent is 92 - 24 = 68
  // pixels and its middle is (56, 66).
  const PlanFaces faces = plan_faces(&solid, 10.0f, 20.0f, 92.0f, false);
  EXPECT_FALSE(faces.lower.empty());
  EXPECT_FALSE(faces.upper.empty());
  EXPECT_LT(faces.lower.size() + faces.upper.size(), solid.faces.size()) << "girdle faces are left out";
  // The stone fills the square less a margin of 12 on each side (side < 130).
  const LibraryPlanBox box = library_plan_box(faces);
  EXPECT_NEAR(std::max(box.max_x - box.min_x, box.max_y - box.min_y), 92.0f - 24.0f, 0.5f);
  EXPECT_NEAR((box.min_x + box.max_x) / 2.0f, 10.0f + 46.0f, 0.5f);
  EXPECT_NEAR((box.min_y + box.max_y) / 2.0f, 20.0f + 46.0f, 0.5f);
  // A label moves the drawing 4 pixels down; a large square keeps 20 a side.
  const PlanFaces labelled = plan_faces(&solid, 10.0f, 20.0f, 92.0f, true);
  // The same corner of the same face is compared in both drawings, so the difference is the
  // label's shift alone.
  EXPECT_FLOAT_EQ(labelled.upper[0][0][1], faces.upper[0][0][1] + 4.0f);
  // With the wider margin the longer extent is 160 - 40 = 120 pixels.
  const LibraryPlanBox large = library_plan_box(plan_faces(&solid, 0.0f, 0.0f, 160.0f, false));
  EXPECT_NEAR(std::max(large.max_x - large.min_x, large.max_y - large.min_y), 160.0f - 40.0f, 0.5f);

  // A null solid is accepted and gives no faces, so an entry without a stone can be passed
  // straight in.
  const PlanFaces none = plan_faces(nullptr, 0.0f, 0.0f, 92.0f, false);
  EXPECT_TRUE(none.lower.empty() && none.upper.empty());
}

// ---- The window drawn headless ----------------------------------------------------------

class LibraryWindow : public testing::SynchronousStudio {
 protected:
  void SetUp() override {
    // This override hides the base's SetUp, so it has to be called here for the studio's
    // synchronous setting to take effect.
    SynchronousStudio::SetUp();
    state.open = true;
    state.embedded = true;
    state.embed_size = {1280.0f, 800.0f};
  }
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_library_compare(model, state, counter.evaluator());
    ImGui::Render();
  }

  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  LibraryCompareState state{studio_workers()};
  shell::testing::LibraryCountingEvaluator counter;
};

TEST_F(LibraryWindow, ClosedDrawsAndLoadsNothing) {
  shell::testing::Workstation station;
  // Undoes the opening done in SetUp. The entries are loaded by the first open draw, so here they
  // must stay unloaded.
  state.open = false;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(library_window), nullptr);
  EXPECT_FALSE(state.entries_loaded);
}

TEST_F(LibraryWindow, TheLibraryTabLoadsTheEntriesAndTakesAScan) {
  test_support::TemporaryFolder designs("orvel-lib");
  scan_write(designs.path() / "a.asc", scan_round);
  shell::testing::Workstation station;
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(library_window), nullptr);
  EXPECT_EQ(state.entries.size(), 10u);
  // Pin A starts on the design the workstation is showing, so the comparison has one side chosen
  // before the user picks anything.
  EXPECT_EQ(state.pin_a->id, station.model.shown_design()->id);
  EXPECT_EQ(counter.calls, 0) << "the compare tab evaluates only when shown";

  // Set directly, as press_scan does for a typed folder, which leaves the button out of this test.
  state.pending_folder = designs.path();
  frame(station.model);  // submits; the synchronous slot has the result
  EXPECT_EQ(state.status, "Indexing " + designs.path().string() + "...");
  // The result is taken in on this second frame: the one scanned file joins the 10 entries already
  // there, making 11, and the status changes from indexing to indexed.
  frame(station.model);
  EXPECT_EQ(state.entries.size(), 11u);
  EXPECT_EQ(state.status, "Indexed 1 local design(s) from " + designs.path().string());
}

TEST_F(LibraryWindow, TheCompareTabEvaluatesOncePerChange) {
  shell::testing::Workstation station;
  state.tab = 1;
  frame(station.model);
  // One round of evaluation costs two calls. The unchanged second frame adds none, and the new
  // material repeats the round, giving 4.
  EXPECT_EQ(counter.calls, 2);
  frame(station.model);
  EXPECT_EQ(counter.calls, 2) << "never per frame";
  choose_compare_material(state, 0);
  frame(station.model);
  EXPECT_EQ(counter.calls, 4);
  // The refractive index the evaluator last received shows that the chosen material reached it,
  // which the call count alone would not.
  EXPECT_DOUBLE_EQ(counter.last_ri, 1.544);
}

// The workstation draws the Library in its workspace only, over the dock
// area without the Diagnostics strip.
TEST_F(LibraryPanel, TheWorkstationDrawsTheLibraryInItsWorkspace) {
  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  shell::testing::Workstation station;
  PanelMemory panels;
  // Goes through draw_studio_windows, which decides by workspace whether the library is open, so
  // no test code sets the open flag here.
  const auto studio_frame = [&] {
    ImGui::NewFrame();
    draw_studio_windows(station.model, panels, DockArea{9.0f, 64.0f, 1262.0f, 700.0f});
    ImGui::Render();
  };
  // A frame in the starting workspace comes first, to show that the library neither opens nor
  // loads its entries until its workspace is chosen.
  studio_frame();
  EXPECT_FALSE(panels.library.open);
  EXPECT_FALSE(panels.library.entries_loaded);

  panels.workspace = Workspace::library;
  studio_frame();
  EXPECT_TRUE(panels.library.open);
  EXPECT_TRUE(panels.library.entries_loaded);
  const ImGuiWindow* window = ImGui::FindWindowByName(library_window);
  ASSERT_NE(window, nullptr);
  EXPECT_FLOAT_EQ(window->Pos.x, 9.0f);
  // The expected height comes from studio_height and not from the dock's 700, because the window
  // leaves room for the strip.
  EXPECT_FLOAT_EQ(window->Size.y, studio_height(700.0f));
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
