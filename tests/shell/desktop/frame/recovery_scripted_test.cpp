// The real program started on a project beside its autosave, against
// reviewed goldens: the offer of a newer autosave is drawn with its button
// and taken by a click, and a damaged autosave is named on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "project/project.hpp"
#include "shell/desktop/ui_script_goldens.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/damaged_autosave.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The project's folder lies in the run's fresh home; the goldens name it
// "{home}".
std::function<std::string(const std::string&)> home_masked(const fs::path& home) {
  return [home = home.string()](const std::string& text) {
    std::string masked = text;
    for (std::size_t at = masked.find(home); at != std::string::npos; at = masked.find(home, at)) {
      masked.replace(at, home.size(), "{home}");
    }
    return masked;
  };
}

struct RecoveryRun {
  Driver driver;
  fs::path capture = driver.home() / "capture";
  fs::path project = driver.home() / "plan.korvand";
  std::vector<std::string> compared;

  // The starter saved with its first tier at 0.7 rad and, when `newer`, an
  // autosave beside it at 0.9 rad; else an autosave that is no archive.
  void prepare(bool newer) {
    shell::testing::Workstation work;
    // The id, not the tier: each change replaces the design it was read from.
    const base::TierId tier = work.application.current_design()->tiers.front().id;
    ASSERT_TRUE(work.application.set_tier_angle(tier, 0.7, std::nullopt, true));
    ASSERT_TRUE(work.application.save(project, {}));
    if (newer) {
      ASSERT_TRUE(work.application.set_tier_angle(tier, 0.9, std::nullopt, true));
      ASSERT_TRUE(work.application.autosave(project, {}));
      return;
    }
    ASSERT_NO_FATAL_FAILURE(test_support::write_damaged_autosave(project));
  }

  void run(const std::string& name) {
    const Ended ended = run_script(driver, run_scripts / (name + ".json"), capture, {"--project", project.string()});
    EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
    EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
    compared = compare_with_goldens(capture, name, home_masked(driver.home()));
  }

  std::string text(const std::string& step) const { return read_file(capture / (step + ".semantics.txt")); }
  // The line of node `id` in a step's semantics text, or "" when it has none.
  std::string line(const std::string& step, const std::string& id) const {
    const std::string all = text(step);
    const std::size_t at = all.find(" " + id + "|");
    if (at == std::string::npos) return {};
    return all.substr(at + 1, all.find('\n', at) - at - 1);
  }
};

TEST(RecoveryScripted, TheOfferIsDrawnAndTakenByAClick) {
  RecoveryRun run;
  run.prepare(true);
  run.run("recovery");
  EXPECT_EQ(run.compared.size(), 12u);
  // The button was drawn on the first frame, and the click took the autosave.
  const std::string button = run.line("01-wait", "notice.recovery.accept");
  EXPECT_NE(button.find("|name=Accept recovery|"), std::string::npos) << button;
  EXPECT_EQ(button.find("bounds=undrawn"), std::string::npos) << button;
  EXPECT_FALSE(fs::exists(project::autosave_path(run.project)));
}

TEST(RecoveryScripted, ADamagedAutosaveIsNamedOnScreen) {
  RecoveryRun run;
  run.prepare(false);
  run.run("recovery_damaged");
  EXPECT_EQ(run.compared.size(), 7u);
  const std::string notice = run.line("01-wait", "notice.recovery");
  EXPECT_NE(notice.find("|name=Damaged autosave|value=damaged|"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("bounds=undrawn"), std::string::npos) << notice;
  // Nothing was recovered, and the damaged file is left for the user.
  EXPECT_TRUE(fs::exists(project::autosave_path(run.project)));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
