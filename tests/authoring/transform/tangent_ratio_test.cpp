/*
 * Tests the two requests that change mast angles: scaling the tangents of one half by a ratio, and
 * rounding angles to a step. The first tests cover the helpers that turn an angle into a ratio and
 * back for a reference tier, and the choice of that tier. The rest run whole requests through
 * transform, which gives either a new design or diagnostics, and compare tiers, measured
 * dimensions and the rounding report. Refusals are checked by code and subject, so both are part
 * of what callers can rely on.
 */
#include "authoring/transform/transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <numbers>

#include "authoring/transform/transform_fixtures.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::tier_by_key;
using test_support::tier_id_for;

using std::numbers::pi;

// Builds a one-facet tier to serve as the reference. Its key "ref" is what the refusal tests
// expect as the subject of each diagnostic.
domain::Tier tier_at(FacetSide side, double angle) {
  return listed_tier("ref", side, angle, 1.0, {96});
}

// Reads the first diagnostic only. An empty list gives an empty text, so a missing diagnostic
// fails the comparison instead of reading the front of an empty list.
std::string code_of(const base::Diagnostics& diagnostics) {
  return diagnostics.empty() ? "" : diagnostics.front().code.string();
}

TEST(HalfRatio, IsTheRatioOfTangents) {
  const domain::Tier crown = tier_at(FacetSide::crown, degrees(40));
  // The ratio is tan(new) / tan(old). At the tier's own angle both tangents are the same number,
  // so exactly 1.0 is expected; at 45 degrees the numerator is 1, which leaves 1 / tan 40°, about
  // 1.19.
  EXPECT_EQ(half_ratio(crown, degrees(40))->ratio, 1.0);
  EXPECT_DOUBLE_EQ(half_ratio(crown, degrees(45))->ratio, 1.0 / std::tan(degrees(40)));
  // Round trip from angle to ratio and back, over 0.01, 0.06 and so on up to 1.56, just below π/2,
  // where the tangent grows without bound.
  for (double x = 0.01; x < pi / 2; x += 0.05) {
    const double ratio = half_ratio(crown, x)->ratio;
    EXPECT_NEAR(*ratio_angle(crown, ratio), x, 1e-12);
  }
}

TEST(HalfRatio, RefusesFlatTiersAndAnglesOutOfRange) {
  struct Case {
    const char* what;
    domain::Tier tier;
    double angle;
    double ratio;
    const char* code;
  };
  // The first three rows pair a valid angle and ratio with an unusable tier, the last three a
  // valid tier with unusable numbers, so each row has one cause. A girdle at 40 degrees is refused
  // for its side, and a crown at 90 degrees for its angle, so neither check can stand in for the
  // other.
  const Case cases[] = {
      {"girdle", tier_at(FacetSide::girdle, degrees(40)), degrees(45), 1.0,
       "tangent_reference_flat"},
      {"table", tier_at(FacetSide::table, 0.0), degrees(45), 1.0, "tangent_reference_flat"},
      {"upright", tier_at(FacetSide::crown, pi / 2), degrees(45), 1.0, "tangent_reference_flat"},
      {"right angle", tier_at(FacetSide::crown, degrees(40)), pi / 2, 0.0,
       "tangent_ratio_invalid"},
      {"zero angle", tier_at(FacetSide::pavilion, degrees(40)), 0.0, -1.0, "tangent_ratio_invalid"},
      {"nan angle", tier_at(FacetSide::pavilion, degrees(40)), NAN, NAN, "tangent_ratio_invalid"},
  };
  // Both directions must refuse a row with the same code: the angle goes through half_ratio, its
  // matching ratio through ratio_angle. A right angle is paired with 0, an angle of zero with -1
  // and NaN with NaN.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ratio = half_ratio(c.tier, c.angle);
    ASSERT_FALSE(ratio);
    EXPECT_EQ(code_of(ratio.error()), c.code);
    EXPECT_EQ(ratio.error().front().subject, "ref");
    auto angle = ratio_angle(c.tier, c.ratio);
    ASSERT_FALSE(angle);
    EXPECT_EQ(code_of(angle.error()), c.code);
  }
}

TEST(DefaultReference, PicksTheLargestCrownFaceAndTheShallowestPavilion) {
  const domain::Design design = transform_fixture::brilliant();
  const auto solid = transform_fixture::solid_of(design);
  ASSERT_TRUE(solid);
  EXPECT_EQ(default_reference(design, *solid, DesignHalf::crown), tier_id_for("crown-mains"));
  EXPECT_EQ(default_reference(design, *solid, DesignHalf::pavilion), tier_id_for("pavilion-mains"));
  // The whole stone has no single reference; each half has its own.
  EXPECT_FALSE(default_reference(design, *solid, DesignHalf::whole));

  // Without crown tiers (a table and a girdle above the pavilion) there is
  // no crown reference.
  const domain::Design flat_top = design_of(
      "flat", {listed_tier("table", FacetSide::table, 0.0, 0.1, {96}),
               test_support::orbit_tier("girdle", FacetSide::girdle, pi / 2, 1.0, 96, 8),
               test_support::orbit_tier("pavilion", FacetSide::pavilion, degrees(42), 0.8, 96, 8)});
  // The solid must close before the crown is asked for, so that the missing answer below comes
  // from the lack of crown tiers and not from a stone that could not be built.
  const auto flat_solid = transform_fixture::solid_of(flat_top);
  ASSERT_TRUE(flat_solid);
  EXPECT_FALSE(default_reference(flat_top, *flat_solid, DesignHalf::crown));
  EXPECT_EQ(default_reference(flat_top, *flat_solid, DesignHalf::pavilion),
            tier_id_for("pavilion"));
}

TEST(TangentRatio, ScalesTheCrownAboutItsGirdleLineAndLeavesThePavilion) {
  const domain::Design design = transform_fixture::brilliant();
  auto result =
      transform(design, TangentRatio{1.25, std::nullopt}, IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  // Stretching the heights by 1.25 multiplies each facet's slope, and so its tangent, by 1.25. The
  // angle itself does not scale: 40 degrees would become about 46.4, not 50.
  for (const char* key : {"crown-mains", "stars", "upper-halves"}) {
    const double before = tier_by_key(design, key).generator.mast_angle_radians;
    EXPECT_NEAR(std::tan(tier_by_key(result->design, key).generator.mast_angle_radians),
                1.25 * std::tan(before), 1e-12)
        << key;
  }
  // Whole generators are compared for equality, so the other half may not be recomputed even with
  // a tiny rounding error.
  for (const char* key : {"girdle", "pavilion-mains", "lower-halves"}) {
    EXPECT_EQ(tier_by_key(result->design, key).generator, tier_by_key(design, key).generator)
        << key;
  }
  // The tangents alone do not show that the depths were adjusted with them. The girdle line and
  // the outline must stay where they were while the crown height grows by exactly the ratio, which
  // holds only if the crown turns about that line.
  const auto before = transform_fixture::dimensions_of(design);
  const auto after = transform_fixture::dimensions_of(result->design);
  ASSERT_TRUE(before && after);
  EXPECT_NEAR(after->crown_datum, before->crown_datum, 1e-9);
  EXPECT_NEAR(after->outline.x_extent, before->outline.x_extent, 1e-9);
  EXPECT_NEAR(after->c(), 1.25 * before->c(), 1e-9);
  EXPECT_NEAR(after->p(), before->p(), 1e-12);
}

TEST(TangentRatio, WithoutRatiosMovesNothing) {
  const domain::Design design = transform_fixture::brilliant();
  // A missing ratio means leave that half alone, so with both missing the generators must come
  // back equal to the last bit.
  auto result = transform(design, TangentRatio{}, IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  for (std::size_t i = 0; i < design.tiers.size(); ++i) {
    EXPECT_EQ(result->design.tiers[i].generator, design.tiers[i].generator);
  }
}

TEST(TangentRatio, RefusesBadRatiosAndStonesWithoutAGirdleLine) {
  const domain::Design design = transform_fixture::brilliant();
  // The first ratio is for the crown and the second for the pavilion. The second row has a usable
  // crown ratio beside a bad pavilion one and the third has no crown ratio, so each place is
  // checked on its own. The subject is the design, since no single tier is at fault.
  for (const TangentRatio bad : {TangentRatio{0.0, std::nullopt}, TangentRatio{1.0, -1.0},
                                 TangentRatio{std::nullopt, INFINITY}}) {
    auto result = transform(design, bad, IndexPolicy::between, Tolerances{});
    ASSERT_FALSE(result);
    EXPECT_EQ(code_of(result.error()), "tangent_ratio_invalid");
    EXPECT_EQ(result.error().front().subject, "brilliant");
  }
  domain::Design open = design;
  // With nothing to close it below, the stone has no girdle line to scale about, so even a valid
  // ratio is refused, under a different code.
  open.tiers.resize(5);  // crown and girdle: open below
  auto result =
      transform(open, TangentRatio{1.1, std::nullopt}, IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(result);
  EXPECT_EQ(code_of(result.error()), "invalid_transform");
}

// A small closed stone in which only the crown angle varies; the pavilion stays at 41 degrees. At
// 41.3 degrees the crown planes would meet on the axis at 0.7 / cos 41.3°, about 0.93, so the
// table at 0.3 cuts them off.
domain::Design single(double angle_degrees) {
  return design_of(
      "one",
      {listed_tier("table", FacetSide::table, 0.0, 0.3, {96}),
       test_support::orbit_tier("crown", FacetSide::crown, degrees(angle_degrees), 0.7, 96, 8),
       test_support::orbit_tier("girdle", FacetSide::girdle, pi / 2, 1.0, 96, 8),
       test_support::orbit_tier("pavilion", FacetSide::pavilion, degrees(41), 0.8, 96, 8)});
}

TEST(RoundAngles, MovesAnglesToTheStepAndRecordsIt) {
  // 41.3 / 0.5 is 82.6 steps, which rounds to 83, or 41.5 degrees.
  auto result = transform(single(41.3), RoundAngles{degrees(0.5), DesignHalf::crown, {}},
                          IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  const domain::Tier& crown = tier_by_key(result->design, "crown");
  EXPECT_NEAR(crown.generator.mast_angle_radians, degrees(41.5), 1e-15);
  // The step is stored on the tier itself, next to the angle it explains, so a later transform can
  // tell when the angle has left it.
  EXPECT_EQ(crown.generator.angle_rounding_step_radians, degrees(0.5));
  ASSERT_TRUE(result->rounding);
  ASSERT_EQ(result->rounding->roundings.size(), 1u);
  const AngleRounding& rounding = result->rounding->roundings.front();
  EXPECT_EQ(rounding.tier, tier_id_for("crown"));
  EXPECT_EQ(rounding.from, degrees(41.3));
  EXPECT_EQ(rounding.outcome, AngleRounding::Outcome::rounded);
  EXPECT_EQ(result->rounding->largest, std::optional<std::uint64_t>(0));
  EXPECT_EQ(result->rounding->largest_facet,
            (std::optional<domain::FacetReference>{{tier_id_for("crown"), 96, 96}}));
  // The pavilion is outside the half: untouched.
  EXPECT_EQ(tier_by_key(result->design, "pavilion").generator.mast_angle_radians, degrees(41));

  // Rounding again changes nothing.
  auto again = transform(result->design, RoundAngles{degrees(0.5), DesignHalf::crown, {}},
                         IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(again);
  // 41.5 degrees already is 83 whole steps. A tier that stands on its step gets no entry in the
  // report, and comparing the tiers shows that repeated rounding does not drift.
  EXPECT_TRUE(again->rounding->roundings.empty());
  EXPECT_EQ(again->design.tiers, result->design.tiers);
}

TEST(RoundAngles, RefusesABadStepAndARoundingToFlat) {
  // A step has to be positive and finite: the angle is divided by it and multiplied back.
  for (const double step : {0.0, -0.1, double(NAN), double(INFINITY)}) {
    auto result = transform(single(41.3), RoundAngles{step, DesignHalf::whole, {}},
                            IndexPolicy::between, Tolerances{});
    ASSERT_FALSE(result);
    EXPECT_EQ(code_of(result.error()), "rounding_step_invalid");
  }
  // 0.4 degrees is less than half a step, so it would round to 0 and turn the crown into a table.
  // The request is refused as a whole, and the parameters name the tier, the step and the angle it
  // would have reached.
  auto flat = transform(single(0.4), RoundAngles{degrees(1.0), DesignHalf::crown, {}},
                        IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(flat);
  EXPECT_EQ(code_of(flat.error()), "rounding_makes_flat");
  EXPECT_EQ(flat.error().front().subject, "crown");
  EXPECT_EQ(flat.error().front().parameters, (std::vector<base::DiagnosticParameter>{
                                                 {"step", "1"}, {"tier", "crown"}, {"to", "0"}}));

  // The step is reported in degrees to six significant digits, as %g does:
  // 0.0123 rad is 0.70473808...°.
  auto fine = transform(single(0.3), RoundAngles{0.0123, DesignHalf::crown, {}},
                        IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(fine);
  EXPECT_EQ(fine.error().front().parameters,
            (std::vector<base::DiagnosticParameter>{
                {"step", "0.704738"}, {"tier", "crown"}, {"to", "0"}}));

  // The same crown passes with a finer step: 0.4 / 0.25 is 1.6 steps, which rounds to 2, or 0.5
  // degrees. What is refused is a flat result, not a shallow tier.
  auto quarter = transform(single(0.4), RoundAngles{degrees(0.25), DesignHalf::crown, {}},
                           IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(quarter);
  EXPECT_NEAR(tier_by_key(quarter->design, "crown").generator.mast_angle_radians, degrees(0.5),
              1e-15);
}

// Flat and upright tiers are never rounded: a 0.7° step would otherwise
// take the girdle from 90° to 90.3°.
TEST(RoundAngles, TheWholeStoneLeavesTheTableAndGirdleAlone) {
  auto result = transform(single(41.3), RoundAngles{degrees(0.7), DesignHalf::whole, {}},
                          IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  // Compared exactly, since these tiers are skipped and not merely rounded back to the same angle.
  // The girdle gets no step recorded either.
  EXPECT_EQ(tier_by_key(result->design, "girdle").generator.mast_angle_radians, pi / 2);
  EXPECT_EQ(tier_by_key(result->design, "table").generator.mast_angle_radians, 0.0);
  EXPECT_FALSE(tier_by_key(result->design, "girdle").generator.angle_rounding_step_radians);
  ASSERT_TRUE(result->rounding);
  // 41° is 58.57 steps: it goes to 59 × 0.7° = 41.3°; the crown is already there.
  ASSERT_EQ(result->rounding->roundings.size(), 1u);
  EXPECT_EQ(result->rounding->roundings[0].tier, tier_id_for("pavilion"));
  EXPECT_NEAR(result->rounding->roundings[0].to, degrees(41.3), 1e-15);
}

TEST(RoundAngles, OnlyTheListedTiersAreRounded) {
  const domain::Design design = single(41.3);
  // At a step of 3 degrees the crown at 41.3 would also go to 42, so its unchanged angle shows
  // that the list is obeyed. The other tests leave the list empty, and then the half alone
  // decides.
  auto result =
      transform(design, RoundAngles{degrees(3.0), DesignHalf::whole, {tier_id_for("pavilion")}},
                IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  EXPECT_EQ(tier_by_key(result->design, "crown").generator.mast_angle_radians, degrees(41.3));
  EXPECT_NEAR(tier_by_key(result->design, "pavilion").generator.mast_angle_radians, degrees(42),
              1e-15);
}

TEST(RoundAngles, ATwoPointConstructionKeepsItsFirstPointAndReleasesTheSecond) {
  domain::Design design = single(41.3);
  domain::Construction construction;
  // This kind takes its angle from two points. Once rounding prescribes the angle, one point is
  // enough to fix the plane's depth, so only the first can be kept.
  construction.kind = domain::ConstructionKind::index_two_points;
  const double r = 0.7 / std::sin(degrees(41.3));  // where the crown plane crosses z = 0
  // Both points lie on the facet plane at 41.3 degrees, one on the x axis and one on the stone's
  // axis. The first, at about 1.06, is beyond the girdle at 1.0 and is still accepted: a fixed
  // point need not touch the stone, unlike the meet in the next test.
  construction.points = {domain::FixedPoint{r, 0.0, 0.0},
                         domain::FixedPoint{0.0, 0.0, 0.7 / std::cos(degrees(41.3))}};
  tier_by_key(design, "crown").generator.construction = construction;

  auto result = transform(design, RoundAngles{degrees(0.5), DesignHalf::crown, {}},
                          IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  const AngleRounding& rounding = result->rounding->roundings.front();
  EXPECT_EQ(rounding.outcome, AngleRounding::Outcome::re_solved);
  EXPECT_EQ(rounding.first_point, std::optional<domain::ConstructionPoint>(construction.points[0]));
  // At 41.5 degrees through the first point the plane crosses the axis at about 0.938, no longer
  // at 0.932, so the second point cannot be held as well.
  EXPECT_EQ(rounding.released_points,
            (std::vector<domain::ConstructionPoint>{construction.points[1]}));
  const auto& kept = tier_by_key(result->design, "crown").generator.construction;
  ASSERT_TRUE(kept);
  // The kind changes with the points: the angle is now given and only the depth is solved.
  EXPECT_EQ(kept->kind, domain::ConstructionKind::angle_index_point);
  EXPECT_EQ(kept->points, (std::vector<domain::ConstructionPoint>{construction.points[0]}));
  EXPECT_EQ(result->resolved, (std::vector<base::TierId>{tier_id_for("crown")}));
  // Solved again through its first point at the new angle.
  const domain::Tier& crown = tier_by_key(result->design, "crown");
  // The kept point has z = 0, so its distance along the normal is r × sin 41.5°, about 0.703. An
  // offset left at 0.7 would miss the point.
  EXPECT_NEAR(crown.generator.offset, r * std::sin(degrees(41.5)), 1e-9);
}

TEST(RoundAngles, AConstructionWhosePointsLeftTheStoneIsReleased) {
  // The pavilion is built through the point where the table meets two
  // girdle facets: that point stands outside the crown, so it is not on the
  // stone and rounding releases the construction.
  domain::Design design = single(41.0);
  const base::TierId table = tier_id_for("table");
  const base::TierId girdle = tier_id_for("girdle");
  domain::Construction construction;
  construction.kind = domain::ConstructionKind::angle_index_point;
  // The meet stands at height 0.3 on the girdle edge between indexes 96 and 12. Along the crown
  // facet at 96 it measures 1.0 × sin 41° + 0.3 × cos 41°, about 0.88, which is more than the
  // crown's depth of 0.7, so the crown cuts it away.
  construction.points.push_back(domain::MeetPoint{{domain::FacetReference{table, 96, 96},
                                                   domain::FacetReference{girdle, 96, 96},
                                                   domain::FacetReference{girdle, 12, 96}}});
  tier_by_key(design, "pavilion").generator.construction = construction;

  auto result = transform(design, RoundAngles{degrees(3.0), DesignHalf::pavilion, {}},
                          IndexPolicy::between, Tolerances{});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->rounding->roundings.size(), 1u);
  const AngleRounding& rounding = result->rounding->roundings.front();
  // Losing the construction does not stop the rounding: 41 / 3 is 13.67 steps, so the angle still
  // goes to 14 × 3 = 42 degrees. With no first point to hold, all the points are reported as
  // released.
  EXPECT_EQ(rounding.outcome, AngleRounding::Outcome::released);
  EXPECT_FALSE(rounding.first_point);
  EXPECT_EQ(rounding.released_points, construction.points);
  // The same loss must also show in the general list of detached tiers, so a caller who reads only
  // that list still learns of it.
  EXPECT_EQ(result->detached, (std::vector<base::TierId>{tier_id_for("pavilion")}));
  EXPECT_FALSE(tier_by_key(result->design, "pavilion").generator.construction);
  EXPECT_NEAR(tier_by_key(result->design, "pavilion").generator.mast_angle_radians, degrees(42),
              1e-15);
}

}  // namespace
