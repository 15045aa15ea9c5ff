// The preferences file, the recent files and the window's place on the
// displays.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::DisplayArea;
using detail::RecentFileEntry;
using detail::UserPreferences;

// The exact text a save of the default record gives, with sorted keys, two-blank indents and no
// line feed at the end. It also serves as a starting text for the mutation test, so a new field or
// default has to be entered here. The position -1, -1 stands for a window that has not been
// placed.
constexpr std::string_view defaults_file = R"({
  "bench_daylight_theme": false,
  "default_material_index": 2,
  "directories": {
    "export": "",
    "library": "",
    "open": "",
    "rough": ""
  },
  "machine": {
    "clockwise_index": true,
    "critical_angle_margin_deg": 2.0,
    "has_45_table_adapter": true,
    "index_gear": 96,
    "min_quill_angle_deg": 6.0,
    "min_safe_girdle_mm": 0.2
  },
  "recent_files": [],
  "schema": "orvel-user-preferences-v1",
  "show_welcome_on_startup": true,
  "window": {
    "height": 800,
    "maximized": false,
    "width": 1280,
    "x": -1,
    "y": -1
  }
})";

// A record with every field away from its default and within its range.
UserPreferences everything_set() {
  UserPreferences prefs;
  prefs.window_x = 40;
  // Reading a file keeps a negative position as it is; fitting the window to the displays is a
  // separate step.
  prefs.window_y = -1200;
  prefs.window_width = 2000;
  prefs.window_height = 1100;
  prefs.window_maximized = true;
  prefs.show_welcome_on_startup = false;
  prefs.bench_daylight_theme = true;
  prefs.open_directory = "/home/cutter/designs";
  prefs.export_directory = "/home/cutter/exports";
  prefs.rough_directory = "/home/cutter/rough stones";
  // A letter outside ASCII checks that UTF-8 text comes back byte for byte.
  prefs.library_directory = "/home/cutter/Gemstäin";
  prefs.default_material_index = 7;
  // The values are given by position, so the order of the fields in the struct matters. Each must
  // lie within the range the reader clamps to, or the record would not read back equal.
  prefs.machine = {120, false, 12.5, false, 0.35, 3.25};
  prefs.recent_files = {{"/w/a.korvand", "Round", "project"},
                        {"/w/b.asc", "b.asc", "design"},
                        {"/w/c.stl", "c", "rough"}};
  return prefs;
}

// A preferences text and the change it makes to the default record. A null function means that the
// text changes nothing.
struct LoadCase {
  std::string name;
  std::string text;
  std::function<void(UserPreferences&)> expect;  // applied to the defaults
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadPreferences : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPreferences, ReadsWhatItCanAndClampsIt) {
  // Starting from the defaults, a case names only the fields it changes, while the comparison of
  // whole records shows that the rest were left alone.
  UserPreferences expected;
  // Calling an empty std::function would throw, so cases without a change skip the call.
  if (GetParam().expect) GetParam().expect(expected);
  EXPECT_EQ(detail::parse_user_preferences(GetParam().text), expected);
}

std::vector<LoadCase> load_cases() {
  constexpr auto big = std::numeric_limits<std::int32_t>::max();
  constexpr auto small = std::numeric_limits<std::int32_t>::min();
  // Values of the wrong type are ignored and numbers out of range are moved to the nearest bound.
  // An integer field refuses 1500.0, while a fractional field accepts 7. Text that is not strict
  // JSON, such as a comment, trailing characters or 1e999, gives the full defaults, even if a good
  // window position stands beside the fault.
  return {
      {"OnlyX", R"({"window":{"x":10}})", [](auto& p) { p.window_x = 10; }},
      {"NarrowWidth", R"({"window":{"width":100}})", [](auto& p) { p.window_width = 960; }},
      {"WideWidth", R"({"window":{"width":99999}})", [](auto& p) { p.window_width = 7680; }},
      {"LowHeight", R"({"window":{"height":1}})", [](auto& p) { p.window_height = 600; }},
      {"TallHeight", R"({"window":{"height":99999}})", [](auto& p) { p.window_height = 4320; }},
      {"WidthAsText", R"({"window":{"width":"1500"}})", nullptr},
      {"WidthAsFraction", R"({"window":{"width":1500.0}})", nullptr},
      {"MaximizedAsNumber", R"({"window":{"maximized":1}})", nullptr},
      {"Maximized", R"({"window":{"maximized":true}})", [](auto& p) { p.window_maximized = true; }},
      {"HugePosition", R"({"window":{"x":10000000000,"y":-10000000000}})",
       [=](auto& p) {
         // 10,000,000,000 does not fit in 32 bits; it has to stop at 2,147,483,647 and not wrap to
         // some other position.
         p.window_x = big;
         p.window_y = small;
       }},
      {"LargestUnsigned", R"({"window":{"x":18446744073709551615}})",
       [=](auto& p) { p.window_x = big; }},
      {"WindowNotAnObject", R"({"window":[1280,800]})", nullptr},
      {"GearTooLarge", R"({"machine":{"index_gear":400}})",
       [](auto& p) { p.machine.index_gear = 192; }},
      {"GearTooSmall", R"({"machine":{"index_gear":3}})",
       [](auto& p) { p.machine.index_gear = 16; }},
      {"GearAsFloat", R"({"machine":{"index_gear":120.0}})", nullptr},
      {"GearAsNegative", R"({"machine":{"index_gear":-5}})",
       [](auto& p) { p.machine.index_gear = 16; }},
      {"MaterialBelow", R"({"default_material_index":-3})",
       [](auto& p) { p.default_material_index = 0; }},
      {"MaterialAbove", R"({"default_material_index":9})",
       [](auto& p) { p.default_material_index = 7; }},
      {"GirdleZero", R"({"machine":{"min_safe_girdle_mm":0}})",
       [](auto& p) { p.machine.min_safe_girdle_mm = 0.05; }},
      {"GirdleLarge", R"({"machine":{"min_safe_girdle_mm":5}})",
       [](auto& p) { p.machine.min_safe_girdle_mm = 2.0; }},
      {"QuillAsInteger", R"({"machine":{"min_quill_angle_deg":7}})",
       [](auto& p) { p.machine.min_quill_angle_deg = 7.0; }},
      {"QuillBounds", R"({"machine":{"min_quill_angle_deg":-1,"critical_angle_margin_deg":11}})",
       [](auto& p) {
         // Each field has its own bounds: -1 rises to 0 for the quill angle, and 11 falls to 10
         // for the margin.
         p.machine.min_quill_angle_deg = 0.0;
         p.machine.critical_angle_margin_deg = 10.0;
       }},
      {"MarginNegative",
       R"({"machine":{"critical_angle_margin_deg":-0.5,"clockwise_index":false,"has_45_table_adapter":false}})",
       [](auto& p) {
         p.machine.critical_angle_margin_deg = 0.0;
         p.machine.clockwise_index = false;
         p.machine.has_45_table_adapter = false;
       }},
      {"MachineNotAnObject", R"({"machine":"96"})", nullptr},
      {"Flags", R"({"show_welcome_on_startup":false,"bench_daylight_theme":true})",
       [](auto& p) {
         p.show_welcome_on_startup = false;
         p.bench_daylight_theme = true;
       }},
      {"Directories", R"({"directories":{"open":"/o","export":7,"rough":"/r","library":"/l"}})",
       [](auto& p) {
         // The export entry is a number, so it keeps its default, and its neighbours are still
         // read.
         p.open_directory = "/o";
         p.rough_directory = "/r";
         p.library_directory = "/l";
       }},
      {"UnknownMembersIgnored",
       R"({"schema":"orvel-user-preferences-v9","colour":"red","window":{"x":3,"depth":2}})",
       [](auto& p) { p.window_x = 3; }},
      {"RecentEntries",
       R"({"recent_files":[{"path":"/a/b.korvand"},{"path":""},5,{"title":"no path"},
          {"path":"/c.asc","title":"C","kind":"design"},{"path":"/d.stl","title":"","kind":7}]})",
       [](auto& p) {
         // Entries that are not objects or have no usable path are dropped. A missing or empty
         // title becomes the file name, and a missing or non-text kind becomes \"project\".
         p.recent_files = {{"/a/b.korvand", "b.korvand", "project"},
                           {"/c.asc", "C", "design"},
                           {"/d.stl", "d.stl", "project"}};
       }},
      {"RecentNotAnArray", R"({"recent_files":{"path":"/a"}})", nullptr},
      {"NotJson", "window: 10", nullptr},
      {"Empty", "", nullptr},
      {"TopIsAnArray", "[{\"window\":{\"x\":10}}]", nullptr},
      {"TrailingGarbage", R"({"window":{"x":10}} x)", nullptr},
      {"Comment", "{\"window\":{\"x\":10}} // placed", nullptr},
      {"NumberTooLargeForADouble", R"({"machine":{"min_quill_angle_deg":1e999},"window":{"x":10}})",
       nullptr},
  };
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, LoadPreferences, ::testing::ValuesIn(load_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(LoadPreferences, TheFirstTenUsableRecentFilesAreKept) {
  std::string list;
  for (int i = 0; i < 12; ++i) {
    // An entry without a path in third place must not use up one of the ten places, or the last
    // file kept would be number 8 and not 9.
    if (i == 2) list += R"({"path":""},)";
    list += R"({"path":"/w/)" + std::to_string(i) + R"(.korvand"},)";
  }
  // Drops the comma after the last entry; JSON does not allow it, and the whole text would fall
  // back to the defaults.
  list.pop_back();
  const UserPreferences prefs =
      detail::parse_user_preferences(R"({"recent_files":[)" + list + "]}");
  ASSERT_EQ(prefs.recent_files.size(), 10u);
  EXPECT_EQ(prefs.recent_files.front().path, "/w/0.korvand");
  EXPECT_EQ(prefs.recent_files.back().path, "/w/9.korvand");
}

TEST(LoadPreferences, AnythingButARegularFileGivesTheDefaults) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  write_file(folder.path() / "real.json", R"({"window":{"x":10}})");
  fs::create_symlink(folder.path() / "real.json", folder.path() / "link.json");
  fs::create_directories(folder.path() / "folder.json");
  // A link to a regular file is followed, so preferences kept elsewhere and linked here still
  // load.
  EXPECT_EQ(detail::load_user_preferences(folder.path() / "link.json").window_x, 10);
  // No path, a missing file, a folder and a device each give the defaults, with no error for the
  // caller to handle.
  for (const fs::path& path : {fs::path(), folder.path() / "missing.json",
                               folder.path() / "folder.json", fs::path("/dev/null")}) {
    EXPECT_EQ(detail::load_user_preferences(path), UserPreferences{}) << path;
  }
}

TEST(SavePreferences, TheDefaultsFileIsIndentedSortedAndEndsWithoutALineFeed) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  // The parent folder does not exist yet; the save has to make it.
  const fs::path file = folder.path() / "Korvand" / "preferences.json";
  ASSERT_TRUE(detail::save_user_preferences(file, UserPreferences{}));
  EXPECT_EQ(read_file(file), defaults_file);
  EXPECT_EQ(detail::load_user_preferences(file), UserPreferences{});
  // The file is alone in its folder, so a temporary used while saving has not been left behind.
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"preferences.json"});
}

TEST(SavePreferences, AFullRecordReadsBackUnchanged) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  const fs::path file = folder.path() / "preferences.json";
  write_file(file, "an older, longer file that the save replaces whole");
  ASSERT_TRUE(detail::save_user_preferences(file, everything_set()));
  EXPECT_EQ(detail::load_user_preferences(file), everything_set());
}

TEST(SavePreferences, ValuesAreWrittenAsHeldAndClampedOnlyWhenRead) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  const fs::path file = folder.path() / "preferences.json";
  UserPreferences prefs;
  // 100 is below the smallest width of 960. The save does not correct it; the next load does.
  prefs.window_width = 100;
  ASSERT_TRUE(detail::save_user_preferences(file, prefs));
  EXPECT_NE(read_file(file).find("\"width\": 100,"), std::string::npos);
  EXPECT_EQ(detail::load_user_preferences(file).window_width, 960);
}

TEST(SavePreferences, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  const fs::path file = folder.path() / "preferences.json";
  UserPreferences prefs;
  // The byte 0xFF does not occur in valid UTF-8, so JSON cannot hold this path as it is.
  prefs.open_directory = "/home/bad\xff name";
  ASSERT_TRUE(detail::save_user_preferences(file, prefs));
  // The three bytes are U+FFFD in UTF-8. The save succeeds, but the path read back is no longer
  // the one that was held.
  EXPECT_EQ(detail::load_user_preferences(file).open_directory, "/home/bad\xef\xbf\xbd name");
}

TEST(SavePreferences, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  const test_support::TemporaryFolder folder("orvel-prefs");
  // An empty path is refused outright, as there is nowhere to write.
  EXPECT_FALSE(detail::save_user_preferences({}, UserPreferences{}));
  // The target is a folder with something in it: the rename cannot replace it.
  const fs::path taken = folder.path() / "preferences.json";
  fs::create_directories(taken);
  write_file(taken / "kept", "x");
  EXPECT_FALSE(detail::save_user_preferences(taken, everything_set()));
  // The folder still has its one entry, so the failed rename was followed by removal of the
  // temporary.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"preferences.json"});
  EXPECT_EQ(read_file(taken / "kept"), "x");
  // A parent that is a file cannot be made a folder.
  write_file(folder.path() / "plain", "x");
  EXPECT_FALSE(detail::save_user_preferences(folder.path() / "plain" / "preferences.json",
                                             UserPreferences{}));
}

TEST(RecentFiles, TheSameFileIsKeptOnceAtTheFront) {
  UserPreferences prefs;
  detail::record_recent_file(prefs, "/w/a.korvand", "A", "project");
  detail::record_recent_file(prefs, "/w/b.asc", "", "design");
  // The path normalises to /w/a.korvand, so this updates the first entry's title and moves it to
  // the front, ahead of b.asc.
  detail::record_recent_file(prefs, "/w/./x/../a.korvand", "A again", "project");
  // An empty path is ignored and does not push an older entry out.
  detail::record_recent_file(prefs, "", "nothing", "project");
  EXPECT_EQ(prefs.recent_files,
            (std::vector<RecentFileEntry>{{"/w/a.korvand", "A again", "project"},
                                          {"/w/b.asc", "b.asc", "design"}}));
}

// Paths are compared after normalising, so a dot component and a doubled slash make no new entry.
// A relative path stays relative.
TEST(RecentFiles, ADotComponentNamesTheSameFile) {
  UserPreferences prefs;
  detail::record_recent_file(prefs, "designs/./round.asc", "", "design");
  detail::record_recent_file(prefs, "designs//round.asc", "", "design");
  detail::record_recent_file(prefs, "designs/round.asc", "", "design");
  EXPECT_EQ(prefs.recent_files,
            (std::vector<RecentFileEntry>{{"designs/round.asc", "round.asc", "design"}}));
}

// A file recorded without a title is titled by the file name of its
// normalised path, and a saved list reads back with the very same titles.
TEST(RecentFiles, ATitleTakenFromThePathReadsBackTheSame) {
  // The path as given, the normalised path the list must hold, and the title derived from it.
  struct Case {
    const char* file;
    const char* path;
    const char* title;
  };
  // A path that ends in a slash has an empty file name: \"a/.\" normalises to \"a/\" and so gets
  // an empty title. \"x/../\" collapses to \".\", which is its own file name.
  const Case cases[] = {
      {"./", ".", "."},
      {"x/../", ".", "."},
      {"a/.", "a/", ""},
      {"a/b.korvand", "a/b.korvand", "b.korvand"},
      {"a/b/", "a/b/", ""},
      {"..", "..", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    UserPreferences prefs;
    detail::record_recent_file(prefs, c.file, "", "project");
    ASSERT_EQ(prefs.recent_files.size(), 1u);
    EXPECT_EQ(prefs.recent_files.front(), (RecentFileEntry{c.path, c.title, "project"}));
    // An empty title is filled in from the path on reading, so it only survives the round trip
    // because reading and recording derive titles in the same way.
    EXPECT_EQ(detail::parse_user_preferences(detail::user_preferences_text(prefs)).recent_files,
              prefs.recent_files);
    // A hand-written entry without a title names the same file the same way.
    const std::string written = std::string(R"({"recent_files":[{"path":")") + c.file + R"("}]})";
    const UserPreferences read = detail::parse_user_preferences(written);
    ASSERT_EQ(read.recent_files.size(), 1u);
    // The file holds the path as typed, so the title has to come from its normalised form: \"./\"
    // must give \".\" and not an empty name.
    EXPECT_EQ(read.recent_files.front().title, c.title);
  }
}

// New files go to the front and the list is cut at the end: after files 0 to 10, file 0 is the one
// that drops out.
TEST(RecentFiles, ElevenFilesKeepTheLastTenNewestFirst) {
  UserPreferences prefs;
  for (int i = 0; i < 11; ++i) {
    detail::record_recent_file(prefs, "/w/" + std::to_string(i) + ".korvand", "", "project");
  }
  ASSERT_EQ(prefs.recent_files.size(), 10u);
  EXPECT_EQ(prefs.recent_files.front().path, "/w/10.korvand");
  EXPECT_EQ(prefs.recent_files.back().path, "/w/1.korvand");
}

// The displays and a window's place before and after the clamp. The order of the displays matters,
// since a window that must be moved is centred on the first one.
struct ClampCase {
  std::string name;
  std::vector<DisplayArea> displays;
  std::int32_t x, y, width, height;
  std::int32_t want_x, want_y, want_width, want_height;
};

void PrintTo(const ClampCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacement : public ::testing::TestWithParam<ClampCase> {};

TEST_P(WindowPlacement, StaysOnADisplay) {
  const ClampCase& c = GetParam();
  // The clamp changes its arguments in place, and the parameter is const, so it works on copies.
  std::int32_t x = c.x, y = c.y, width = c.width, height = c.height;
  detail::clamp_window_to_displays(x, y, width, height, c.displays);
  EXPECT_EQ(std::vector<std::int32_t>({x, y, width, height}),
            std::vector<std::int32_t>({c.want_x, c.want_y, c.want_width, c.want_height}));
}

std::vector<ClampCase> clamp_cases() {
  // An area is given as x, y, width and height; this one starts 25 down, so its top edge is not
  // zero.
  const DisplayArea laptop{0, 25, 1440, 875};
  // Lies wholly at negative x, so a window on it has a negative position even though it can be
  // seen.
  const DisplayArea left{-1920, 0, 1920, 1080};
  const DisplayArea wide{0, 0, 1920, 1050};
  const DisplayArea second{1920, 0, 1920, 1050};
  // Added to a width in 32 bits, this position would overflow; the far case needs the sums done in
  // a wider type.
  constexpr auto big = std::numeric_limits<std::int32_t>::max();
  // The size is first cut to the display but not below 960 by 600. The position -1, -1 stays
  // unset, and other negative positions are recentred, even on a left-hand display. At x 1760 on a
  // 1920 wide display 160 columns show and the window stays; at 1761 only 159 show and it moves to
  // (1920 - 1280) / 2 = 320. Showing 119 rows is too few as well. Without displays only the
  // smallest size applies.
  return {
      {"UnsetStaysUnset", {laptop}, -1, -1, 1280, 800, -1, -1, 1280, 800},
      {"UnsetButShrunk", {laptop}, -1, -1, 3000, 2000, -1, -1, 1440, 875},
      {"OffScreenRecentred", {wide, second}, 5000, 300, 1280, 800, 320, 125, 1280, 800},
      {"VisibleOnTheSecond", {wide, second}, 2500, 100, 1280, 800, 2500, 100, 1280, 800},
      {"ShrunkAndKept", {laptop}, 100, 100, 3000, 2000, 100, 100, 1440, 875},
      {"LeftDisplayRecentred", {wide, left}, -1500, 100, 1280, 800, 320, 125, 1280, 800},
      {"OneNegativeRecentred", {wide}, 10, -5, 1280, 800, 320, 125, 1280, 800},
      {"JustEnoughShows", {wide}, 1760, 100, 1280, 800, 1760, 100, 1280, 800},
      {"TooLittleShows", {wide}, 1761, 100, 1280, 800, 320, 125, 1280, 800},
      {"TooLittleHeightShows", {wide}, 100, 931, 1280, 800, 320, 125, 1280, 800},
      {"NoDisplays", {}, 5000, 300, 100, 100, 5000, 300, 960, 600},
      {"SmallDisplayKeepsTheSmallestWindow", {{0, 0, 800, 500}}, 0, 0, 1280, 800, 0, 0, 960, 600},
      {"OffsetReference", {{100, 50, 1000, 700}}, 5000, 5000, 1280, 800, 100, 50, 1000, 700},
      {"FarPositionNoOverflow", {wide}, big, big, 7680, 4320, 0, 0, 1920, 1050},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPlacement, ::testing::ValuesIn(clamp_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(PreferencesMutation, DamagedFilesStillGiveARecordWithinItsRanges) {
  // A default file, a full one and a short one with few members, so that damage reaches fields
  // both present and absent.
  const std::vector<std::string> fixtures{std::string(defaults_file),
                                          detail::user_preferences_text(everything_set()),
                                          R"({"window":{"x":10},"recent_files":[{"path":"/a"}]})"};
  const auto runs = test_support::run_mutations(
      fixtures, 0x7072656673ULL, test_support::mutation_runs(3000), [](std::string_view text) {
        const UserPreferences prefs = detail::parse_user_preferences(text);
        // These limits repeat the clamps of the reader; a range changed there has to be changed
        // here and in the load cases.
        EXPECT_GE(prefs.window_width, 960);
        EXPECT_LE(prefs.window_width, 7680);
        EXPECT_GE(prefs.window_height, 600);
        EXPECT_LE(prefs.window_height, 4320);
        EXPECT_GE(prefs.default_material_index, 0);
        EXPECT_LE(prefs.default_material_index, 7);
        EXPECT_GE(prefs.machine.index_gear, 16u);
        EXPECT_LE(prefs.machine.index_gear, 192u);
        EXPECT_GE(prefs.machine.min_quill_angle_deg, 0.0);
        EXPECT_LE(prefs.machine.min_quill_angle_deg, 25.0);
        EXPECT_GE(prefs.machine.min_safe_girdle_mm, 0.05);
        EXPECT_LE(prefs.machine.min_safe_girdle_mm, 2.0);
        EXPECT_GE(prefs.machine.critical_angle_margin_deg, 0.0);
        EXPECT_LE(prefs.machine.critical_angle_margin_deg, 10.0);
        // The limit on the list holds for files written by hand or damaged, not only for lists
        // built by recording.
        EXPECT_LE(prefs.recent_files.size(), 10u);
        for (const RecentFileEntry& entry : prefs.recent_files) EXPECT_FALSE(entry.path.empty());
        // Whatever was read is saved as a file that reads back the same.
        EXPECT_EQ(detail::parse_user_preferences(detail::user_preferences_text(prefs)), prefs);
      });
  // Fails if the loop ran no mutation, since the checks inside it would then have proved nothing.
  EXPECT_GT(runs, 0u);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
