// Cutting plans assembled from real designs.

#include "application/cut_plan.hpp"

#include <gtest/gtest.h>

#include "application/plan_dump.hpp"
#include "application/stone_fixtures.hpp"

namespace orvel::application {
namespace {

TEST(CutPlanGolden, StarterDesign) {
  const plan::CutPlan plan = assemble_cut_plan(testing::starter_design(), PlanContext{.revision = 3});
  EXPECT_EQ(plan.revision, 3u);
  testing::expect_golden("starter.plan.txt", testing::dump(plan));
}

TEST(CutPlanGolden, BuiltInRoundBrilliant) {
  const plan::CutPlan plan = assemble_cut_plan(testing::library_round_brilliant(), PlanContext{});
  testing::expect_golden("round-brilliant.plan.txt", testing::dump(plan));
}

}  // namespace
}  // namespace orvel::application
