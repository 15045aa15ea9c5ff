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

  // The text of `field` ("name", "description") on node `id`'s line of a
  // step's semantics text; empty when the node or the field is missing.
  std::string field(const std::string& step, const std::string& id, const std::string& name) const {
    const std::string text = read_file(capture / (step + ".semantics.txt"));
    const std::size_t line = text.find(" " + id + "|");
    if (line == std::string::npos) return {};
    const std::size_t end = text.find('\n', line);
    const std::size_t at = text.find("|" + name + "=", line);
    if (at == std::string::npos || at > end) return {};
    const std::size_t from = at + name.size() + 2;
    return text.substr(from, text.find('|', from) - from);
  }

  // The window names as its latest change the one the strip's Undo undoes.
  void expect_latest_change_named(const std::string& step) const {
    const std::string undo = field(step, "strip.command.edit.undo", "name");
    ASSERT_TRUE(undo.starts_with("Undo ")) << undo;
    EXPECT_EQ(field(step, "window.project", "description"),
              "Changes not saved yet; the latest: " + undo.substr(5) + ".");
  }
};

TEST(CutStudioScripted, CreateDesignAddsTheEmeraldToTheProjectTree) {
  const CutStudioRun run("cut_studio_create");
  EXPECT_EQ(run.compared.size(), 5u);
  EXPECT_FALSE(run.has_design("01-wait"));
  EXPECT_TRUE(run.has_design("02-click-in-cut-studio-preforms-parametric-families"));
  run.expect_latest_change_named("02-click-in-cut-studio-preforms-parametric-families");
}

TEST(CutStudioScripted, CreateAndOpenSwitchesToTheLabOnTheNewDesign) {
  const CutStudioRun run("cut_studio_lab");
  EXPECT_EQ(run.compared.size(), 7u);
  EXPECT_FALSE(run.has_design("03-click-in"));
  EXPECT_TRUE(run.has_design("04-click-in-cut-studio-preforms-parametric-families"));
  run.expect_latest_change_named("04-click-in-cut-studio-preforms-parametric-families");
  run.expect_latest_change_named("06-the-new-design-is-current");
  // Only the image tells the Optical Lab took over, in the chosen material.
  EXPECT_NE(read_file(run.capture / "03-click-in.png"),
            read_file(run.capture / "04-click-in-cut-studio-preforms-parametric-families.png"));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
