// The first tier of a design is the first one cut: an imported GemCad
// design keeps its tiers listed by key, so the first of that list is often
// another tier than the file's first line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

// A small GemCad round whose first line, its pavilion mains, names its
// facets from a later index on; its key sorts after the girdle's and the
// crown's.
constexpr std::string_view pavilion_first =
    "GemCad 5.0\n"
    "g 96 0.0\n"
    "y 8 n\n"
    "I 1.54\n"
    "a -41.5 1.0 96 12 n P112 24 n P124 36 48 60 72 84\n"
    "a 90 1.05 6 n G 18 30 42 54 66 78 90\n"
    "a 35 1.1 96 n C1 12 24 36 48 60 72 84\n"
    "a 0 0.6 96 n T\n";

const domain::Design& imported(shell::testing::Workstation& work, std::string_view file) {
  application::ImportDesignBytes bytes;
  bytes.bytes.assign(file.begin(), file.end());
  bytes.file_name = "pavilion-first.asc";
  bytes.design_key = "pavilion-first";
  EXPECT_TRUE(work.application.import_design(bytes).has_value());
  return *work.application.current_design();
}

TEST(FirstTier, AnImportedDesignsFirstTierIsItsFirstLine) {
  shell::testing::Workstation work;
  const domain::Design& design = imported(work, pavilion_first);
  ASSERT_EQ(design.tiers.size(), 4u);
  ASSERT_NE(design.tiers.front().name, "P1") << "the stored list must start elsewhere for the case to tell";
  const domain::Tier* first = first_tier(design);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "P1");
  EXPECT_EQ(first->id, design.cutting_sequence.entries.front().tier_id);
}

TEST(FirstTier, FallsBackToTheListWithoutACuttingStepAndIsNoneWithoutTiers) {
  shell::testing::Workstation work;
  domain::Design design = imported(work, pavilion_first);
  struct Case {
    const char* what;
    std::vector<domain::CuttingSequenceEntry> entries;
    std::string expected;
  };
  std::vector<domain::CuttingSequenceEntry> stale = design.cutting_sequence.entries;
  stale.front().tier_id = base::TierId::from_stable_name("elsewhere", "gone");
  const std::string second_cut = [&] {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == design.cutting_sequence.entries[1].tier_id) return tier.name;
    }
    return std::string();
  }();
  const std::vector<Case> cases{
      {"no cutting sequence: the list's first", {}, design.tiers.front().name},
      {"a first step naming no tier of the design: the next step's", stale, second_cut},
  };
  for (const Case& c : cases) {
    design.cutting_sequence.entries = c.entries;
    const domain::Tier* first = first_tier(design);
    ASSERT_NE(first, nullptr) << c.what;
    EXPECT_EQ(first->name, c.expected) << c.what;
  }
  design.tiers.clear();
  EXPECT_EQ(first_tier(design), nullptr);
}

}  // namespace
}  // namespace orvel::shell
