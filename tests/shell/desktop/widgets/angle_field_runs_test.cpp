// The tier angle's field used in the real program as a user uses it. Its
// text selected, deleted and sent with Enter is refused in words on screen,
// and the field keeps its angle. With the text box in use, Up, Down and
// Page Down step the angle as the field's steppers do, and the keyboard
// stays on the field instead of walking on to the next control. With a
// committed value in the box, Ctrl+Z and Ctrl+Shift+Z take the history's
// steps, and the strip's Undo and Redo take exactly one each, whatever the
// box held.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

TEST(AngleFieldRuns, EachScriptOfTheAngleFieldPasses) {
  struct Run {
    std::string script;
    std::string step;      // a step whose semantics must hold `holds`; empty for none
    std::string holds;
    std::string design;    // a design file beside the scripts to import; empty for none
  };
  const std::vector<Run> runs{
      // Enter sent the empty text: the refusal keeps it, no draft of a number.
      {"emptied_angle.json", "08-empty-angle-refused", "code=invalid_numeric_input", ""},
      {"angle_keys.json", "", "", ""},
      {"undo_from_a_box.json", "", "", "small_round.asc"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.script);
    const Driver driver;
    const fs::path capture = driver.home() / "capture";
    std::vector<std::string> more;
    if (!run.design.empty()) more = {"--import-design", (run_scripts / run.design).string()};
    const Ended ended = run_script(driver, run_scripts / run.script, capture, more);
    ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
    EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out << read_file(capture / "manifest.json");
    if (run.step.empty()) continue;
    const std::string semantics = read_file(capture / (run.step + ".semantics.txt"));
    EXPECT_NE(semantics.find(run.holds), std::string::npos) << semantics;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
