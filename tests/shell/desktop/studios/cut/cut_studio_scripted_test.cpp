// The Cut Studio on the real program, opened at start on the emerald step
// cut, against reviewed goldens. The studio window has no nodes of its own:
// the script clicks it by position and reads its effect in the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

struct CutStudioRun {
  Driver driver;
  fs::path capture = driver.home() / "capture";
  std::vector<std::string> compared;

  explicit CutStudioRun(const std::string& name) {
    const Ended ended = run_script(driver, run_scripts / (name + ".json"), capture, {}, {"ORVEL_OPEN_CUT_STUDIO=emerald"});
    EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
    EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
    compared = compare_with_goldens(capture, name, FreshIdMask{});
  }

  bool has_design(const std::string& step) const {
    return read_file(capture / (step + ".semantics.txt")).find("|tree_item|name=Emerald Step Cut|") != std::string::npos;
  }
};

TEST(CutStudioScripted, CreateDesignAddsTheEmeraldToTheProjectTree) {
  const CutStudioRun run("cut_studio_create");
  EXPECT_EQ(run.compared.size(), 5u);
  EXPECT_FALSE(run.has_design("01-wait"));
  EXPECT_TRUE(run.has_design("02-click-in-cut-studio-preforms-parametric-families"));
}

TEST(CutStudioScripted, CreateAndOpenSwitchesToTheLabOnTheNewDesign) {
  const CutStudioRun run("cut_studio_lab");
  EXPECT_EQ(run.compared.size(), 7u);
  EXPECT_FALSE(run.has_design("03-click-in"));
  EXPECT_TRUE(run.has_design("04-click-in-cut-studio-preforms-parametric-families"));
  // Only the image tells the Optical Lab took over, in the chosen material.
  EXPECT_NE(read_file(run.capture / "03-click-in.png"),
            read_file(run.capture / "04-click-in-cut-studio-preforms-parametric-families.png"));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
