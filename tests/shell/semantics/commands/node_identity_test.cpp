// Node identity and the small fixed answers beside it: known node ids,
// picking roles, path text, severity names, availability sentences and the
// rows that scroll together.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "support/mutation.hpp"

namespace orvel::shell {
namespace {

const std::string identity_hex(32, 'a');

std::vector<std::string> identity_fixed_ids() {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/fixed_node_ids.txt");
  EXPECT_TRUE(file);
  std::vector<std::string> ids;
  for (std::string line; std::getline(file, line);) {
    ids.push_back(line);
  }
  return ids;
}

TEST(NodeIdentity, EveryFixedIdIsKnown) {
  const std::vector<std::string> ids = identity_fixed_ids();
  EXPECT_EQ(ids.size(), 248u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  for (const std::string& id : ids) {
    EXPECT_TRUE(detail::known_node_id(id)) << id;
  }
}

TEST(NodeIdentity, EveryMenuAndMenuItemIsKnown) {
  for (const WorkspaceSpec& spec : workspaces()) {
    for (const MenuSpec& menu : spec.menus) {
      EXPECT_TRUE(detail::known_node_id(menu.id)) << menu.id;
      for (const MenuItemSpec& item : menu.items) {
        EXPECT_TRUE(detail::known_node_id(menu_item_node_id(item))) << menu_item_node_id(item);
      }
    }
  }
}

TEST(NodeIdentity, KnownIds) {
  const std::string upper_hex = std::string(31, 'a') + "A";
  const std::pair<std::string, bool> cases[] = {
      // Menu items that no pattern covers.
      {"menu.design.new-tier.pavilion", true},
      {"command.view.stone.three-quarter", true},
      {"command.tier.move.earlier.keep", true},
      {"menu.file.export", true},
      // One id per pattern, and its near misses.
      {"viewport.lost-meet.12", true},
      {"viewport.lost-meet.", false},
      {"viewport.render.head-shadow.4", true},
      {"viewport.render.lighting.1", true},
      {"viewport.render.exposure.1", false},
      {"viewport.render.head-shadow.", false},
      {"viewport.render.material.option.cubic_zirconia", true},
      {"viewport.render.material.option.designed", true},
      {"viewport.render.material.option.Quartz", false},
      {"live-facet.candidate.edge", true},
      {"live-facet.candidate.edges", false},
      {"transform.center-x.abc", true},
      {"transform.center-w.abc", false},
      {"transform.keep.outline", true},
      {"transform.crown.reference." + identity_hex, true},
      {"transform.girdle.reference." + identity_hex, false},
      {"transform.step.0.25", true},
      {"transform.rounding.3", true},
      {"inspector.design.ri.material.cubic_zirconia-2", true},
      {"inspector.design.ri.material.Quartz", false},
      {"transform.split." + identity_hex, true},
      {"transform.change.0", true},
      {"transform.ranking.3", true},
      {"transform.ranking.3.use", true},
      {"transform.ranking.3.used", false},
      {"transform.ranking.03", false},
      {"transform.ranking.0.use", false},
      {"transform.keep.Outline", false},
      {"transform.keep.", false},
      {"transform.step.0,5", false},
      {"transform.crown.reference." + upper_hex, false},
      {"transform.pavilion.reference." + identity_hex.substr(1), false},
      {"transform.split." + upper_hex, false},
      {"transform.warning.x", false},
      {"transform.margin.0", true},
      {"command.project.open", true},
      {"command.project.open2", false},
      {"strip.command.project.save", true},
      {"design." + identity_hex, true},
      {"tier." + identity_hex, true},
      {"tier." + upper_hex, false},
      {"tier." + identity_hex.substr(1), false},
      {"tier." + identity_hex + "0", false},
      {"facet.a/b/c/d", true},
      {"facet.a/b/c", false},
      {"facet.a/b/c/d/e", false},
      {"facet.a b/c/d/e", false},
      {"facet.table.blank-cut.Girdle_1", true},
      {"inspector.tier.point.4", true},
      {"live-facet.offer.64", true},
      {"live-facet.note.no_meet", true},
      {"live-facet.side.Crown", true},
      {"live-facet.side.crown", false},
      {"live-facet.edge-ratio.preset.1-2", true},
      {"live-facet.edge-ratio.preset.10-2", false},
      {"modal.close.extra", true},
      // Diagnostic codes may hold digits.
      {"diagnostic.project_migrated_v1_0_to_v1_1.1", true},
      {"diagnostic.renderer.fallback_active.0", true},
      {"diagnostic.renderer.fallback_active", false},
      {"diagnostic.Renderer.1", false},
      // The diagnostics panel's presenter rows.
      {"diagnostics.presenter", true},
      {"diagnostics.no-gpu", true},
      // Whole ids only.
      {"", false},
      {"menu.file ", false},
      {" tier." + identity_hex, false},
      {"xtier." + identity_hex, false},
      {"application.x", false},
      {"Application", false},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(detail::known_node_id(id), expected) << id;
  }
}

TEST(NodeIdentity, HugeIdsAreUnknownWithoutExhaustingTheStack) {
  const std::string part(1 << 20, 'a');
  for (const std::string& id : {"facet." + part + "/b/c/d", "diagnostic." + part + ".1",
                                "transform.step." + std::string(1 << 20, '1')}) {
    EXPECT_FALSE(detail::known_node_id(id));
  }
  // Long ids that a stable key could make are still recognised.
  EXPECT_TRUE(detail::known_node_id("facet." + std::string(2000, 'a') + "/b/c/d"));
}

TEST(NodeIdentity, DamagedIdsAreAnsweredWithoutHarm) {
  // Ids come from UI scripts; damaged ones must give an answer, never a crash.
  const std::vector<std::string> fixtures = {"facet.a/b/c/d",
                                             "tier." + identity_hex,
                                             "diagnostic.project_migrated_v1_0_to_v1_1.1",
                                             "command.project.open",
                                             "transform.ranking.3.use",
                                             "live-facet.edge-ratio.preset.1-2"};
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x1d5eed, test_support::mutation_runs(2000),
      [](std::string_view id) { static_cast<void>(detail::known_node_id(id)); });
  EXPECT_GT(seen, 0u);
}

TEST(NodeIdentity, PickingRoles) {
  const std::pair<std::string_view, int> cases[] = {
      {"liveFacet.pick", 0},
      {"liveFacet.nextMeet", 0},
      {"liveFacet.nextEdge", 0},
      {"liveFacet.lockMeet", 0},
      {"liveFacet.setEdgeRatio", 0},
      {"liveFacet.pickRay", 0},
      {"liveFacet.escape", 0},
      {"liveFacet.lockEdge", 0},
      {"liveFacet.showAllMeets", 0},
      {"viewport.mode", 0},
      {"view.presentation", 0},
      {"panel.toggleDiagnostics", 0},
      {"focus.next", 0},
      {"layout.scale", 0},
      {"render.exposure", 0},
      {"liveFacet.setIndex", 1},
      {"liveFacet.stepIndex", 1},
      {"liveFacet.setIndexes", 1},
      {"view", 2},
      {"viewport", 2},
      {"tier.setAngle", 2},
      {"liveFacet.commit", 2},
      {"liveFacet.pickRays", 2},
      {"liveFacet.setIndexX", 2},
      {"", 2},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(detail::picking_role(command), expected) << command;
  }
}

TEST(NodeIdentity, PathTextIsTheNativeTextUnchanged) {
  for (const char* text :
       {"/tmp/a b/d\xC3\xBC.orvel", "x/../y/./z", "relative.json", "//double//", ""}) {
    EXPECT_EQ(detail::path_text(std::filesystem::path(text)), text);
  }
}

TEST(NodeIdentity, SeverityNames) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "note"}, {1, "warning"}, {2, "error"}, {3, "error"}, {-1, "error"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(detail::severity_name(static_cast<base::Severity>(value)), expected) << value;
  }
}

TEST(NodeIdentity, EnablementReasons) {
  const std::string_view machine = "Not available with the current machine.";
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "Start the bench first."},
      {1, machine},
      {2, "Open or start a design first."},
      {3, "Open or start a design first."},
      {4, "Bind a machine first."},
      {5, "Start a machine preparation first."},
      {6, "Nothing to undo in the machine preparation."},
      {7, "Nothing to redo in the machine preparation."},
      {8, "Save a machine first."},
      {9, machine},
      {10, machine},
      {11, machine},
      {12, machine},
      {13, "Nothing to undo."},
      {14, "Nothing to redo."},
      {15, "No job is running."},
      {16, "There is no rebuilt geometry to accept."},
      {17, machine},
      {1000, machine},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(detail::enablement_reason(static_cast<application::CommandEnablement>(value)),
              expected)
        << value;
  }
}

TEST(NodeIdentity, RowsGovernedTogether) {
  const std::vector<std::string> targets = {"live-facet.targets", "live-facet.meet.1",
                                            "live-facet.meet.2", "live-facet.meet.3",
                                            "live-facet.targets.all"};
  const std::vector<std::string> locks = {"live-facet.lock.1", "live-facet.unlock.1",
                                          "live-facet.lock.2", "live-facet.unlock.2",
                                          "live-facet.lock.3", "live-facet.unlock.3"};
  const std::vector<std::string> sizes = {
      "inspector.design.size.none",       "inspector.design.size.line.claim",
      "inspector.design.size.length",     "inspector.design.size.width",
      "inspector.design.size.crown",      "inspector.design.size.pavilion",
      "inspector.design.size.girdle",     "inspector.design.size.height",
      "inspector.design.size.weight",     "inspector.design.size.sg",
      "inspector.design.size.line.weight"};
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"live-facet.targets", targets},
      {"live-facet.targets.all", targets},
      {"live-facet.targets.x", {}},
      {"live-facet.lock.2", locks},
      {"live-facet.lock.", locks},
      {"live-facet.lock", {}},  // no final dot
      {"live-facet.unlock.2", {}},
      {"live-facet.edge-ratio", {"live-facet.lock-edge"}},
      {"inspector.design.size.width", sizes},
      {"inspector.design.size", {}},
      {"live-facet.offer.3", {}},
      {"", {}},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(detail::governed_by(id), expected) << id;
  }

  const std::vector<std::string> offered = detail::governed_by("live-facet.offered");
  ASSERT_EQ(offered.size(), 65u);
  EXPECT_EQ(offered.front(), "live-facet.offered");
  for (std::size_t i = 1; i < offered.size(); ++i) {
    EXPECT_EQ(offered[i], "live-facet.offer." + base::decimal(i));
  }
}

}  // namespace
}  // namespace orvel::shell
