// The viewport's arrow keys through the real program: they turn the view
// while the viewport holds the keyboard, and not while a popup of its
// toolbar is open over it, whose keys are its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A narrow window, so that the toolbar keeps some of its settings under
// "More": the viewport clicked, Left, "More" opened, Left twice, Escape,
// Left.
TEST(ViewportKeysScript, TheArrowsTurnTheViewButNotBehindTheToolbarsPopup) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "viewport_popup_keys";
  const Ended ended = run_script(driver, run_scripts / "viewport_popup_keys.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  const nlohmann::json& steps = manifest.at("steps");
  ASSERT_EQ(steps.size(), 8u);
  const auto image = [&](std::size_t step) {
    return read_file(capture / steps.at(step - 1).at("image").get<std::string>());
  };
  EXPECT_NE(image(2), image(1)) << "Left turns the view";
  EXPECT_EQ(image(4), image(3)) << "Left in the open popup";
  EXPECT_EQ(image(5), image(3)) << "Left again in the open popup";
  EXPECT_EQ(image(6), image(2)) << "Escape closes the popup and leaves the view as it was";
  EXPECT_NE(image(7), image(6)) << "Left turns the view again";
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
