// The Work the desktop starts with, as the viewport first shows it: it
// passes the validation gate unchanged and closes into a four-sided stone.
#include <gtest/gtest.h>

#include <numbers>

#include "support/starter_project.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

// Builds the starter project once, then checks its fixed fields, its passage through
// canonicalization, its tiers against a table of expected rows, and finally the stone cut from it.
TEST(StarterProject, TheReferenceCutPassesTheGateUnchangedAndCloses) {
  const project::Project project = test_support::starter_project();
  EXPECT_EQ(project.title, "Plan Workspace");
  EXPECT_EQ(project.created_at, "2026-08-22T00:00:00Z");
  EXPECT_EQ(project.bench.schema, "bench-v1.1");
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_EQ(project.designs.size(), 1u);
  const domain::Design& design = project.designs.front();
  EXPECT_EQ(design.name, "Reference Cut");
  EXPECT_NE(project.id.to_string(), design.id.to_string());

  // Comparing the result with the input shows the design is already in canonical form, not merely
  // accepted.
  const base::Expected<domain::Design> gated = domain::canonicalize_design(design);
  ASSERT_TRUE(gated.has_value());
  EXPECT_EQ(*gated, design);

  struct Row {
    const char* name;
    domain::FacetSide side;
    double degrees;
  };
  const Row rows[] = {{"Crown mains", domain::FacetSide::crown, 42.0},
                      {"Girdle", domain::FacetSide::girdle, 90.0},
                      {"Pavilion mains", domain::FacetSide::pavilion, 43.0}};
  // Both sizes must hold before the loop indexes tiers and entries up to 2.
  ASSERT_EQ(design.tiers.size(), 3u);
  ASSERT_EQ(design.cutting_sequence.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const domain::Tier& tier = design.tiers[i];
    EXPECT_EQ(tier.name, rows[i].name);
    EXPECT_EQ(tier.stable_key, "tier-" + std::to_string(i + 1));
    EXPECT_EQ(tier.side, rows[i].side);
    EXPECT_DOUBLE_EQ(tier.generator.mast_angle_radians, rows[i].degrees * std::numbers::pi / 180.0);
    // The vector comparison is order-sensitive: 96 must come first, not last.
    EXPECT_EQ(domain::notches(tier.generator.listing), (std::vector<std::uint32_t>{96, 24, 48, 72}));
    EXPECT_EQ(design.cutting_sequence.entries[i].tier_id, tier.id);
  }
  // Two builds are equal: every identifier is fixed.
  EXPECT_EQ(test_support::starter_project(), project);
  // The fixture's work_of pushes its own design into this empty envelope, so a leftover design
  // would make two.
  EXPECT_TRUE(test_support::starter_project(false).designs.empty());

  const base::Expected<StoneView> stone = design_stone(design, 0);
  ASSERT_TRUE(stone.has_value());
  // Three tiers of four notches each give 3 * 4 = 12 planes.
  EXPECT_EQ(stone->facet_planes->size(), 12u);
}

}  // namespace
}  // namespace orvel::viewport
