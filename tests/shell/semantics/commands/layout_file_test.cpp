// The layout file: the exact lines written, strict reading, a save that
// never leaves a broken file, and damaged files refused with their code.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/semantics/semantics.hpp"
#include "support/mutation.hpp"
#include "file_bytes.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;

// Reviewed: the plan layout as the file holds it.
constexpr std::string_view layout_plan_golden =
    "orvel-layout-v1\n"
    "preset=plan\n"
    "user_scale=1\n"
    "explain_terms=1\n"
    "workspace=design\n"
    "panel=project-tree|left|0.20000000000000001\n"
    "panel=viewport|center|0.52000000000000002\n"
    "panel=inspector|right|0.31\n"
    "panel=facet-table|bottom-center|0.32000000000000001\n"
    "panel=diagnostics|bottom-right|0.10000000000000001\n";

std::string layout_code(const base::Expected<WorkstationLayout>& read) {
  return read ? std::string() : read.error().front().code.string();
}

TEST(LayoutFile, ThePlanLayoutIsTheTenReviewedLinesAndReadsBack) {
  const test_support::TemporaryFolder folder("korvand-layout");
  const fs::path path = folder.path() / "layout.txt";
  ASSERT_TRUE(save_layout(path, plan_layout()));
  EXPECT_EQ(testing::file_bytes(path), layout_plan_golden);
  const base::Expected<WorkstationLayout> loaded = load_layout(path);
  ASSERT_TRUE(loaded) << layout_code(loaded);
  EXPECT_EQ(*loaded, plan_layout());

  // A layout of the user's own, every field away from its default.
  WorkstationLayout own = rearranged_layout();
  own.user_scale = 1.3;
  own.explain_terms = false;
  ASSERT_TRUE(save_layout(path, own));
  const base::Expected<WorkstationLayout> again = load_layout(path);
  ASSERT_TRUE(again) << layout_code(again);
  EXPECT_EQ(*again, own);
}

TEST(LayoutFile, FaultyLinesAreRefusedWithTheirCode) {
  const std::string head = "orvel-layout-v1\npreset=plan\nuser_scale=1\n";
  const std::string panel = "panel=viewport|center|0.5\n";
  struct Case {
    std::string text;
    const char* code;  // empty: loads
  };
  const std::vector<Case> cases{
      {"", "unsupported_layout_format"},
      {"orvel-layout-v1\r\npreset=plan\nuser_scale=1\n" + panel, "unsupported_layout_format"},
      {"orvel-layout-v2\n", "unsupported_layout_format"},
      {head + panel + "preset=Plan\n", "invalid_layout_preset"},
      {head + panel + "preset=\n", "invalid_layout_preset"},
      {head + panel + "user_scale=0.75\n", ""},
      {head + panel + "user_scale=3\n", ""},
      {head + panel + "user_scale=0.7\n", "invalid_layout_scale"},
      {head + panel + "user_scale= 1\n", "invalid_layout_scale"},
      {head + panel + "user_scale=1e400\n", "invalid_layout_scale"},
      {head + panel + "user_scale=nan\n", "invalid_layout_scale"},
      {head + panel + "explain_terms=true\n", "invalid_layout_explain_terms"},
      {head + panel + "explain_terms=\n", "invalid_layout_explain_terms"},
      {head + panel + "workspace=Bench\n", "invalid_layout_workspace"},
      {head + "panel=viewport|center\n", "invalid_layout_panel"},
      {head + "panel=viewport|\n", "invalid_layout_panel"},
      {head + "panel=viewport|center|1\n", "invalid_layout_panel_fraction"},
      {head + "panel=viewport|center|0\n", "invalid_layout_panel_fraction"},
      {head + "panel=viewport|center|0.5|x\n", "invalid_layout_panel_fraction"},
      // Read without complaint, refused once the whole file is read.
      {head + "panel=|center|0.5\n", "invalid_layout_panel"},
      {head + "panel=viewport||0.5\n", "invalid_layout_panel"},
      {head + panel + panel, "invalid_layout_panel"},
      {head, "incomplete_layout"},
      {"orvel-layout-v1\nuser_scale=1\n" + panel, "incomplete_layout"},
      {"orvel-layout-v1\npreset=plan\n" + panel, "incomplete_layout"},
      {head + panel + "size=3\n", "unknown_layout_field"},
      {head + panel + "abc\n", "unknown_layout_field"},
      {head + panel + "preset=plan\r\n", "invalid_layout_preset"},
      // Empty lines and a last line without its line feed are fine.
      {head + "\n\n" + "panel=viewport|center|0.5", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_code(detail::read_layout(c.text)), c.code) << c.text;
  }
}

TEST(LayoutFile, MissingLinesTakeTheirDefaultsAndTheLastLineWins) {
  const base::Expected<WorkstationLayout> read = detail::read_layout(
      "orvel-layout-v1\npreset=rearranged\nuser_scale=2\npreset=plan\nworkspace=bench\npanel=viewport|center|0.5\n");
  ASSERT_TRUE(read) << layout_code(read);
  EXPECT_EQ(read->preset, LayoutPreset::plan);
  EXPECT_EQ(read->user_scale, 2.0);
  EXPECT_TRUE(read->explain_terms);
  // The bench workspace is not offered, so it is read as the design one.
  EXPECT_EQ(read->workspace, Workspace::design);
  EXPECT_EQ(read->placements, (std::vector<PanelPlacement>{{"viewport", "center", 0.5}}));
}

TEST(LayoutFile, ARefusedOrFailedSaveLeavesTheOldFile) {
  const test_support::TemporaryFolder folder("korvand-layout");
  const fs::path path = folder.path() / "layout.txt";
  ASSERT_TRUE(save_layout(path, plan_layout()));

  WorkstationLayout broken = plan_layout();
  broken.placements.back().region = "bottom|right";
  base::Expected<void> saved = save_layout(path, broken);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().front().code, "invalid_layout_panel");
  EXPECT_EQ(testing::file_bytes(path), layout_plan_golden);

  // A name so long that no temporary fits beside it: the write fails before
  // anything is renamed, and the file keeps what it held.
  const fs::path long_name = folder.path() / std::string(240, 'l');
  testing::write_bytes(long_name, layout_plan_golden);
  saved = save_layout(long_name, rearranged_layout());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().front().code, "layout_write_failed");
  EXPECT_EQ(saved.error().front().subject, std::string(240, 'l'));
  EXPECT_EQ(testing::file_bytes(long_name), layout_plan_golden);

  // No temporary is left behind by either.
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"layout.txt", std::string(240, 'l')}));
}

TEST(LayoutFile, FileAccessFailuresNameOnlyTheFile) {
  const test_support::TemporaryFolder folder("korvand-layout");
  const fs::path missing = folder.path() / "no-such-folder" / "layout.txt";
  const base::Expected<void> saved = save_layout(missing, plan_layout());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().front().code, "layout_write_failed");
  EXPECT_EQ(saved.error().front().subject, "layout.txt");
  const base::Expected<WorkstationLayout> loaded = load_layout(missing);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().front().code, "layout_read_failed");
  EXPECT_EQ(loaded.error().front().subject, "layout.txt");
}

// Every damaged file gives a sound layout that writes and reads back as
// itself, or one of the reader's codes; never a crash or an exception.
TEST(LayoutFile, DamagedFilesGiveALayoutOrOneOfTheReadersCodes) {
  const std::set<std::string> codes{"unsupported_layout_format",    "invalid_layout_preset",
                                    "invalid_layout_scale",         "invalid_layout_explain_terms",
                                    "invalid_layout_workspace",     "invalid_layout_panel",
                                    "invalid_layout_panel_fraction", "unknown_layout_field",
                                    "incomplete_layout"};
  WorkstationLayout own = rearranged_layout();
  own.user_scale = 2.25;
  own.explain_terms = false;
  const std::vector<std::string> fixtures{std::string(layout_plan_golden), *detail::layout_text(own),
                                          "orvel-layout-v1\n\nuser_scale=0.75\npanel=a|b|1e-300\npreset=plan"};
  std::size_t loaded = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x1a9017, test_support::mutation_runs(4000), [&](std::string_view text) {
        const base::Expected<WorkstationLayout> read = detail::read_layout(text);
        if (!read) {
          ASSERT_EQ(read.error().size(), 1u);
          EXPECT_TRUE(codes.contains(read.error().front().code.string())) << read.error().front().code.string();
          EXPECT_EQ(read.error().front().subject, "");
          return;
        }
        ++loaded;
        EXPECT_GE(read->user_scale, 0.75);
        EXPECT_LE(read->user_scale, 3.0);
        ASSERT_FALSE(read->placements.empty());
        std::set<std::string> ids;
        for (const PanelPlacement& panel : read->placements) {
          EXPECT_GT(panel.fraction, 0.0);
          EXPECT_LT(panel.fraction, 1.0);
          EXPECT_FALSE(panel.region.empty());
          EXPECT_TRUE(ids.insert(panel.id).second) << panel.id;
        }
        // A layout that was read may still hold a "|"-free id with any
        // other bytes; whatever it holds is written and read back the same.
        const base::Expected<std::string> written = detail::layout_text(*read);
        ASSERT_TRUE(written);
        const base::Expected<WorkstationLayout> back = detail::read_layout(*written);
        ASSERT_TRUE(back) << layout_code(back);
        EXPECT_EQ(*back, *read);
      });
  EXPECT_GT(seen, 0u);
  EXPECT_GT(loaded, 0u) << "no mutated file loaded: the run checks only refusals";
}

}  // namespace
}  // namespace orvel::shell
