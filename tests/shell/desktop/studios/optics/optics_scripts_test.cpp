// Scripted runs of the Optical Lab on the offscreen driver with the software
// presenter, the screen audit judging every step. The lab's window has no
// semantic nodes: the captures show its judges, heat map and matrix rows
// (reviewed by eye when a golden is accepted), the goldens hold the tree,
// and what the lab does to the Work is read from the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

struct LabRun {
  const char* script;
  const char* opened;  // ORVEL_OPEN_OPTICS_LAB
  bool brilliant;
};

Ended run_lab(const Driver& driver, const LabRun& run, const fs::path& capture) {
  std::vector<std::string> more;
  if (run.brilliant) more = {"--import-design", (run_scripts / "brilliant-193.asc").string()};
  return run_script(driver, run_scripts / (std::string(run.script) + ".json"), capture, more,
                    {std::string("ORVEL_OPEN_OPTICS_LAB=") + run.opened});
}

// The lab opened at start on the judges and on the matrix, over the
// starter and over the 193-facet brilliant: every step passes the audit,
// the tree matches its golden, and the right pane differs between the two.
TEST(OpticsScripts, TheLabOpenedAtStartPassesTheAuditOnBothDesigns) {
  const Driver driver;
  const std::vector<std::pair<LabRun, LabRun>> pairs{
      {{"optics_lab", "1", false}, {"optics_matrix", "matrix", false}},
      {{"optics_lab_brilliant", "1", true}, {"optics_matrix_brilliant", "matrix", true}},
  };
  for (const auto& [judges, matrix] : pairs) {
    for (const LabRun& run : {judges, matrix}) {
      const fs::path capture = driver.home() / run.script;
      const Ended ended = run_lab(driver, run, capture);
      ASSERT_EQ(ended.exit_code, 0) << run.script << ended.out << ended.err;
      EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << run.script;
      EXPECT_EQ(compare_with_goldens(capture, run.script).size(), 3u) << run.script;
      EXPECT_EQ(read_file(capture / "manifest.json").find("screen_differs_from_tree:"), std::string::npos);
    }
    // The tree is the same either way; only the drawing tells which tab.
    EXPECT_NE(read_file(driver.home() / judges.script / "01-wait.png"),
              read_file(driver.home() / matrix.script / "01-wait.png"))
        << judges.script;
  }
}

// A heat-map cell clicked by its place in the lab's window, then "Apply
// Angles": both tiers take the cell's angles in one undoable step, and one
// undo brings both back with nothing left to undo.
TEST(OpticsScripts, ApplyAnglesOnAClickedCellIsOneUndoStep) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_lab(driver, {"optics_apply", "1", false}, capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  EXPECT_EQ(compare_with_goldens(capture, "optics_apply").size(), 19u);
  // The judges were analysed again for the new angles.
  EXPECT_NE(read_file(capture / "04-a-chosen-cell-changes-nothing-yet.png"),
            read_file(capture / "06-pavilion-mains-at-the-cell-s-angle.png"));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
