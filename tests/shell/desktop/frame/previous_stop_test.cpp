// The words of the last-stop notice, from the note's fields and from whole
// note texts, damaged ones included.
#include <gtest/gtest.h>

#include <string>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "support/mutation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::PreviousStop;
using detail::StopWords;

// Expected whenever no outside module is blamed, which includes notes whose code is not
// recognised.
const std::string terminal_advice =
    "If it happens again, start Korvand from a terminal (on Windows, Command Prompt) and send the "
    "lines it prints with your report.";
// Expected when the fault is laid to a module from outside, whether the code says so or only the
// outside flag does.
const std::string foreign_advice =
    "Turning that program off for Korvand, or adding Korvand to its exclusions, may stop this "
    "happening again.";

// Both parts are filled by position. The stop takes its code, module path, outside flag and stage,
// in that order; the words take the message, then the advice.
struct WordsCase {
  PreviousStop stop;
  StopWords words;
};

class StopWordsTable : public ::testing::TestWithParam<WordsCase> {};

// The comparison covers message and advice together, so a right message with the wrong advice
// fails.
TEST_P(StopWordsTable, WordsTheStop) {
  EXPECT_EQ(detail::previous_stop_words(GetParam().stop), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopWordsTable,
    ::testing::Values(
        WordsCase{{"desktop_crashed", "", false, "gpu_device"},
                  {"The last time Korvand ran, it stopped unexpectedly during start-up.",
                   terminal_advice}},
        WordsCase{{"desktop_crashed", "", false, "running"},
                  {"The last time Korvand ran, it stopped unexpectedly while in use.",
                   terminal_advice}},
        WordsCase{{"desktop_crashed", "", false, ""},
                  {"The last time Korvand ran, it stopped unexpectedly during start-up.",
                   terminal_advice}},
        WordsCase{{"foreign_fault", "/opt/hooks/libhook.so", false, "running"},
                  {"The last time Korvand ran, a fault in libhook.so came just before it "
                   "stopped, while in use. libhook.so is not part of Korvand or the system: "
                   "another program put it into Korvand's process.",
                   foreign_advice}},
        WordsCase{{"foreign_fault", "C:\\hooks\\hook.dll", true, "window"},
                  {"The last time Korvand ran, a fault in hook.dll came just before it stopped, "
                   "during start-up. hook.dll is not part of Korvand or the system: another "
                   "program put it into Korvand's process.",
                   foreign_advice}},
        WordsCase{{"desktop_crashed", "", true, "running"},
                  {"The last time Korvand ran, it stopped while in use because of a fault in an "
                   "unknown module. That module is not part of Korvand or the system: another "
                   "program put it into Korvand's process.",
                   foreign_advice}},
        WordsCase{{"Desktop_crashed", "", false, "running"},
                  {"The last time Korvand ran, it stopped without saying why.", terminal_advice}},
        WordsCase{{"", "", false, ""},
                  {"The last time Korvand ran, it stopped without saying why.",
                   terminal_advice}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(StopNotice, TheDetailNamesTheNoteLineOrSaysItIsUnreadable) {
  const auto crashed = detail::stop_notice(golden("crash_running.txt"));
  EXPECT_EQ(crashed.detail_message,
            "The last time Korvand ran, it stopped unexpectedly while in use. (desktop_crashed: "
            "Korvand stopped: signal SIGSEGV in an unknown module while running.)");
  // The dialog puts the advice after a blank line and leaves out the note's own line, which only
  // the detail carries.
  EXPECT_EQ(crashed.dialog_message,
            "The last time Korvand ran, it stopped unexpectedly while in use.\n\n" +
                terminal_advice);
  // Text that is not JSON still gives a full notice, with the wording for an unknown code.
  EXPECT_EQ(detail::stop_notice("garbage").detail_message,
            "The last time Korvand ran, it stopped without saying why. (its line unreadable)");
  // The code is still used when the message is empty; only the bracketed part falls back to
  // unreadable. With no stage given, the words say start-up.
  EXPECT_EQ(detail::stop_notice(R"({"code":"desktop_crashed","message":""})").detail_message,
            "The last time Korvand ran, it stopped unexpectedly during start-up. (its line "
            "unreadable)");
  // Fields of the wrong type do not spoil the rest. The number 7 reads as an empty code, which
  // leaves nothing before the colon in "(: m)", and the message is still shown.
  EXPECT_EQ(detail::stop_notice(R"({"code":7,"message":"m","outside":"yes"})").detail_message,
            "The last time Korvand ran, it stopped without saying why. (: m)");
  // This is valid JSON, but an array has no fields to read, so it ends up like the garbage above.
  EXPECT_EQ(detail::stop_notice(R"(["desktop_crashed"])").detail_message,
            "The last time Korvand ran, it stopped without saying why. (its line unreadable)");
}

TEST(StopNotice, LineEndsAreTrimmedOnlyAtTheEnd) {
  const Driver driver;
  const auto note = driver.home() / "note";
  // The \\n inside the message is a JSON escape, a backslash and an n, and must survive. Only the
  // four real line-end characters after the brace are trimmed.
  write_file(note, "{\"code\":\"x\",\"message\":\"a\\nb\"}\r\n\r\n");
  EXPECT_EQ(detail::take_previous_stop(note), "{\"code\":\"x\",\"message\":\"a\\nb\"}");
  // Taking a note removes it, so the same stop is not reported at the next start.
  EXPECT_FALSE(std::filesystem::exists(note));
  write_file(note, "\n\r\n");
  EXPECT_EQ(detail::take_previous_stop(note), "");
  EXPECT_FALSE(std::filesystem::exists(note)) << "an empty note is removed too";
  // An empty path and a missing file give the same empty text as a blank note, so a caller cannot
  // tell these apart.
  EXPECT_EQ(detail::take_previous_stop(""), "");
  EXPECT_EQ(detail::take_previous_stop(driver.home() / "missing"), "");
}

// Whatever the damage, the notice keeps its fixed opening, its closing bracket and the blank line
// before the advice. An exception thrown on the way would fail the test as well.
TEST(StopNotice, DamagedNotesNeverFailTheNotice) {
  const std::string fixture = golden("crash_running.txt");
  const std::vector<std::string> others{R"({"code":"foreign_fault","module":"/a/b.so","outside":true})"};
  test_support::Mutator mutator(75);
  const std::size_t runs = test_support::mutation_runs(2000);
  for (std::size_t i = 0; i < runs; ++i) {
    // Each round damages the intact fixture again, so damage does not pile up from one round to
    // the next.
    const std::string damaged = mutator.mutate(fixture, others);
    const auto notice = detail::stop_notice(damaged);
    EXPECT_TRUE(notice.detail_message.starts_with("The last time Korvand ran, ")) << damaged;
    EXPECT_TRUE(notice.detail_message.ends_with(")")) << damaged;
    EXPECT_NE(notice.dialog_message.find("\n\n"), std::string::npos);
    // The message is printed as a diagnostic line: it must stay one line of JSON.
    const std::string line = detail::diagnostic_json("previous_stop", "warning", notice.detail_message);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // With exceptions turned off, parse returns a discarded value for bad JSON. It also rejects
    // invalid UTF-8, so broken bytes from a note must not reach the line raw.
    EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded());
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
