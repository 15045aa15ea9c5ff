// The tier angle emptied in the real program: its text selected, deleted
// and sent with Enter is refused in words on screen, and the field keeps
// its angle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

TEST(EmptiedFieldRun, EnterOnTheEmptiedAngleIsRefusedInWordsOnScreen) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "emptied_angle.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
  // Enter sent the empty text: the refusal keeps it, no draft of a number.
  const std::string refused = read_file(capture / "08-empty-angle-refused.semantics.txt");
  EXPECT_NE(refused.find("code=invalid_numeric_input"), std::string::npos) << refused;
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
