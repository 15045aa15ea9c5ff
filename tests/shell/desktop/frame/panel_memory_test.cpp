// The panels' memory: what a fresh one holds, and that replacing or
// destroying it while a studio worker runs neither waits for the worker nor
// lets its result reach a panel. Workers are held at latches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/slot_gate.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using namespace std::chrono_literals;

// Each test starts and ends with no studio worker running. studio_workers() is shared by the whole
// process, so a worker left over from one test would upset the live() counts and running() names
// the next one checks. The mode guard is a member, so it is built before SetUp and outlives
// TearDown.
class PanelMemoryTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no count is checked against a
  // stranger's worker.
  void SetUp() override { ASSERT_TRUE(studio_workers()->wait(5000ms)); }
  // A test must open its gate before it ends, or its held workers use up the five seconds and fail
  // here.
  void TearDown() override { EXPECT_TRUE(studio_workers()->wait(5000ms)); }
  SlotModeGuard mode{true};
};

// A folder scan that waits at the gate.
auto held_scan(SlotGate gate) {
  // The gate is captured by copy, because a worker may still be inside wait() when the test's own
  // SlotGate goes out of scope.
  return [gate] {
    gate.latch->wait();
    FolderScanResult result;
    result.folder = "late";
    return result;
  };
}

TEST_F(PanelMemoryTest, AFreshMemoryShowsTheDesignWorkspaceWithEveryStudioClosed) {
  const PanelMemory panels;
  EXPECT_EQ(panels.workspace, Workspace::design);
  const StudioWindow* studios[] = {&panels.cut_studio, &panels.optics, &panels.rough, &panels.library, &panels.bench};
  for (const StudioWindow* studio : studios) {
    EXPECT_FALSE(studio->open);
    EXPECT_FALSE(studio->embedded);
  }
  EXPECT_FALSE(panels.rough.environment_read || panels.cut_studio.environment_read || panels.bench.environment_read ||
               panels.library.environment_read || panels.optics.environment_read);
  // The defaults the studios start from.
  EXPECT_DOUBLE_EQ(panels.cut_studio.refractive_index, 1.54);
  EXPECT_DOUBLE_EQ(panels.cut_studio.pavilion_angle, 41.5);
  EXPECT_DOUBLE_EQ(panels.cut_studio.crown_angle, 32.0);
  EXPECT_DOUBLE_EQ(panels.cut_studio.table_width, 56.0);
  EXPECT_EQ(panels.cut_studio.gear, 96);
  EXPECT_EQ(panels.cut_studio.fold, 8);
  EXPECT_TRUE(panels.cut_studio.regenerate);
  EXPECT_EQ(panels.bench.lap, 1);
  EXPECT_EQ(panels.bench.machine.index_gear, 96u);
  EXPECT_DOUBLE_EQ(panels.bench.machine.critical_angle_margin_deg, 2.0);
  EXPECT_EQ(panels.rough.preset, authoring::RoughPreset::alluvial_pebble);
  EXPECT_DOUBLE_EQ(panels.rough.preset_size_mm, 12.0);
  EXPECT_DOUBLE_EQ(panels.rough.placement.width_mm, 6.0);
  EXPECT_DOUBLE_EQ(panels.rough.placement.clearance_mm, 0.15);
  EXPECT_TRUE(panels.rough.show_envelope);
  EXPECT_TRUE(panels.rough.fit_stale);
  EXPECT_FALSE(panels.rough.rough.has_value());
  EXPECT_FALSE(panels.rough.pending_path || panels.library.pending_folder || panels.optics.pending_obj_path ||
               panels.optics.pending_stl_path);
  EXPECT_FALSE(panels.drop_hover);
  EXPECT_TRUE(panels.notice_text.empty());
  EXPECT_FLOAT_EQ(panels.notice_seconds, 0.0f);
}

TEST_F(PanelMemoryTest, MoveAssignedWhileAWorkerRunsNothingIsPolledAfterwards) {
  PanelMemory panels;
  // Moved off the default, so that the assignment below has something visible to reset.
  panels.workspace = Workspace::library;
  SlotGate gate;
  panels.library.scan.submit(held_scan(gate));
  // Without this check, the idle slot after the assignment would prove nothing: the scan might
  // never have been pending.
  ASSERT_TRUE(panels.library.scan.busy());
  panels = PanelMemory();
  EXPECT_EQ(panels.workspace, Workspace::design);
  // The worker is still held at the latch here, so the slot is idle because it let go of the work,
  // not because the work ended.
  EXPECT_FALSE(panels.library.scan.busy());
  gate.open();
  // The late result must exist before the poll; otherwise an empty poll could just mean the scan
  // had not finished.
  ASSERT_TRUE(studio_workers()->wait(5000ms));
  EXPECT_EQ(panels.library.scan.poll(), std::nullopt);
  EXPECT_FALSE(panels.library.scan.busy());

  // The memory's slots still work after the assignment.
  studio_async_flag() = false;
  // With the async flag off, the result is there at the very next poll, with no wait in between.
  panels.library.scan.submit([] { return FolderScanResult{"now", {}, true}; });
  const std::optional<FolderScanResult> polled = panels.library.scan.poll();
  ASSERT_TRUE(polled.has_value());
  EXPECT_EQ(polled->folder, "now");
}

TEST_F(PanelMemoryTest, DestroyedWhileAWorkerRunsReturnsAtOnce) {
  // Held by pointer so that reset() destroys the memory at a chosen point, while the gate is still
  // shut.
  auto panels = std::make_unique<PanelMemory>();
  SlotGate gate;
  panels->library.scan.submit(held_scan(gate));
  panels->rough.ranking.submit([gate] {
    gate.latch->wait();
    return std::vector<authoring::RoughCutCandidate>{};
  });
  // One worker for each submit: the folder scan and the ranking, both stopped at the same gate.
  ASSERT_EQ(studio_workers()->live(), 2u);
  panels.reset();
  // Had the destruction waited for its workers it could not have returned:
  // they are still held at the gate.
  EXPECT_EQ(studio_workers()->live(), 2u);
  gate.open();
}

TEST_F(PanelMemoryTest, RunningWorkersAreNamedByWhatTheyCompute) {
  PanelMemory panels;
  SlotGate gate;
  EXPECT_EQ(studio_workers()->running(), "");
  panels.library.scan.submit(held_scan(gate));
  EXPECT_EQ(studio_workers()->running(), "library folder scan");
  panels.rough.ranking.submit([gate] {
    gate.latch->wait();
    return std::vector<authoring::RoughCutCandidate>{};
  });
  // The order of the two names is left open, so each is looked for on its own.
  const std::string both = studio_workers()->running();
  EXPECT_NE(both.find("library folder scan"), std::string::npos) << both;
  EXPECT_NE(both.find("best-cut ranking"), std::string::npos) << both;
  gate.open();
  ASSERT_TRUE(studio_workers()->wait(5000ms));
  EXPECT_EQ(studio_workers()->running(), "");
}

// The handler would end the child with 99, so a code of 7 shows that it was skipped. This runs
// outside the fixture, as it starts no worker.
TEST(StudioShutdown, LeavingWithWorkRunningSkipsExitHandlers) {
  // The threadsafe style starts the test program afresh for the child instead of going on from a
  // fork, which matters in a process that has had worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exit handler that ran would change the exit code.
  EXPECT_EXIT(
      {
        std::atexit([] { std::_Exit(99); });
        leave_studio_work_running(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
