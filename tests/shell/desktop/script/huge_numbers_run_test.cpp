// Numbers too large for their fields typed into the real program as a user
// types them: each is refused in words at its field, the field keeps its
// value, and the GemCad file exported afterwards keeps the old RI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The refusal row's line of a step's semantics capture.
std::string refusal_line(const fs::path& capture, const std::string& step) {
  const std::string text = read_file(capture / (step + ".semantics.txt"));
  const std::size_t at = text.find(" inspector.refusal|");
  if (at == std::string::npos) return {};
  return text.substr(at, text.find('\n', at) - at);
}

TEST(HugeNumbersRun, NumbersTooLargeAreRefusedAtTheirFieldsAndTheFileKeepsTheOldRi) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "huge_numbers.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << read_file(capture / "manifest.json");

  struct Refused {
    std::string step;
    std::string words;
  };
  const std::string ri = " refused: an RI is a number above 1 and at most 10, such as 1.54; type one.";
  const std::string size = " refused: a size is a number of millimetres above 0, such as 8, for a stone at most 1000 mm "
                           "wide; type one.";
  const std::string blank = "Length refused: type a length, width, and height above zero and at most 1000 design units "
                            "and a gear divisible by 4 (the blank's sides need quarter turns). The length stays 2.0000.";
  const std::vector<Refused> refused{
      {"14-working-ri-1e308-refusal-words", "Working RI" + ri + " The working RI stays 1.54."},
      {"21-designed-ri-1e308-refusal-words", "Designed RI" + ri + " The designed RI stays 1.54."},
      {"28-designed-ri-minus-1e308-refusal-words", "Designed RI" + ri + " The designed RI stays 1.54."},
      {"35-width-1e308-refusal-words", "Width (mm)" + size + " The width stays 8.00."},
      {"42-length-1e308-refusal-words", "Length (mm)" + size + " The length stays 8.00."},
      // The dialog's number field takes no letters: typing 1e308 there gives 1308.
      {"51-blank-length-1308-refusal-words", blank},
      {"54-blank-length-1e308-refusal-words", blank},
  };
  for (const Refused& r : refused) {
    EXPECT_NE(refusal_line(capture, r.step).find("|value=" + r.words + "|"), std::string::npos)
        << r.step << ": " << refusal_line(capture, r.step);
  }
  const std::string file = read_file(capture / "kept.asc");
  EXPECT_NE(file.find("\nI 1.54\n"), std::string::npos) << file;
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
