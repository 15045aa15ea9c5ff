// The crash report, in child processes that crash on purpose: the line on
// standard output and in the note, what the next start of the real
// executable makes of the note, and the notes it must leave alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// Hands the child its three arguments by position: note path, stage, way to crash. An empty note
// path still goes along as an empty first argument, so the other two keep their places.
Ended crash(const Driver& driver, const fs::path& note, const std::string& stage,
            const std::string& how, bool read_after_exit = false) {
  Launch launch;
  launch.program = crash_child_executable;
  launch.arguments = {note.string(), stage, how};
  launch.environment = crash_environment();
  // Stays false except in the second-fault test, which needs the child's standard output to fill
  // up with nobody reading it.
  launch.read_after_exit = read_after_exit;
  return driver.run(launch);
}

// One row of the table: the two words for the child, the signal that must end it, and the golden
// text that standard output and the note must both match.
struct CrashCase {
  std::string stage;
  std::string how;
  int signal;
  std::string golden;
};

class CrashLine : public ::testing::TestWithParam<CrashCase> {};

// The same golden text is compared with the last line, the whole output and the note, so extra
// output, a repeated line or a note that differs by one byte fails.
TEST_P(CrashLine, IsTheLastLineAndTheWholeNote) {
  const Driver driver;
  const fs::path note = driver.home() / "last-stop.json";
  const CrashCase& c = GetParam();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer wraps every handler in code of its own that needs the
  // exhausted stack, so the report cannot run after an overflow there.
  if (c.how == "overflow") GTEST_SKIP() << "no handler runs after an overflow under ThreadSanitizer";
#endif
  const Ended ended = crash(driver, note, c.stage, c.how);
  // A handler that caught the signal and then left with an exit code of its own would fail here.
  EXPECT_EQ(ended.signal, c.signal) << "the process ends by the signal itself";
  // The next check calls back(), which is undefined on an empty list, so the test has to stop here
  // when the child printed nothing.
  ASSERT_FALSE(ended.out_lines.empty());
  const std::string expected = golden(c.golden);
  EXPECT_EQ(ended.out_lines.back() + "\n", expected);
  EXPECT_EQ(ended.out, expected) << "one line, written once";
  ASSERT_TRUE(fs::exists(note));
  EXPECT_EQ(read_file(note), expected);
  // Masking with perms::all (0777) drops the set-id and sticky bits. What is left must be exactly
  // 0600: a note created as 0644 would fail.
  EXPECT_EQ(fs::status(note).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The overflow row shares its golden text with the plain fault at the same stage: both arrive as
// SIGSEGV, and the report does not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashLine,
    ::testing::Values(CrashCase{"gpu_device", "segv", SIGSEGV, "crash_gpu_device.txt"},
                      CrashCase{"running", "segv", SIGSEGV, "crash_running.txt"},
                      // A stack overflow: only the alternate stack lets the handler run.
                      CrashCase{"running", "overflow", SIGSEGV, "crash_running.txt"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CrashReport, AbortIsReportedWithItsOwnName) {
  const Driver driver;
  // The note path is empty here, so the test looks at standard output alone.
  const Ended ended = crash(driver, "", "first_frame", "abort");
  EXPECT_EQ(ended.signal, SIGABRT);
  ASSERT_EQ(ended.lines.size(), 1u) << ended.out;
  EXPECT_EQ(ended.lines[0]["exception"], "signal SIGABRT");
  EXPECT_EQ(ended.lines[0]["message"],
            "Korvand stopped: signal SIGABRT in an unknown module at start-up stage first_frame.");
}

// The exit code 3 and the lone text show that the handler set earlier ran in place of the report.
TEST(CrashReport, AnEarlierHandlerStaysAndTheOtherSignalsAreStillCovered) {
  const Driver driver;
  const Ended own = crash(driver, driver.home() / "n1", "running", "earlier-segv");
  EXPECT_EQ(own.exit_code, 3);
  EXPECT_EQ(own.out, "earlier handler\n");
  EXPECT_FALSE(fs::exists(driver.home() / "n1"));

  // Finding one signal already taken must not keep the report off the others: SIGABRT still gives
  // a line, a note and an end by the signal.
  const Ended abort = crash(driver, driver.home() / "n2", "running", "earlier-abort");
  EXPECT_EQ(abort.signal, SIGABRT);
  ASSERT_EQ(abort.lines.size(), 1u) << abort.out;
  EXPECT_EQ(abort.lines[0]["exception"], "signal SIGABRT");
  EXPECT_TRUE(fs::exists(driver.home() / "n2"));
}

TEST(CrashReport, ASecondFaultWritesNothingAndEndsTheProcessByItsSignal) {
  // The first fault's handler waits on a full standard output; the second
  // fault, on another thread, must not wait as well nor write a line.
  const Driver driver;
  const fs::path note = driver.home() / "note";
  // The last argument leaves the output unread until the child has ended. Reading along would
  // drain it, and the first handler would no longer be waiting when the second fault comes.
  const Ended ended = crash(driver, note, "running", "second-fault", true);
  EXPECT_EQ(ended.signal, SIGBUS);
  // The output holds whatever filled it, so it cannot be compared with an empty string. A crash
  // line is a JSON object, so a missing brace shows that none was written.
  EXPECT_EQ(ended.out.find('{'), std::string::npos) << "no crash line";
  EXPECT_FALSE(fs::exists(note));
}

// Three note paths that are already taken: a link, a regular file and a pipe. In each case the
// child must still end by its own signal.
TEST(CrashReport, TheNoteNeverReplacesAFileNorFollowsALinkNorWaitsOnAPipe) {
  const Driver driver;
  const fs::path precious = driver.home() / "precious.txt";
  write_file(precious, "the user's own words");
  const fs::path link = driver.home() / "note-link";
  fs::create_symlink(precious, link);
  // Opening the link in the ordinary way would write through it into precious.txt, which is why
  // the target is read back below.
  const Ended linked = crash(driver, link, "running", "segv");
  EXPECT_EQ(linked.signal, SIGSEGV);
  EXPECT_EQ(linked.out, golden("crash_running.txt")) << "standard output still has the line";
  EXPECT_EQ(read_file(precious), "the user's own words");

  // A file of the user's at a mistyped note path stays whole.
  const Ended onto_file = crash(driver, precious, "running", "segv");
  EXPECT_EQ(onto_file.signal, SIGSEGV);
  EXPECT_EQ(read_file(precious), "the user's own words");

  const fs::path fifo = driver.home() / "note-fifo";
  // Opening a pipe for writing normally blocks until something reads it. Nothing does here, so a
  // plain open would hang the crashed child.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Ended piped = crash(driver, fifo, "running", "segv");
  EXPECT_EQ(piped.signal, SIGSEGV) << "ended instead of waiting for a reader";
}

// The stage in the note picks the wording: gpu_device counts as start-up, running as in use. Each
// round takes three runs: the crash, the start that tells of it, and a start with nothing left to
// tell.
TEST(CrashReport, TheNextStartTellsOfTheCrashAndRemovesTheNote) {
  struct After {
    std::string stage;
    std::string when;
  };
  for (const After& after : {After{"gpu_device", "during start-up"}, After{"running", "while in use"}}) {
    const Driver driver;
    const fs::path note = driver.home() / "last-stop.json";
    const Ended crashed = crash(driver, note, after.stage, "segv");
    // Without a real crash there is no note, and the checks that follow would mean nothing.
    ASSERT_EQ(crashed.signal, SIGSEGV);
    const Ended next = driver.run({"--smoke", "--crash-note", note.string()});
    EXPECT_EQ(next.exit_code, 0);
    // What beyond_start keeps is the output an ordinary start does not have; for the third run
    // below, with the note gone, it is empty.
    const std::vector<nlohmann::json> told = beyond_start(next);
    ASSERT_EQ(told.size(), 2u) << next.out;
    const std::string account = "The last time Korvand ran, it stopped unexpectedly " + after.when + ".";
    // Copied with "=" on purpose: nlohmann::json may take braces around one value as a list and
    // wrap the object in an array, and the lookup of "message" would then fail.
    const nlohmann::json crash_line = crashed.lines.back();
    // The warning carries the technical part, the crash line's own message in parentheses, while
    // the dialog text after it has the plain account and the advice.
    EXPECT_EQ(told[0],
              (nlohmann::json{{"code", "previous_stop"},
                              {"component", "desktop"},
                              {"message", account + " (desktop_crashed: " +
                                              crash_line["message"].get<std::string>() + ")"},
                              {"severity", "warning"}}));
    EXPECT_EQ(told[1],
              (nlohmann::json{{"code", "dialog_words"},
                              {"component", "desktop"},
                              {"message", account +
                                              "\n\nIf it happens again, start Korvand from a "
                                              "terminal (on Windows, Command Prompt) and send the "
                                              "lines it prints with your report."},
                              {"severity", "note"}}));
    EXPECT_FALSE(fs::exists(note)) << "read and removed";
    const Ended third = driver.run({"--smoke", "--crash-note", note.string()});
    EXPECT_EQ(beyond_start(third), std::vector<nlohmann::json>{}) << "told once";
  }
}

// No --crash-note is given, so the start has to find the note at its default place under the data
// home.
TEST(CrashReport, AnInteractiveRunFindsTheNoteInThePreferenceFolder) {
  const Driver driver;
  const fs::path folder = driver.data_home() / "Korvand" / "Korvand";
  fs::create_directories(folder);
  write_file(folder / "last-stop.json", "garbage\r\n");
  // The vector is spelled out because run also takes a Launch, and bare braces could mean either.
  const Ended ended = driver.run(std::vector<std::string>{});
  EXPECT_EQ(ended.exit_code, 0);
  const std::vector<nlohmann::json> told = beyond_start(ended);
  ASSERT_EQ(told.size(), 2u) << ended.out;
  EXPECT_EQ(told[0]["message"],
            "The last time Korvand ran, it stopped without saying why. (its line unreadable)");
  // An unreadable note is removed too, otherwise the same notice would come back at each start.
  EXPECT_FALSE(fs::exists(folder / "last-stop.json"));
}

TEST(CrashReport, NotesThatAreNotOursAreLeftUntouched) {
  const Driver driver;
  const fs::path big = driver.home() / "big.json";
  const std::string five_kib(5 * 1024, 'x');
  // 5120 bytes, over the 4096 that the last part of this test still accepts.
  write_file(big, five_kib);
  const fs::path target = driver.home() / "target.json";
  const std::string crash_text = golden("crash_running.txt");
  // The link points at a perfectly good crash line, so silence can only mean that the link itself
  // was refused, not its content.
  write_file(target, crash_text);
  const fs::path link = driver.home() / "link.json";
  fs::create_symlink(target, link);
  const fs::path folder = driver.home() / "folder.json";
  // Left empty on purpose: a plain remove deletes an empty folder, and the check at the end would
  // notice.
  fs::create_directory(folder);

  for (const fs::path& note : {big, link, folder}) {
    const Ended ended = driver.run({"--smoke", "--crash-note", note.string()});
    EXPECT_EQ(ended.exit_code, 0);
    EXPECT_EQ(beyond_start(ended), std::vector<nlohmann::json>{}) << note << ": no notice";
  }
  EXPECT_EQ(read_file(big), five_kib);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), crash_text);
  EXPECT_TRUE(fs::is_directory(folder));

  // At the limit it is still a note.
  const fs::path limit = driver.home() / "limit.json";
  // Exactly 4096 bytes, so the limit is inclusive. Blanks hold no crash line, yet the file is told
  // of and removed like any other note.
  write_file(limit, std::string(4096, ' '));
  const Ended ended = driver.run({"--smoke", "--crash-note", limit.string()});
  EXPECT_EQ(beyond_start(ended).size(), 2u) << "read as a note without a readable line";
  EXPECT_FALSE(fs::exists(limit));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
