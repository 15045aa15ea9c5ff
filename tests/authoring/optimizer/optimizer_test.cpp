// Judging a design's light through its reconstructed stone, and the crown by
// pavilion sweep over a 57-facet round brilliant.
#include "authoring/optimizer/optimizer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "authoring/optimizer/detail/sweep.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

optics::AnalysisConfig face_up_config() {
  optics::AnalysisConfig config;
  config.refractive_index = 1.76;
  config.dispersion = 0.018;
  config.grid = 24;
  config.tilt_grid = 8;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_fire = true;
  return config;
}

TEST(ExtractOpticsSolid, KeepsOnlyPlanesThatBoundTheStone) {
  domain::Design design = test_support::brilliant_design();
  const auto plain = detail::extract_optics_solid(design);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->planes.size(), 57u);
  EXPECT_GT(plain->vertices.size(), 57u);
  // A round brilliant of girdle radius 1 (W = 2): volume over W³ is a
  // little below that of a cone pair, well inside (0.05, 0.3).
  EXPECT_GT(plain->volume_ratio, 0.05);
  EXPECT_LT(plain->volume_ratio, 0.3);
  for (const optics::Plane& plane : plain->planes) {
    EXPECT_NEAR(optics::dot(plane.normal, plane.normal), 1.0, 1e-12);
  }
  // A girdle tier far outside the stone bounds no face and is left out.
  design.tiers.push_back(test_support::orbit_tier("far-girdle", domain::FacetSide::girdle,
                                                  test_support::degrees(90.0), 5.0, 96, 16));
  const auto with_far = detail::extract_optics_solid(design);
  ASSERT_TRUE(with_far);
  EXPECT_EQ(with_far->planes, plain->planes);
}

TEST(EvaluateDesignOptics, AnalysesTheDesignsStone) {
  const domain::Design design = test_support::brilliant_design();
  const auto stone = detail::extract_optics_solid(design);
  ASSERT_TRUE(stone);
  const auto report = evaluate_design_optics(design, face_up_config());
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, optics::analyze_stone(stone->planes, stone->vertices, face_up_config()));
  EXPECT_GT(report->cos_brightness, 0.3);
}

TEST(EvaluateDesignOptics, RefusesADesignWithoutAStone) {
  // A crown alone does not close.
  const domain::Design open = test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown,
                                        test_support::degrees(35.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.4, {96})});
  const auto report = evaluate_design_optics(open, face_up_config());
  ASSERT_FALSE(report);
  ASSERT_EQ(report.error().size(), 1u);
  const base::Diagnostic& d = report.error().front();
  EXPECT_EQ(d.code, "design_not_drawable");
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.message_key, "authoring.optimizer");
  EXPECT_EQ(d.subject, "open");
  EXPECT_EQ(d.component_version, "orvel-angle-optimizer-v1");
  EXPECT_TRUE(d.parameters.empty());
}

}  // namespace
}  // namespace orvel::authoring
