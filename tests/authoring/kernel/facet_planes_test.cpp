// Tests of the facet half-spaces of a design and the wrapping of angles.
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "authoring/kernel/kernel_fixture.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::FacetCopy;
using authoring::FacetPlanes;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_id_for;

using std::numbers::pi;

TEST(WrapAngle, WrapsIntoHalfOpenIntervalAboveMinusPi) {
  struct Case {
    double angle;
    double wrapped;
  };
  // Angles outside the interval move by a full turn: 3.5 becomes 3.5 − 2π ≈ −2.783 and −1.5π
  // becomes 0.5π. The two ends ±π describe one direction, and +π is the form that is kept.
  const Case cases[] = {
      {0.1, 0.1},
      {pi, pi},
      {-pi, pi},
      {2 * pi, 0.0},
      {-1.5 * pi, 0.5 * pi},
      {3.5, 3.5 - 2 * pi},
      {-3.5, -3.5 + 2 * pi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(authoring::wrap_angle(c.angle), c.wrapped, 1e-15) << c.angle;
    EXPECT_GT(authoring::wrap_angle(c.angle), -pi) << c.angle;
    EXPECT_LE(authoring::wrap_angle(c.angle), pi) << c.angle;
  }
  EXPECT_EQ(authoring::wrap_angle(-pi), pi);  // exactly, not −π
}

TEST(FacetPlanes, DesignWithoutTiersHasNoPlanesAndScaleOne) {
  const FacetPlanes planes(design_of("empty", {}));
  EXPECT_TRUE(planes.entries().empty());
  // The scale multiplies tolerances, so it falls back to 1 when there are no offsets. A scale of 0
  // would turn each such tolerance into an exact comparison.
  EXPECT_EQ(planes.scale(), 1.0);
  // The distance is the largest one over the planes considered. With no planes it is −∞, so a
  // caller must treat that value as "nothing to measure against" and not as a point deep inside.
  EXPECT_EQ(planes.outside_distance({1, 2, 3}, tier_id_for("any")),
            -std::numeric_limits<double>::infinity());
  EXPECT_FALSE(planes.find({tier_id_for("any"), 96, 96}).has_value());
}

// Five facets cannot be spread evenly over 96 notches, since 96 / 5 is not whole, and a gear of 0
// has no notches at all. Such tiers are passed over without an error, so a caller cannot assume
// that every tier of a design has entries.
TEST(FacetPlanes, TiersThatCannotBeLaidOutAddNothing) {
  const FacetPlanes planes(
      design_of("unlaid", {orbit_tier("fold-five", FacetSide::crown, 0.6, 1.0, 3, 5),
                           listed_tier("no-gear", FacetSide::crown, 0.6, 1.0, {3}, 0)}));
  EXPECT_TRUE(planes.entries().empty());
}

TEST(FacetPlanes, EntriesFollowTheLayoutWithTheirTurnAndNormal) {
  domain::Tier tier = listed_tier("crown", FacetSide::crown, degrees(40.0), 0.8, {3, 27});
  tier.generator.listing[0].fraction = 0.25;
  tier.generator.listing[1].fraction = 0.25;
  const FacetPlanes planes(design_of("one", {tier}));
  ASSERT_EQ(planes.entries().size(), 2u);
  const authoring::FacetPlaneEntry& first = planes.entries()[0];
  EXPECT_EQ(first.index, 3u);
  EXPECT_EQ(first.gear, 96u);
  // A quarter of a notch is 0.25 · 2π / 96. The turn holds that part alone while the azimuth
  // includes the notch, 3.25 notches in total, and the index stays the whole number 3.
  EXPECT_DOUBLE_EQ(first.turn, 0.25 * 2 * pi / 96);
  EXPECT_DOUBLE_EQ(first.azimuth, 3.25 * 2 * pi / 96);
  EXPECT_EQ(first.normal, geometry::facet_normal(FacetSide::crown, degrees(40.0), first.azimuth));
  EXPECT_EQ(first.offset, 0.8);
  EXPECT_EQ(planes.entries()[1].index, 27u);
}

TEST(FacetPlanes, ReferenceIndexZeroNamesTheNotchAtTheGearCount) {
  const FacetPlanes planes(
      design_of("d", {listed_tier("crown", FacetSide::crown, 0.6, 1.0, {96, 48})}));
  // Index 0 and index 96 are the same notch on a gear of 96, and the entry found carries the form
  // 96. The gear has to match as well: notch 48 is half a turn on 96 but three quarters of a turn
  // on 64.
  const auto at_zero = planes.find({tier_id_for("crown"), 0, 96});
  ASSERT_TRUE(at_zero.has_value());
  EXPECT_EQ(at_zero->index, 96u);
  EXPECT_FALSE(planes.find({tier_id_for("crown"), 48, 64}).has_value());  // another gear
  EXPECT_FALSE(planes.find({tier_id_for("other"), 48, 96}).has_value());
  EXPECT_TRUE(planes.find({tier_id_for("crown"), 48, 96}).has_value());
}

TEST(FacetPlanes, ScaleIsTheLargestOffsetFixedWhenBuilt) {
  FacetPlanes planes(design_of("d", {listed_tier("a", FacetSide::crown, 0.6, 0.5, {96}),
                                     listed_tier("b", FacetSide::pavilion, 0.6, -2.5, {96})}));
  // The pavilion offset is −2.5, so the scale uses absolute values.
  EXPECT_EQ(planes.scale(), 2.5);
  planes.add(listed_tier("c", FacetSide::crown, 0.6, 40.0, {96}));
  // Adding a tier of offset 40 does not change the scale. Tolerances based on it thus stay the
  // same while tiers are added, and results do not depend on the order of the additions.
  EXPECT_EQ(planes.scale(), 2.5);
  EXPECT_EQ(
      FacetPlanes(design_of("zero", {listed_tier("a", FacetSide::crown, 0.6, 0.0, {96})})).scale(),
      1.0);
}

TEST(FacetPlanes, UpdateReplacesOnlyThatTiersEntriesAtTheEnd) {
  domain::Tier a = listed_tier("a", FacetSide::crown, 0.6, 1.0, {96, 48});
  const domain::Tier b = listed_tier("b", FacetSide::crown, 0.7, 1.0, {24});
  FacetPlanes planes(design_of("d", {a, b}));
  a.generator.offset = 0.9;
  // The old entries of the tier are dropped and the new ones appended, which moves b to the front.
  // A position in entries() that was remembered before an update may therefore name another facet
  // afterwards.
  planes.update(a);
  ASSERT_EQ(planes.entries().size(), 3u);
  EXPECT_EQ(planes.entries()[0].tier, b.id);
  EXPECT_EQ(planes.entries()[1].tier, a.id);
  EXPECT_EQ(planes.entries()[1].offset, 0.9);
  EXPECT_EQ(planes.entries()[2].offset, 0.9);
}

TEST(FacetPlanes, OutsideDistanceMeasuresOnlyTheOtherTiers) {
  const FacetPlanes planes(authoring::fixture::crown_stone());
  const geometry::Vec3 above{0.0, 0.0, 2.0};
  // The point is 2 up the axis, so a crown plane with offset 1 is 2 · cos(angle) − 1 away: about
  // 0.638 for the crown and 0.486 for the upper girdle, against 1.45 for the table. Leaving out
  // the largest each time brings the next one to light.
  const base::TierId upper = tier_id_for("upper-girdle");
  // The table at 0.55 is the plane the point is farthest outside.
  EXPECT_NEAR(planes.outside_distance(above, upper), 2.0 - 0.55, 1e-15);
  // Without the table the crown (35°) stands farthest from the point, and
  // without the crown too the upper girdle (42°, offset 1).
  EXPECT_NEAR(planes.outside_distance(above, tier_id_for("table")),
              2.0 * std::cos(degrees(35.0)) - 1.0, 1e-15);
  EXPECT_NEAR(planes.outside_distance(above, upper, {tier_id_for("table")}),
              2.0 * std::cos(degrees(35.0)) - 1.0, 1e-15);
  EXPECT_NEAR(planes.outside_distance(above, tier_id_for("table"), {tier_id_for("crown")}),
              2.0 * std::cos(degrees(42.0)) - 1.0, 1e-15);
}

TEST(FacetPlanes, ParallelToFindsTheFirstFacetOfAnotherTierFacingTheSameWay) {
  const FacetPlanes planes(
      design_of("d", {listed_tier("a", FacetSide::crown, degrees(40.0), 1.0, {12}),
                      listed_tier("b", FacetSide::crown, degrees(40.0), 0.9, {12}),
                      listed_tier("c", FacetSide::pavilion, degrees(40.0), 0.9, {12})}));
  // Index 12 is 12 · 3.75° = 45°, so this is the normal of both a and b. Tier a is passed as the
  // one to leave out, b matches although its offset differs, and c faces downwards.
  const geometry::Vec3 normal = geometry::facet_normal(FacetSide::crown, degrees(40.0), pi / 4);
  const auto found = planes.parallel_to(normal, tier_id_for("a"), 1e-9);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->tier, tier_id_for("b"));
  EXPECT_EQ(found->index, 12u);
  EXPECT_FALSE(
      planes.parallel_to(geometry::facet_normal(FacetSide::crown, degrees(40.0) + 1e-6, pi / 4),
                         tier_id_for("a"), 1e-9));
}

// ---------------------------------------------------------------------------
// Facet copies

TEST(FacetCopies, TierWithOneFacetHasOneCopyAtItsFirstFacetAzimuth) {
  domain::Tier tier = listed_tier("t", FacetSide::crown, 0.5, 1.0, {12});
  tier.generator.listing[0].fraction = 0.1;
  const auto slots = authoring::copy_layout(tier);
  ASSERT_EQ(slots.size(), 1u);
  // The slot has the notch alone, without the listed fraction of 0.1. The fraction appears in the
  // azimuth of the facet copy below, at 12.1 notches.
  EXPECT_EQ(slots[0], (authoring::CopySlot{12, 0.0, false}));
  const auto copies = authoring::facet_copies(tier);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_DOUBLE_EQ(copies[0].azimuth, 12.1 * 2 * pi / 96);
}

TEST(FacetCopies, CopiesAreTheTiersOwnFacets) {
  const domain::Tier tiers[] = {
      orbit_tier("mirrored", FacetSide::crown, degrees(37.0), 1.0, 3, 8, true),
      orbit_tier("plain", FacetSide::pavilion, degrees(41.0), 1.0, 96, 8),
      listed_tier("listed", FacetSide::crown, degrees(30.0), 1.0, {10, 50, 3}),
  };
  // The tier is taken by value because setting the turn changes it. Turning by 0.3 of a notch
  // makes mirrored and plain copies differ, so a copy turned the wrong way would not match any
  // entry.
  for (domain::Tier tier : tiers) {
    ASSERT_TRUE(domain::set_generator_turn(tier, 0.3 * 2 * pi / 96)) << tier.stable_key;
    const FacetPlanes planes(design_of("d", {tier}));
    const auto copies = authoring::facet_copies(tier);
    ASSERT_EQ(copies.size(), planes.entries().size()) << tier.stable_key;
    EXPECT_EQ(copies[0].index, planes.entries()[0].index);
    for (const FacetCopy& copy : copies) {
      bool found = false;
      for (const auto& entry : planes.entries()) {
        // An entry must agree in both index and normal. The order is compared for the first facet
        // only, so apart from that one this test allows copies and entries to be listed
        // differently.
        found = found || (entry.index == copy.index && authoring::length(authoring::subtract(
                                                           entry.normal, copy.normal)) < 1e-14);
      }
      EXPECT_TRUE(found) << tier.stable_key << " copy at index " << copy.index;
    }
  }
}

TEST(FacetCopies, TurningTurnsPlainCopiesOneWayAndMirroredCopiesTheOther) {
  domain::Tier tier = orbit_tier("m", FacetSide::crown, degrees(37.0), 1.0, 3, 8, true);
  const auto before = authoring::facet_copies(tier);
  const double delta = 0.2 * 2 * pi / 96;
  ASSERT_TRUE(domain::set_generator_turn(tier, delta));
  const auto after = authoring::facet_copies(tier);
  ASSERT_EQ(before.size(), 16u);
  ASSERT_EQ(after.size(), before.size());
  int mirrored = 0;
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(after[k].index, before[k].index);
    // A mirrored copy is a reflection of the first facet, so turning the first facet one way turns
    // the copy the other way. The indexes stay as they were, since the turn is less than a notch.
    const double expected = before[k].mirrored ? -delta : delta;
    EXPECT_NEAR(authoring::wrap_angle(after[k].azimuth - before[k].azimuth), expected, 1e-14) << k;
    mirrored += before[k].mirrored ? 1 : 0;
  }
  EXPECT_EQ(mirrored, 8);
}

TEST(FacetCopies, PointOnAnyCopyIsCarriedOntoTheFirstFacet) {
  domain::Tier tier = orbit_tier("m", FacetSide::crown, degrees(37.0), 1.0, 3, 8, true);
  ASSERT_TRUE(domain::set_generator_turn(tier, 0.3 * 2 * pi / 96));
  const auto copies = authoring::facet_copies(tier);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    // A point on copy k's plane, off its centre line.
    const geometry::Vec3 n = copies[k].normal;
    const geometry::Vec3 along{-std::sin(copies[k].azimuth), std::cos(copies[k].azimuth), 0.0};
    // The shift of 0.07 must stay small enough for copy k to remain the nearest. It moves the
    // point about 7.4° off the centre line, while neighbouring copies are at least 5.4 notches, or
    // 20.25°, apart, so the boundary is no closer than about 10.1°.
    const geometry::Vec3 p = authoring::fixture::plus(authoring::fixture::times(n, 0.9),
                                                      authoring::fixture::times(along, 0.07));
    EXPECT_EQ(authoring::nearest_copy(copies, p), k);
    const geometry::Vec3 q = authoring::into_first_copy(copies, k, p);
    // Carrying a point over is a rotation or reflection that leaves the axis in place. The
    // distance from the origin along the normal survives, up to rounding, and the height z is
    // untouched, which is why that comparison can be exact.
    EXPECT_NEAR(authoring::dot(copies[0].normal, q), 0.9, 1e-14) << k;
    EXPECT_EQ(q.z, p.z);
  }
}

TEST(FacetCopies, NearestCopyOfPointOnAxisOrBetweenCopiesIsTheEarlier) {
  const domain::Tier tier = listed_tier("l", FacetSide::crown, 0.6, 1.0, {96, 24});
  const auto copies = authoring::facet_copies(tier);
  ASSERT_EQ(copies.size(), 2u);
  // A point on the axis has no azimuth, so no copy is nearer than another and the first is taken.
  // The same rule settles the exact tie at 45° below, whereas (1.0, 1.1) lies at about 47.7° and
  // belongs to the second copy.
  EXPECT_EQ(authoring::nearest_copy(copies, {0.0, 0.0, 5.0}), 0u);
  EXPECT_EQ(authoring::nearest_copy(copies, {1.0, 1.0, 0.0}), 0u);  // exactly between
  EXPECT_EQ(authoring::nearest_copy(copies, {1.0, 1.1, 0.0}), 1u);
  // An empty list also gives 0, which is not a valid position in it. A caller has to check that
  // there are copies before using the result as an index.
  EXPECT_EQ(authoring::nearest_copy({}, {1.0, 1.1, 0.0}), 0u);
}

TEST(FacetCopies, ReadingUsesTheNearestCopyOnlyForKindsThatKeepTheIndex) {
  const domain::Tier tier = listed_tier("l", FacetSide::crown, 0.6, 1.0, {96, 24});
  const std::vector<geometry::Vec3> points{{0.0, 1.0, 0.2}};
  using K = domain::ConstructionKind;
  // These kinds keep the tier's index, so the copies' places are known and a point can be carried
  // from its nearest copy to the first: (0, 1, 0.2) on the facet at 90° becomes (1, 0, 0.2).
  for (const K kind : {K::angle_index_point, K::index_two_points}) {
    const auto r = authoring::reading(tier, kind, points);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].copy, 1u);
    EXPECT_NEAR(r[0].point.x, 1.0, 1e-15);
    EXPECT_NEAR(r[0].point.y, 0.0, 1e-15);
  }
  // These kinds solve the azimuth, so the present places of the copies cannot be used to interpret
  // a point. It stays where it is and its height is taken against the first facet.
  for (const K kind : {K::angle_two_points, K::three_points}) {
    const auto r = authoring::reading(tier, kind, points);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].copy, 0u);
    EXPECT_EQ(r[0].point, points[0]);
    EXPECT_DOUBLE_EQ(r[0].height,
                     authoring::dot(authoring::facet_copies(tier)[0].normal, points[0]));
  }
}

TEST(FacetCopies, ReadPointTakesTheHighestCopyBeyondTheTolerance) {
  const domain::Tier tier = listed_tier("l", FacetSide::girdle, pi / 2, 1.0, {96, 24});
  const auto copies = authoring::facet_copies(tier);  // normals +x and +y
  // Here the copy is chosen by height along its normal and not by azimuth. The point has height
  // 1.0 on the first facet and 1.5 on the second, so the second is taken.
  const auto higher = authoring::read_point(copies, {1.0, 1.5, 0.0}, 1e-9);
  EXPECT_EQ(higher.copy, 1u);
  EXPECT_DOUBLE_EQ(higher.height, 1.5);
  // Higher only within the tolerance: the first copy stays.
  EXPECT_EQ(authoring::read_point(copies, {1.0, 1.0 + 1e-12, 0.0}, 1e-9).copy, 0u);
  const auto none = authoring::read_point({}, {1.0, 2.0, 3.0}, 1e-9);
  EXPECT_EQ(none.copy, 0u);
  EXPECT_EQ(none.point, (geometry::Vec3{1.0, 2.0, 3.0}));
  EXPECT_EQ(none.height, 0.0);
}

TEST(FacetCopies, OrbitGivesOneImagePerCopyAndThePointAloneWithoutCopies) {
  const domain::Tier tier = orbit_tier("m", FacetSide::crown, degrees(37.0), 1.0, 3, 8, true);
  const auto copies = authoring::facet_copies(tier);
  const geometry::Vec3 p{0.8, 0.1, 0.3};
  const auto images = authoring::orbit(copies, p);
  ASSERT_EQ(images.size(), copies.size());
  // The first image is the point itself, bit for bit, so the identity must not go through a
  // rotation that rounds. Without copies the orbit still holds the point, and callers can count on
  // at least one image.
  EXPECT_EQ(images[0], p);
  for (const auto& image : images) {
    EXPECT_NEAR(std::hypot(image.x, image.y), std::hypot(p.x, p.y), 1e-15);
    EXPECT_EQ(image.z, p.z);
  }
  const auto alone = authoring::orbit({}, p);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0], p);
}

// ---------------------------------------------------------------------------
// Snapping parallel and coincident facets

TEST(SnapParallel, FlatTierIsLeftAlone) {
  const FacetPlanes planes(design_of("d", {listed_tier("a", FacetSide::table, 0.0, 1.0, {96})}));
  // An angle of 1e-10 is close enough to the table to look parallel. A flat tier has no meaningful
  // azimuth to match, though, so it is refused, and the comparison below makes sure that not even
  // the angle was altered.
  domain::Tier flat = listed_tier("b", FacetSide::table, 1e-10, 0.5, {96});
  const domain::Tier before = flat;
  EXPECT_FALSE(authoring::snap_parallel(planes, flat, authoring::Tolerances{}));
  EXPECT_EQ(flat, before);
}

TEST(SnapParallel, NearlyParallelTierTakesThePartnersAngleAndTurn) {
  domain::Tier partner = listed_tier("partner", FacetSide::crown, degrees(40.0), 1.0, {5});
  partner.generator.listing[0].fraction = 0.25;
  const FacetPlanes planes(design_of("d", {partner}));

  // Same notch, fractions 1e-11 of a notch apart.
  domain::Tier same = listed_tier("same", FacetSide::crown, degrees(40.0) + 1e-11, 0.8, {5});
  same.generator.listing[0].fraction = 0.25 + 1e-11;
  EXPECT_TRUE(authoring::snap_parallel(planes, same, authoring::Tolerances{}));
  EXPECT_EQ(same.generator.mast_angle_radians, partner.generator.mast_angle_radians);
  EXPECT_NEAR(same.generator.listing[0].fraction, 0.25, 1e-15);

  // A mirrored copy of another tier lying on the partner: the copy's own
  // fraction is what is matched, whatever its place among the copies.
  domain::Tier mirrored = orbit_tier("mirrored", FacetSide::crown, degrees(40.0), 0.8, 91, 8, true);
  // The mirror image of index 91 is index 5, because 96 − 91 = 5. Turning the first facet back by
  // a quarter notch moves that image forward to 5.25, where the partner stands, apart from 1e-12
  // radians.
  ASSERT_TRUE(domain::set_generator_turn(mirrored, -0.25 * 2 * pi / 96 + 1e-12));
  EXPECT_TRUE(authoring::snap_parallel(planes, mirrored, authoring::Tolerances{}));
  const auto copies = authoring::facet_copies(mirrored);
  bool lies_on_partner = false;
  for (const FacetCopy& copy : copies) {
    // The loop looks for any copy at index 5 on the partner, because which place the mirrored copy
    // takes in the list is not what this test is about.
    lies_on_partner =
        lies_on_partner ||
        (copy.index == 5 &&
         std::abs(authoring::wrap_angle(copy.azimuth - planes.entries()[0].azimuth)) < 1e-14);
  }
  EXPECT_TRUE(lies_on_partner);

  // Already exactly parallel: snapped again.
  EXPECT_TRUE(authoring::snap_parallel(planes, same, authoring::Tolerances{}));
}

TEST(SnapParallel, CopyOnAnotherNotchTurnsTheTierSoThatCopyLiesOnThePartner) {
  // The partner stands a quarter notch past index 5; the copies that face it
  // stand on index 6 (three quarters of a notch back): a plain later copy of
  // a plain orbit and a mirrored later copy of a mirrored orbit.
  domain::Tier partner = listed_tier("partner", FacetSide::crown, degrees(40.0), 1.0, {5});
  partner.generator.listing[0].fraction = 0.25;
  const FacetPlanes planes(design_of("d", {partner}));
  const authoring::FacetPlaneEntry& target = planes.entries()[0];

  struct Case {
    domain::Tier tier;
    // Index 6 must come back by 0.75 of a notch to reach 5.25. The plain orbit 30, 54, 78, 6
    // therefore turns by −0.75, while in the mirrored orbit index 6 is the reflection of 90 and
    // needs a turn of +0.75.
    double turn;  // in notches, a hair off the one that brings index 6 onto the partner
    bool mirrored;
  };
  const Case cases[] = {
      {orbit_tier("plain", FacetSide::crown, degrees(40.0) + 1e-11, 0.8, 30, 4), -0.75 + 1e-11,
       false},
      {orbit_tier("mirrored", FacetSide::crown, degrees(40.0) - 1e-11, 0.8, 90, 4, true),
       0.75 - 1e-11, true},
  };
  // Each case is copied because both the turn and the snap change the tier.
  for (Case c : cases) {
    SCOPED_TRACE(c.tier.stable_key);
    ASSERT_TRUE(domain::set_generator_turn(c.tier, c.turn * 2 * pi / 96));
    const auto slots = authoring::copy_layout(c.tier);
    const auto facing = authoring::facet_copies(c.tier);
    std::size_t k = facing.size();
    for (std::size_t i = 0; i < facing.size(); ++i) {
      if (facing[i].index == 6 && k == facing.size()) k = i;
    }
    ASSERT_LT(k, facing.size());
    // The facing copy must not be the first one. Otherwise the test would pass without showing
    // that the turn is worked out from a later copy and applied through the first facet.
    ASSERT_GT(k, 0u);
    ASSERT_EQ(facing[k].mirrored, c.mirrored);
    ASSERT_EQ(slots[k].mirrored, c.mirrored);

    ASSERT_TRUE(authoring::snap_parallel(planes, c.tier, authoring::Tolerances{}));
    EXPECT_EQ(c.tier.generator.mast_angle_radians, target.angle);
    const auto copies = authoring::facet_copies(c.tier);
    ASSERT_EQ(copies.size(), facing.size());
    // The snap changes the fraction and not the notch, so position k still names the same copy and
    // its index stays 6, even though it now lies closer to notch 5.
    EXPECT_EQ(copies[k].index, 6u);
    EXPECT_NEAR(authoring::wrap_angle(copies[k].azimuth - target.azimuth), 0.0, 1e-15);
    // For unit normals the length of the cross product is the sine of the angle between them, so
    // this checks tilt and azimuth together.
    EXPECT_LE(authoring::length(authoring::cross(copies[k].normal, target.normal)), 1e-15);
  }
}

TEST(SnapParallel, RefusedTurnKeepsTheTiersAngleAndListing) {
  domain::Tier partner = listed_tier("partner", FacetSide::crown, degrees(40.0), 1.0, {41});
  partner.generator.listing[0].fraction = 1e-9;
  const FacetPlanes planes(design_of("d", {partner}));
  // Its second facet sits 2e-9 of a notch short of the partner; the turn
  // that closes the gap would carry that facet's fraction past a notch.
  domain::Tier tier = listed_tier("t", FacetSide::crown, degrees(40.0) + 1e-12, 0.8, {10, 40, 52});
  tier.generator.listing[1].fraction = 0.999999999;
  // None of the facets is mirrored, so one turn moves all three the same way. Adding 2e-9 to the
  // second facet's 0.999999999 would give 1.000000001, more than a whole notch.
  for (const auto& facet : domain::facet_layout(tier)) ASSERT_FALSE(facet.mirrored);
  const domain::Tier before = tier;
  EXPECT_FALSE(authoring::snap_parallel(planes, tier, authoring::Tolerances{}));
  // The whole tier is compared because the angle could be matched before the turn is refused. A
  // failed snap must not leave a tier with the partner's angle and its own old azimuth.
  EXPECT_EQ(tier, before);
}

TEST(Coincidence, ListsFacetsOfOtherTiersOnTheTiersPlanesOnce) {
  domain::Tier preform = listed_tier("blank", FacetSide::crown, degrees(40.0), 1.0, {48});
  preform.kind = domain::TierKind::preform;
  const domain::Design design =
      design_of("d", {listed_tier("a", FacetSide::crown, degrees(40.0), 1.0, {96, 48}),
                      listed_tier("b", FacetSide::crown, degrees(40.0), 1.0 + 1e-10, {48, 24, 96}),
                      listed_tier("c", FacetSide::crown, degrees(40.0), 1.1, {48}), preform});
  // Tier a lies at 96 and 48. Tier b is 1e-10 away, which counts as the same plane, so its facets
  // there are listed, in b's own order, and its facet at 24 is not. Tier c is 0.1 away, and the
  // preform is left out although its plane is identical.
  const auto found = authoring::coincidence(design, tier_id_for("a"));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (domain::FacetReference{tier_id_for("b"), 48, 96}));
  EXPECT_EQ(found[1], (domain::FacetReference{tier_id_for("b"), 96, 96}));
  // An unknown tier gives an empty list and no error, so an empty result does not show that the
  // tier exists.
  EXPECT_TRUE(authoring::coincidence(design, tier_id_for("missing")).empty());
}

}  // namespace
}  // namespace orvel::authoring
