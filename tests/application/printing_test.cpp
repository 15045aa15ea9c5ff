// Printing through a recording opener: the files a printout makes, where,
// with what name and rights, when the opener is asked and what its answers
// do; and the opener's answers for folders.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "application/detail/diagnostics.hpp"
#include "file_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Drives printing and folder opening against a port that records what it was asked and can be told
// to be unavailable or to refuse. A test installs the port and usually a print directory before it
// prints, then compares the port's records with the files on disk and the last export. Refusals
// pass through the helper here, which demands a failed result with exactly one diagnostic and
// returns a copy of it. After an unexpected success it records the failure and returns a
// substitute, because there is no error to read.
base::Diagnostic only(const base::Expected<void>& result) {
  EXPECT_FALSE(result.has_value());
  if (result.has_value()) return base::Diagnostic{base::Code("invalid_command_payload")};
  EXPECT_EQ(result.error().size(), 1u);
  return result.error().front();
}

// Uses lstat, so a link is judged by its own mode and not by its target's. The mask drops the file
// type: 0100600 becomes 0600. A missing file gives 0, which no expected mode matches.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 0777;
}

// The system's temporary folder pointed elsewhere for one test.
class TemporaryFolderVariable {
 public:
  // The old value is copied before the variable is set, since setenv may invalidate the pointer
  // that getenv returned.
  explicit TemporaryFolderVariable(const fs::path& folder) {
    if (const char* old = ::getenv("TMPDIR")) previous_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // Puts the environment back even when a fatal assertion leaves the test early. The variable
  // belongs to the whole process, so later tests would otherwise inherit the folder.
  ~TemporaryFolderVariable() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when the variable was not set at all, which is different from set to an empty text and
  // is restored differently.
  std::optional<std::string> previous_;
};

TEST(Printing, TwoPrintsOfOneRevisionMakeTwoFilesAndOpenEachWithNoLockHeld) {
  test_support::TemporaryFolder folder("application-print");
  Application work = starter_work();
  auto port = std::make_shared<RecordingPort>(&impl(work));
  work.set_open_external(port);
  work.set_print_directory(folder.path());

  ASSERT_TRUE(work.print_report(ExportReport{}));
  ASSERT_TRUE(work.print_report(ExportReport{}));
  // The name ends in the revision, 7, and a running number. The second print of the same revision
  // therefore takes 2 and leaves the first file in place.
  const fs::path first = folder.path() / "korvand-desktop-starter-7-1.pdf";
  const fs::path second = folder.path() / "korvand-desktop-starter-7-2.pdf";
  EXPECT_EQ(port->opened, (std::vector<fs::path>{first, second}));
  EXPECT_EQ(port->called_unlocked, (std::vector<bool>{true, true}));
  // Fatal because the next lines read the first entry.
  ASSERT_EQ(port->asked.size(), 2u);
  EXPECT_EQ(port->asked[0].kind, report::OpenTarget::Kind::document);
  EXPECT_EQ(port->asked[0].extension, ".pdf");
  EXPECT_TRUE(file_text(first).starts_with("%PDF"));
  EXPECT_EQ(mode_of(first), 0600u);
  EXPECT_EQ(mode_of(second), 0600u);

  // The last export describes the later of the two prints, and its list of written files holds
  // that one alone.
  const std::optional<ExportOutcome> outcome = work.last_export();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->format, "print");
  EXPECT_EQ(outcome->path, second);
  EXPECT_EQ(outcome->written, std::vector<fs::path>{second});
  EXPECT_EQ(outcome->revision, 7u);
  EXPECT_GE(outcome->page_count, 1u);
}

TEST(Printing, TheEmptyPayloadIsTheDefaultPrintRequest) {
  test_support::TemporaryFolder folder("application-print");
  Application work = starter_work();
  auto port = std::make_shared<RecordingPort>(&impl(work));
  work.set_open_external(port);
  work.set_print_directory(folder.path());

  // Goes through the command's name with no payload fields, yet must end in the same file as a
  // direct call with a default request.
  const base::Expected<void> printed = work.dispatch({"report.print", {}});
  ASSERT_TRUE(printed) << printed.error().front().code.string();
  const fs::path made = folder.path() / "korvand-desktop-starter-7-1.pdf";
  EXPECT_EQ(port->opened, std::vector<fs::path>{made});
  EXPECT_TRUE(file_text(made).starts_with("%PDF"));
}

TEST(Printing, TheTemporaryFolderFallbackNeverFollowsAPlantedName) {
  test_support::TemporaryFolder folder("application-print");
  test_support::TemporaryFolder elsewhere("application-print-elsewhere");
  // No print directory is set in this test, so the printout falls back to this folder. Declared
  // after both folders, the variable is restored before they are destroyed.
  const TemporaryFolderVariable tmpdir(folder.path());
  Application work = starter_work();
  auto port = std::make_shared<RecordingPort>();
  work.set_open_external(port);

  // Someone planted the first name as a link to a file of the user's.
  const fs::path victim = elsewhere.path() / "victim";
  put_file(victim, "keep me");
  // The link occupies number 1, so the print has to move on to number 2. Writing through the link
  // would change the text checked below.
  fs::create_symlink(victim, folder.path() / "korvand-desktop-starter-7-1.pdf");

  ASSERT_TRUE(work.print_report(ExportReport{}));
  const fs::path written = folder.path() / "korvand-desktop-starter-7-2.pdf";
  EXPECT_EQ(port->opened, std::vector<fs::path>{written});
  EXPECT_EQ(file_text(victim), "keep me");
  EXPECT_EQ(mode_of(written), 0600u) << "owner-only in a shared folder";
}

TEST(Printing, NamesFollowTheDesignKey) {
  // The cases show the naming rule. A key that already begins with "korvand-" or "orvel-" keeps
  // its start, while any other gets "korvand-" in front; the bare "korvand" lacks the hyphen and
  // so gets it too. The accented letter is two bytes in UTF-8 and becomes two hyphens: with one
  // for the space before it and one before the revision, that makes four in a row. The slash
  // becomes a hyphen, so a key cannot lead into a subfolder.
  struct Case {
    const char* key;
    const char* first_file;
  };
  const Case cases[] = {
      {"oval brilliant é", "korvand-oval-brilliant----7-1.pdf"},
      {"orvel-kept", "orvel-kept-7-1.pdf"},
      {"korvand-kept", "korvand-kept-7-1.pdf"},
      {"korvand", "korvand-korvand-7-1.pdf"},
      {"a/b", "korvand-a-b-7-1.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A new folder for each case lets the running number start at 1 again.
    test_support::TemporaryFolder folder("application-print");
    domain::Design design = starter_design();
    design.stable_key = c.key;
    Application work(project_of({design}), instrumentation::Context{}, nullptr, {}, nullptr,
                     nullptr);
    auto port = std::make_shared<RecordingPort>();
    work.set_open_external(port);
    work.set_print_directory(folder.path());
    ASSERT_TRUE(work.print_report(ExportReport{}));
    EXPECT_EQ(port->opened, std::vector<fs::path>{folder.path() / c.first_file});
  }
}

TEST(Printing, RefusalsWriteNothingAndTheOpenersAnswersPassOn) {
  test_support::TemporaryFolder folder("application-print");
  Application work = starter_work();
  work.set_print_directory(folder.path());

  // Without an opener: refused in the application's own form.
  const base::Diagnostic& no_port = only(work.print_report(ExportReport{}));
  EXPECT_EQ(no_port.code, base::Code("os_handoff_unavailable"));
  EXPECT_EQ(no_port.message_key, "application.os_handoff_unavailable");
  EXPECT_EQ(no_port.subject, "");
  EXPECT_FALSE(work.can_open_external());
  const std::optional<base::Diagnostic> ahead =
      work.open_external_unavailable(report::OpenTarget{report::OpenTarget::Kind::folder, ""});
  ASSERT_TRUE(ahead.has_value());
  EXPECT_EQ(*ahead, detail::error("os_handoff_unavailable", "report.print"));
  // Opening a folder fails with the same code as printing, but its subject names the notice the
  // action belongs to.
  const base::Diagnostic& no_folder = only(work.open_folder(folder.path()));
  EXPECT_EQ(no_folder, detail::error("os_handoff_unavailable", "notice.openFolder"));

  // An opener that cannot take PDF files now.
  auto port = std::make_shared<RecordingPort>(&impl(work));
  base::Diagnostic busy{base::Code("os_handoff_unavailable")};
  // A subject the application does not use itself, so the equality below proves that the port's
  // answer came through unchanged.
  busy.subject = "desktop";
  port->unavailable_answer = busy;
  work.set_open_external(port);
  // Tells whether a port is installed, not whether it can take a file at this moment.
  EXPECT_TRUE(work.can_open_external());
  EXPECT_EQ(only(work.print_report(ExportReport{})), busy);
  // The port is asked before anything is written, so an unavailable one leaves the folder empty.
  EXPECT_TRUE(folder_state(folder.path()).empty());
  EXPECT_TRUE(port->opened.empty());

  // An opener that refuses to open: the file stays, the path is named, and
  // the last export is not this printout.
  port->unavailable_answer.reset();
  // A refusal that carries no diagnostics. The application must then supply the code and the path
  // itself.
  port->refusal = base::Diagnostics{};
  const base::Diagnostic& failed = only(work.print_report(ExportReport{}));
  EXPECT_EQ(failed.code, base::Code("os_handoff_failed"));
  // Still number 1, as the refused attempts before it made no file.
  const fs::path kept = folder.path() / "korvand-desktop-starter-7-1.pdf";
  EXPECT_EQ(parameter(failed, "path"), detail::path_utf8(kept));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(work.last_export().has_value());

  base::Diagnostic own{base::Code("os_handoff_failed")};
  // A path the port has already given must win over the one the application would add.
  own.parameters = {{"path", "as the desktop named it"}};
  port->refusal = base::Diagnostics{own};
  EXPECT_EQ(parameter(only(work.print_report(ExportReport{})), "path"),
            "as the desktop named it");

  // A requested path that exists is replaced only when confirmed.
  port->refusal.reset();
  // Drops the records of earlier attempts, so the comparisons below see only what follows.
  port->opened.clear();
  ExportReport requested;
  // This file exists because the refused handoff above left it behind.
  requested.path = kept;
  const base::Diagnostic& exists = only(work.print_report(requested));
  EXPECT_EQ(exists.code, base::Code("export_overwrite_confirmation_required"));
  EXPECT_EQ(exists.subject, "korvand-desktop-starter-7-1.pdf");
  EXPECT_TRUE(port->opened.empty());
  // Confirmation lets the same request through, and the file is opened under the requested name
  // without a new number.
  requested.overwrite_confirmed = true;
  ASSERT_TRUE(work.print_report(requested));
  EXPECT_EQ(port->opened, std::vector<fs::path>{kept});

  // Without a design nothing is printed: the command is not available, and
  // its handler, reached past the registry, says why.
  Application empty = work_of({});
  empty.set_open_external(port);
  EXPECT_EQ(only(empty.print_report(ExportReport{})).code, base::Code("command_disabled"));
  // Calling the handler directly skips the availability check that answered above, and so reaches
  // its own, more precise reason.
  EXPECT_EQ(only(impl(empty).print(ExportReport{})).code, base::Code("design_required"));
  EXPECT_EQ(port->opened, std::vector<fs::path>{kept}) << "nothing more was handed off";
}

TEST(Printing, FolderDiagnosticsNeverNameTheFolder) {
  test_support::TemporaryFolder folder("application-print");
  Application work = starter_work();
  auto port = std::make_shared<RecordingPort>();
  work.set_open_external(port);
  ASSERT_TRUE(work.open_folder(folder.path()));
  EXPECT_EQ(port->opened, std::vector<fs::path>{folder.path()});
  ASSERT_EQ(port->asked.size(), 1u);
  EXPECT_EQ(port->asked[0].kind, report::OpenTarget::Kind::folder);
  EXPECT_EQ(port->asked[0].extension, "");

  base::Diagnostic refused{base::Code("os_handoff_failed")};
  refused.subject = "desktop";
  // One parameter holds the folder's path and one does not, to show that the path alone is
  // removed.
  refused.parameters = {{"path", detail::path_utf8(folder.path())}, {"reason", "no viewer"}};
  port->refusal = base::Diagnostics{refused};
  const base::Diagnostic& failed = only(work.open_folder(folder.path()));
  // Unlike a print, which passes the port's diagnostic on whole, a folder request replaces the
  // subject with its own.
  EXPECT_EQ(failed.subject, "notice.openFolder");
  EXPECT_EQ(parameter(failed, "path"), "<none>");
  EXPECT_EQ(parameter(failed, "reason"), "no viewer");

  // The same diagnostic now comes as the answer to whether the port is available, and must lose
  // its path on this route as well.
  port->unavailable_answer = refused;
  const base::Diagnostic& unavailable = only(work.open_folder(folder.path()));
  EXPECT_EQ(unavailable.subject, "notice.openFolder");
  EXPECT_EQ(parameter(unavailable, "path"), "<none>");
}

}  // namespace
}  // namespace orvel::application
