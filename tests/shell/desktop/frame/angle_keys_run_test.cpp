// The tier angle stepped from the keyboard in the real program: with the
// text box in use, Up, Down and Page Down step the angle as the field's
// steppers do, and the keyboard stays on the field instead of walking on
// to the next control.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

TEST(AngleKeysRun, ArrowsAndPageKeysStepTheAngleAndKeepTheKeyboardOnTheField) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "angle_keys.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out << read_file(capture / "manifest.json");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
