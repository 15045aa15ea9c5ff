// Scripted runs of the menus, the facet table, the inspector and the
// transform panel on the real program, against reviewed goldens.
//
// The 193-facet brilliant reaches the program as a design file beside the
// scripts; its first test keeps that file the same stone the headless tests
// build (ORVEL_UPDATE_UI_GOLDENS=1 writes it afresh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"
#include "shell/desktop/ui_script_goldens.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

const fs::path brilliant_file = run_scripts / "brilliant-193.asc";

TEST(UiScriptScriptedRuns, TheBrilliantBesideTheScriptsIsThe193FacetBrilliant) {
  shell::testing::Workstation work(shell::testing::project_with({test_support::brilliant_193()}));
  if (std::getenv("ORVEL_UPDATE_UI_GOLDENS") != nullptr) {
    test_support::TemporaryFolder folder{"ui-brilliant"};
    const fs::path written = folder.path() / "brilliant-193.asc";
    ASSERT_TRUE(work.model.dispatch("report.exportAsc", written.string()).has_value());
    write_file(brilliant_file, read_file(written));
  }
  const std::string bytes = read_file(brilliant_file);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(detail::reimport_differs(work.model, "brilliant-193.asc", bytes), "");
}

// A run that must pass, compared with its goldens; gives the run's
// captures for the checks that goldens cannot say.
struct Passed {
  Driver driver;
  fs::path capture = driver.home() / "capture";
  std::vector<std::string> compared;

  Passed(const std::string& name, const std::vector<std::string>& more,
         const std::function<std::string(const std::string&)>& mask = {}) {
    const Ended ended = run_script(driver, run_scripts / (name + ".json"), capture, more);
    EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
    EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
    compared = compare_with_goldens(capture, name, mask);
  }

  std::string text(std::string_view step) const { return read_file(capture / (std::string(step) + ".semantics.txt")); }
};

// The line of node `id` in a semantics text, or "" when it has none.
std::string node_line(const std::string& text, std::string_view id) {
  const std::string key = " " + std::string(id) + "|";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find('\n', at);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

const std::vector<std::string> with_brilliant{"--import-design", brilliant_file.string()};

TEST(UiScriptScriptedRuns, AltAndAnAccessKeyOpenAMenuAndNewDesignIsFilledAndCreated) {
  const Passed run("menus", {}, FreshIdMask{});
  EXPECT_EQ(run.compared.size(), 25u);
  // Before the keys, the Design menu is shut and no dialog is up.
  EXPECT_NE(node_line(run.text("01-press-alt-d"), "menu.design").find("expanded"), std::string::npos);
  EXPECT_EQ(node_line(run.text("01-press-alt-d"), "modal.new-design"), "");
  EXPECT_NE(node_line(run.text("04-press-n-new-design"), "modal.new-design"), "");
}

// A new pavilion tier, a meet locked by clicking its ring on the stone
// (the click goes to the viewport's picture, which sends the pick ray), and
// the tier cut: it stands in the tree and one undo names it.
TEST(UiScriptScriptedRuns, ANewTierLockedByClickingAMeetRingIsCut) {
  const Passed run("live_facet", {}, FreshIdMask{});
  EXPECT_EQ(run.compared.size(), 11u);
  EXPECT_EQ(node_line(run.text("04-meets-offered-as-rings"), "live-facet.cut-away"), "");
  EXPECT_NE(node_line(run.text("06-the-centre-meet-locked-cuts-pavilion-mains-away"), "live-facet.cut-away"), "");
  EXPECT_NE(run.text("10-undo-takes-the-cut-back").find("name=Undo cut of Pavilion 2"), std::string::npos);
}

TEST(UiScriptScriptedRuns, ATierOfTheBrilliantIsSelectedFromTheTableAndATypedAngleRefused) {
  const Passed run("facet_table", with_brilliant);
  EXPECT_EQ(run.compared.size(), 14u);
  // At start the tier cut first is selected: the pavilion mains, not the
  // bezels that head the design's list of tiers.
  EXPECT_NE(node_line(run.text("01-every-facet-in-the-table"), "inspector.tier").find("pavilion-mains"),
            std::string::npos);
  // The tier came from the click, not from the start or the tree: other
  // ones were shown before it.
  EXPECT_EQ(node_line(run.text("04-scroll-up-in-tier-and-facet-table"), "inspector.tier").find("upper-halves"),
            std::string::npos);
}

// A Gem Cut Studio file naming two tiers "C": the table and a crown main,
// both at index 64, are labelled and listed apart as the printed plan
// names them, and the reader's warning stands in the lineage row.
TEST(UiScriptScriptedRuns, TwoTiersOfOneNameAreToldApartAsThePlanTellsThem) {
  const Passed run("twin_tiers", {"--import-design", (run_scripts / "twin_tiers.gcs").string()});
  EXPECT_EQ(run.compared.size(), 7u);
  const std::string table = run.text("01-every-facet-in-the-table");
  EXPECT_NE(node_line(table, "facet.twin_tiers/c/generator-1/index-064").find("name=C1 · 64"), std::string::npos);
  EXPECT_NE(node_line(table, "facet.twin_tiers/c-3/generator-1/index-064").find("name=C2 · 64"), std::string::npos);
  EXPECT_NE(node_line(table, "viewport.tiers").find("|value=C1, C2, P|"), std::string::npos)
      << node_line(table, "viewport.tiers");
}

TEST(UiScriptScriptedRuns, AStretchTypedAppliedUndoneCopiedAndCancelled) {
  const Passed run("transform_stretch", {}, FreshIdMask{});
  EXPECT_EQ(run.compared.size(), 40u);
  // The status follows the typed ratio only once Enter is pressed.
  EXPECT_EQ(node_line(run.text("05-type-1-5"), "transform.status").find("value=L/W 1.500"), std::string::npos);
  EXPECT_NE(node_line(run.text("06-press-enter"), "transform.status").find("value=L/W 1.500"), std::string::npos);
  // The copy-name dialog is drawn over the workstation, not only in the tree.
  EXPECT_EQ(node_line(run.text("24-copy-name-dialog-open"), "modal.copy-name.name").find("bounds=undrawn"),
            std::string::npos);
}

TEST(UiScriptScriptedRuns, AGearRankingOnTheBrilliantLeadsToAGearChangeApplied) {
  const Passed run("transform_gear", with_brilliant);
  EXPECT_EQ(run.compared.size(), 14u);
  // The ranking's best gear heads the table.
  const std::string ranked = run.text("03-gears-ranked");
  EXPECT_LT(ranked.find("transform.ranking.120|"), ranked.find("transform.ranking.96|"));
}

TEST(UiScriptScriptedRuns, TangentRatioForAMaterialWarnsOfTheMarginAndRoundingLosesMeets) {
  const Passed run("transform_angles", {});
  EXPECT_EQ(run.compared.size(), 21u);
  // The margin row is marked a warning, the rounding's status counts the meets.
  EXPECT_NE(node_line(run.text("06-pavilion-below-the-critical-angle"), "transform.margin.0").find("|warning"),
            std::string::npos);
  EXPECT_NE(node_line(run.text("16-meets-lost-by-rounding"), "transform.status").find("10 of 10 meets are lost"),
            std::string::npos);
}

// Round angles, then Center: in a window wide enough that each pill has a
// chosen one 2 px beside it and another just below it, only the chosen
// ones are judged marked, before and after Height is turned on.
TEST(UiScriptScriptedRuns, CenterAfterRoundAnglesMarksOnlyTheChosenPills) {
  const Passed run("transform_center", {});
  EXPECT_EQ(run.compared.size(), 17u);
  EXPECT_NE(node_line(run.text("09-height-left-as-it-is"), "transform.center-on").find("|value=Center of mass|"),
            std::string::npos);
}

// Whether the screen audit judges the captures of scripted runs: a button
// drawn without a node is what it always reports.
bool screen_audit_in_scripted_runs() {
  WidgetsHarness ui;
  ui.hooks = true;
  const auto draw = [&] {
    ui.frame([&] {
      if (const Node* inspector = detail::node_named(ui.snapshot->root, "inspector")) {
        detail::draw_node(ui.station.model, *inspector);
      }
      ImGui::Button("Off-tree probe");
    });
  };
  draw();
  draw();
  return !detail::screen_differs(*ui.snapshot, "Korvand").empty();
}

// Whether a step of the run failed with `failure` (a code word and its
// subject), among the failures the step's error joins.
bool failed_with(const fs::path& capture, std::string_view failure) {
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  for (const nlohmann::json& step : manifest["steps"]) {
    if (step.value("error", "").find(failure) != std::string::npos) return true;
  }
  return false;
}

// Each probe word plants one drawing fault in the transform panel, on a run
// where the fault shows: the run must end with code 15 and a failure that
// the same run without the probe does not have. A header out of order is
// not the screen audit's to judge but the script's expectation of order.
TEST(UiScriptScriptedRuns, EachTransformPanelProbeEndsTheRunWithItsAuditFinding) {
  if (!screen_audit_in_scripted_runs()) GTEST_SKIP() << "the screen audit does not judge scripted runs yet";
  struct Probe {
    const char* word;
    const char* script;
    bool brilliant;
    const char* failure;
  };
  // The ranking's row cut by the body's bottom edge is the one the faulty
  // counts miss.
  const char* const gear_row_missed =
      "screen_differs_from_tree:transform.below (said 0 gears, 7 splits, 7 tier changes; rows below the clip: 1, 7, 7)";
  const std::vector<Probe> probes{
      {"header-reordered", "transform_stretch", false,
       "ui_script_expect_order:transform.cancel is not after transform.apply-copy"},
      {"more-below-by-top", "transform_gear", true, gear_row_missed},
      {"ranking-row-height", "transform_gear", true, gear_row_missed},
      {"rounding-pushed-down", "transform_angles", false, "ui_script_expect_not_in_view:transform.rounding.0"},
  };
  const Driver driver;
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.word);
    const fs::path script = run_scripts / (std::string(probe.script) + ".json");
    const std::vector<std::string> more = probe.brilliant ? with_brilliant : std::vector<std::string>{};
    const fs::path plain = driver.home() / "plain";
    const fs::path probed = driver.home() / "probed";
    fs::remove_all(plain);
    fs::remove_all(probed);
    (void)run_script(driver, script, plain, more);
    const Ended ended = run_script(driver, script, probed, more, {std::string("ORVEL_UI_LEDGER_PROBE=") + probe.word});
    EXPECT_EQ(ended.exit_code, 15) << ended.out;
    EXPECT_FALSE(failed_with(plain, probe.failure)) << "the run fails so without the probe";
    EXPECT_TRUE(failed_with(probed, probe.failure)) << ended.out;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
