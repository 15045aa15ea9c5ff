// A Gem Cut Studio file that names two tiers alike: the table and the crown
// mains both "C", each with a facet at index 64. Wherever a facet is named
// (the stone's labels, the facet table) the two tiers go by the row codes
// the printed plan gives them, and the reader's warning stands beside the
// other import notes in the Inspector's lineage row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

constexpr std::string_view twin_tiers =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<GemCutStudio version=\"1.0\">\n"
    "  <info title=\"Twin tiers\"/>\n"
    "  <index gear=\"64\"/>\n"
    "  <tier angle=\"139\" depth=\"1\" name=\"P\">\n"
    "    <facet index_angle=\"0\"/><facet index_angle=\"45\"/><facet index_angle=\"90\"/>"
    "<facet index_angle=\"135\"/><facet index_angle=\"180\"/><facet index_angle=\"225\"/>"
    "<facet index_angle=\"270\"/><facet index_angle=\"315\"/>\n"
    "  </tier>\n"
    "  <tier angle=\"0\" depth=\"0.6\" name=\"C\"><facet index_angle=\"0\"/></tier>\n"
    "  <tier angle=\"41\" depth=\"1\" name=\"C\">\n"
    "    <facet index_angle=\"0\"/><facet index_angle=\"45\"/><facet index_angle=\"90\"/>"
    "<facet index_angle=\"135\"/><facet index_angle=\"180\"/><facet index_angle=\"225\"/>"
    "<facet index_angle=\"270\"/><facet index_angle=\"315\"/>\n"
    "  </tier>\n"
    "</GemCutStudio>\n";

const domain::Design& imported(testing::Workstation& work) {
  application::ImportDesignBytes bytes;
  bytes.bytes.assign(twin_tiers.begin(), twin_tiers.end());
  bytes.file_name = "twin-tiers.gcs";
  bytes.design_key = "twin-tiers";
  EXPECT_TRUE(work.application.import_design(bytes).has_value());
  return *work.application.current_design();
}

TEST(SharedTierNames, OneLabelNamesOneFacetOnTheStoneAndInTheTable) {
  testing::Workstation work;
  const domain::Design& design = imported(work);
  ASSERT_EQ(design.tiers.size(), 3u);
  const bool warned = std::any_of(design.provenance.losses.begin(), design.provenance.losses.end(),
                                  [](const base::Diagnostic& loss) { return loss.code == "gcs_duplicate_tier_name"; });
  ASSERT_TRUE(warned) << "the file must raise the warning for the case to tell";

  const auto parts = work.model.facet_label_parts();
  ASSERT_EQ(parts.size(), 17u);
  std::map<std::string, std::string> facet_of_label;
  std::set<std::string> tier_labels;
  for (const auto& [facet, part] : parts) {
    const auto [at, added] = facet_of_label.emplace(part.label, facet);
    EXPECT_TRUE(added) << part.label << " names both " << at->second << " and " << facet;
    tier_labels.insert(part.tier_label);
  }
  EXPECT_EQ(tier_labels, (std::set<std::string>{"C1", "C2", "P"}));
  EXPECT_TRUE(facet_of_label.contains("C1 · 64"));
  EXPECT_TRUE(facet_of_label.contains("C2 · 64"));
  EXPECT_TRUE(facet_of_label.contains("P · 32"));

  // The facet table names each facet as its label does.
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  for (const auto& [facet, part] : parts) {
    const Node* row = testing::find_node(snapshot->root, ids::facet_row(facet));
    ASSERT_NE(row, nullptr) << facet;
    EXPECT_EQ(row->name, part.label) << facet;
  }
}

TEST(SharedTierNames, TheReadersWarningStandsInTheLineageRow) {
  testing::Workstation work;
  imported(work);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* row = testing::find_node(snapshot->root, ids::inspector_design_lineage);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->value,
            "opened from a Gem Cut Studio file, unchanged (file twin-tiers.gcs); two tiers of the file have the "
            "same name (\"C\"), told apart as C1 and C2");
}

}  // namespace
}  // namespace orvel::shell
