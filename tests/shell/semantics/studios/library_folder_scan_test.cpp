// The library's folder scan over temporary folder trees: which files it
// takes, the keys and figures of its entries, its bounds (designs per scan,
// file size, visited entries) and its status line.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/library_fixture.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using testing::scan_open;
using testing::scan_round;
using testing::scan_write;

// Builds real folder trees on disk, runs scan_library_folder over them and checks the
// FolderScanResult: its entries, its folder label and whether the walk reached the end.
// library_scan_status then turns such a result into the line the user sees, with a flag for the
// failure colour. Each test has its own TemporaryFolder, so what it finds is only what it wrote.
// The order of a directory walk is not fixed, so files are compared through the set of names built
// here, and keys are checked by position and never by file name.
std::set<std::string> scan_descriptions(const FolderScanResult& result) {
  std::set<std::string> names;
  for (const auto& entry : result.entries) names.insert(entry.description);
  return names;
}

TEST(LibraryFolderScan, ALocalEntryCarriesItsFileAndItsStone) {
  test_support::TemporaryFolder folder("orvel-scan");
  // Placed one level down, so the test also shows that the walk goes into sub-folders.
  const fs::path file = folder.path() / "sub" / "round.asc";
  scan_write(file, scan_round);
  const FolderScanResult result = scan_library_folder(folder.path(), "my designs");
  EXPECT_EQ(result.folder, "my designs");
  EXPECT_TRUE(result.complete);
  ASSERT_EQ(result.entries.size(), 1u);
  const auto& entry = result.entries[0];
  // The entry's id comes from the full path and stays tied to the file, while the design's stable
  // key counts the entries of this scan and starts at 0.
  EXPECT_EQ(entry.id, "local-" + file.string());
  EXPECT_EQ(entry.source_path, file.string());
  EXPECT_EQ(entry.shape, "Local");
  EXPECT_EQ(entry.licence, "Local Folder");
  EXPECT_EQ(entry.description, "round.asc");
  EXPECT_FALSE(entry.name.empty());
  EXPECT_EQ(entry.gear, 96u);
  EXPECT_DOUBLE_EQ(entry.refractive_index, 1.54);
  ASSERT_TRUE(entry.design.has_value());
  EXPECT_EQ(entry.design->stable_key, "local-0");
  ASSERT_TRUE(entry.solid.has_value());
  EXPECT_EQ(entry.facet_count, entry.solid->faces.size());
  // The first tier alone cuts eight facets, at 96, 12, 24 and so on to 84.
  EXPECT_GT(entry.facet_count, 8u);  // more than one tier closed the stone
  EXPECT_NEAR(entry.length_to_width, 1.0, 1e-6);
}

// The scan reads files through the import: a refractive index the
// workstation refuses is not taken, so the listing shows the default RI, as
// for a file that gives none, and never the file's value.
TEST(LibraryFolderScan, ARefractiveIndexOutsideTheRangeIsNotListed) {
  // The designed value is what the import kept, the listed one what the library shows. They part
  // only where the file's index is refused: empty against 1.54.
  struct Case {
    std::string_view ri;
    std::optional<double> designed;
    double listed;
  };
  // The lower bound itself is refused: 1.0 falls back to 1.54, while 1.0001 is taken as it stands.
  for (const Case& c : {Case{"0.5", std::nullopt, 1.54}, Case{"1.0", std::nullopt, 1.54},
                        Case{"1.0001", 1.0001, 1.0001}, Case{"2.417", 2.417, 2.417}}) {
    test_support::TemporaryFolder folder("orvel-scan");
    std::string text(scan_round);
    // Six is the length of "I 1.54", so only the index line changes and the stone still closes.
    text.replace(text.find("I 1.54"), 6, "I " + std::string(c.ri));
    scan_write(folder.path() / "round.asc", text);
    const FolderScanResult result = scan_library_folder(folder.path(), "designs");
    ASSERT_EQ(result.entries.size(), 1u) << c.ri;
    const auto& entry = result.entries[0];
    ASSERT_TRUE(entry.design.has_value());
    EXPECT_EQ(entry.design->designed_refractive_index, c.designed) << c.ri;
    EXPECT_DOUBLE_EQ(entry.refractive_index, c.listed) << c.ri;
  }
}

TEST(LibraryFolderScan, AHundredAndTwentyDesignsGiveNinetySixKeysInWalkOrder) {
  test_support::TemporaryFolder folder("orvel-scan");
  // More files than one scan takes: 96 of the 120 are listed and 24 are left out.
  for (int i = 0; i < 120; ++i) scan_write(folder.path() / ("d" + std::to_string(i) + ".asc"), scan_round);
  const FolderScanResult result = scan_library_folder(folder.path(), "f");
  ASSERT_EQ(result.entries.size(), 96u);
  for (std::size_t i = 0; i < result.entries.size(); ++i) {
    ASSERT_TRUE(result.entries[i].design.has_value());
    // Entry i carries key i, so the numbering has no gaps. Which file got which key depends on the
    // walk and is not checked.
    EXPECT_EQ(result.entries[i].design->stable_key, "local-" + std::to_string(i));
  }
  // Reaching the limit on designs does not count as an unfinished walk, so the status has no
  // remark about the folder's end.
  EXPECT_EQ(library_scan_status(result),
            (LibraryScanStatus{"Indexed 96 local design(s) from f", false}));
}

TEST(LibraryFolderScan, ExtensionsInAnyCaseAndContentOverExtension) {
  test_support::TemporaryFolder folder("orvel-scan");
  // An empty file has the right extension but imports to nothing. It must not use up a number, or
  // the two good designs would not get 0 and 1.
  scan_write(folder.path() / "a-empty.asc", "");
  scan_write(folder.path() / "Design.ASC", scan_round);
  scan_write(folder.path() / "x.GCS", scan_round);  // GemCad text under the other extension
  // These three hold a valid design, so only their names can keep them out. For design.asc.bak the
  // last extension decides.
  scan_write(folder.path() / "notes.txt", scan_round);
  scan_write(folder.path() / "design.asc.bak", scan_round);
  scan_write(folder.path() / "noextension", scan_round);
  // A folder with a design's extension must not be read as a file.
  fs::create_directories(folder.path() / "folder.asc");
  const FolderScanResult result = scan_library_folder(folder.path(), "f");
  EXPECT_EQ(scan_descriptions(result), (std::set<std::string>{"Design.ASC", "x.GCS"}));
  std::set<std::string> keys;
  for (const auto& entry : result.entries) keys.insert(entry.design->stable_key);
  EXPECT_EQ(keys, (std::set<std::string>{"local-0", "local-1"})) << "the empty file uses no key";
}

TEST(LibraryFolderScan, ADesignThatDoesNotCloseIsListedWithoutAStone) {
  test_support::TemporaryFolder folder("orvel-scan");
  // The text has a pavilion and nothing above it, so the import succeeds but no bounded solid
  // comes of it.
  scan_write(folder.path() / "open.asc", scan_open);
  const FolderScanResult result = scan_library_folder(folder.path(), "f");
  ASSERT_EQ(result.entries.size(), 1u);
  EXPECT_TRUE(result.entries[0].design.has_value());
  EXPECT_FALSE(result.entries[0].solid.has_value());
  // With no solid to measure, the facet count stays 0 and the ratio 1.0, so a reader must look at
  // solid before trusting either figure.
  EXPECT_EQ(result.entries[0].facet_count, 0u);
  EXPECT_EQ(result.entries[0].length_to_width, 1.0);
}

TEST(LibraryFolderScan, FilesAboveTheDesignSourceLimitAreSkipped) {
  test_support::TemporaryFolder folder("orvel-scan");
  scan_write(folder.path() / "round.asc", scan_round);
  const fs::path huge = folder.path() / "huge.gcs";
  scan_write(huge, scan_round);
  // Growing the file keeps the valid text at its start and fills the rest with zero bytes, up to
  // 9,437,184 bytes in all.
  fs::resize_file(huge, 9u * 1024 * 1024);
  const FolderScanResult result = scan_library_folder(folder.path(), "f");
  EXPECT_EQ(scan_descriptions(result), (std::set<std::string>{"round.asc"}));
}

TEST(LibraryFolderScan, LinksCountByTargetAndALinkLoopEnds) {
  test_support::TemporaryFolder folder("orvel-scan");
  const fs::path sub = folder.path() / "sub";
  scan_write(sub / "round.asc", scan_round);
  // This link leads from sub back to the root, so a walk that followed it blindly would go round
  // without end.
  fs::create_directory_symlink(folder.path(), sub / "loop");
  fs::create_directory_symlink(sub, folder.path() / "again");
  fs::create_symlink(sub / "round.asc", folder.path() / "linked.asc");
  // The link has a design's extension but no target, so it must be passed over without ending the
  // scan.
  fs::create_symlink(folder.path() / "missing.asc", folder.path() / "dangling.asc");
  const FolderScanResult result = scan_library_folder(folder.path(), "f");
  // The loop must not eat up the bound on visited entries either, which would leave this false.
  EXPECT_TRUE(result.complete);
  // A linked file is listed under the link's own name, not its target's.
  EXPECT_EQ(scan_descriptions(result), (std::set<std::string>{"round.asc", "linked.asc"}));
}

// An unreadable sub-folder is skipped and the others still give their
// designs. Root reads every folder whatever its permissions, so under root
// the scan runs in a child that has become an unprivileged user first.
TEST(LibraryFolderScan, AnUnreadableSubFolderDoesNotHideTheOthers) {
  test_support::TemporaryFolder folder("orvel-scan");
  scan_write(folder.path() / "open" / "round.asc", scan_round);
  scan_write(folder.path() / "locked" / "hidden.asc", scan_round);
  scan_write(folder.path() / "zz" / "last.asc", scan_round);
  // The child below runs as another user, so the root folder has to be readable and searchable for
  // others; otherwise the scan would fail at the top and prove nothing about the locked folder.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  // Locked only after its file is written, since nothing could be created in it afterwards without
  // root.
  fs::permissions(folder.path() / "locked", fs::perms::none);
  // 0 the scan gave exactly the two readable designs; 2 the folder was
  // still readable, so nothing was shown; other values a failure.
  const auto scan_as_user = [&]() -> int {
    // access checks the real user id, which setuid has also changed when it is called as root.
    if (::access((folder.path() / "locked").c_str(), R_OK) == 0) return 2;
    const FolderScanResult result = scan_library_folder(folder.path(), "f");
    return scan_descriptions(result) == std::set<std::string>{"round.asc", "last.asc"} ? 0 : 1;
  };
  int outcome = -1;
  if (::geteuid() != 0) {
    outcome = scan_as_user();
  } else {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The group goes first, because once the user id is given up the process may no longer
      // change its group. The child leaves through _exit on each path, so it neither runs the
      // remaining tests nor removes the parent's temporary folder.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(scan_as_user());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    outcome = WEXITSTATUS(status);
  }
  // Permissions come back before the outcome is judged, so the temporary folder can be removed
  // even when the expectation fails.
  fs::permissions(folder.path() / "locked", fs::perms::owner_all);
  EXPECT_EQ(outcome, 0) << "2: the locked folder stayed readable; 3: could not leave root";
}

TEST(LibraryFolderScan, NoFolderGivesAnEmptyResultAndTheRedStatus) {
  test_support::TemporaryFolder folder("orvel-scan");
  scan_write(folder.path() / "round.asc", scan_round);
  // A path that does not exist, one that is a file and an empty one all end the same way: no
  // entries and no exception.
  for (const fs::path& path : {folder.path() / "missing", folder.path() / "round.asc", fs::path()}) {
    SCOPED_TRACE(path.string());
    const FolderScanResult result = scan_library_folder(path, "typed");
    EXPECT_TRUE(result.entries.empty());
    // The status names the label given to the scan, "typed", and not the path.
    EXPECT_EQ(library_scan_status(result),
              (LibraryScanStatus{"No valid .asc/.gcs files found in typed", true}));
  }
}

TEST(LibraryFolderScan, TheWalkEndsAfterItsBoundOfVisitedEntriesAndSaysSo) {
  test_support::TemporaryFolder folder("orvel-scan");
  // Folders count as visited entries too: 99 folders of 200 files and one
  // design, 20,000 entries in all.
  scan_write(folder.path() / "a" / "round.asc", scan_round);
  for (int d = 0; d < 100; ++d) {
    const fs::path sub = folder.path() / ("d" + std::to_string(d));
    fs::create_directory(sub);
    // The sum has to hit the bound exactly: folder a and its design are 2, d0 with 197 files is
    // 198, and 99 folders with 199 files are 19,800, together 20,000.
    const int files = d == 0 ? 197 : 199;
    for (int f = 0; f < files; ++f) std::ofstream(sub / (std::to_string(f) + ".txt"));
  }
  const FolderScanResult whole = scan_library_folder(folder.path(), "f");
  // Exactly 20,000 entries still count as read to the end.
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.entries.size(), 1u);

  // Entry 20,001 is the first one past the bound.
  std::ofstream(folder.path() / "one-more.txt");
  const FolderScanResult cut_short = scan_library_folder(folder.path(), "f");
  EXPECT_FALSE(cut_short.complete);
  const LibraryScanStatus status = library_scan_status(cut_short);
  // Only the remark is looked for. Whether the one design was met before the walk stopped depends
  // on the walk's order, so the count in the text may be 0 or 1.
  EXPECT_NE(status.text.find("the folder was not read to the end"), std::string::npos) << status.text;
}

TEST(LibraryFolderScan, StatusLines) {
  FolderScanResult result{"dir", {}, true};
  EXPECT_EQ(library_scan_status(result),
            (LibraryScanStatus{"No valid .asc/.gcs files found in dir", true}));
  result.complete = false;
  EXPECT_EQ(library_scan_status(result),
            (LibraryScanStatus{"No valid .asc/.gcs files found in dir (the folder was not read to the end)",
                               true}));
  // Empty entries are enough, since the line uses only their number. With at least one, the flag
  // turns false even though the walk is still unfinished.
  result.entries.resize(3);
  EXPECT_EQ(library_scan_status(result),
            (LibraryScanStatus{"Indexed 3 local design(s) from dir (the folder was not read to the end)",
                               false}));
  result.complete = true;
  EXPECT_EQ(library_scan_status(result), (LibraryScanStatus{"Indexed 3 local design(s) from dir", false}));
}

TEST(LibraryFolderScan, RunsThroughAStudioSlotSynchronously) {
  test_support::TemporaryFolder folder("orvel-scan");
  scan_write(folder.path() / "round.asc", scan_round);
  const auto workers = std::make_shared<StudioWorkers>();
  // With the background off, submit runs the job before it returns, so a single poll is enough and
  // the test needs no waiting.
  workers->background = false;
  StudioAsyncSlot<FolderScanResult> slot{"library folder scan", workers};
  // The path is copied into the job because a slot may run it on another thread, after the
  // caller's objects have changed or gone.
  slot.submit([path = folder.path()] { return scan_library_folder(path, path.string()); });
  const std::optional<FolderScanResult> polled = slot.poll();
  ASSERT_TRUE(polled.has_value());
  EXPECT_EQ(polled->entries.size(), 1u);
}

// Damaged design files never break the scan: each is imported or skipped.
TEST(LibraryFolderScan, SeededMutationsOfDesignFiles) {
  test_support::TemporaryFolder folder("orvel-scan");
  // One text closes a stone and one does not, so the damage starts from both outcomes of the
  // import.
  const std::vector<std::string> fixtures{std::string(scan_round), std::string(scan_open)};
  const fs::path file = folder.path() / "mutated.asc";
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x5ca9f01d, test_support::mutation_runs(300), [&](std::string_view bytes) {
        // Each run overwrites the same file, so the folder never holds more than one design.
        scan_write(file, bytes);
        const FolderScanResult result = scan_library_folder(folder.path(), "f");
        // No entry is a valid result, as damaged text may fail to import. Two would mean that one
        // file was counted twice.
        if (result.entries.size() > 1) throw std::runtime_error("one file gave several entries");
        for (const auto& entry : result.entries) {
          // Whatever is listed must still carry its design and point to its file, however damaged
          // the text was.
          if (!entry.design || entry.source_path != file.string())
            throw std::runtime_error("an entry without its design or file");
        }
      });
  // Guards against a run that ends early and passes without having tried all the mutations.
  EXPECT_EQ(seen, test_support::mutation_runs(300));
}

}  // namespace
}  // namespace orvel::shell
