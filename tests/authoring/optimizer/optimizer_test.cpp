// Judging a design's light through its reconstructed stone, and the crown by
// pavilion sweep over a 57-facet round brilliant.
#include "authoring/optimizer/optimizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "authoring/optimizer/detail/sweep.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

// Both EvaluateDesignOptics tests below use this one configuration. The first also hands it
// straight to the analysis, so its exact comparison holds only while both calls get the same
// values. Fields not set here keep their defaults.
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

// Extracts the stone before and after adding a tier that cannot touch it, then compares the two
// plane lists for equality. The extra tier must therefore change neither which planes are kept nor
// their order.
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
  // The dot product of a normal with itself is its squared length, so a value of 1 means a unit
  // normal.
  for (const optics::Plane& plane : plain->planes) {
    EXPECT_NEAR(optics::dot(plane.normal, plane.normal), 1.0, 1e-12);
  }
  // A girdle tier far outside the stone bounds no face and is left out.
  design.tiers.push_back(test_support::orbit_tier("far-girdle", domain::FacetSide::girdle,
                                                  test_support::degrees(90.0), 5.0, 96, 16));
  // The design was changed in place, so the first solid had to be extracted before the tier was
  // added. The new tier lies at distance 5, while the girdle radius is 1.
  const auto with_far = detail::extract_optics_solid(design);
  ASSERT_TRUE(with_far);
  EXPECT_EQ(with_far->planes, plain->planes);
}

// Extracts and analyses the stone by hand and expects the single call to give an equal report. The
// call must therefore analyse the same planes and vertices under the given settings, and the
// analysis must be repeatable.
TEST(EvaluateDesignOptics, AnalysesTheDesignsStone) {
  const domain::Design design = test_support::brilliant_design();
  const auto stone = detail::extract_optics_solid(design);
  ASSERT_TRUE(stone);
  const auto report = evaluate_design_optics(design, face_up_config());
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, optics::analyze_stone(stone->planes, stone->vertices, face_up_config()));
  // Two equal reports could both be dark, so this also asks for real brightness.
  EXPECT_GT(report->cos_brightness, 0.3);
}

TEST(EvaluateDesignOptics, RefusesADesignWithoutAStone) {
  // A crown alone does not close.
  const domain::Design open = test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown,
                                        test_support::degrees(35.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.4, {96})});
  // The failure carries a list of diagnostics. Exactly one is expected, and its subject is the
  // name of the design.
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

namespace orvel::authoring {
namespace {

// The optics lab's request, with every step asked for.
AngleSweepRequest full_sweep() {
  // Tests copy this request and override what they need. No crown or pavilion limits are set, so
  // the sweep derives its ranges from the design's own angles. The 21 steps are the most that the
  // step clamp allows, and grids of 10 and 8 are the smallest the sweep uses, which keeps 21 · 21
  // = 441 analyses affordable.
  AngleSweepRequest request;
  request.refractive_index = 1.76;
  request.dispersion = 0.018;
  request.head_cone_degrees = 0.0;
  request.crown_steps = 21;
  request.pavilion_steps = 21;
  request.grid = 10;
  request.tilt_grid = 8;
  request.with_tilt_views = false;
  request.with_fire = true;
  request.preset = MeritPreset::balanced;
  return request;
}

TEST(OptimizeAngles, DefaultSweepCoversTheDocumentedRanges) {
  // The pavilion angle comes first and the crown angle second; swapping them would shift both
  // expected ranges.
  const domain::Design design = test_support::brilliant_design(40.75, 34.5);
  const auto result = optimize_angles(design, full_sweep());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->crown_tier_name, "bezels");
  EXPECT_EQ(result->pavilion_tier_name, "pavilion-mains");
  EXPECT_EQ(result->crown_tier_id, test_support::tier_id_for("bezels"));
  EXPECT_EQ(result->pavilion_tier_id, test_support::tier_id_for("pavilion-mains"));
  ASSERT_TRUE(result->critical_angle_degrees);
  // The critical angle is optional and may be read only after the assertion above. It is asin(1/n)
  // in degrees, about 34.62 for n = 1.76.
  const double critical = *result->critical_angle_degrees;
  EXPECT_NEAR(critical, std::asin(1.0 / 1.76) * 180.0 / 3.14159265358979323846, 1e-12);
  ASSERT_EQ(result->crown_angles.size(), 21u);
  ASSERT_EQ(result->pavilion_angles.size(), 21u);
  // Crown: the reference 34.5 ± 10. Pavilion: min(c - 2, 40.75 - 6) ..
  // max(40.75 + 8, c + 10) with c = 34.62: 32.62 .. 48.75.
  EXPECT_NEAR(result->crown_angles.front(), 24.5, 1e-9);
  EXPECT_NEAR(result->crown_angles.back(), 44.5, 1e-9);
  EXPECT_NEAR(result->pavilion_angles.front(), critical - 2.0, 1e-9);
  EXPECT_NEAR(result->pavilion_angles.back(), 48.75, 1e-9);
  ASSERT_EQ(result->candidates.size(), 441u);
  for (std::size_t k = 0; k < 21; ++k) {
    for (std::size_t l = 0; l < 21; ++l) {
      // Candidates are stored crown by crown, with the pavilion index running fastest: crown 2
      // with pavilion 3 is at 2 · 21 + 3 = 45.
      const AngleMeritCandidate& c = result->candidates[k * 21 + l];
      ASSERT_EQ(c.crown_index, k);
      ASSERT_EQ(c.pavilion_index, l);
      ASSERT_EQ(c.crown_degrees, result->crown_angles[k]);
      ASSERT_EQ(c.pavilion_degrees, result->pavilion_angles[l]);
      EXPECT_TRUE(c.valid) << k << " " << l;
      // Pavilion mains below the critical angle are flagged.
      EXPECT_EQ(c.below_critical, c.pavilion_degrees < critical) << k << " " << l;
      EXPECT_GE(c.merit, 0.0);
      EXPECT_LE(c.merit, 1.0);
    }
  }
  // The baseline is the starting design, held apart from the grid. Crown row 10 is 34.5, but 40.75
  // falls between pavilion columns 10 and 11 (about 40.69 and 41.49), so no candidate here equals
  // it and the best is not compared with it.
  EXPECT_TRUE(result->baseline.valid);
  EXPECT_NEAR(result->baseline.crown_degrees, 34.5, 1e-12);
  EXPECT_EQ(result->baseline.crown_ratio, 1.0);
  ASSERT_TRUE(result->best);
  // The best is an index into the candidates, not a copy.
  const AngleMeritCandidate& best = result->candidates[*result->best];
  EXPECT_FALSE(best.below_critical);
  for (const AngleMeritCandidate& c : result->candidates) {
    // Invalid and below-critical candidates are left out of the comparison: one of them may carry
    // a higher merit without being chosen.
    if (c.valid && !c.below_critical) {
      EXPECT_LE(c.merit, best.merit);
    }
  }
  ASSERT_FALSE(result->pareto.empty());
  EXPECT_TRUE(std::is_sorted(result->pareto.begin(), result->pareto.end()));
  // The front is kept twice, as ascending indices and as a flag on each candidate. Every listed
  // index must have its flag set.
  for (const std::size_t i : result->pareto) {
    EXPECT_TRUE(result->candidates[i].on_pareto_front);
    EXPECT_FALSE(result->candidates[i].below_critical);
  }
  EXPECT_GT(result->elapsed_ms, 0.0);
}

TEST(OptimizeAngles, BestIsAtLeastAsGoodAsTheStartingDesign) {
  // Ranges in whole degrees through the design's own angles: one candidate
  // is the design itself.
  AngleSweepRequest request = full_sweep();
  // With usable limits given, these replace the ranges derived from the design. Nine steps across
  // 8 degrees make whole-degree spacing.
  request.crown_min_degrees = 30.5;
  request.crown_max_degrees = 38.5;
  request.crown_steps = 9;
  request.pavilion_min_degrees = 36.75;
  request.pavilion_max_degrees = 44.75;
  request.pavilion_steps = 9;
  request.preset = MeritPreset::brightness;
  const domain::Design design = test_support::brilliant_design(40.75, 34.5);
  const auto result = optimize_angles(design, request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->crown_angles.front(), 30.5);
  EXPECT_EQ(result->pavilion_angles.back(), 44.75);
  // Index 4 on both axes is the design itself: 30.5 + 4 = 34.5 for the crown and 36.75 + 4 = 40.75
  // for the pavilion, stored at 4 · 9 + 4 = 40.
  const AngleMeritCandidate& itself = result->candidates[4 * 9 + 4];
  EXPECT_DOUBLE_EQ(itself.crown_degrees, 34.5);
  EXPECT_DOUBLE_EQ(itself.pavilion_degrees, 40.75);
  EXPECT_NEAR(itself.crown_ratio, 1.0, 1e-12);
  EXPECT_NEAR(itself.merit, result->baseline.merit, 1e-6);
  ASSERT_TRUE(result->best);
  // This follows because candidate 40 is eligible: the lowest pavilion angle, 36.75, is already
  // above the critical 34.62, so the whole grid competes and the best cannot score less than
  // candidate 40.
  EXPECT_GE(result->candidates[*result->best].merit, result->baseline.merit - 1e-6);
  // Two sweeps give the same answer.
  const auto again = optimize_angles(design, request);
  ASSERT_TRUE(again);
  // Only the candidates and the choice are compared, since the elapsed time differs from run to
  // run.
  EXPECT_EQ(again->candidates, result->candidates);
  EXPECT_EQ(again->best, result->best);
}

TEST(OptimizeAngles, RefusesDesignsItCannotSweep) {
  const domain::Design open = test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown,
                                        test_support::degrees(35.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.4, {96})});
  // A crown and a table with nothing beneath them enclose no stone, so the sweep stops with the
  // same code as the single evaluation.
  const auto not_drawable = optimize_angles(open, full_sweep());
  ASSERT_FALSE(not_drawable);
  EXPECT_EQ(not_drawable.error().front().code, "design_not_drawable");
  EXPECT_EQ(not_drawable.error().front().subject, "open");
  EXPECT_EQ(not_drawable.error().front().message_key, "authoring.optimizer");

  // A pavilion under a flat table has no crown reference tier.
  const domain::Design half = test_support::design_of(
      "half", {test_support::orbit_tier("pavilion", domain::FacetSide::pavilion,
                                        test_support::degrees(41.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.2, {96})});
  // This design fails for a different reason than the first: the table at 0 degrees is the only
  // tier above the pavilion, and a flat tier cannot serve as the crown reference.
  const auto flat = optimize_angles(half, full_sweep());
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error().front().code, "tangent_reference_flat");
  EXPECT_EQ(flat.error().front().component_version, "orvel-angle-optimizer-v1");
}

TEST(OptimizeAngles, WithoutACriticalAngleEverythingScoresZero) {
  AngleSweepRequest request = full_sweep();
  // At index 1 the stone bends no light, and the result reports no critical angle. The pavilion
  // range then loses the terms that depend on it.
  request.refractive_index = 1.0;
  request.crown_steps = 3;
  request.pavilion_steps = 3;
  const auto result = optimize_angles(test_support::brilliant_design(), request);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->critical_angle_degrees);
  // Reference 40.75 ± 8 without a critical angle.
  EXPECT_NEAR(result->pavilion_angles.front(), 32.75, 1e-12);
  EXPECT_NEAR(result->pavilion_angles.back(), 48.75, 1e-12);
  // The candidates stay valid because their stones still close; only the merit is zero. Without a
  // critical angle there is no threshold to fall below, so none is flagged.
  for (const AngleMeritCandidate& c : result->candidates) {
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.merit, 0.0);
    EXPECT_FALSE(c.below_critical);
  }
  // All nine merits tie at 0, and a tie keeps the earliest candidate, so the best is index 0
  // rather than empty.
  EXPECT_EQ(result->best, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace orvel::authoring
