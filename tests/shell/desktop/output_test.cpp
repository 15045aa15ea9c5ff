// The diagnostic line and the atomic write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver.hpp"
#include "shell/desktop/desktop.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::diagnostic_json;
using detail::write_atomic;

// Checks the exact text diagnostic_json gives for a message, code and severity, and what
// write_atomic leaves in a folder after success and after failure. The message cases run as a
// table through the parameterised suite. The write tests each work in a temporary folder and list
// its names at the end, so a leftover temporary file fails them as surely as wrong content does.
// Where the number of attempts matters, a test passes its own name maker and counts the calls to
// it.
struct JsonLineCase {
  std::string message;
  std::string json;
};

class DiagnosticLine : public ::testing::TestWithParam<JsonLineCase> {};

// The expected text is spelled out whole, so a changed key order, an added space or a trailing
// newline fails. The keys stand in alphabetical order: code, component, message, severity.
TEST_P(DiagnosticLine, IsOneCompactLineInKeyOrder) {
  EXPECT_EQ(diagnostic_json("gpu_fallback", "warning", GetParam().message),
            R"({"code":"gpu_fallback","component":"desktop","message":)" + GetParam().json +
                R"(,"severity":"warning"})");
}

// Each json value includes its own quotes, since the test puts it straight after the colon. Bytes
// that are not valid UTF-8 become U+FFFD, written ef bf bd: the lone ff gives one, and the cut
// pair e2 82 gives one for both bytes, not two. Valid UTF-8 passes through unescaped.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticLine,
    ::testing::Values(JsonLineCase{"say \"hi\"\nthen go", R"("say \"hi\"\nthen go")"},
                      JsonLineCase{std::string("a\x01z"), R"("a\u0001z")"},
                      JsonLineCase{"tab\there\\", R"("tab\there\\")"},
                      JsonLineCase{std::string("bad \xff byte"), "\"bad \xef\xbf\xbd byte\""},
                      JsonLineCase{std::string("cut \xe2\x82"), "\"cut \xef\xbf\xbd\""},
                      JsonLineCase{"Gemst\xc3\xa4in", "\"Gemst\xc3\xa4in\""},
                      JsonLineCase{"", R"("")"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DiagnosticLine, CodeAndSeverityAreEscapedToo) {
  EXPECT_EQ(diagnostic_json("a\"b", "note\n", "m"),
            R"({"code":"a\"b","component":"desktop","message":"m","severity":"note\n"})");
}

TEST(AtomicWrite, ReplacesTheTargetWhole) {
  const test_support::TemporaryFolder folder("orvel-atomic");
  const fs::path target = folder.path() / "trace.json";
  // Longer than what follows, so a write over the old bytes in place would leave a tail behind.
  // The empty write after it shows that no content still counts as a success.
  write_file(target, "an older and longer content");
  ASSERT_TRUE(write_atomic(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  ASSERT_TRUE(write_atomic(target, ""));
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"trace.json"});
}

TEST(AtomicWrite, ABareNameIsWrittenInTheCurrentFolder) {
  const test_support::TemporaryFolder folder("orvel-atomic");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  const fs::path temporary = detail::unique_temporary_path("bare.json");
  // A bare name has no folder of its own, so the temporary path is given the current one.
  EXPECT_EQ(temporary.parent_path(), ".");
  EXPECT_TRUE(temporary.filename().string().starts_with("bare.json.tmp.")) << temporary;
  EXPECT_NE(detail::unique_temporary_path("bare.json"), temporary);
  // The result is kept rather than asserted here: the current folder belongs to the whole process,
  // and a failing ASSERT_TRUE would return before it is put back.
  const bool written = write_atomic("bare.json", "here");
  fs::current_path(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(read_file(folder.path() / "bare.json"), "here");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"bare.json"});
}

TEST(AtomicWrite, GoesOnPastATakenTemporaryName) {
  const test_support::TemporaryFolder folder("orvel-atomic");
  const fs::path target = folder.path() / "t.json";
  write_file(folder.path() / "t.json.tmp.1", "someone else's");
  int calls = 0;
  const auto names = [&](const fs::path& t) {
    ++calls;
    // The first call gives t.json.tmp.1, which is taken, and the second gives t.json.tmp.2, which
    // is free. The second is renamed onto the target, so it is missing from the final listing.
    return t.parent_path() / ("t.json.tmp." + std::to_string(calls));
  };
  ASSERT_TRUE(write_atomic(target, "mine", names));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read_file(target), "mine");
  EXPECT_EQ(read_file(folder.path() / "t.json.tmp.1"), "someone else's") << "never touched";
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"t.json", "t.json.tmp.1"}));
}

TEST(AtomicWrite, AMissingFolderFailsAfterThirtyTwoAttempts) {
  const test_support::TemporaryFolder folder("orvel-atomic");
  int calls = 0;
  const auto names = [&](const fs::path& t) {
    ++calls;
    return detail::unique_temporary_path(t);
  };
  EXPECT_FALSE(write_atomic(folder.path() / "missing" / "t.json", "x", names));
  // Every attempt asks for a fresh name, so the count is the retry limit itself; a change to that
  // limit must be made here too.
  EXPECT_EQ(calls, 32);
  EXPECT_TRUE(names_in(folder.path()).empty()) << "nothing created";
}

// The temporary file can be created beside the folder, so the write gets as far as the rename,
// which fails because a file cannot replace a directory. That is why only one name is asked for,
// unlike with a missing folder.
TEST(AtomicWrite, AFolderAsTargetFailsAndRemovesTheTemporary) {
  const test_support::TemporaryFolder folder("orvel-atomic");
  fs::create_directory(folder.path() / "taken");
  write_file(folder.path() / "taken" / "inside", "kept");
  int calls = 0;
  const auto names = [&](const fs::path& t) {
    ++calls;
    return detail::unique_temporary_path(t);
  };
  EXPECT_FALSE(write_atomic(folder.path() / "taken", "x", names));
  EXPECT_EQ(calls, 1) << "a failed rename is not tried again";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(read_file(folder.path() / "taken" / "inside"), "kept");
}

TEST(AtomicWrite, AReadOnlyFolderLeavesTheTargetAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const test_support::TemporaryFolder folder("orvel-atomic");
  const fs::path target = folder.path() / "t.json";
  write_file(target, "old");
  // Without write permission no entry can be made in the folder, though the files in it can still
  // be read.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(write_atomic(target, "new"));
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"t.json"});
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
