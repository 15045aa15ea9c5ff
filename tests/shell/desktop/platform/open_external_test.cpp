// The system opener, run against small fake tools written into a temporary
// folder that stands in for the search path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "support/scoped_variable.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::PosixOpener;
using Tool = PosixOpener::Tool;
using test_support::ScopedVariable;

// The current folder belongs to the whole process, so it must be put back before the next test.
// Copying is ruled out because each copy would restore it again.
class ScopedCurrentFolder {
 public:
  // The old folder is read in the initializer, before the body changes it.
  explicit ScopedCurrentFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedCurrentFolder() { fs::current_path(old_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  fs::path old_;
};

// A shell script with the given body; every command in it is named by its
// absolute path, because PATH holds the fake tools alone.
void write_tool(const fs::path& file, std::string_view body) {
  fs::create_directories(file.parent_path());
  write_file(file, "#!/bin/sh\n" + std::string(body) + "\n");
  // Replaces the whole mode with 0750. Without the execute bit the search would pass over the
  // script.
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Builds the diagnostic a failed hand-off should give. Tests compare it as a whole, so the code,
// the subject and the parameters with their order must all match.
base::Diagnostic handoff(base::Code code, std::vector<base::DiagnosticParameter> parameters) {
  base::Diagnostic diagnostic{code};
  diagnostic.parameters = std::move(parameters);
  diagnostic.subject = "report.print";
  return diagnostic;
}

// PATH holds the test's "bin" folder alone while a test runs.
class SystemOpener : public ::testing::Test {
 protected:
  fs::path bin() const { return folder_.path() / "bin"; }
  fs::path work() const { return folder_.path(); }
  // Creates "bin" on first use; until a test calls this, PATH names a folder that does not exist.
  void tool(std::string_view name, std::string_view body) const { write_tool(bin() / name, body); }

 private:
  // Must stay above path_: that initializer calls bin(), which reads this folder. Members are
  // destroyed in reverse, so PATH is let go before the folder is.
  test_support::TemporaryFolder folder_{"orvel-opener"};
  ScopedVariable path_{"PATH", bin().string()};
};

// The missing first tool is passed over, and the second gets its fixed arguments followed by the
// path. The script's printf repeats its format for each argument, so the file shows one argument
// per line.
TEST_F(SystemOpener, TheFirstToolFoundDecidesAndGetsTheAbsolutePath) {
  tool("second", "printf '%s\\n' \"$@\" > '" + (work() / "args").string() + "'");
  const PosixOpener opener(
      std::vector<Tool>{{"orvel-no-such-tool", {}}, {"second", {"open", "--now"}}});
  // A name beginning with "-" reaches the tool only as an absolute path,
  // never as an option.
  ASSERT_TRUE(opener.open("-report.pdf").has_value());
  EXPECT_EQ(read_file(work() / "args"),
            "open\n--now\n" + (fs::current_path() / "-report.pdf").string() + "\n");
  // No diagnostic means the opener is available: one tool that can be found is enough.
  EXPECT_EQ(opener.unavailable({}), std::nullopt);
}

struct ExitCase {
  std::string body;
  std::string why;  // empty: success
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExitCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.body; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ToolExit : public SystemOpener, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ToolExit, IsJudgedByItsStatus) {
  tool("viewer", GetParam().body);
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
  // The file is not created: the opener hands over the path without asking whether it exists. The
  // space in the name shows that it is reported unchanged.
  const fs::path handed = work() / "a report.pdf";
  const auto result = opener.open(handed);
  if (GetParam().why.empty()) {
    EXPECT_TRUE(result.has_value());
    return;
  }
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            base::Diagnostics{handoff("os_handoff_failed",
                                      {{"path", handed.string()}, {"why", GetParam().why}})});
}

// The text follows how the tool ended: "exit 77" gives "viewer said 77", while "kill -9 $$" makes
// the shell kill itself and is told as signal 9, not as the exit code 137 a shell would report.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolExit,
    ::testing::Values(ExitCase{"exit 0", ""}, ExitCase{"exit 1", "viewer said 1"},
                      ExitCase{"exit 77", "viewer said 77"},
                      ExitCase{"kill -9 $$", "viewer was stopped by signal 9"},
                      ExitCase{"kill -15 $$", "viewer was stopped by signal 15"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The fallback would succeed if it were tried, so a failure shows that the first tool found
// settles the matter even when it cannot start.
TEST_F(SystemOpener, AToolThatCannotBeStartedIsAFailureNotAFallback) {
  fs::create_directories(bin());
  // Split in two because a hex escape takes every hex digit that follows, and the E of ELF is one.
  write_file(bin() / "viewer",
             "\x7f"
             "ELF but nothing a kernel can run");
  fs::permissions(bin() / "viewer", fs::perms::owner_all);
  tool("fallback", "exit 0");
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}, {"fallback", {}}});
  const auto result = opener.open("/w/r.pdf");
  ASSERT_FALSE(result.has_value());
  // The kernel's ENOEXEC has to come through. The execvp family would answer it by handing the
  // file to a shell, and the error would then be lost. The wording is taken from the system, so
  // the test does not depend on it.
  EXPECT_EQ(result.error(), base::Diagnostics{handoff(
                                "os_handoff_failed",
                                {{"path", "/w/r.pdf"},
                                 {"why", "viewer could not be started (" +
                                             std::system_category().message(ENOEXEC) + ")"}})});
}

// With nothing to look for, the "tried" parameter is still there, as an empty string. The answer
// from unavailable has no path, since none was handed to it.
TEST_F(SystemOpener, AnEmptyToolListIsUnavailableWithNothingTried) {
  const PosixOpener opener(std::vector<Tool>{});
  const auto result = opener.open("/tmp/x.pdf");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), base::Diagnostics{handoff("os_handoff_unavailable",
                                                      {{"path", "/tmp/x.pdf"}, {"tried", ""}})});
  EXPECT_EQ(opener.unavailable({}), handoff("os_handoff_unavailable", {{"tried", ""}}));
}

TEST_F(SystemOpener, MissingToolsAreListedInOrder) {
  // The second tool has an argument, which must not turn up in the list of names tried.
  const PosixOpener opener(std::vector<Tool>{{"orvel-absent-a", {}}, {"orvel-absent-b", {"open"}}});
  const auto result = opener.open("/tmp/x.pdf");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            base::Diagnostics{
                handoff("os_handoff_unavailable",
                        {{"path", "/tmp/x.pdf"}, {"tried", "orvel-absent-a, orvel-absent-b"}})});
  // Files and folders get the same answer.
  EXPECT_EQ(opener.unavailable({report::OpenTarget::Kind::folder, ""}),
            handoff("os_handoff_unavailable", {{"tried", "orvel-absent-a, orvel-absent-b"}}));
}

TEST_F(SystemOpener, AToolStillRunningAfterASecondCountsAsHandedAndIsReaped) {
  const fs::path pid_file = work() / "pid";
  // The exec keeps the process id: sleep takes the shell's place, so the number written by echo
  // stays that of the viewer. Run as a child, sleep would have another one.
  tool("viewer", "echo $$ > '" + pid_file.string() + "'\nexec /bin/sleep 3");
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(opener.open(work() / "r.pdf").has_value());
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - started;
  // It gave up waiting after its second, long before the viewer ended.
  EXPECT_GE(waited.count(), 0.95);
  // Below the viewer's three seconds, so an opener that waited for the end would fail; the lower
  // bound leaves a little slack under one second.
  EXPECT_LT(waited.count(), 2.5);

  const fs::path process = "/proc/" + read_file(pid_file).substr(0, read_file(pid_file).find('\n'));
  ASSERT_TRUE(fs::exists(process)) << "the viewer should still be running";
  // Once the viewer ends, its reaper collects it: a zombie would keep its
  // /proc entry.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The viewer needs about two more seconds, so the deadline is only reached when nobody collects
  // it; the check after the loop then fails instead of the test hanging.
  while (fs::exists(process) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(fs::exists(process)) << "the viewer was left unreaped";
}

// Runs `action` with standard output and standard error going to files, and
// answers what reached each.
std::pair<std::string, std::string> captured(const fs::path& folder,
                                             const std::function<void()>& action) {
  // Empties the buffers first, so text printed earlier goes to the old outputs and not into the
  // files. The switch is made on the descriptors because a child process inherits those, not the C
  // buffers.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(1);
  const int saved_err = ::dup(2);
  const int out = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // Has to return normally, because the old outputs are put back by the lines after it.
  action();
  // Flushed again before the switch back, otherwise text still buffered from the action would
  // reach the real outputs.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  for (int fd : {saved_out, saved_err, out, err}) ::close(fd);
  return {read_file(folder / "out"), read_file(folder / "err")};
}

TEST_F(SystemOpener, AToolsChatterNeverReachesTheProtocolOnStandardOutput) {
  tool("viewer", "echo chatter\necho complaint >&2\necho ran > \"$1\"");
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
  const auto [out, err] =
      captured(work(), [&] { EXPECT_TRUE(opener.open(work() / "marker").has_value()); });
  // Proves that the tool ran; without this, an empty standard output would say nothing. Its
  // complaint on standard error is let through.
  EXPECT_EQ(read_file(work() / "marker"), "ran\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "complaint\n");
}

TEST_F(SystemOpener, TheToolGetsTheNullDeviceAndNoOtherDescriptor) {
  // A descriptor of ours without close-on-exec, as a library might leave.
  const int ours = ::open(work().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(ours, 0);
  // dup2 leaves close-on-exec off on the new descriptor, so 200 would reach the tool unless the
  // opener sees to it. The high number keeps clear of those a shell opens for itself.
  ASSERT_EQ(::dup2(ours, 200), 200);
  // Inside the command substitution $$ still names the script's own shell, so readlink sees the
  // descriptors the tool was given and not the pipe of the substitution.
  tool("viewer",
       "seen=$(/usr/bin/readlink /proc/$$/fd/0 /proc/$$/fd/1)\n"
       "echo \"$seen\" > \"$1\"\n"
       "if [ -e /proc/$$/fd/200 ]; then echo leaked; else echo closed; fi >> \"$1\"");
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
  EXPECT_TRUE(opener.open(work() / "fds").has_value());
  ::close(200);
  ::close(ours);
  EXPECT_EQ(read_file(work() / "fds"), "/dev/null\n/dev/null\nclosed\n");
}

// An empty entry in PATH traditionally means the current folder, so leading and trailing colons
// are tried as well as a dot and an empty value. The folder "bin" is not created here, which
// leaves nothing else to find.
TEST_F(SystemOpener, AToolOnlyInTheCurrentFolderNeverRuns) {
  const fs::path marker = work() / "ran";
  write_tool(work() / "here" / "viewer", "echo ran > '" + marker.string() + "'");
  const ScopedCurrentFolder inside(work() / "here");
  for (const std::string& path :
       std::vector<std::string>{":" + bin().string(), bin().string() + "::", ".", "", "here"}) {
    ::setenv("PATH", path.c_str(), 1);
    const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
    EXPECT_FALSE(opener.open(work() / "r.pdf").has_value()) << "PATH=" << path;
    EXPECT_TRUE(opener.unavailable({}).has_value()) << "PATH=" << path;
  }
  // Checked on its own because a failed result does not rule out that the tool was started.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SystemOpener, TheToolSeesTheSessionsVariablesAlone) {
  tool("viewer", "/usr/bin/env > \"$1\"");
  const ScopedVariable kept("XDG_ORVEL_PROBE", "kept value");
  const ScopedVariable locale("LC_ORVEL_PROBE", "de");
  const ScopedVariable hidden("ORVEL_SECRET_PROBE", "hidden");
  // Lacks the underscore after XDG, so a match on the bare letters would wrongly let it pass.
  const ScopedVariable near("XDGORVEL_PROBE", "hidden");
  const ScopedVariable shell("SHELL", "/bin/orvel-probe-shell");
  const PosixOpener opener(std::vector<Tool>{{"viewer", {}}});
  ASSERT_TRUE(opener.open(work() / "env").has_value());
  // The added line break lets the searches below anchor on the start of a line, the first one
  // included; "SHELL=" then cannot match the tail of a longer name.
  const std::string seen = "\n" + read_file(work() / "env");
  for (const std::string& passed : std::vector<std::string>{
           "XDG_ORVEL_PROBE=kept value", "LC_ORVEL_PROBE=de", "PATH=" + bin().string()}) {
    EXPECT_NE(seen.find("\n" + passed + "\n"), std::string::npos) << passed << " in" << seen;
  }
  for (const char* withheld : {"ORVEL_SECRET_PROBE=", "XDGORVEL_PROBE=", "SHELL="}) {
    EXPECT_EQ(seen.find("\n" + std::string(withheld)), std::string::npos)
        << withheld << " in" << seen;
  }
}

struct VariableCase {
  std::string name;
  bool passes;
};

void PrintTo(const VariableCase& c, std::ostream* out) { *out << c.name; }

class SessionVariable : public ::testing::TestWithParam<VariableCase> {};

TEST_P(SessionVariable, PassesTheSessionOnly) {
  EXPECT_EQ(detail::session_variable(GetParam().name), GetParam().passes);
}

// Names match whole and by case, so HOMEX and home are refused. LC_ and XDG_ are prefixes that
// need their underscore: "LC_" alone passes, "LC" and "LCX" do not.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionVariable,
    ::testing::Values(
        VariableCase{"HOME", true}, VariableCase{"LC_ALL", true},
        VariableCase{"XDG_RUNTIME_DIR", true}, VariableCase{"LC_", true},
        VariableCase{"XDG_", true}, VariableCase{"DISPLAY", true},
        VariableCase{"WAYLAND_DISPLAY", true}, VariableCase{"DBUS_SESSION_BUS_ADDRESS", true},
        VariableCase{"PATH", true}, VariableCase{"LANG", true}, VariableCase{"XAUTHORITY", true},
        VariableCase{"DESKTOP_SESSION", true}, VariableCase{"WSL_DISTRO_NAME", true},
        VariableCase{"WSL_INTEROP", true}, VariableCase{"WSLENV", true}, VariableCase{"LCX", false},
        VariableCase{"XDGX", false}, VariableCase{"LC", false}, VariableCase{"SHELL", false},
        VariableCase{"home", false}, VariableCase{"xdg_data_home", false},
        VariableCase{"LD_PRELOAD", false}, VariableCase{"HOMEX", false}, VariableCase{"", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct SearchCase {
  std::string path;   // "@" stands for the test's folder
  std::string found;  // relative to the test's folder; empty: none
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << "PATH=" << c.path; }

class SearchPath : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchPath, CountsAbsoluteFoldersWithAnExecutableFileOnly) {
  const test_support::TemporaryFolder folder("orvel-search");
  const fs::path root = folder.path();
  // Lies in what becomes the current folder, so a search that honoured an empty entry or a dot
  // would find it.
  write_tool(root / "tool", "exit 0");
  write_tool(root / "rel" / "tool", "exit 0");
  write_tool(root / "good" / "tool", "exit 0");
  // A folder named like the tool: folders carry execute permission too, so testing that bit alone
  // would take it for a program.
  fs::create_directories(root / "dir" / "tool");
  fs::create_directories(root / "plain");
  write_file(root / "plain" / "tool", "not a program");
  // Declared after the temporary folder so that it is destroyed first, and the process has left
  // the folder by the time it goes away.
  const ScopedCurrentFolder inside(root);

  std::string path = GetParam().path;
  // Puts the test's folder in for each "@", so "@/dir:@/good" becomes two absolute entries. The
  // loop ends because the folder's own path has no "@" in it.
  for (std::size_t at = path.find('@'); at != std::string::npos; at = path.find('@'))
    path.replace(at, 1, root.string());
  const auto found = detail::find_on_search_path("tool", path);
  if (GetParam().found.empty()) {
    EXPECT_EQ(found, std::nullopt) << path;
  } else {
    EXPECT_EQ(found, root / GetParam().found) << path;
  }
}

// In "@/plain::@/good" the first tool is not executable and the empty entry is skipped, though the
// current folder has a tool, so good/tool wins. The same folder "rel" counts when written as
// "@/rel" and not when relative.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchPath,
    ::testing::Values(SearchCase{"", ""}, SearchCase{":", ""}, SearchCase{".", ""},
                      SearchCase{"rel", ""}, SearchCase{"./rel", ""}, SearchCase{"@/dir", ""},
                      SearchCase{"@/plain", ""}, SearchCase{"@/dir:@/good", "good/tool"},
                      SearchCase{"@/plain::@/good", "good/tool"},
                      SearchCase{":@/good:", "good/tool"}, SearchCase{"@/rel:@/good", "rel/tool"},
                      SearchCase{"@/dir:.:rel::", ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

#if !defined(__APPLE__)
// The opener is made before either tool exists and still finds them later, so the search path is
// looked through on each call and not once at the start.
TEST_F(SystemOpener, TheDesktopsOpenerTriesXdgOpenThenGio) {
  const auto opener = system_opener();
  EXPECT_EQ(opener->unavailable({}),
            handoff("os_handoff_unavailable", {{"tried", "xdg-open, gio"}}));

  tool("gio", "printf 'gio %s\\n' \"$@\" > '" + (work() / "ran").string() + "'");
  ASSERT_TRUE(opener->open("/folder/a.pdf").has_value());
  EXPECT_EQ(read_file(work() / "ran"), "gio open\ngio /folder/a.pdf\n");

  // Now both tools are there and xdg-open is taken. It gets the path alone, while gio needs "open"
  // in front of it.
  tool("xdg-open", "printf 'xdg-open %s\\n' \"$@\" > '" + (work() / "ran").string() + "'");
  ASSERT_TRUE(opener->open("/folder/b.pdf").has_value());
  EXPECT_EQ(read_file(work() / "ran"), "xdg-open /folder/b.pdf\n");
}
#endif

}  // namespace
}  // namespace orvel::shell::desktop::testing
