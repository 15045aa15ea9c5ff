// Tests of carrying a solved plane back into a tier.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "authoring/kernel/kernel_fixture.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::Solution;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using fixture::kNotch;

// Only the azimuth is marked as solved. The angle and the branch keep their defaults, so applying
// this solution leaves both unchanged in the tier.
Solution solution_at(double azimuth, double depth) {
  Solution s;
  s.azimuth = azimuth;
  s.azimuth_solved = true;
  s.depth = depth;
  return s;
}

TEST(Apply, UnsolvedAzimuthKeepsTheNotchesAndWritesDepthAndSolvedAngle) {
  domain::Tier tier = listed_tier("t", FacetSide::crown, degrees(40.0), 1.0, {3, 27});
  // Starting 0.2 of a notch off the gear's positions makes an unwanted snap or turn show up as a
  // changed listing.
  ASSERT_TRUE(domain::set_generator_turn(tier, 0.2 * kNotch));
  const domain::Tier before = tier;

  Solution depth_only;
  // The angle is filled in but not marked as solved, so it must be ignored: the tier stays at 40°
  // while its depth becomes 0.9.
  depth_only.angle = degrees(45.0);
  depth_only.depth = 0.9;
  ASSERT_TRUE(authoring::apply(tier, depth_only).has_value());
  EXPECT_EQ(tier.generator.listing, before.generator.listing);
  EXPECT_EQ(tier.generator.mast_angle_radians, before.generator.mast_angle_radians);
  EXPECT_EQ(tier.generator.offset, 0.9);

  Solution with_angle = depth_only;
  // The flag alone makes the difference: the same 45° is now written, still without touching the
  // notches.
  with_angle.angle_solved = true;
  ASSERT_TRUE(authoring::apply(tier, with_angle).has_value());
  EXPECT_EQ(tier.generator.mast_angle_radians, degrees(45.0));
  EXPECT_EQ(tier.generator.listing, before.generator.listing);
}

TEST(Apply, MirroredOrbitTurnsTheLeastThatPutsAnyFacetOnTheSolvedAzimuth) {
  const domain::Tier start = orbit_tier("t", FacetSide::crown, degrees(40.0), 1.0, 5, 6, true);
  const std::vector<domain::LaidFacet> layout = domain::facet_layout(start);
  ASSERT_EQ(layout.size(), 12u);
  for (const domain::LaidFacet& facet : layout) {
    SCOPED_TRACE(facet.index);
    domain::Tier tier = start;
    // The target lies 0.2 of a notch past this facet, so turning this facet onto it is the least
    // turn. Running through all twelve covers plain and mirrored facets alike.
    const double solved = facet.index * kNotch + 0.2 * kNotch;
    ASSERT_TRUE(authoring::apply(tier, solution_at(solved, 0.8)).has_value());
    // A mirrored facet moves against the tier's turn.
    EXPECT_NEAR(domain::generator_turn(tier), facet.mirrored ? -0.2 * kNotch : 0.2 * kNotch, 1e-14);
    bool lands = false;
    // The planes are rebuilt from the changed tier, which checks where the facets really end up
    // and not just the stored turn. Differences are wrapped so that azimuths a full turn apart
    // count as equal.
    const authoring::FacetPlanes planes(design_of("d", {tier}));
    for (const auto& entry : planes.entries()) {
      lands = lands || std::abs(authoring::wrap_angle(entry.azimuth - solved)) < 1e-12;
    }
    EXPECT_TRUE(lands);
    EXPECT_EQ(tier.generator.offset, 0.8);
  }
}

TEST(Apply, AzimuthWithinABillionthOfANotchLandsExactlyOnIt) {
  // 3 and 27 lay out as a facet and its mirror image.
  domain::Tier tier = listed_tier("t", FacetSide::crown, degrees(40.0), 1.0, {3, 27});
  ASSERT_TRUE(domain::set_generator_turn(tier, 0.3 * kNotch));
  // The second facet has to start off its notch, or the zero expected below would prove nothing.
  ASSERT_NE(tier.generator.listing[1].fraction, 0.0);
  // The target misses notch 3 by 1e-10 of a notch, inside the billionth that is snapped. The
  // fractions and the turn must then be exactly zero, with no tiny remainder left.
  ASSERT_TRUE(authoring::apply(tier, solution_at(3 * kNotch + 1e-10 * kNotch, 1.0)).has_value());
  EXPECT_EQ(tier.generator.listing[0].fraction, 0.0);
  EXPECT_EQ(tier.generator.listing[1].fraction, 0.0);
  EXPECT_EQ(domain::generator_turn(tier), 0.0);
}

TEST(Apply, RefusesAnAzimuthThatWouldChangeTheTiersNotches) {
  struct Case {
    domain::Tier tier;
    double azimuth;
    const char* notches;
  };
  domain::Tier uneven = listed_tier("t", FacetSide::crown, degrees(40.0), 1.0, {3, 40, 52});
  // A turn of 0.2 would carry this facet from 0.9 to 1.1, into the next notch, although the turn
  // itself is small.
  uneven.generator.listing[1].fraction = 0.9;
  // A mirrored facet would go the other way, from 0.9 to 0.7, and never cross the notch, so the
  // case depends on having none.
  for (const auto& facet : domain::facet_layout(uneven)) ASSERT_FALSE(facet.mirrored);
  const Case cases[] = {
      // 0.7 of a notch from its only facet.
      {listed_tier("t", FacetSide::crown, degrees(40.0), 1.0, {3}), 3.7 * kNotch, nullptr},
      // 0.2 of a notch is allowed, but carries the second facet past a notch.
      {uneven, 3.2 * kNotch, "0.5"},
  };
  for (const Case& c : cases) {
    domain::Tier tier = c.tier;
    const base::Expected<void> applied = authoring::apply(tier, solution_at(c.azimuth, 0.7));
    ASSERT_FALSE(applied.has_value());
    ASSERT_EQ(applied.error().size(), 1u);
    const base::Diagnostic& d = applied.error().front();
    EXPECT_EQ(d.code, "construction_changes_index");
    EXPECT_EQ(d.severity, base::Severity::error);
    EXPECT_EQ(d.subject, "t");
    ASSERT_EQ(d.parameters.size(), 1u);
    EXPECT_EQ(d.parameters[0].name, "notches");
    // The 0.7 is computed from the azimuth and carries rounding error, so it is parsed and
    // compared with a tolerance; the other case reports a fixed text.
    if (c.notches != nullptr) {
      EXPECT_EQ(d.parameters[0].value, c.notches);
    } else {
      EXPECT_NEAR(std::stod(d.parameters[0].value), 0.7, 1e-9);
    }
    EXPECT_EQ(tier, c.tier);  // untouched
  }
}

TEST(Apply, BranchIsWrittenOnlyWhenTheSolutionTookOne) {
  domain::Tier tier = listed_tier("t", FacetSide::crown, degrees(40.0), 1.0, {3});
  tier.generator.construction =
      domain::Construction{domain::ConstructionKind::angle_two_points, false, {}, -1};
  // The azimuth and depth are those the tier already has, which leaves the branch as the only
  // thing that can change.
  Solution s = solution_at(3 * kNotch, 1.0);
  ASSERT_TRUE(authoring::apply(tier, s).has_value());
  EXPECT_EQ(tier.generator.construction->branch, -1);
  s.branch = 1;
  ASSERT_TRUE(authoring::apply(tier, s).has_value());
  EXPECT_EQ(tier.generator.construction->branch, 1);
}

}  // namespace
}  // namespace orvel::authoring
