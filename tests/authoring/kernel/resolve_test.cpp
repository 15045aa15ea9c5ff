// Tests of re-solving a design's constructed tiers after an edit.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "geometry/geometry.hpp"
#include "authoring/kernel/kernel_fixture.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::OutcomeStatus;
using authoring::Resolution;
using authoring::TierOutcome;
using authoring::Tolerances;
using domain::Construction;
using domain::ConstructionKind;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_by_key;
using test_support::tier_id_for;
using fixture::codes;
using fixture::kNotch;
using fixture::solved_stone;

// Builds a construction that is not held and has a single point, which may be a meet or a fixed
// point.
Construction through(domain::ConstructionPoint point) {
  return Construction{ConstructionKind::angle_index_point, false, {std::move(point)}, 0};
}

// Takes the tier by value and leaves its angle, offset and listing alone, so the offset passed to
// the builder stays as a guess until a resolve replaces it.
domain::Tier constructed(domain::Tier tier, Construction construction) {
  tier.generator.construction = std::move(construction);
  return tier;
}

// The depth at which the upper-girdle facet passes through its meet on
// this design.
double upper_depth_through_meet(const domain::Design& design) {
  // Recomputes the expected offset independently of the stored one, from the planes of the design
  // passed in. Pass the resolved design when checking a resolved offset, because the meet moves
  // with the crown.
  const domain::Tier& upper = tier_by_key(design, "upper-girdle");
  const auto meet = authoring::evaluate_point(design, fixture::upper_girdle_meet());
  EXPECT_TRUE(meet.has_value());
  // A plane with unit normal n through point p has offset n·p. On the crown stone the meet is at
  // radius 1/cos 11.25° = 1.0196 and height (1 - sin 35°)/cos 35° = 0.5206, and the facet shares
  // its azimuth, so the offset is 0.6691 × 1.0196 + 0.7431 × 0.5206 = 1.069.
  return authoring::dot(geometry::facet_normal(FacetSide::crown, upper.generator.mast_angle_radians,
                                               authoring::first_facet_azimuth(upper)),
                        *meet);
}

TEST(Resolve, DesignWithoutConstructionsIsLeftAsItIs) {
  const domain::Design round = test_support::round_design();
  const Resolution r = authoring::resolve(round, {}, Tolerances{});
  // Outcomes cover constructed tiers, not every tier in the design, so a design without
  // constructions gives an empty list.
  EXPECT_TRUE(r.outcomes.empty());
  EXPECT_EQ(r.design, round);
}

TEST(Resolve, EmptyChangedListSolvesEveryConstructedTierAndASecondPassChangesNothing) {
  const Resolution first = authoring::resolve(fixture::crown_stone(), {}, Tolerances{});
  // The crown stone has five tiers but one construction, hence a single outcome.
  ASSERT_EQ(first.outcomes.size(), 1u);
  EXPECT_EQ(first.outcomes[0].tier, tier_id_for("upper-girdle"));
  EXPECT_EQ(first.outcomes[0].status, OutcomeStatus::solved);
  EXPECT_TRUE(first.outcomes[0].changed);
  EXPECT_TRUE(first.outcomes[0].diagnostics.empty());
  const double depth = tier_by_key(first.design, "upper-girdle").generator.offset;
  // The tolerance is a few units in the last place of a double near 1, so the resolved offset has
  // to agree with the dot product to rounding.
  EXPECT_NEAR(depth, upper_depth_through_meet(first.design), 1e-15);
  // Shows that the 1.0 guess was really replaced; the solved value is about 1.069.
  EXPECT_GT(depth, 1.0);

  // Feeds the result back in as both the input and the design before, so any drift between passes
  // would show.
  const Resolution second = authoring::resolve(first.design, {}, Tolerances{}, &first.design);
  ASSERT_EQ(second.outcomes.size(), 1u);
  EXPECT_EQ(second.outcomes[0].status, OutcomeStatus::solved);
  // Status and changed are separate facts: the tier is solved again, yet its values do not move.
  EXPECT_FALSE(second.outcomes[0].changed);
  EXPECT_EQ(second.design, first.design);
}

TEST(Resolve, EditingAnUpstreamTierMovesItsFollower) {
  const domain::Design before = solved_stone();
  domain::Design edited = before;
  // Steepening the crown from 35° to 36° lowers the meet from 0.5206 to 0.5095, which is still
  // below the table at 0.55. The follower can therefore be solved rather than held.
  tier_by_key(edited, "crown").generator.mast_angle_radians = degrees(36.0);
  const Resolution r = authoring::resolve(edited, {tier_id_for("crown")}, Tolerances{}, &before);
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::solved);
  EXPECT_TRUE(r.outcomes[0].changed);
  const domain::Tier& upper = tier_by_key(r.design, "upper-girdle");
  // The offset falls from about 1.069 to 1.061. The first check proves movement, the next one
  // proves that it moved to the right place.
  EXPECT_NE(upper.generator.offset, tier_by_key(before, "upper-girdle").generator.offset);
  EXPECT_NEAR(upper.generator.offset, upper_depth_through_meet(r.design), 1e-15);
  // An angle_index_point construction solves for depth, so the mast angle must come through
  // exactly as it was.
  EXPECT_EQ(upper.generator.mast_angle_radians, degrees(42.0));
  EXPECT_FALSE(upper.generator.construction->held);

  // An edit elsewhere leaves the follower unmarked: no outcome at all.
  domain::Design unrelated = before;
  // The upper girdle's meet names crown and girdle facets, so a pavilion edit does not reach it.
  tier_by_key(unrelated, "pavilion").generator.mast_angle_radians = degrees(42.0);
  EXPECT_TRUE(authoring::resolve(unrelated, {tier_id_for("pavilion")}, Tolerances{}, &before)
                  .outcomes.empty());
}

TEST(Resolve, FollowerPushedOffTheStoneIsHeldWhenItWasOnTheStoneBefore) {
  const domain::Design before = solved_stone();
  domain::Design edited = before;
  // A flatter crown lifts the meet above the table.
  tier_by_key(edited, "crown").generator.mast_angle_radians = degrees(30.0);
  // Refers to the tier in the design before the edit, the state a held follower is expected to
  // keep.
  const domain::Tier& was = tier_by_key(before, "upper-girdle");

  // At 30° the meet rises to 0.5 / cos 30° = 0.577, above the table at 0.55. The hold must come
  // out the same whether the edit names the crown or the list is empty and every construction is
  // looked at.
  for (const std::vector<base::TierId>& changed :
       {std::vector<base::TierId>{tier_id_for("crown")}, std::vector<base::TierId>{}}) {
    const Resolution held = authoring::resolve(edited, changed, Tolerances{}, &before);
    ASSERT_EQ(held.outcomes.size(), 1u);
    EXPECT_EQ(held.outcomes[0].status, OutcomeStatus::held);
    EXPECT_FALSE(held.outcomes[0].changed);
    // The hold carries its reason as a diagnostic, so a caller can tell this case from a tier that
    // was already held, which reports none.
    EXPECT_EQ(codes(held.outcomes[0].diagnostics), std::vector<std::string>{"meet_not_on_stone"});
    const domain::Tier& upper = tier_by_key(held.design, "upper-girdle");
    EXPECT_EQ(upper.generator.offset, was.generator.offset);
    EXPECT_EQ(upper.generator.mast_angle_radians, was.generator.mast_angle_radians);
    EXPECT_EQ(upper.generator.listing, was.generator.listing);
    ASSERT_TRUE(upper.generator.construction.has_value());
    // The held flag is written into the returned design, not just reported in the outcome. A later
    // resolve of that design sees the tier as held.
    EXPECT_TRUE(upper.generator.construction->held);
    // Holding keeps the construction's points, so the tier still records what it was built
    // through.
    EXPECT_EQ(upper.generator.construction->points, was.generator.construction->points);
  }

  // Without the design before, the follower moves with its meet.
  const Resolution moved = authoring::resolve(edited, {tier_id_for("crown")}, Tolerances{});
  ASSERT_EQ(moved.outcomes.size(), 1u);
  EXPECT_EQ(moved.outcomes[0].status, OutcomeStatus::solved);
  EXPECT_TRUE(moved.outcomes[0].changed);
  EXPECT_EQ(codes(moved.outcomes[0].diagnostics), std::vector<std::string>{"meet_not_on_stone"});
  EXPECT_NEAR(tier_by_key(moved.design, "upper-girdle").generator.offset,
              upper_depth_through_meet(moved.design), 1e-15);

  // A tier the edit changed itself is never kept back.
  const Resolution direct =
      authoring::resolve(edited, {tier_id_for("upper-girdle")}, Tolerances{}, &before);
  ASSERT_EQ(direct.outcomes.size(), 1u);
  EXPECT_EQ(direct.outcomes[0].status, OutcomeStatus::solved);
}

TEST(Resolve, ContactIsJudgedWithoutTiersStillToBeSolvedAndAgainOnTheFinalStone) {
  // A second flat tier through the same meet as the upper girdle, solved
  // after it: its plane always passes through that meet.
  domain::Design start = fixture::crown_stone();
  // The lid faces straight up, so its offset is simply its height. Solving takes it from the 0.6
  // guess to the meet's height, about 0.5206.
  start.tiers.push_back(constructed(listed_tier("lid", FacetSide::table, 0.0, 0.6, {96}),
                                    through(fixture::upper_girdle_meet())));
  const domain::Design before = authoring::resolve(start, {}, Tolerances{}).design;
  // Copied as a number so that the lid's old height can be compared with the meet after the edit.
  const double old_lid = tier_by_key(before, "lid").generator.offset;

  // A flatter crown lifts the meet above the lid's old plane, though still
  // under the table and under the lid's new plane.
  domain::Design edited = before;
  // At 33° the meet rises to (1 - sin 33°)/cos 33° = 0.543, between the old lid at 0.5206 and the
  // table at 0.55.
  tier_by_key(edited, "crown").generator.mast_angle_radians = degrees(33.0);
  const Resolution r = authoring::resolve(edited, {tier_id_for("crown")}, Tolerances{}, &before);
  ASSERT_EQ(r.outcomes.size(), 2u);
  const auto meet = authoring::evaluate_point(r.design, fixture::upper_girdle_meet());
  ASSERT_TRUE(meet.has_value());
  // These two assertions guard the premise of the test. If the fixture's angles or the table
  // height change and the meet leaves this gap, the checks below would no longer exercise the lid.
  ASSERT_GT(meet->z, old_lid + 1e-3);
  ASSERT_LT(meet->z, 0.55);

  // The lid is not yet solved when the upper girdle is: its old plane does
  // not keep the upper girdle back, and the warning the solve made against
  // it is gone once the lid has moved.
  EXPECT_EQ(r.outcomes[0].tier, tier_id_for("upper-girdle"));
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::solved);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(r.outcomes[0].diagnostics.empty()) << codes(r.outcomes[0].diagnostics).front();
  EXPECT_FALSE(tier_by_key(r.design, "upper-girdle").generator.construction->held);
  EXPECT_NEAR(tier_by_key(r.design, "upper-girdle").generator.offset,
              upper_depth_through_meet(r.design), 1e-15);
  EXPECT_EQ(r.outcomes[1].tier, tier_id_for("lid"));
  EXPECT_EQ(r.outcomes[1].status, OutcomeStatus::solved);
  // The lid's normal is vertical, so n·p reduces to the height of the meet.
  EXPECT_NEAR(tier_by_key(r.design, "lid").generator.offset, meet->z, 1e-15);

  // Solved alone against the stone as it stood, the upper girdle is warned.
  domain::Design lid_unmoved = edited;
  // Here the lid still has its old plane at 0.5206 and the meet is at 0.543, so a single solve
  // sees the meet cut away. This is the warning that the full resolve clears once the lid has
  // moved.
  const auto alone = authoring::solve(
      lid_unmoved, tier_by_key(lid_unmoved, "upper-girdle"),
      *tier_by_key(lid_unmoved, "upper-girdle").generator.construction, Tolerances{});
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(codes(alone->warnings), std::vector<std::string>{"meet_not_on_stone"});
}

TEST(Resolve, HeldFollowerKeepsTheAngleItsConstructionWouldHaveChanged) {
  // The upper girdle through its meet and a fixed point lower on its own
  // facet: a construction that solves the mast angle.
  domain::Design before = solved_stone();
  domain::Tier& upper = tier_by_key(before, "upper-girdle");
  // Angle, azimuth and depth are copied out before the construction is replaced, since they define
  // the facet that the fixed point has to lie on.
  const double a = upper.generator.mast_angle_radians;
  const double azimuth = authoring::first_facet_azimuth(upper);
  const geometry::Vec3 n = geometry::facet_normal(FacetSide::crown, a, azimuth);
  // The cross product of the normal with the horizontal direction along the facet gives a unit
  // vector in the facet, pointing up and inward.
  const geometry::Vec3 slope = authoring::cross(n, {-std::sin(azimuth), std::cos(azimuth), 0.0});
  const double depth = upper.generator.offset;
  // n × depth is the foot of the perpendicular from the origin to the facet. Moving 0.2 against
  // slope stays in the plane, because slope is perpendicular to n, so both points lie on the 42°
  // facet.
  upper.generator.construction =
      Construction{ConstructionKind::index_two_points,
                   false,
                   {fixture::upper_girdle_meet(),
                    domain::FixedPoint{n.x * depth - 0.2 * slope.x, n.y * depth - 0.2 * slope.y,
                                       n.z * depth - 0.2 * slope.z}},
                   0};
  // A first pass confirms that the two points reproduce the original angle. It also gives a
  // settled design to compare with exactly, free of the rounding that solving the angle brings in.
  const Resolution settled = authoring::resolve(before, {}, Tolerances{});
  ASSERT_EQ(settled.outcomes.size(), 1u);
  ASSERT_EQ(settled.outcomes[0].status, OutcomeStatus::solved);
  EXPECT_NEAR(tier_by_key(settled.design, "upper-girdle").generator.mast_angle_radians, a, 1e-12);
  before = settled.design;

  domain::Design edited = before;
  // The fixed point stays put while the meet rises to 0.577, above the table. The new construction
  // would turn the facet as well as shift it.
  tier_by_key(edited, "crown").generator.mast_angle_radians = degrees(30.0);
  const Resolution held = authoring::resolve(edited, {tier_id_for("crown")}, Tolerances{}, &before);
  ASSERT_EQ(held.outcomes.size(), 1u);
  EXPECT_EQ(held.outcomes[0].status, OutcomeStatus::held);
  const domain::Tier& kept = tier_by_key(held.design, "upper-girdle");
  const domain::Tier& was = tier_by_key(before, "upper-girdle");
  // Angle and offset must be kept together; holding one and moving the other would give a facet
  // that is neither the old nor the new one.
  EXPECT_EQ(kept.generator.mast_angle_radians, was.generator.mast_angle_radians);
  EXPECT_EQ(kept.generator.offset, was.generator.offset);

  const Resolution moved = authoring::resolve(edited, {tier_id_for("crown")}, Tolerances{});
  ASSERT_EQ(moved.outcomes[0].status, OutcomeStatus::solved);
  // Shows that the hold above mattered. The fixed point is at radius 0.864 and height 0.661, the
  // meet at 1.020 and 0.577, so the line between them drops 0.083 over 0.156, an angle of about
  // 28° instead of 42°.
  EXPECT_GT(std::abs(tier_by_key(moved.design, "upper-girdle").generator.mast_angle_radians - a),
            1e-3);
}

TEST(Resolve, HeldConstructionIsNotMovedAndItsFollowersSolveAgainstItsPlane) {
  domain::Design design = fixture::crown_stone();  // upper-girdle at its guessed offset 1.0
  // The tier is held before it was ever solved, so a resolve that ignored the flag would move it
  // from 1.0 to about 1.069.
  tier_by_key(design, "upper-girdle").generator.construction->held = true;
  const domain::MeetPoint on_upper = fixture::meet("upper-girdle", 3, "crown", 96, "girdle", 96);
  // The star leans on the held tier, which checks that a hold does not stop tiers built through it
  // from being solved.
  design.tiers.push_back(constructed(
      listed_tier("star", FacetSide::crown, degrees(50.0), 1.0, {96}), through(on_upper)));

  const Resolution r = authoring::resolve(design, {}, Tolerances{});
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_EQ(r.outcomes[0].tier, tier_id_for("upper-girdle"));
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::held);
  // A tier that arrives already held is reported without a diagnostic, unlike one that this
  // resolve decides to hold.
  EXPECT_TRUE(r.outcomes[0].diagnostics.empty());
  EXPECT_EQ(tier_by_key(r.design, "upper-girdle"), tier_by_key(design, "upper-girdle"));

  EXPECT_EQ(r.outcomes[1].tier, tier_id_for("star"));
  EXPECT_EQ(r.outcomes[1].status, OutcomeStatus::solved);
  // Evaluating the meet on the input design is valid because none of the three tiers it names
  // moves in this resolve.
  const auto point = authoring::evaluate_point(design, on_upper);
  ASSERT_TRUE(point.has_value());
  // Index 96 is azimuth 0, so the offset is sin 50° × 1 + cos 50° × 0.5206 = 1.101, from the
  // girdle plane at 1 and the crown's height there.
  EXPECT_NEAR(tier_by_key(r.design, "star").generator.offset,
              authoring::dot(geometry::facet_normal(FacetSide::crown, degrees(50.0), 0.0), *point),
              1e-15);
}

TEST(Resolve, FailureLeavesTheTierAndMarksEverythingBuiltThroughItUpstreamUnsolved) {
  // The crown's eight facets sit on multiples of 12, which is why a reference to index 6 resolves
  // to nothing.
  domain::Design design = fixture::crown_stone();
  // Crown has no facet at index 6.
  tier_by_key(design, "upper-girdle").generator.construction =
      through(fixture::meet("crown", 6, "girdle", 96, "girdle", 6));
  // Star leans on the failing tier and third leans on star, so the chain shows the unsolved state
  // being passed along and not just reported one step away.
  design.tiers.push_back(
      constructed(listed_tier("star", FacetSide::crown, degrees(50.0), 1.0, {96}),
                  through(fixture::meet("upper-girdle", 3, "crown", 96, "girdle", 96))));
  design.tiers.push_back(
      constructed(listed_tier("third", FacetSide::crown, degrees(20.0), 0.7, {48}),
                  through(fixture::meet("star", 96, "table", 96, "crown", 12))));

  // Naming the crown reaches all three constructions, since each has a crown facet in its meet.
  // The broken reference still counts, because it names the crown tier.
  const Resolution r = authoring::resolve(design, {tier_id_for("crown")}, Tolerances{});
  ASSERT_EQ(r.outcomes.size(), 3u);
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::failed);
  EXPECT_EQ(codes(r.outcomes[0].diagnostics),
            std::vector<std::string>{"construction_reference_unresolved"});
  // Both dependants get the same warning, even though third leans on a tier that was itself
  // skipped rather than one that failed.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(r.outcomes[i].status, OutcomeStatus::upstream_unsolved);
    ASSERT_EQ(r.outcomes[i].diagnostics.size(), 1u);
    const base::Diagnostic& d = r.outcomes[i].diagnostics[0];
    EXPECT_EQ(d.code, "upstream_unsolved");
    EXPECT_EQ(d.severity, base::Severity::warning);
    EXPECT_TRUE(d.parameters.empty());
  }
  // Each diagnostic names the tier it was raised for, not the upstream tier that caused it.
  EXPECT_EQ(r.outcomes[1].diagnostics[0].subject, "star");
  EXPECT_EQ(r.outcomes[2].diagnostics[0].subject, "third");
  // Comparing whole designs proves that nothing was partly written, neither by the failed tier nor
  // by the two after it.
  EXPECT_EQ(r.design, design);
}

TEST(Resolve, RefusedWritingKeepsTheTierAndReportsWithTheSolveWarnings) {
  domain::Design design = fixture::crown_stone();
  const double a = degrees(40.0);
  // Gives points in the plane at distance 1 from the origin whose normal is n: s runs along the
  // facet horizontally and u runs up it. Angle and offset match the probe tier, so azimuth is the
  // one thing that disagrees.
  const auto on_plane = [&](double s, double u) {
    // A notch is 3.75°, so the wanted facet sits at 13.875°, which is 2.625° past the tier's index
    // 3.
    const double azimuth = 3.7 * kNotch;  // 0.7 of a notch off the tier's only notch
    const geometry::Vec3 n = geometry::facet_normal(FacetSide::crown, a, azimuth);
    const geometry::Vec3 across{-std::sin(azimuth), std::cos(azimuth), 0.0};
    const geometry::Vec3 slope = authoring::cross(n, across);
    return domain::FixedPoint{n.x + s * across.x + u * slope.x, n.y + s * across.y + u * slope.y,
                              n.z + s * across.z + u * slope.z};
  };
  // The three points are not in line, so they fix a single plane and leave no freedom to settle on
  // a whole notch.
  design.tiers.push_back(
      constructed(listed_tier("probe", FacetSide::crown, a, 1.0, {3}),
                  Construction{ConstructionKind::three_points,
                               false,
                               {on_plane(0, 0), on_plane(0.2, 0), on_plane(0, 0.2)},
                               0}));

  const Resolution r = authoring::resolve(design, {tier_id_for("probe")}, Tolerances{});
  // The upper girdle is also constructed but does not lean on the probe, so naming the probe
  // brings in no second outcome.
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::failed);
  // The comparison covers order as well as content. The extra parentheses keep the commas in the
  // braces from splitting the macro's arguments.
  EXPECT_EQ(codes(r.outcomes[0].diagnostics),
            (std::vector<std::string>{"construction_changes_index", "fractional_machine_index"}));
  EXPECT_EQ(tier_by_key(r.design, "probe"), tier_by_key(design, "probe"));
}

TEST(Resolve, CyclesAreReportedAfterEveryOtherOutcome) {
  domain::Design design = fixture::crown_stone();
  // x goes first in the design and leans on y, which is added near the end. The cycle therefore
  // spans the whole list, with the solvable upper girdle in between.
  design.tiers.insert(design.tiers.begin(),
                      constructed(listed_tier("x", FacetSide::crown, degrees(30.0), 1.0, {24}),
                                  through(fixture::meet("y", 96, "girdle", 96, "girdle", 6))));
  design.tiers.push_back(constructed(listed_tier("y", FacetSide::crown, degrees(30.0), 1.0, {96}),
                                     through(fixture::meet("x", 24, "girdle", 96, "girdle", 6))));
  // z is not part of the loop between x and y, but it leans on x and so can never be reached; it
  // is reported as a cycle too.
  design.tiers.push_back(constructed(listed_tier("z", FacetSide::crown, degrees(30.0), 1.0, {48}),
                                     through(fixture::meet("x", 24, "crown", 96, "girdle", 96))));
  // The shortest cycle: a tier whose meet names its own facet.
  design.tiers.push_back(
      constructed(listed_tier("self", FacetSide::crown, degrees(30.0), 1.0, {12}),
                  through(fixture::meet("self", 12, "crown", 96, "girdle", 96))));

  const Resolution r = authoring::resolve(design, {}, Tolerances{});
  // The solved tier comes first although x precedes it in the design. The cycle outcomes follow in
  // design order.
  const std::vector<std::string> expected_order{"upper-girdle", "x", "y", "z", "self"};
  ASSERT_EQ(r.outcomes.size(), expected_order.size());
  EXPECT_EQ(r.outcomes[0].status, OutcomeStatus::solved);
  for (std::size_t i = 0; i < expected_order.size(); ++i) {
    EXPECT_EQ(r.outcomes[i].tier, tier_id_for(expected_order[i])) << i;
  }
  // Starts at 1 to skip the solved upper girdle.
  for (std::size_t i = 1; i < r.outcomes.size(); ++i) {
    const TierOutcome& o = r.outcomes[i];
    EXPECT_EQ(o.status, OutcomeStatus::cycle);
    EXPECT_FALSE(o.changed);
    ASSERT_EQ(o.diagnostics.size(), 1u);
    EXPECT_EQ(o.diagnostics[0].code, "construction_cycle");
    EXPECT_EQ(o.diagnostics[0].severity, base::Severity::error);
    EXPECT_EQ(o.diagnostics[0].subject, expected_order[i]);
    EXPECT_EQ(o.diagnostics[0].message_key, "authoring.construction_cycle");
  }
}

// ---------------------------------------------------------------------------
// Constraint and followers

TEST(Followers, FollowersLeanOnTheTierDirectlyOrThroughOtherFollowers) {
  domain::Design design = fixture::crown_stone();
  // "early" sits first in the design but leans on "late", which leans on the
  // upper girdle: a second pass is needed to find it.
  design.tiers.insert(design.tiers.begin(),
                      constructed(listed_tier("early", FacetSide::crown, degrees(20.0), 0.7, {48}),
                                  through(fixture::meet("late", 96, "table", 96, "crown", 12))));
  design.tiers.push_back(
      constructed(listed_tier("late", FacetSide::crown, degrees(50.0), 1.0, {96}),
                  through(fixture::meet("upper-girdle", 3, "crown", 96, "girdle", 96))));
  // The result is in design order, not in order of discovery: early comes first even though its
  // link to the upper girdle is found through late.
  EXPECT_EQ(authoring::followers(design, tier_id_for("crown")),
            (std::vector<base::TierId>{tier_id_for("early"), tier_id_for("upper-girdle"),
                                       tier_id_for("late")}));
  EXPECT_EQ(authoring::followers(design, tier_id_for("upper-girdle")),
            (std::vector<base::TierId>{tier_id_for("early"), tier_id_for("late")}));
  // Early names a table facet directly, and nothing leans on early, so the list stops there.
  EXPECT_EQ(authoring::followers(design, tier_id_for("table")),
            std::vector<base::TierId>{tier_id_for("early")});
  // A tier that nothing leans on and an id that is not in the design both give an empty list, not
  // an error.
  EXPECT_TRUE(authoring::followers(design, tier_id_for("pavilion")).empty());
  EXPECT_TRUE(authoring::followers(design, tier_id_for("missing")).empty());

  // A held construction neither follows nor passes the movement on.
  tier_by_key(design, "late").generator.construction->held = true;
  // Early reaches the upper girdle through late alone, so holding late removes both of them.
  EXPECT_EQ(authoring::followers(design, tier_id_for("upper-girdle")), std::vector<base::TierId>{});

  // Never its own follower, even leaning on itself.
  design.tiers.push_back(
      constructed(listed_tier("self", FacetSide::crown, degrees(30.0), 1.0, {12}),
                  through(fixture::meet("self", 12, "crown", 96, "girdle", 96))));
  // The search looks for the tier's own id instead of expecting an empty list, so the check does
  // not depend on what else may follow it.
  const auto of_self = authoring::followers(design, tier_id_for("self"));
  EXPECT_TRUE(std::find(of_self.begin(), of_self.end(), tier_id_for("self")) == of_self.end());
}

TEST(Constraint, StatesHowTheTierIsHeldAndWhetherHeldPointsAreOnTheStone) {
  domain::Design design = solved_stone();
  // An unknown id and a tier without a construction both give the default value, so a caller
  // cannot tell them apart from this result.
  EXPECT_EQ(authoring::constraint(design, tier_id_for("missing")), authoring::TierConstraint{});
  EXPECT_EQ(authoring::constraint(design, tier_id_for("crown")), authoring::TierConstraint{});

  const authoring::TierConstraint following =
      authoring::constraint(design, tier_id_for("upper-girdle"));
  EXPECT_EQ(following.state, authoring::ConstraintState::following);
  EXPECT_EQ(following.points, tier_by_key(design, "upper-girdle").generator.construction->points);
  // The meet is on the solved stone here, yet the flag is false. It is reported for held tiers, so
  // false on a following tier does not mean that the meet is off the stone.
  EXPECT_FALSE(following.meets_on_stone);

  // The edits from here on build on each other in the same design: first the hold, then the crown
  // angle, then the points.
  tier_by_key(design, "upper-girdle").generator.construction->held = true;
  const authoring::TierConstraint on = authoring::constraint(design, tier_id_for("upper-girdle"));
  EXPECT_EQ(on.state, authoring::ConstraintState::held);
  EXPECT_TRUE(on.meets_on_stone);

  // The flag is worked out from the design as it now stands: the flatter crown lifts the meet to
  // 0.577, above the table at 0.55.
  tier_by_key(design, "crown").generator.mast_angle_radians = degrees(30.0);
  EXPECT_FALSE(authoring::constraint(design, tier_id_for("upper-girdle")).meets_on_stone);

  // Fixed points are always on the stone.
  tier_by_key(design, "upper-girdle").generator.construction->points = {
      domain::FixedPoint{0, 0, 9}};
  // The point is at height 9, far above the table, and the crown is still at 30°. Swapping the
  // meet for a fixed point is what turns the answer to true.
  EXPECT_TRUE(authoring::constraint(design, tier_id_for("upper-girdle")).meets_on_stone);
}

}  // namespace
}  // namespace orvel::authoring
