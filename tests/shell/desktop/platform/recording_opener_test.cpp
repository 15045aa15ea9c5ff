// The recording opener of UI-script runs and the composition of the ports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::RecordingOpener;

// Builds the diagnostic a refusal is compared with. The subject is the same for each of them, and
// the order of the parameters counts: the refusal test takes the last one as the words a script
// expects.
base::Diagnostic recorded(base::Code code, std::vector<base::DiagnosticParameter> parameters) {
  base::Diagnostic diagnostic{code};
  diagnostic.parameters = std::move(parameters);
  diagnostic.subject = "report.print";
  return diagnostic;
}

TEST(RecordingOpener, LogsEachHandOffInCallOrder) {
  const test_support::TemporaryFolder folder("orvel-recording");
  // Neither of the two folder levels exists yet, so the opener has to make both before its log can
  // be written.
  const fs::path capture = folder.path() / "capture" / "run";
  const auto opener = recording_opener(capture, "");
  // An opener without a refusal answers nullopt, meaning that nothing stands in the way of a
  // hand-off.
  EXPECT_EQ(opener->unavailable({}), std::nullopt);
  ASSERT_TRUE(opener->open("/prints/korvand-first.pdf").has_value());
  ASSERT_TRUE(opener->open("/prints/a folder with blanks/").has_value());
  // Only the first blank of a line separates the word from the path; later blanks belong to the
  // path, and a trailing slash is kept.
  EXPECT_EQ(read_file(capture / "handoff.log"),
            "handed /prints/korvand-first.pdf\nhanded /prints/a folder with blanks/\n");
}

// One refusal word given to the opener, with what the log and the result must then show. An empty
// failure means that the hand-off succeeds.
struct RefusalCase {
  std::string refusal;
  std::string word;  // first word of the log line
  std::optional<base::Diagnostic> failure;
};

// Lets a failing case be printed by its refusal word.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.refusal; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsLoggedAndReportedInTheScriptsWords) {
  const test_support::TemporaryFolder folder("orvel-recording");
  const auto opener = recording_opener(folder.path(), GetParam().refusal);
  const auto result = opener->open("/p/korvand-x.pdf");
  // The line is written for a refused hand-off too; its first word tells the outcome.
  EXPECT_EQ(read_file(folder.path() / "handoff.log"), GetParam().word + " /p/korvand-x.pdf\n");
  // Words the opener does not know act like no refusal at all. The match is case-sensitive, so
  // \"Failed\" still hands the file over, while \"failed\" does not.
  if (!GetParam().failure) {
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(opener->unavailable({}), std::nullopt);
    EXPECT_EQ(recording_refusal_words(GetParam().refusal), "");
    return;
  }
  // Asserted rather than expected, since error() may only be asked of a result that holds no
  // value.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::Diagnostics{*GetParam().failure});
  // The words a script expects are the ones the failure carries.
  const auto& parameters = GetParam().failure->parameters;
  // For \"failed\" the last parameter is \"xdg-open said 4\", for \"unavailable\" it is
  // \"xdg-open, gio\". A parameter added after these in the table would break this comparison.
  EXPECT_EQ(recording_refusal_words(GetParam().refusal), parameters.back().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{"", "handed", std::nullopt}, RefusalCase{"later", "handed", std::nullopt},
        RefusalCase{"Failed", "handed", std::nullopt},
        RefusalCase{"failed", "failed",
                    recorded("os_handoff_failed",
                             {{"path", "/p/korvand-x.pdf"}, {"why", "xdg-open said 4"}})},
        RefusalCase{"unavailable", "unavailable",
                    recorded("os_handoff_unavailable",
                             {{"path", "/p/korvand-x.pdf"}, {"tried", "xdg-open, gio"}})}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(RecordingOpener, AnUnavailableRefusalAnswersTheQuestionToo) {
  const test_support::TemporaryFolder folder("orvel-recording");
  const auto opener = recording_opener(folder.path(), "unavailable");
  // The question concerns no particular file, so this diagnostic carries only what was tried and
  // no path, unlike the one that open returns.
  EXPECT_EQ(opener->unavailable({report::OpenTarget::Kind::folder, ""}),
            recorded("os_handoff_unavailable", {{"tried", "xdg-open, gio"}}));
  // Asking opens nothing and logs nothing.
  EXPECT_FALSE(fs::exists(folder.path() / "handoff.log"));
}

TEST(RecordingOpener, ALogThatCannotBeWrittenChangesNoResult) {
  const test_support::TemporaryFolder folder("orvel-recording");
  // A plain file stands where the folder would have to be, so neither the folder nor the log in it
  // can be made.
  write_file(folder.path() / "taken", "a file where the capture folder should be");
  const auto opener = recording_opener(folder.path() / "taken", "");
  EXPECT_TRUE(opener->open("/p/korvand-x.pdf").has_value());
  // The same broken log with a refusal set: the outcome follows the refusal word alone, in both
  // directions.
  const auto failing = recording_opener(folder.path() / "taken", "failed");
  EXPECT_FALSE(failing->open("/p/korvand-x.pdf").has_value());
}

TEST(RecordingOpener, ConcurrentHandOffsNeverInterleave) {
  const test_support::TemporaryFolder folder("orvel-recording");
  const auto opener = recording_opener(folder.path(), "");
  // A line of more than 3000 bytes gives a write made in pieces room to mix with those of other
  // threads.
  const std::string long_name = "/p/" + std::string(3000, 'x') + ".pdf";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads hold the opener and the name by reference, which is sound because they are
    // joined before either goes out of scope.
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) EXPECT_TRUE(opener->open(long_name).has_value());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // All threads write the same line, so the expected text does not depend on their order: 4
  // threads of 25 calls give 100 copies, and a torn or lost line changes it.
  const std::string line = "handed " + long_name + "\n";
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += line;
  EXPECT_EQ(read_file(folder.path() / "handoff.log"), expected);
}

// What an earlier run left in the capture folder, and the log naming it.
class EarlierRun : public ::testing::Test {
 protected:
  // Sets up the capture folder, a folder beside it that must stay untouched, and a link through
  // which the capture folder has a second path.
  void SetUp() override {
    fs::create_directories(capture());
    fs::create_directories(outside());
    fs::create_directory_symlink(capture(), root() / "alias");
  }
  fs::path root() const { return folder_.path(); }
  fs::path capture() const { return root() / "capture"; }
  fs::path outside() const { return root() / "outside"; }
  // Replaces the log with the given lines, each ended by a line feed. An empty string becomes a
  // blank line, which the reader has to tolerate.
  void log(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_file(capture() / "handoff.log", text);
  }

 private:
  test_support::TemporaryFolder folder_{"orvel-compose"};
};

// A file goes only if it passes every condition at once: named in the log, lying in the capture
// folder, a regular file, with a known prefix and the ending .pdf. Each survivor below misses one
// of them.
TEST_F(EarlierRun, OnlyItsOwnPrintsInTheCaptureFolderAreDeletedAndTheLogAlways) {
  for (const char* name :
       {"korvand-a.pdf", "orvel-b.pdf", "korvand- blank name.pdf", "korvand-via-alias.pdf",
        "report.pdf", "korvand-c.txt", "korvand-unlogged.pdf"}) {
    write_file(capture() / name, "%PDF");
  }
  write_file(outside() / "korvand-away.pdf", "%PDF");
  write_file(outside() / "target.pdf", "%PDF");
  // The link lies in the capture folder with a fitting name, but it is not a regular file; both
  // the link and its target must stay.
  fs::create_symlink(outside() / "target.pdf", capture() / "korvand-link.pdf");
  fs::create_directories(capture() / "korvand-folder.pdf");
  // The first word does not matter, as the line starting with \"anything\" shows. Its path runs
  // through the alias yet leads to the capture folder, so that print is deleted as well. Relative
  // paths, lines without a blank and empty lines delete nothing.
  log({"handed " + (capture() / "korvand-a.pdf").string(),
       "failed " + (capture() / "orvel-b.pdf").string(),
       "handed " + (capture() / "korvand- blank name.pdf").string(),
       "anything " + (root() / "alias" / "korvand-via-alias.pdf").string(),
       "handed " + (capture() / "report.pdf").string(),
       "handed " + (capture() / "korvand-c.txt").string(),
       "handed " + (outside() / "korvand-away.pdf").string(),
       "handed " + (capture() / "korvand-link.pdf").string(),
       "handed " + (capture() / "korvand-folder.pdf").string(), "handed korvand-relative.pdf",
       "no-space-at-all", ""});

  // Composing the ports is what cleans up after the earlier run, so the files and the log must be
  // in place before this call.
  const ComposedPorts ports = compose({true, capture(), "failed"});

  EXPECT_EQ(names_in(capture()),
            (std::vector<std::string>{"korvand-c.txt", "korvand-folder.pdf", "korvand-link.pdf",
                                      "korvand-unlogged.pdf", "report.pdf"}));
  EXPECT_EQ(names_in(outside()), (std::vector<std::string>{"korvand-away.pdf", "target.pdf"}));
  // The recording opener of the run prints into the capture folder.
  EXPECT_EQ(ports.print_directory, capture());
  // The cast gives null for an opener of another type, and the assertion stops the test before the
  // pointer is used.
  const auto* opener = dynamic_cast<const RecordingOpener*>(ports.opener.get());
  ASSERT_NE(opener, nullptr);
  EXPECT_EQ(opener->log_path(), capture() / "handoff.log");
  EXPECT_FALSE(ports.opener->open(capture() / "korvand-new.pdf").has_value());
  // Only the new line is there, which shows that the old log was removed and not continued.
  EXPECT_EQ(read_file(capture() / "handoff.log"),
            "failed " + (capture() / "korvand-new.pdf").string() + "\n");
}

TEST_F(EarlierRun, APathWithBlanksWrittenByOneRunIsReadBackWholeByTheNext) {
  // Two blanks in a row and one before the dot would be lost if the reader split the line into
  // words or trimmed it.
  const fs::path print = capture() / "korvand- two  blanks .pdf";
  write_file(print, "%PDF");
  ASSERT_TRUE(recording_opener(capture(), "")->open(print).has_value());
  compose({true, capture(), ""});
  // An empty folder means that both the print and the log that named it are gone.
  EXPECT_TRUE(names_in(capture()).empty());
}

TEST_F(EarlierRun, AMissingLogOrFolderDeletesNothingAndStillGivesThePorts) {
  // The name fits, but without a log nothing shows that an earlier run wrote the file, so it
  // stays.
  write_file(capture() / "korvand-a.pdf", "%PDF");
  const ComposedPorts ports = compose({true, capture(), ""});
  EXPECT_EQ(names_in(capture()), std::vector<std::string>{"korvand-a.pdf"});
  ASSERT_NE(ports.opener, nullptr);

  const ComposedPorts missing = compose({true, root() / "never-made", ""});
  ASSERT_NE(missing.opener, nullptr);
  EXPECT_EQ(missing.print_directory, root() / "never-made");
}

TEST_F(EarlierRun, ADamagedLogNeverDeletesOutsideTheCaptureFolder) {
  write_file(outside() / "korvand-away.pdf", "%PDF");
  write_file(outside() / "target.pdf", "%PDF");
  fs::create_symlink(outside() / "target.pdf", capture() / "korvand-link.pdf");
  // The starting logs mix paths that may be deleted with ones that may not, so that a small change
  // can turn one kind into the other.
  const std::vector<std::string> fixtures{
      "handed " + (capture() / "korvand-a.pdf").string() + "\nfailed " +
          (outside() / "korvand-away.pdf").string() + "\n",
      "handed " + (capture() / "korvand-link.pdf").string() + "\nhanded " +
          (root() / "alias" / "orvel-b.pdf").string() + "\nno-space\n"};
  const auto runs = test_support::run_mutations(
      fixtures, 0x68616e646f6666ULL, test_support::mutation_runs(300), [&](std::string_view log) {
        // Written afresh each round, because the round before may have deleted it. Whether it
        // survives depends on the damage, so that is not checked.
        write_file(capture() / "korvand-a.pdf", "%PDF");
        write_file(capture() / "handoff.log", log);
        const ComposedPorts ports = compose({true, capture(), ""});
        EXPECT_NE(ports.opener, nullptr);
        // The log goes whatever its content, even when no line of it can be read.
        EXPECT_FALSE(fs::exists(capture() / "handoff.log"));
        EXPECT_EQ(names_in(outside()),
                  (std::vector<std::string>{"korvand-away.pdf", "target.pdf"}));
        // is_symlink looks at the link itself, where exists would follow it to the target.
        EXPECT_TRUE(fs::is_symlink(capture() / "korvand-link.pdf"));
      });
  // Guards against a pass in which no mutation was run at all.
  EXPECT_GT(runs, 0u);
}

TEST(Composition, AnInteractiveRunUsesTheSystemOpener) {
  // Default options name no capture folder, so no print directory is set and the opener is the one
  // that starts the system's tools.
  const ComposedPorts ports = compose({});
  EXPECT_TRUE(ports.print_directory.empty());
  const auto* opener = dynamic_cast<const detail::PosixOpener*>(ports.opener.get());
  ASSERT_NE(opener, nullptr);
  EXPECT_FALSE(opener->tools().empty());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
