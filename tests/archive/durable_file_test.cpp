// Tests of durable file replacement: atomic writes, refusals and failures.
#include "archive/archive.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "archive/detail/exclusive_rename.hpp"
#include "support/temporary_folder.hpp"
#include "system_call_faults.hpp"

namespace orvel::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The fixture's options and the direct calls all pass this context. Its first value becomes the
// prefix of message keys, as in "project.archive_validator_missing", and its second comes back as
// the diagnostic's component_version.
const DiagnosticContext project_context{"project", "orvel-project-schema-v1.7"};

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as an empty string, so comparing with "" does not show that
// the file exists; tests that need that also check names() or the file size.
std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The "test." prefix sets these diagnostics apart from those built from project_context, so a test
// can tell that an injected one came back unchanged.
base::Diagnostic injected(base::Code code) {
  base::Diagnostic diagnostic{.code = code};
  diagnostic.message_key = "test." + code;
  return diagnostic;
}

// Writes and renames are refused without a validator, so tests that are not about validation need
// one that passes every file.
base::Expected<void> accept_anything(const fs::path&) { return {}; }

// The one code of a one-element failure.
std::string failure_code(const base::Expected<void>& result) {
  // The ASSERT macros return without a value and cannot be used in a function that returns a
  // string. The early return keeps error() from being called on a success; the caller then
  // compares against an empty code and fails too.
  EXPECT_FALSE(result.has_value());
  if (result.has_value()) return {};
  EXPECT_EQ(result.error().size(), 1u);
  return result.error().front().code.string();
}

// GoogleTest builds a new fixture object for each test, so the folder members are set up anew and
// the exact name lists the tests expect hold no entries from another test.
class DurableFile : public ::testing::Test {
 protected:
  // The stream is a temporary object that is destroyed at the end of the statement, so the content
  // is flushed and the file closed before put returns. Hooks rely on this when they change a file
  // in the middle of an operation.
  void put(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  // Every name in the folder, so a test sees any temporary left behind.
  std::set<std::string> names() const {
    // The set is sorted, which gives a stable order whatever order the folder is read in. Only the
    // top level is listed: a subfolder counts as one name, and a dangling link is listed too.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename());
    return found;
  }

  // The last good copy and the fault hook are left at their defaults; a test that needs either
  // sets it on the returned copy.
  AtomicWriteOptions write_options() const {
    AtomicWriteOptions options;
    options.validator = accept_anything;
    options.context = project_context;
    return options;
  }

  AtomicRenameOptions rename_options() const {
    AtomicRenameOptions options;
    options.validator = accept_anything;
    options.context = project_context;
    return options;
  }

  // Members are initialised in the order they are declared: folder reads temporary, and target
  // reads folder. Reordering these lines would use a member before it is constructed.
  test_support::TemporaryFolder temporary{"orvel-durable"};
  const fs::path folder = temporary.path();
  const fs::path target = folder / "work.korvand";
};

TEST_F(DurableFile, WriteCreatesAndReplacesWithExactlyTheBytesPrivateToTheOwner) {
  ASSERT_TRUE(write_atomic(target, text_bytes("first"), write_options()).has_value());
  EXPECT_EQ(content_of(target), "first");

  ::chmod(target.c_str(), 0644);
  // Zero bytes at both ends and the 255 would expose any handling as C strings or text. The
  // expected string needs its explicit length of 5, since without it the literal would end at its
  // first zero and be empty.
  const Bytes binary{0, 'P', 'K', 255, 0};
  ASSERT_TRUE(write_atomic(target, binary, write_options()).has_value());
  EXPECT_EQ(content_of(target), std::string("\0PK\xff\0", 5));
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // The target was set to 0644 just before this write, so 0600 shows that the mode is not
  // inherited from the replaced file. The mask drops the file type bits and keeps the permission
  // and special bits.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_THAT(names(), ElementsAre("work.korvand"));

  // Empty content is a valid save: it must leave a file of zero bytes, not be refused or skipped.
  ASSERT_TRUE(write_atomic(target, {}, write_options()).has_value());
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(DurableFile, WriteWithoutAValidatorTouchesNothing) {
  put(target, "old");
  AtomicWriteOptions options = write_options();
  options.validator = nullptr;
  // A write that gets going consults the hook at the start stage first, so a flag that stays false
  // shows that the missing validator is noticed before any stage is reached.
  bool consulted = false;
  options.fault_hook = [&](SaveStage) {
    consulted = true;
    // An empty optional tells the write to go on; a diagnostic in it would end the write with that
    // failure.
    return std::optional<base::Diagnostic>();
  };
  const auto result = write_atomic(target, text_bytes("new"), options);
  EXPECT_EQ(failure_code(result), "archive_validator_missing");
  EXPECT_EQ(result.error().front().message_key, "project.archive_validator_missing");
  EXPECT_EQ(result.error().front().component_version, "orvel-project-schema-v1.7");
  EXPECT_FALSE(consulted);
  EXPECT_EQ(content_of(target), "old");
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, WriteConsultsTheFaultHookAtEveryStageInOrder) {
  // The order matters to the fault tests below, which use these same five stages to stop a write
  // at a known point.
  std::vector<SaveStage> stages;
  AtomicWriteOptions options = write_options();
  options.fault_hook = [&](SaveStage stage) {
    stages.push_back(stage);
    return std::optional<base::Diagnostic>();
  };
  ASSERT_TRUE(write_atomic(target, text_bytes("x"), options).has_value());
  EXPECT_THAT(stages, ElementsAre(SaveStage::start, SaveStage::temporary_named,
                                  SaveStage::temporary_written, SaveStage::validated,
                                  SaveStage::before_replace));
}

// The parameter is the stage at which the hook injects its fault, so each stage runs as a test of
// its own with a fresh folder.
class DurableFileFault : public DurableFile, public ::testing::WithParamInterface<SaveStage> {};

TEST_P(DurableFileFault, LeavesTheTargetIntactAndNoTemporaryBehind) {
  put(target, "saved before");
  AtomicWriteOptions options = write_options();
  // Keeping the last good copy is switched on to show when that copy is made. A fault at validated
  // leaves no copy, while one at before_replace does, so it is put in place between those two hook
  // calls.
  options.keep_last_good = true;
  // The lambda needs no capture because GetParam is a static member function.
  options.fault_hook = [](SaveStage stage) -> std::optional<base::Diagnostic> {
    if (stage == GetParam()) return injected("injected_archive_fault");
    return std::nullopt;
  };
  const auto result = write_atomic(target, text_bytes("never saved"), options);
  EXPECT_EQ(failure_code(result), "injected_archive_fault");
  EXPECT_EQ(result.error().front().message_key, "test.injected_archive_fault");
  EXPECT_EQ(content_of(target), "saved before");
  if (GetParam() == SaveStage::before_replace) {
    // The last good copy was already in place and stays.
    EXPECT_THAT(names(), UnorderedElementsAre("work.korvand", "work.korvand.last-good"));
    EXPECT_EQ(content_of(last_good_path(target)), "saved before");
  } else {
    EXPECT_THAT(names(), ElementsAre("work.korvand"));
  }
}

INSTANTIATE_TEST_SUITE_P(DurableFile, DurableFileFault,
                         ::testing::Values(SaveStage::start, SaveStage::temporary_named,
                                           SaveStage::temporary_written, SaveStage::validated,
                                           SaveStage::before_replace));

TEST_F(DurableFile, AKillDuringTheLastGoodCopyLeavesOnlyRecognisedTemporaries) {
  // A target large enough that copying it takes a moment.
  const std::string large(8 << 20, 'x');
  put(target, large);
  // For this target the prefix is "work.korvand.last-good.tmp-", which matches the temporary of
  // the copy but not the temporary of the write itself, "work.korvand.tmp-".
  const std::string copy_prefix = target.filename().string() + ".last-good.tmp-";
  // The writer adds and removes names while this scan runs, so the error_code overloads are used
  // in place of the throwing ones. A scan that fails counts as not present, and the loop below
  // simply looks again.
  const auto copy_temporary_present = [&] {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename().string().starts_with(copy_prefix)) return true;
    }
    return false;
  };

  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child must leave through _exit: returning would run the rest of the test, the fixture's
  // destructors and the test runner a second time in a copy of the process.
  if (writer == 0) {
    AtomicWriteOptions options = write_options();
    options.keep_last_good = true;
    const Bytes bytes = text_bytes(large);
    // Many rounds give the parent many chances to catch a copy under way. The results are dropped
    // because expectations that fail in the child would not reach the parent's test report.
    for (int i = 0; i < 200; ++i) static_cast<void>(write_atomic(target, bytes, options));
    ::_exit(0);
  }
  // Freeze the writer as soon as its copy's temporary shows, and kill it only
  // if the temporary is still there once it is frozen: a kill at that moment.
  bool killed = false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the writer is still running. Once it has exited, the
  // call returns its process id instead, the loop ends with killed still false, and the assertion
  // below reports it.
  while (!killed && ::waitpid(writer, &status, WNOHANG) == 0) {
    if (!copy_temporary_present()) continue;
    ::kill(writer, SIGSTOP);
    ::waitpid(writer, &status, WUNTRACED);
    // The writer may have renamed its temporary between the first look and the stop, so a second
    // look is needed. The WUNTRACED wait before it returns only when the writer has stopped or
    // ended, so a stopped writer cannot change the folder between this look and the kill.
    if (copy_temporary_present()) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, &status, 0);
      killed = true;
    } else {
      ::kill(writer, SIGCONT);
    }
  }
  ASSERT_TRUE(killed) << "the writer finished before it could be stopped mid-copy";

  // Depending on the round that was hit, the last good copy may or may not exist yet, so both
  // lasting names are skipped rather than required. Whatever else is left must be recognised as a
  // temporary.
  std::size_t copies_left = 0;
  for (const std::string& name : names()) {
    if (name == target.filename() || name == last_good_path(target).filename()) continue;
    EXPECT_TRUE(is_write_temporary(target, folder / name)) << name;
    copies_left += name.starts_with(copy_prefix);
  }
  // The single writer makes one copy at a time, so the kill leaves exactly one. Each round writes
  // the same bytes, so the target must hold them whichever round was interrupted.
  EXPECT_EQ(copies_left, 1u);
  EXPECT_EQ(content_of(target), large);
}

TEST_F(DurableFile, TheValidatorReadsTheTemporaryAndItsRefusalIsTheResult) {
  put(target, "old");
  AtomicWriteOptions options = write_options();
  fs::path seen;
  // The validator sees the complete new content under the temporary's name while the target still
  // holds the old one, which is why a refusal here costs nothing.
  options.validator = [&](const fs::path& temporary) -> base::Expected<void> {
    seen = temporary;
    EXPECT_EQ(content_of(temporary), "candidate");
    EXPECT_TRUE(is_write_temporary(target, temporary));
    base::Diagnostic finding = injected("injected_validation_failure");
    finding.subject = "manifest.json";
    // Two findings are returned to show that the whole list comes back in order with its subjects.
    // That is also why failure_code, which expects exactly one, is not used below.
    return std::unexpected(base::Diagnostics{finding, injected("invalid_archive")});
  };
  const auto result = write_atomic(target, text_bytes("candidate"), options);
  ASSERT_FALSE(result.has_value());
  ASSERT_EQ(result.error().size(), 2u);
  EXPECT_EQ(result.error()[0].code, "injected_validation_failure");
  EXPECT_EQ(result.error()[0].subject, "manifest.json");
  EXPECT_EQ(result.error()[1].code, "invalid_archive");
  // This shows that the validator ran. Without it the next check could pass for the wrong reason,
  // since an empty path does not exist either.
  EXPECT_FALSE(seen.empty());
  EXPECT_FALSE(fs::exists(seen));
  EXPECT_EQ(content_of(target), "old");
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, TheLastGoodCopyHoldsThePreviousSave) {
  AtomicWriteOptions options = write_options();
  options.keep_last_good = true;
  // The first save has no earlier content to keep, so no copy appears. The second then keeps
  // "one", and the third replaces that copy with "two": only one generation is held.
  ASSERT_TRUE(write_atomic(target, text_bytes("one"), options).has_value());
  EXPECT_THAT(names(), ElementsAre("work.korvand"));

  ASSERT_TRUE(write_atomic(target, text_bytes("two"), options).has_value());
  ASSERT_TRUE(write_atomic(target, text_bytes("three"), options).has_value());
  EXPECT_EQ(content_of(target), "three");
  EXPECT_EQ(content_of(last_good_path(target)), "two");
  EXPECT_THAT(names(), UnorderedElementsAre("work.korvand", "work.korvand.last-good"));
}

TEST_F(DurableFile, ALastGoodCopyThatCannotBePutInPlaceStopsTheWrite) {
  put(target, "saved before");
  // A folder with content where the last good copy goes: no file can be
  // renamed over it.
  fs::create_directory(last_good_path(target));
  put(last_good_path(target) / "inside", "x");
  AtomicWriteOptions options = write_options();
  options.keep_last_good = true;
  // The copy is put in place before the target is replaced, so when it fails the target can still
  // be left alone.
  EXPECT_EQ(failure_code(write_atomic(target, text_bytes("never saved"), options)),
            "last_good_retention_failed");
  EXPECT_EQ(content_of(target), "saved before");
  // The last-good name listed here is the blocking folder itself. The exact list also shows that
  // neither the write's temporary nor the copy's was left.
  EXPECT_THAT(names(), UnorderedElementsAre("work.korvand", "work.korvand.last-good"));
}

TEST_F(DurableFile, ATargetTooLargeToKeepIsNotReplaced) {
  { std::ofstream(target, std::ios::binary) << "head"; }
  // The size is 64 * 1,048,576 + 1 = 67,108,865 bytes. The stream above sits in a block of its own
  // so that it is closed before the file is resized.
  fs::resize_file(target, (64u << 20) + 1);  // sparse: costs no disk
  AtomicWriteOptions options = write_options();
  options.keep_last_good = true;
  const auto result = write_atomic(target, text_bytes("new"), options);
  EXPECT_EQ(failure_code(result), "archive_total_size_limit_exceeded");
  EXPECT_EQ(fs::file_size(target), (64u << 20) + 1);
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, ATargetThatCannotBeCheckedIsNotReplacedWithoutItsLastGoodCopy) {
  // A link to itself: asking whether it exists fails with ELOOP, which says
  // nothing about whether there is content to keep.
  fs::create_symlink("work.korvand", target);
  AtomicWriteOptions options = write_options();
  options.keep_last_good = true;
  const auto result = write_atomic(target, text_bytes("new"), options);
  EXPECT_EQ(failure_code(result), "last_good_source_open_failed");
  // The subject carries only the file name, not the whole path.
  EXPECT_EQ(result.error().front().subject, "work.korvand");
  // The list of names would look the same if a regular file had taken the link's place, so the
  // type is checked as well.
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, WriteFailuresOnDiskAreReportedAndCleanedUp) {
  // A file cannot be renamed over a folder, so this write gets as far as the replacement and fails
  // there, with its temporary already written and needing to be removed.
  fs::create_directory(target);
  put(target / "inside", "x");
  EXPECT_EQ(failure_code(write_atomic(target, text_bytes("new"), write_options())),
            "atomic_replace_failed");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_THAT(names(), ElementsAre("work.korvand"));

  // The temporary is created beside the target, so a missing parent folder shows up as a failure
  // to open the temporary; the write does not create the folder.
  EXPECT_EQ(failure_code(
                write_atomic(folder / "missing" / "x.korvand", text_bytes("new"), write_options())),
            "temporary_file_open_failed");
}

TEST_F(DurableFile, AFolderFlushFailureAfterTheRenameIsSavedButNotFlushed) {
  const Bytes content{1, 2, 3};
  put(target, std::string_view("\1\2\3", 3));
  // The failure is built by hand and passed to save_outcome directly, which then decides from what
  // the target holds on disk whether the new bytes arrived.
  const base::Expected<void> flush_failed =
      std::unexpected(base::Diagnostics{error(project_context, "directory_flush_failed", "")});
  // The file holds the new bytes: the write happened.
  const auto written = save_outcome(target, content, flush_failed, Limits{}, project_context);
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(written->flushed);
  ASSERT_EQ(written->warnings.size(), 1u);
  EXPECT_EQ(written->warnings[0].code.text(), "directory_flush_failed");
  // The diagnostic keeps its code but is lowered to a warning, since the save itself counts as
  // done.
  EXPECT_EQ(written->warnings[0].severity, base::Severity::warning);
  // The file holds other bytes: the flush failed before the rename.
  const auto not_written = save_outcome(target, Bytes{9}, flush_failed, Limits{}, project_context);
  ASSERT_FALSE(not_written.has_value());
  EXPECT_EQ(not_written.error()[0].code.text(), "directory_flush_failed");
  // Any other failure stays a failure.
  const auto other = save_outcome(
      target, content,
      std::unexpected(base::Diagnostics{error(project_context, "atomic_replace_failed", "")}),
      Limits{}, project_context);
  // The target does hold the expected bytes here, so matching content alone is not enough: it
  // turns a failure into a save only for the flush code.
  EXPECT_FALSE(other.has_value());
  EXPECT_TRUE(save_outcome(target, content, {}, Limits{}, project_context)->flushed);
}

TEST_F(DurableFile, WriteExactPutsTheTextInPlaceAlsoUnderABareName) {
  // The old content is longer than the new, so any tail left from writing over it in place would
  // show.
  put(target, "an older and longer content");
  ASSERT_TRUE(write_atomic_exact(target, "new", project_context).has_value());
  EXPECT_EQ(content_of(target), "new");
  // An empty string would also be read from a missing file; the list of names at the end of the
  // test shows that the target is still there.
  ASSERT_TRUE(write_atomic_exact(target, "", project_context).has_value());
  EXPECT_EQ(content_of(target), "");

  // A name without a folder lies in the current folder, which is flushed.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. It is restored before any assertion, because
  // a failing ASSERT returns at once and would leave later tests running in this folder.
  fs::current_path(folder);
  const auto bare = write_atomic_exact("bare.json", "here", project_context);
  fs::current_path(before);
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->flushed);
  EXPECT_EQ(content_of(folder / "bare.json"), "here");
  EXPECT_THAT(names(), UnorderedElementsAre("work.korvand", "bare.json"));
}

TEST_F(DurableFile, WriteExactRefusesATemporaryThatDoesNotHoldTheText) {
  put(target, "saved before");
  // Just before the temporary is read back, same-sized other bytes take
  // the place of what was written.
  fault::before_next_read([&] {
    // The temporary's name is not known in advance, so it is found through is_write_temporary.
    // Both texts are 11 bytes long, so comparing sizes would not notice the swap; only comparing
    // the content does.
    for (const std::string& name : names()) {
      if (is_write_temporary(target, folder / name)) put(folder / name, "NEVER SAVED");
    }
  });
  const auto result = write_atomic_exact(target, "never saved", project_context);
  // The faults are set through free functions, not through the fixture, so they are cleared before
  // an assertion can leave the test and before the target is read.
  fault::clear();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().front().code, "temporary_file_write_failed");
  EXPECT_EQ(content_of(target), "saved before");
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, WriteExactRefusesATemporaryThatKeptOnlyTheStartOfTheText) {
  const std::string text = "never saved, cut short by the disk";
  // The fault is aimed by name, so only a write to the target's own temporary is cut short.
  const std::string temporary_prefix = target.filename().string() + ".tmp-";

  // The disk keeps the first bytes of the temporary and reports them all
  // written: a writer that trusts the count alone puts the start in place.
  fault::keep_only_start_of_next_write(temporary_prefix, 11);
  // This first half is the control: the plain write reports success and leaves 11 of the text's
  // bytes, "never saved", in place. It proves that the fault takes effect, so the refusal below
  // cannot come from a fault that never fired.
  ASSERT_TRUE(write_atomic(target, text_bytes(text), write_options()).has_value());
  fault::clear();
  ASSERT_EQ(content_of(target), "never saved");

  put(target, "saved before");
  // The fault applies to one write only and was cleared above, so it has to be set again.
  fault::keep_only_start_of_next_write(temporary_prefix, 11);
  const auto result = write_atomic_exact(target, text, project_context);
  fault::clear();
  ASSERT_FALSE(result.has_value());
  ASSERT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error().front().code, "temporary_file_write_failed");
  EXPECT_EQ(content_of(target), "saved before");
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, WriteExactSavesATextLargerThanTheDefaultReadLimit) {
  // The temporary is read back under a limit of exactly the text's size, not
  // the default limit for reading a file.
  const std::string large(static_cast<std::size_t>(Limits{}.max_total_bytes) + 1, 'k');
  const auto saved = write_atomic_exact(target, large, project_context);
  ASSERT_TRUE(saved.has_value()) << saved.error().front().code.string();
  EXPECT_TRUE(saved->flushed);
  ASSERT_EQ(fs::file_size(target), large.size());
  std::string saved_text(large.size(), '\0');
  std::ifstream(target, std::ios::binary).read(saved_text.data(), saved_text.size());
  // The strings are compared inside EXPECT_TRUE so that a mismatch does not print two very large
  // texts, as EXPECT_EQ would.
  EXPECT_TRUE(saved_text == large);
  EXPECT_THAT(names(), ElementsAre("work.korvand"));
}

TEST_F(DurableFile, RenameMovesAFileToAFreeName) {
  put(folder / "a.tmp", "content");
  fs::create_directory(folder / "other");
  std::vector<RenameStage> stages;
  AtomicRenameOptions options = rename_options();
  options.fault_hook = [&](RenameStage stage) {
    stages.push_back(stage);
    return std::optional<base::Diagnostic>();
  };
  fs::path validated;
  // A rename has no temporary of its own, so the validator is given the source path itself, before
  // the file moves.
  options.validator = [&](const fs::path& source) -> base::Expected<void> {
    validated = source;
    return {};
  };
  ASSERT_TRUE(
      rename_atomic(folder / "a.tmp", folder / "other" / "a.kormachine", options).has_value());
  EXPECT_EQ(validated, folder / "a.tmp");
  EXPECT_FALSE(fs::exists(folder / "a.tmp"));
  EXPECT_EQ(content_of(folder / "other" / "a.kormachine"), "content");
  EXPECT_THAT(stages,
              ElementsAre(RenameStage::start, RenameStage::validated, RenameStage::before_rename));
}

TEST_F(DurableFile, RenameNeverReplaces) {
  put(folder / "source", "new");
  put(folder / "destination", "old");
  EXPECT_EQ(
      failure_code(rename_atomic(folder / "source", folder / "destination", rename_options())),
      "atomic_rename_destination_exists");
  // The link's target does not exist, so a check that follows links would call the destination
  // free. The name is taken all the same, and the rename must refuse it.
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "dangling", rename_options())),
            "atomic_rename_destination_exists");
  EXPECT_EQ(content_of(folder / "source"), "new");
  EXPECT_EQ(content_of(folder / "destination"), "old");
}

TEST_F(DurableFile, RenameRefusesADestinationThatAppearsAfterTheCheck) {
  put(folder / "source", "new");
  AtomicRenameOptions options = rename_options();
  options.fault_hook = [&](RenameStage stage) {
    // This hook runs after the destination was checked, so the file appears in the gap before the
    // move. The refusal must then come from the move itself, as a plain POSIX rename would replace
    // the file without notice.
    if (stage == RenameStage::before_rename) put(folder / "destination", "raced in");
    return std::optional<base::Diagnostic>();
  };
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "destination", options)),
            "atomic_rename_destination_exists");
  EXPECT_EQ(content_of(folder / "source"), "new");
  EXPECT_EQ(content_of(folder / "destination"), "raced in");
}

TEST_F(DurableFile, RenameRefusalsChangeNothing) {
  fs::create_directory(folder / "a-folder");
  EXPECT_EQ(failure_code(rename_atomic(folder / "missing", folder / "d", rename_options())),
            "atomic_rename_source_missing");
  // A folder as source gets the same code as a missing one: only a file can be moved.
  EXPECT_EQ(failure_code(rename_atomic(folder / "a-folder", folder / "d", rename_options())),
            "atomic_rename_source_missing");

  put(folder / "source", "x");
  put(folder / "plain", "x");
  // Nothing can be below a file: the destination is free, but the rename
  // itself cannot make it.
  EXPECT_EQ(
      failure_code(rename_atomic(folder / "source", folder / "plain" / "d", rename_options())),
      "atomic_rename_failed");
  // A folder link to itself: whether the destination exists cannot be told.
  fs::create_symlink("loop", folder / "loop");
  // Compare with the case above: below a plain file there can be no entry, so the destination
  // counts as free and the rename fails, while a looping link leaves the question open and is
  // refused at the check.
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "loop" / "d", rename_options())),
            "atomic_rename_destination_check_failed");

  AtomicRenameOptions no_validator = rename_options();
  no_validator.validator = nullptr;
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "d", no_validator)),
            "archive_validator_missing");

  AtomicRenameOptions refusing = rename_options();
  refusing.validator = [](const fs::path&) -> base::Expected<void> {
    return base::failure<void>(injected("injected_validation_failure"));
  };
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "d", refusing)),
            "injected_validation_failure");

  // Each round uses the same source and the same destination, so a fault that let the move through
  // would also break the rounds after it and the final list.
  for (RenameStage fault :
       {RenameStage::start, RenameStage::validated, RenameStage::before_rename}) {
    AtomicRenameOptions faulty = rename_options();
    faulty.fault_hook = [fault](RenameStage stage) -> std::optional<base::Diagnostic> {
      if (stage == fault) return injected("injected_rename_fault");
      return std::nullopt;
    };
    EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "d", faulty)),
              "injected_rename_fault");
  }
  // No "d" was made by any of the attempts and the source is still there.
  EXPECT_THAT(names(), UnorderedElementsAre("a-folder", "source", "plain", "loop"));
}

TEST_F(DurableFile, TheLinkFallbackAlsoRefusesToReplace) {
  put(folder / "source", "new");
  put(folder / "taken", "old");
  // The function returns an errno value, with 0 for success. Making a hard link fails with EEXIST
  // when the name is taken, so the refusal needs no separate check that could be overtaken.
  EXPECT_EQ(detail::link_then_unlink(folder / "source", folder / "taken"), EEXIST);
  EXPECT_EQ(content_of(folder / "source"), "new");
  EXPECT_EQ(content_of(folder / "taken"), "old");

  EXPECT_EQ(detail::link_then_unlink(folder / "source", folder / "free"), 0);
  EXPECT_FALSE(fs::exists(folder / "source"));
  EXPECT_EQ(content_of(folder / "free"), "new");

  // With no source there is nothing to link, so the error comes from the first step and "else" is
  // not created.
  EXPECT_EQ(detail::link_then_unlink(folder / "gone", folder / "else"), ENOENT);
}

// A dangling link is something at the destination: the move is refused on
// sight, before the source is read by the validator and before any stage
// after the start is reached, and the link is left as it was.
TEST_F(DurableFile, RenameRefusesADanglingLinkBeforeTheValidatorOrAnyLaterStage) {
  put(folder / "source", "new");
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  int validations = 0;
  std::vector<RenameStage> stages;
  AtomicRenameOptions options = rename_options();
  options.validator = [&](const fs::path&) -> base::Expected<void> {
    ++validations;
    return {};
  };
  options.fault_hook = [&](RenameStage stage) {
    stages.push_back(stage);
    return std::optional<base::Diagnostic>();
  };
  EXPECT_EQ(failure_code(rename_atomic(folder / "source", folder / "dangling", options)),
            "atomic_rename_destination_exists");
  EXPECT_EQ(validations, 0);
  // The start hook runs before the destination is looked at, so it is the one stage recorded.
  EXPECT_THAT(stages, ElementsAre(RenameStage::start));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(fs::read_symlink(folder / "dangling"), folder / "nowhere");
  EXPECT_EQ(content_of(folder / "source"), "new");
}

// When the source cannot be removed after the link is made, the link is
// taken back: the move fails with the removal's error and both names are as
// they were before.
TEST_F(DurableFile, TheLinkFallbackTakesItsLinkBackWhenTheSourceCannotBeRemoved) {
  put(folder / "source", "new");
  // The fault names the source path, so the unlink that takes back the new name is not the one
  // made to fail.
  fault::fail_next_unlink(folder / "source", EACCES);
  EXPECT_EQ(detail::link_then_unlink(folder / "source", folder / "moved"), EACCES);
  fault::clear();
  // The status of the name itself is read, without following links, so that anything left there
  // would count.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "moved")));
  EXPECT_EQ(content_of(folder / "source"), "new");
  // A count of 1 shows that the file has no second name left; while both names existed it was 2.
  EXPECT_EQ(fs::hard_link_count(folder / "source"), 1u);
  EXPECT_THAT(names(), ElementsAre("source"));
}

TEST_F(DurableFile, RemoveTakesTheFileOrTheLinkAndAcceptsNothingThere) {
  // Removing is about the end state: a name that is already gone is a success, so the call can be
  // repeated.
  EXPECT_TRUE(remove_file_durable(folder / "missing", project_context).has_value());

  put(folder / "target", "kept");
  fs::create_symlink(folder / "target", folder / "link");
  ASSERT_TRUE(remove_file_durable(folder / "link", project_context).has_value());
  EXPECT_FALSE(fs::is_symlink(folder / "link"));
  // Only the link went; the file it pointed to must survive with its content.
  EXPECT_EQ(content_of(folder / "target"), "kept");

  ASSERT_TRUE(remove_file_durable(folder / "target", project_context).has_value());
  EXPECT_FALSE(fs::exists(folder / "target"));

  fs::create_directory(folder / "sub");
  EXPECT_EQ(failure_code(remove_file_durable(folder / "sub", project_context)),
            "file_remove_failed");
  // Nothing can be below a file, so there is nothing to remove.
  put(folder / "plain", "x");
  EXPECT_TRUE(remove_file_durable(folder / "plain" / "x", project_context).has_value());
  EXPECT_EQ(content_of(folder / "plain"), "x");
  fs::create_symlink("loop", folder / "loop");
  // Unlike the case below a plain file, the looping link leaves unknown whether anything is there,
  // so this is reported as a failed check and not taken as nothing to remove.
  EXPECT_EQ(failure_code(remove_file_durable(folder / "loop" / "x", project_context)),
            "file_remove_check_failed");
}

// These functions work on the paths alone, so the test needs no fixture and the folders named here
// need not exist.
TEST(DurableFileNames, TemporariesAndLastGoodCopiesAreNamedBesideTheTarget) {
  const fs::path target = "/store/machines/m1.kormachine";
  EXPECT_EQ(write_temporary_prefix(target), fs::path("/store/machines/m1.kormachine.tmp-"));
  EXPECT_EQ(last_good_path(target), fs::path("/store/machines/m1.kormachine.last-good"));
  // The suffix is added to the whole file name and does not replace the extension, so
  // "work.tar.korvand" keeps both of its dots.
  EXPECT_EQ(last_good_path("work.tar.korvand"), fs::path("work.tar.korvand.last-good"));
  // For a bare name the temporary's prefix gains "./", naming the current folder explicitly, while
  // last_good_path above leaves the name bare.
  EXPECT_EQ(write_temporary_prefix("work.korvand"), fs::path("./work.korvand.tmp-"));

  EXPECT_TRUE(is_write_temporary(target, "/store/machines/m1.kormachine.tmp-123456789"));
  // Nothing needs to follow the final dash: the prefix alone already marks a temporary.
  EXPECT_TRUE(is_write_temporary(target, "/store/machines/m1.kormachine.tmp-"));
  // The folder has to match as well as the name, so a file of the same name elsewhere is not taken
  // for this target's temporary.
  EXPECT_FALSE(is_write_temporary(target, "/store/other/m1.kormachine.tmp-123"));
  EXPECT_FALSE(is_write_temporary(target, target));
  // The last good copy is made through a temporary of its own, which a kill
  // can leave behind as well; the copy itself is no temporary.
  EXPECT_TRUE(is_write_temporary(target, "/store/machines/m1.kormachine.last-good.tmp-1"));
  EXPECT_TRUE(is_write_temporary(target, "/store/machines/m1.kormachine.last-good.tmp-"));
  EXPECT_FALSE(is_write_temporary(target, "/store/machines/m1.kormachine.last-good"));
  // Without its dash the marker is incomplete, and below, "last-goodtmp-1" lacks the dot; neither
  // is accepted as a near match.
  EXPECT_FALSE(is_write_temporary(target, "/store/machines/m1.kormachine.last-good.tmp"));
  EXPECT_FALSE(is_write_temporary(target, "/store/other/m1.kormachine.last-good.tmp-1"));
  EXPECT_FALSE(is_write_temporary(target, "/store/machines/m2.kormachine.last-good.tmp-1"));
  EXPECT_FALSE(is_write_temporary(target, "/store/machines/m1.kormachine.last-goodtmp-1"));
  EXPECT_FALSE(is_write_temporary(target, "/store/machines/m2.kormachine.tmp-1"));
  // A bare name and the same name under "./" mean the same folder, so both forms must be
  // recognised for a bare target.
  EXPECT_TRUE(is_write_temporary("work.korvand", "work.korvand.tmp-77"));
  EXPECT_TRUE(is_write_temporary("work.korvand", "./work.korvand.tmp-77"));
}

}  // namespace
}  // namespace orvel::archive
