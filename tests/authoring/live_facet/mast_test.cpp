// Tests of the tier on the mast.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/live_facet/live_facet.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::Freedom;
using authoring::Hold;
using authoring::LockState;
using authoring::Mast;
using authoring::MastLock;
using authoring::TwoPointSolve;
using domain::FacetSide;
using test_support::tier_id_for;

// Locks differ only in x, so a test can tell them apart and check their order by one number.
MastLock lock_at(double x, LockState state = LockState::hand) {
  return {domain::FixedPoint{x, 0.0, 0.0}, state};
}

// Only the index, the locks and the solve mode are set; the other fields keep the defaults of
// Mast.
Mast mast_with(std::vector<MastLock> locks, TwoPointSolve solve = TwoPointSolve::angle) {
  Mast mast;
  mast.indexes = {96};
  mast.locks = std::move(locks);
  mast.two_point_solve = solve;
  return mast;
}

TEST(Mast, FreedomFollowsTheHandLocks) {
  struct Case {
    const char* name;
    Mast mast;
    std::optional<Freedom> freedom;
  };
  // The first Hold is for the angle and the second for the index. Two locks fix whichever one they
  // solve and leave the other free; three fix both. With no hand lock there is no Freedom at all,
  // which differs from one lock, where both are free.
  const Case cases[] = {
      {"no locks", mast_with({}), std::nullopt},
      {"a landing lock is no hand lock", mast_with({lock_at(1, LockState::landing)}), std::nullopt},
      {"one", mast_with({lock_at(1)}), Freedom{Hold::free, Hold::free}},
      {"two solving the angle", mast_with({lock_at(1), lock_at(2)}),
       Freedom{Hold::set_by_points, Hold::free}},
      {"two solving the index", mast_with({lock_at(1), lock_at(2)}, TwoPointSolve::index),
       Freedom{Hold::free, Hold::typing_discards}},
      {"any value but 0 solves the index", mast_with({lock_at(1), lock_at(2)}, TwoPointSolve{7}),
       Freedom{Hold::free, Hold::typing_discards}},
      {"three", mast_with({lock_at(1), lock_at(2), lock_at(3)}),
       Freedom{Hold::typing_discards, Hold::typing_discards}},
  };
  for (const Case& c : cases) EXPECT_EQ(authoring::freedom(c.mast), c.freedom) << c.name;
}

TEST(Mast, LandingIsOnlyTheSingleLandingLock) {
  // A landing lock counts only when it is the sole lock. Beside a hand lock it is not reported, as
  // the third case shows.
  EXPECT_EQ(authoring::landing(mast_with({lock_at(1, LockState::landing)})),
            lock_at(1, LockState::landing));
  EXPECT_FALSE(authoring::landing(mast_with({lock_at(1)})));
  EXPECT_FALSE(authoring::landing(mast_with({lock_at(1), lock_at(2, LockState::landing)})));
  EXPECT_FALSE(authoring::landing(mast_with({})));
}

TEST(Mast, MovedDropsLandingsAndKeptMakesThemHandLocks) {
  // The landing lock sits between two hand locks, so the checks also show that moved closes the
  // gap and kept changes the state in place, both without reordering. The hand count goes from 2
  // to 3 once the landing is kept.
  const Mast mast = mast_with({lock_at(1), lock_at(2, LockState::landing), lock_at(3)});
  EXPECT_EQ(authoring::moved(mast).locks, (std::vector<MastLock>{lock_at(1), lock_at(3)}));
  EXPECT_EQ(authoring::kept(mast).locks,
            (std::vector<MastLock>{lock_at(1), lock_at(2), lock_at(3)}));
  EXPECT_EQ(authoring::hand_locks(mast), 2u);
  EXPECT_EQ(authoring::hand_locks(authoring::kept(mast)), 3u);
}

TEST(Mast, WithSymmetryListsFoldsTheGearCannotHold) {
  // The mast starts with a landing lock so that its removal can be seen. The angle and depth are
  // set so that the loop can check they survive the change.
  Mast mast = mast_with({lock_at(1, LockState::landing)});
  mast.gear = 96;
  mast.indexes = {3};
  mast.angle = 0.7;
  mast.depth = 0.9;

  struct Case {
    std::uint32_t fold;
    bool mirror;
    std::uint32_t expected_fold;
    domain::IndexRepresentation representation;
    std::vector<std::uint32_t> indexes;
    std::uint32_t nearest_fold;
  };
  // Fold 0 is raised to 1 and 200 is cut to the gear's 96. Fold 8 divides the gear (96 / 8 = 12
  // notches), so one index and an orbit suffice. Fold 5 does not (96 / 5 = 19.2), so the nearest
  // notches are listed and nearest_fold records the 5.
  const Case cases[] = {
      {0, false, 1, domain::IndexRepresentation::orbit, {3}, 0},
      {200, false, 96, domain::IndexRepresentation::orbit, {3}, 0},
      {8, true, 8, domain::IndexRepresentation::orbit, {3}, 0},
      {5, false, 5, domain::IndexRepresentation::listed, domain::nearest_notches(96, 3, 5, false),
       5},
      {5, true, 5, domain::IndexRepresentation::listed, domain::nearest_notches(96, 3, 5, true), 5},
  };
  for (const Case& c : cases) {
    const Mast changed = authoring::with_symmetry(mast, c.fold, c.mirror);
    EXPECT_EQ(changed.fold, c.expected_fold) << c.fold;
    EXPECT_EQ(changed.mirror, c.mirror) << c.fold;
    EXPECT_EQ(changed.representation, c.representation) << c.fold;
    EXPECT_EQ(changed.indexes, c.indexes) << c.fold;
    EXPECT_EQ(changed.nearest_fold, c.nearest_fold) << c.fold;
    EXPECT_TRUE(changed.locks.empty()) << c.fold;
    EXPECT_EQ(changed.angle, 0.7);
    EXPECT_EQ(changed.depth, 0.9);
  }
  // The table takes its listed indexes from nearest_notches itself, so this separate count makes
  // sure that five facets really come out.
  EXPECT_EQ(authoring::with_symmetry(mast, 5, false).indexes.size(), 5u);

  // With no index to start from, the result falls back to 96, which is also the gear's count here.
  Mast bare = mast;
  bare.indexes.clear();
  EXPECT_EQ(authoring::with_symmetry(bare, 8, false).indexes, (std::vector<std::uint32_t>{96}));
}

TEST(Mast, ConstructionKindFollowsTheLockCount) {
  using domain::ConstructionKind;
  struct Case {
    Mast mast;
    ConstructionKind kind;
  };
  // The kind names what is given, not what is solved: two locks that solve the angle give
  // index_two_points, and two that solve the index give angle_two_points. The first case shows
  // that a landing lock counts here, although freedom ignores it.
  const Case cases[] = {
      {mast_with({lock_at(1, LockState::landing)}), ConstructionKind::angle_index_point},
      {mast_with({lock_at(1), lock_at(2)}), ConstructionKind::index_two_points},
      {mast_with({lock_at(1), lock_at(2)}, TwoPointSolve::index),
       ConstructionKind::angle_two_points},
      {mast_with({lock_at(1), lock_at(2), lock_at(3)}), ConstructionKind::three_points},
  };
  for (const Case& c : cases) {
    const std::optional<domain::Construction> construction = authoring::construction_for(c.mast);
    ASSERT_TRUE(construction.has_value());
    EXPECT_EQ(construction->kind, c.kind);
    EXPECT_FALSE(construction->held);
    EXPECT_EQ(construction->branch, 0);
    // The sizes must agree before the loop reads both lists by the same position. The points must
    // then follow the order of the locks.
    ASSERT_EQ(construction->points.size(), c.mast.locks.size());
    for (std::size_t i = 0; i < c.mast.locks.size(); ++i)
      EXPECT_EQ(construction->points[i], c.mast.locks[i].point);
  }
  EXPECT_FALSE(authoring::construction_for(mast_with({})));
}

TEST(Mast, SamePointComparesPositionsOnlyWhenBothEvaluate) {
  const domain::Design design = test_support::round_design();
  const domain::ConstructionPoint fixed = domain::FixedPoint{0.1, 0.2, 0.3};
  // The two points are 1e-9 apart, so a tolerance of 1e-8 joins them and one of 1e-10 does not.
  const domain::ConstructionPoint near = domain::FixedPoint{0.1, 0.2, 0.3 + 1e-9};
  // A meet of facets the design does not have never evaluates.
  const domain::ConstructionPoint nowhere =
      domain::MeetPoint{{domain::FacetReference{tier_id_for("none"), 1, 96},
                         domain::FacetReference{tier_id_for("none"), 2, 96},
                         domain::FacetReference{tier_id_for("none"), 3, 96}}};
  EXPECT_TRUE(authoring::same_point(design, fixed, fixed, 0.0));
  EXPECT_TRUE(authoring::same_point(design, fixed, near, 1e-8));
  EXPECT_FALSE(authoring::same_point(design, fixed, near, 1e-10));
  EXPECT_TRUE(
      authoring::same_point(design, nowhere, nowhere, 0.0));  // equal points need no evaluation
  // The tolerance is far larger than the distance between points of such a design, so only the
  // failed evaluation can explain the result. Both orders are tried because either argument may be
  // the one that fails.
  EXPECT_FALSE(authoring::same_point(design, nowhere, fixed, 1e9));
  EXPECT_FALSE(authoring::same_point(design, fixed, nowhere, 1e9));
}

TEST(Mast, TierForCarriesTheMastIntoATier) {
  Mast mast;
  mast.side = FacetSide::pavilion;
  mast.gear = 96;
  mast.representation = domain::IndexRepresentation::orbit;
  mast.indexes = {6};
  mast.fold = 8;
  mast.mirror = true;
  mast.angle = 0.73;
  mast.turn = 0.001;
  mast.depth = 0.8;
  mast.locks = {lock_at(1)};

  // Passing nullptr means there is no base tier to take identities from, so the tier must supply
  // its own.
  const domain::Tier tier = authoring::tier_for(mast, nullptr);
  // These ids are written out in full, so a change in how they are made fails here even if they
  // still agree with each other.
  EXPECT_EQ(tier.id.to_string(), "8c27811b5c7cf6ae128627d9f4848e60");
  EXPECT_EQ(tier.generator.id.to_string(), "4fe71220f3221899906c5e03522a6940");
  EXPECT_EQ(tier.stable_key, "mast");
  EXPECT_EQ(tier.generator.stable_key, "generator-1");
  EXPECT_TRUE(tier.name.empty());
  EXPECT_EQ(tier.kind, domain::TierKind::meet);
  EXPECT_EQ(tier.side, FacetSide::pavilion);
  EXPECT_EQ(tier.gear.count, 96u);
  EXPECT_EQ(tier.radial_fold, 8u);
  EXPECT_TRUE(tier.bilateral_mirror);
  EXPECT_EQ(tier.generator.representation, domain::IndexRepresentation::orbit);
  EXPECT_EQ(domain::notches(tier.generator.listing), (std::vector<std::uint32_t>{6}));
  // The turn is read back through generator_turn and compared with a tiny tolerance, while angle
  // and depth must arrive unchanged. The mast's depth becomes the generator's offset.
  EXPECT_NEAR(domain::generator_turn(tier), 0.001, 1e-15);
  EXPECT_EQ(tier.generator.mast_angle_radians, 0.73);
  EXPECT_EQ(tier.generator.offset, 0.8);
  EXPECT_EQ(tier.generator.construction, authoring::construction_for(mast));

  // Every tier made from a mast alone has the same identities.
  Mast other = mast;
  // Side and index are changed because they describe the facet; the identities must not depend on
  // them.
  other.side = FacetSide::crown;
  other.indexes = {12};
  const domain::Tier second = authoring::tier_for(other, nullptr);
  EXPECT_EQ(second.id, tier.id);
  EXPECT_EQ(second.stable_key, tier.stable_key);
  EXPECT_EQ(second.generator.id, tier.generator.id);

  // A listed mast that is not a nearest-notch fold has no symmetry of its own.
  Mast listed = mast;
  // The mast still carries fold 8 and its mirror, yet the tier reports fold 1 and no mirror,
  // because listed indexes already name every facet. Once nearest_fold is set, fold 5 and the
  // mirror are passed on.
  listed.representation = domain::IndexRepresentation::listed;
  listed.indexes = {3, 27, 51};
  EXPECT_EQ(authoring::tier_for(listed, nullptr).radial_fold, 1u);
  EXPECT_FALSE(authoring::tier_for(listed, nullptr).bilateral_mirror);
  listed.nearest_fold = 5;
  listed.fold = 5;
  EXPECT_EQ(authoring::tier_for(listed, nullptr).radial_fold, 5u);
  EXPECT_TRUE(authoring::tier_for(listed, nullptr).bilateral_mirror);
}

TEST(Mast, TierForKeepsTheBaseTiersOwnFields) {
  // The base's angle and offset, 0.6 and 1.0, differ from the mast's 0.65 and 0.95, so the checks
  // can tell which of the two each field came from.
  domain::Tier base = test_support::orbit_tier("crown", FacetSide::crown, 0.6, 1.0, 96, 8);
  base.name = "Crown mains";
  base.authored_instruction = "cut to meet";
  // The mast sets no rounding step, so the base's value must come through even though the angle
  // beside it is overwritten.
  base.generator.angle_rounding_step_radians = 0.01;
  // The base is given a construction on purpose: a mast without locks must clear it, not inherit
  // it.
  base.generator.construction = domain::Construction{};

  Mast mast;
  mast.side = FacetSide::crown;
  mast.gear = 96;
  mast.indexes = {96};
  mast.fold = 8;
  mast.angle = 0.65;
  mast.depth = 0.95;
  const domain::Tier tier = authoring::tier_for(mast, &base);
  EXPECT_EQ(tier.id, base.id);
  EXPECT_EQ(tier.stable_key, base.stable_key);
  EXPECT_EQ(tier.name, base.name);
  EXPECT_EQ(tier.authored_instruction, base.authored_instruction);
  EXPECT_EQ(tier.generator.id, base.generator.id);
  EXPECT_EQ(tier.generator.angle_rounding_step_radians, 0.01);
  EXPECT_EQ(tier.generator.mast_angle_radians, 0.65);
  EXPECT_EQ(tier.generator.offset, 0.95);
  EXPECT_FALSE(tier.generator.construction.has_value());  // the mast holds no locks
}

}  // namespace
}  // namespace orvel::authoring
