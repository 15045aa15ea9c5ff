// Saving, autosaving and recovering project files on disk, with faults at
// every stage of the write and a child killed while it saves.

#include "project/project.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "project/detail/field_readers.hpp"
#include "project_fixture.hpp"

namespace orvel::project {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test works on real files in a folder of its own and judges a save by what it leaves there:
// the bytes of the target, the names beside it and what load or inspect_recovery makes of them.
// at_revision supplies projects that differ in the revision alone, so that number tells which save
// a file came from. The usual pattern is to save, remember the bytes, provoke something and
// compare. file_bytes yields nothing for a file that cannot be opened, which then differs from a
// remembered save.
Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, std::string_view text) {
  // The temporary stream closes at the end of the statement, so the bytes are handed to the file
  // before the caller goes on; earlier content is truncated.
  std::ofstream(path, std::ios::binary) << text;
}

Project at_revision(std::uint64_t revision) {
  Project project = test_fixture::full_project();
  project.revision = revision;
  return project;
}

SaveOptions standard() {
  SaveOptions options;
  // With this set, replacing an existing file keeps its old bytes under last_good_path; a first
  // save has nothing to keep.
  options.keep_last_good = true;
  return options;
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running in parallel apart. An id can come round
    // again, so a leftover folder of that name is removed before use.
    folder_ = fs::temp_directory_path() /
              ("orvel-save-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = folder_ / "plan.korvand";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  void save(std::uint64_t revision) {
    ASSERT_TRUE(save_atomic(path_, at_revision(revision), standard()).has_value());
  }
  void autosave(std::uint64_t revision) {
    ASSERT_TRUE(save_autosave(path_, at_revision(revision), standard()).has_value());
  }

  fs::path folder_;
  fs::path path_;
};

TEST_F(SaveTest, SaveLoadAndTheLastGoodCopy) {
  EXPECT_EQ(autosave_path(path_), folder_ / "plan.korvand.autosave");
  EXPECT_EQ(last_good_path(path_), folder_ / "plan.korvand.last-good");

  const auto first = save_atomic(path_, at_revision(1), standard());
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->flushed);
  EXPECT_TRUE(first->warnings.empty());
  EXPECT_EQ(names(), std::vector<std::string>{"plan.korvand"});
  const Bytes first_bytes = file_bytes(path_);

  save(2);
  EXPECT_EQ(names(), (std::vector<std::string>{"plan.korvand", "plan.korvand.last-good"}));
  EXPECT_EQ(file_bytes(last_good_path(path_)), first_bytes);
  const auto loaded = load(path_, archive::Limits{});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->project.revision, 2u);
  // load fills the kept source texts, which at_revision leaves empty, so they are cleared before
  // comparing.
  EXPECT_EQ(test_fixture::without_kept_texts(loaded->project), at_revision(2));

  const auto missing = load(folder_ / "none.korvand", archive::Limits{});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error()[0].code.text(), "project_file_open_failed");
  EXPECT_EQ(missing.error()[0].subject, "none.korvand");
}

TEST_F(SaveTest, AFaultAtAnyStageLeavesTheTargetAndNoTemporary) {
  save(1);
  const Bytes before = file_bytes(path_);
  for (const archive::SaveStage stage :
       {archive::SaveStage::start, archive::SaveStage::temporary_named,
        archive::SaveStage::temporary_written, archive::SaveStage::validated,
        archive::SaveStage::before_replace}) {
    SaveOptions options = standard();
    // A diagnostic returned by the hook ends the save at that stage, and nullopt lets it go on to
    // the next. Revision 9 is not what the target holds, so a replaced target would show in the
    // bytes.
    options.fault_hook = [stage](archive::SaveStage at) -> std::optional<base::Diagnostic> {
      if (at == stage) return error("disk_full", "injected");
      return std::nullopt;
    };
    const auto saved = save_atomic(path_, at_revision(9), options);
    ASSERT_FALSE(saved.has_value()) << static_cast<int>(stage);
    EXPECT_EQ(saved.error()[0].subject, "injected");
    EXPECT_EQ(file_bytes(path_), before) << static_cast<int>(stage);
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_FALSE(archive::is_write_temporary(path_, entry.path())) << entry.path();
      EXPECT_FALSE(archive::is_write_temporary(last_good_path(path_), entry.path()));
    }
  }
}

TEST_F(SaveTest, ContentTheReaderRefusesNeverReplacesTheFile) {
  save(1);
  const Bytes before = file_bytes(path_);
  SaveOptions shallow = standard();
  shallow.limits.max_json_depth = 3;  // the written documents nest deeper
  const auto saved = save_atomic(path_, at_revision(2), shallow);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error()[0].code.text(), "json_depth_limit_exceeded");
  EXPECT_EQ(file_bytes(path_), before);
  // The refusal comes from the reading limit passed in the save options, and it leaves no
  // last-good copy behind although standard() asks for one.
  EXPECT_EQ(names(), (std::vector<std::string>{"plan.korvand"}));

  // A 4 MiB run of zeros deflates over 1000 to 1, and still saves.
  Project large = at_revision(3);
  large.blobs.push_back(Blob{"application/octet-stream", Bytes(4u << 20, 0), ""});
  ASSERT_TRUE(save_atomic(path_, large, standard()).has_value());
  EXPECT_EQ(load(path_, archive::Limits{})->project.blobs.back().bytes.size(), 4u << 20);
}

TEST_F(SaveTest, AutosaveWritesOnlyTheAutosave) {
  save(1);
  const Bytes saved = file_bytes(path_);
  autosave(2);
  autosave(3);
  // No last-good copy appears, though the second autosave replaced the first with keep_last_good
  // set.
  EXPECT_EQ(names(), (std::vector<std::string>{"plan.korvand", "plan.korvand.autosave"}));
  EXPECT_EQ(file_bytes(path_), saved);
  EXPECT_EQ(load(autosave_path(path_), archive::Limits{})->project.revision, 3u);
}

TEST_F(SaveTest, RecoveryStates) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> saved;     // none: no project file
    std::optional<std::uint64_t> autosave;  // none: no autosave
    RecoveryState state;
  };
  // Recovery is offered only for an autosave revision above the saved one, and a project file that
  // is not there counts as revision 0: 3 against nothing is offered, 0 against nothing is not.
  const std::vector<Case> cases{
      {"autosave newer", 5, 6, RecoveryState::available},
      {"equal", 5, 5, RecoveryState::none},
      {"autosave older", 5, 4, RecoveryState::none},
      {"no autosave", 5, std::nullopt, RecoveryState::none},
      {"no project file", std::nullopt, 3, RecoveryState::available},
      {"autosave of revision 0 alone", std::nullopt, 0, RecoveryState::none},
  };
  for (const Case& c : cases) {
    // Both files go first, or a case without one of them would find the one from the case before.
    fs::remove(path_);
    fs::remove(autosave_path(path_));
    if (c.saved) save(*c.saved);
    if (c.autosave) autosave(*c.autosave);
    const RecoveryInfo info = inspect_recovery(path_, archive::Limits{});
    EXPECT_EQ(info.state, c.state) << c.what;
    EXPECT_EQ(info.autosave_path, autosave_path(path_)) << c.what;
    // Without an autosave the saved revision is reported as 0 even when a file exists: the row
    // with 5 and no autosave expects 0, not 5.
    EXPECT_EQ(info.saved_revision, c.autosave ? c.saved.value_or(0) : 0) << c.what;
    EXPECT_EQ(info.autosave_revision, c.autosave.value_or(0)) << c.what;
    EXPECT_TRUE(info.diagnostics.empty()) << c.what;
  }
}

TEST_F(SaveTest, RecoveryFromUnreadableFiles) {
  // A project file that does not load offers any autosave, revision 0 too.
  write_bytes(path_, "not a zip");
  autosave(0);
  RecoveryInfo info = inspect_recovery(path_, archive::Limits{});
  EXPECT_EQ(info.state, RecoveryState::available);
  EXPECT_EQ(info.saved_revision, 0u);
  ASSERT_EQ(info.diagnostics.size(), 1u);
  EXPECT_EQ(info.diagnostics[0].code.text(), "explicit_save_invalid");
  EXPECT_EQ(info.diagnostics[0].severity, base::Severity::warning);

  // An autosave that is no zip, a folder, or a link: corrupt.
  save(1);
  // The project file is readable again by now, so the state comes from the autosave alone.
  write_bytes(autosave_path(path_), "not a zip");
  info = inspect_recovery(path_, archive::Limits{});
  EXPECT_EQ(info.state, RecoveryState::corrupt);
  EXPECT_EQ(info.autosave_revision, 0u);
  EXPECT_EQ(info.diagnostics[0].code.text(), "invalid_archive");

  fs::remove(autosave_path(path_));
  fs::create_directory(autosave_path(path_));
  info = inspect_recovery(path_, archive::Limits{});
  EXPECT_EQ(info.state, RecoveryState::corrupt);
  EXPECT_EQ(info.diagnostics[0].code.text(), "archive_file_not_regular");

  fs::remove(autosave_path(path_));
  // The link leads to a whole project of revision 7, newer than the saved 1; that it is refused
  // all the same shows that the link itself is the reason.
  save_atomic(folder_ / "elsewhere.korvand", at_revision(7), standard());
  fs::create_symlink(folder_ / "elsewhere.korvand", autosave_path(path_));
  info = inspect_recovery(path_, archive::Limits{});
  EXPECT_EQ(info.state, RecoveryState::corrupt);
  EXPECT_EQ(info.diagnostics[0].code.text(), "project_file_open_failed");
}

TEST_F(SaveTest, AcceptingRecovery) {
  save(5);
  const Bytes saved = file_bytes(path_);
  autosave(6);
  const auto accepted = accept_recovery(path_, standard());
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->project.revision, 6u);
  EXPECT_EQ(load(path_, archive::Limits{})->project.revision, 6u);
  // Accepting keeps the file it replaces: the bytes of revision 5 move to the last-good copy while
  // revision 6 takes their place.
  EXPECT_EQ(file_bytes(last_good_path(path_)), saved);
  EXPECT_FALSE(fs::exists(autosave_path(path_)));

  // An autosave that does not load: nothing changes, nothing is removed.
  const Bytes current = file_bytes(path_);
  write_bytes(autosave_path(path_), "broken");
  const auto refused = accept_recovery(path_, standard());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(file_bytes(path_), current);
  EXPECT_TRUE(fs::exists(autosave_path(path_)));
}

// A child saves two projects in turn, over and over, until it is killed at
// a random moment; the file left is always one of them, whole. The child
// tells the parent through a pipe when its first save is done, and the
// random wait before the kill starts only then: however loaded the machine,
// every kill lands after one whole save, while a later one may be under way.
TEST_F(SaveTest, AKilledSaveLeavesTheOldOrTheNewFile) {
  save(1);
  // Comparing by bytes needs saves that repeat exactly: the child's file of revision 1 must equal
  // this one made by the parent.
  const Bytes one = file_bytes(path_);
  save(2);
  const Bytes two = file_bytes(path_);
  std::mt19937_64 random(0x6b696c6cULL);
  // Microseconds: the wait before the kill is at most 40 ms.
  std::uniform_int_distribution<int> delay(0, 40000);
  const int runs = 200;
  int saw_one = 0;
  int saw_two = 0;
  for (int run = 0; run < runs; ++run) {
    int first_save[2];
    ASSERT_EQ(::pipe(first_save), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: its loop has no end, so it does not return into the test
    // framework, and the kill is what stops it.
    if (child == 0) {
      ::close(first_save[0]);
      SaveOptions options;
      for (std::uint64_t i = 0;; ++i) {  // each run starts with the other project
        const bool saved = save_atomic(path_, at_revision(1 + (run + i) % 2), options).has_value();
        if (i == 0) {
          const char told = saved ? 's' : 'f';
          static_cast<void>(::write(first_save[1], &told, 1));
          ::close(first_save[1]);
        }
      }
    }
    ::close(first_save[1]);
    char told = 0;
    // read gives 1 for the child's byte and 0 once no write end is open, which is why the parent
    // has closed its own copy: otherwise a child that died early would leave it waiting forever.
    ssize_t got = 0;
    do {
      got = ::read(first_save[0], &told, 1);
    } while (got < 0 && errno == EINTR);
    ::close(first_save[0]);
    if (got == 1) {
      ::usleep(static_cast<useconds_t>(delay(random)));
    }
    ::kill(child, SIGKILL);
    // The child is killed and reaped before the assertions on this run, since a failed one leaves
    // the test at once and would leave the child running.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "run " << run << ": the child ended before its first save";
    ASSERT_EQ(told, 's') << "run " << run << ": the child's first save failed";
    const Bytes now = file_bytes(path_);
    ASSERT_TRUE(now == one || now == two) << "run " << run;
    saw_one += now == one;
    saw_two += now == two;
    ASSERT_TRUE(load(path_, archive::Limits{}).has_value()) << "run " << run;
  }
  // Every child saved once, starting with the two projects in turn, so
  // both contents are left behind at some point.
  EXPECT_GT(saw_one, 0);
  EXPECT_GT(saw_two, 0);
}

}  // namespace
}  // namespace orvel::project
