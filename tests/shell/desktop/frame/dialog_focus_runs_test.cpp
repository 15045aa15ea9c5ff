// Dialogs closed in the real program as a user closes them: Escape, Cancel
// or Create over the facet table, a row of the project tree, the tier's
// angle box and the viewport. The keyboard comes back where it was when
// the dialog opened, and the next key walks the table, walks the tree or
// steps the angle from there; Create takes it to the new design's row.
// Dialogs and menus opened by their keys over a text typed in the Designed
// RI's box and not yet sent: the field takes the text, or refuses it in
// its own words, before anything opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

TEST(DialogFocusRuns, ClosingADialogGivesTheKeyboardBackWhereItWas) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "dialog_focus_return.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u)
      << ended.out << read_file(capture / "manifest.json");
}

TEST(DialogFocusRuns, ADialogOpenedOverATypedTextComesAfterTheFieldHasIt) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "dialog_over_typed_text.json", capture,
                                 {"--import-design", (run_scripts / "pc01006.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u)
      << ended.out << read_file(capture / "manifest.json");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
