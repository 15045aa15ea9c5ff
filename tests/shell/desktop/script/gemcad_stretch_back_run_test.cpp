// The public 64-gear brilliant stretched in the real program as a user
// stretches it, to L/W 5 and to 8, each exported as GemCad and the file read
// back: the same design, step by step. On the way an L/W past the bound and
// one below 1 are refused at the box, which keeps its ratio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The number of tier records of a GemCad file.
std::size_t tier_records(const std::string& text) {
  std::size_t count = text.starts_with("a ") ? 1 : 0;
  for (std::size_t at = text.find("\na "); at != std::string::npos; at = text.find("\na ", at + 1)) ++count;
  return count;
}

TEST(GemcadStretchBackRun, TheBrilliantStretchedToFiveAndEightReadsBackFromItsFile) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "gemcad_stretch_back.json", capture,
                                 {"--import-design", (run_scripts / "pc01006.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << read_file(capture / "manifest.json");
  // The stretch splits the brilliant's tiers: more steps than its seven,
  // every one of them in the file once.
  for (const char* name : {"stretched-5.asc", "stretched-8.asc"}) {
    const std::string file = read_file(capture / name);
    EXPECT_GT(tier_records(file), 7u) << name << "\n" << file;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
