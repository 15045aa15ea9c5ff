// The command line through the real executable: what is accepted, what is
// refused with 64 and the exact error line, and the immediate answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// Runs the real program through Driver with one argument vector at a time and compares its exit
// code, standard output and standard error with the exact text expected. A table covers the limits
// and the refusals, and single tests cover the requests that are answered at once. Two tests also
// call read_command_line inside the test process, because the parsed options can be read field by
// field there. Each test makes its own Driver, so no run sees a home folder that another test has
// used.
struct LineCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::string err;
};

// The table's rows register as Table/CommandLine, so the plain TESTs below can use the suite name
// CommandLine without this fixture.
class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, EndsWithItsCodeAndErrorLine) {
  const Driver driver;
  const LineCase& c = GetParam();
  const Ended ended = driver.run(c.arguments);
  EXPECT_EQ(ended.exit_code, c.exit_code);
  EXPECT_EQ(ended.err, c.err);
  // Output is compared only for a refusal; an accepted row may write lines of its own, which this
  // table leaves unread.
  if (c.exit_code == 64) {
    EXPECT_EQ(ended.out, "") << "a refused command line runs nothing";
  }
}

// Standard error is compared whole, so each expected text carries its newline and nothing may come
// before or after it.
const std::string frames_error = "invalid --frames value\n";
const std::string size_error = "invalid --window-size value (use WIDTHxHEIGHT)\n";
const std::string loss_error = "invalid --inject-gpu-loss value\n";
// A row appends the offending argument and the newline. An option that lacks its value, such as a
// final "--project", gets the same words as an unknown one.
const std::string unknown = "unknown or incomplete option: ";

// Limits are tested from both sides: 1000 frames pass and 1001 do not, 320x240 passes while
// 319x600 fails by its width and 800x239 by its height. Numbers must be plain digits to the end,
// so "12x", "+5" and " 5" are refused, and 99999999999, too large for a 32-bit integer, must be
// refused and not wrapped. Cases are named by position from Case0, so a row put in the middle
// renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        LineCase{{"--smoke", "--frames", "0"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "1"}, 0, ""},
        // The largest count is accepted; "--stamp" then ends the run at once, so
        // the check does not wait for a thousand frames.
        LineCase{{"--smoke", "--frames", "1000", "--stamp"}, 0, ""},
        LineCase{{"--smoke", "--frames", "1001", "--stamp"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "1001"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "12x"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "-5"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "+5"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", " 5"}, 64, frames_error},
        LineCase{{"--smoke", "--frames", "99999999999"}, 64, frames_error},
        LineCase{{"--smoke", "--window-size", "1920x1080"}, 0, ""},
        LineCase{{"--smoke", "--window-size", "320x240"}, 0, ""},
        LineCase{{"--smoke", "--window-size", "7680x4320"}, 0, ""},
        LineCase{{"--smoke", "--window-size", "319x600"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "800x239"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "7681x600"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "1920X1080"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "1920x"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "x1080"}, 64, size_error},
        LineCase{{"--smoke", "--window-size", "1920"}, 64, size_error},
        LineCase{{"--smoke", "--inject-gpu-loss", "0"}, 0, ""},
        LineCase{{"--smoke", "--inject-gpu-loss", "-1"}, 64, loss_error},
        LineCase{{"--smoke", "--project"}, 64, unknown + "--project\n"},
        LineCase{{"--smoke", ""}, 64, unknown + "\n"},
        LineCase{{"--smoke", "--frames=3"}, 64, unknown + "--frames=3\n"},
        LineCase{{"--smoke", "-h"}, 64, unknown + "-h\n"},
        LineCase{{"--smoke", "--Smoke"}, 64, unknown + "--Smoke\n"},
        LineCase{{"--smoke", "--he"}, 64, unknown + "--he\n"},
        // A value is the next argument whatever it looks like.
        LineCase{{"--smoke", "--layout", "--help"}, 0, ""},
        // The first error wins; nothing after it is looked at.
        LineCase{{"--frames", "0", "--window-size", "1"}, 64, frames_error},
        LineCase{{"--smoke", "bogus", "--stamp"}, 64, unknown + "bogus\n"},
        LineCase{{"--smoke", "--inject-start-failure", "nowhere"}, 64,
                 "invalid --inject-start-failure value\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CommandLine, AnImmediateRequestStopsReadingTheRest) {
  const Driver driver;
  // Had "bogus" been read, the run would end with 64 as an unknown option. The output is the stamp
  // alone, so the earlier "--smoke" starts no run either.
  const Ended ended = driver.run({"--smoke", "--stamp", "bogus"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.out, std::string(build_stamp()) + "\n");
  EXPECT_EQ(ended.err, "");
}

TEST(CommandLine, HelpPrintsTheUsageText) {
  const Driver driver;
  const Ended ended = driver.run({"--help"});
  EXPECT_EQ(ended.exit_code, 0);
  // The comparison is byte for byte, so a change to the usage wording needs the same change in the
  // golden file.
  EXPECT_EQ(ended.out, golden("usage.txt"));
  EXPECT_EQ(ended.err, "");
}

TEST(CommandLine, ListTermsPrintsTheWordingRegistry) {
  const Driver driver;
  const Ended ended = driver.run({"--smoke", "--list-terms", "bogus"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(ended.out, golden("list_terms.txt"));
  // One line per code that is not internal: the name, a blank, the kind, a
  // tab, the words (none for codes their raiser words).
  for (const std::string& line : ended.out_lines) {
    // The first blank and the first tab are what count, since the words after the tab may hold
    // blanks of their own.
    const auto blank = line.find(' ');
    const auto tab = line.find('\t');
    // Both positions must be real before they are used in arithmetic, because npos would cut out
    // the wrong piece.
    ASSERT_NE(blank, std::string::npos) << line;
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_LT(blank, tab) << line;
    // The kind lies between the two marks: in "ab note<tab>x" the blank is at 2 and the tab at 7,
    // so substr(3, 4) gives "note".
    EXPECT_NE(line.substr(blank + 1, tab - blank - 1), "internal") << line;
  }
}

TEST(CommandLine, StampIsSixtyFourLowerCaseHexadecimalDigits) {
  const Driver driver;
  const Ended ended = driver.run({"--stamp"});
  EXPECT_EQ(ended.exit_code, 0);
  // 64 digits and the newline make 65. A shorter output stops the test here, as back() on an empty
  // string is undefined.
  ASSERT_EQ(ended.out.size(), 65u) << ended.out;
  EXPECT_EQ(ended.out.back(), '\n');
  // The search gives the index of the first character that is no digit; 64 means that the newline
  // is the first one.
  EXPECT_EQ(ended.out.find_first_not_of("0123456789abcdef"), 64u) << ended.out;
  EXPECT_EQ(ended.out, std::string(build_stamp()) + "\n");
  EXPECT_EQ(Options{}.build_stamp, build_stamp());
}

TEST(CommandLine, AnErrorBeforeAnImmediateRequestWins) {
  const Driver driver;
  // The same two requests the other way round would print the help, since reading stops at
  // whichever comes first.
  const Ended ended = driver.run({"--frames", "0", "--help"});
  EXPECT_EQ(ended.exit_code, 64);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, frames_error);
}

TEST(CommandLine, NoArgumentsRunsWithTheDefaults) {
  // The namespace is spelled out because CommandLine alone names the test fixture here.
  const desktop_app::CommandLine line = desktop_app::read_command_line({});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.immediate, desktop_app::Immediate::none);
  EXPECT_EQ(line.options.frames, 3);
  EXPECT_EQ(line.options.locale, "en-US");
  EXPECT_EQ(line.options.window_width, 0);
  EXPECT_EQ(line.options.window_height, 0);
  // The default is a value the table refuses when typed, while 0 is accepted, so leaving the
  // option out cannot be confused with giving it.
  EXPECT_EQ(line.options.inject_gpu_loss, -1);
  EXPECT_FALSE(line.options.smoke);
  EXPECT_TRUE(line.options.crash_note.empty());

  const Driver driver;
  // The type is written out because a bare {} would fit both overloads of run, the one for Launch
  // and the one for a vector.
  const Ended ended = driver.run(std::vector<std::string>{});
  EXPECT_EQ(ended.exit_code, 0);
  // beyond_start drops the lines of a healthy start, so an empty list means that the run had
  // nothing else to report.
  EXPECT_EQ(beyond_start(ended), std::vector<nlohmann::json>{}) << ended.out;
  EXPECT_EQ(ended.err, "");
}

TEST(CommandLine, EveryValueLandsInItsFieldUnchanged) {
  const std::vector<std::string_view> arguments{
      "--smoke", "--force-no-display", "--software-renderer", "--inject-gpu-loss-unrecoverable",
      "--preview-material", "spinel", "--viewport-mode", "wireframe", "--locale", "fr-FR",
      "--inject-start-failure", "not checked here", "--project", "a/p.korvand",
      "--import-design", "d.asc", "--layout", "l.txt", "--ui-script", "s.txt", "--capture-dir",
      "cap", "--crash-note", "note.json", "--performance-trace", "t.json",
      "--performance-bundle", "out/perf", "--frames", "7", "--frames", "9", "--inject-gpu-loss",
      "4", "--window-size", "800x600"};
  const desktop_app::CommandLine line = desktop_app::read_command_line(arguments);
  ASSERT_EQ(line.error, "");
  const Options& o = line.options;
  EXPECT_TRUE(o.smoke && o.force_no_display && o.software_renderer &&
              o.inject_gpu_loss_unrecoverable);
  EXPECT_EQ(o.preview_material, "spinel");
  EXPECT_EQ(o.viewport_mode, "wireframe");
  EXPECT_EQ(o.locale, "fr-FR");
  // The reader keeps this text as it stands. The table's last row shows the whole program refusing
  // an unknown name with 64, so that check comes after read_command_line.
  EXPECT_EQ(o.inject_start_failure, "not checked here");
  EXPECT_EQ(o.project, "a/p.korvand");
  EXPECT_EQ(o.import_design, "d.asc");
  EXPECT_EQ(o.layout, "l.txt");
  EXPECT_EQ(o.ui_script, "s.txt");
  EXPECT_EQ(o.capture_dir, "cap");
  EXPECT_EQ(o.crash_note, "note.json");
  EXPECT_EQ(o.performance_trace, "t.json");
  EXPECT_EQ(o.performance_bundle, "out/perf");
  EXPECT_EQ(o.frames, 9) << "a repeated option overwrites the earlier value";
  EXPECT_EQ(o.inject_gpu_loss, 4);
  EXPECT_EQ(o.window_width, 800);
  EXPECT_EQ(o.window_height, 600);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
