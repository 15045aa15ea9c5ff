// Tests of reasoning about constructions without solving them.
#include "domain/domain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using test_support::design_of;
using test_support::listed_tier;
using test_support::tier_by_key;
using test_support::tier_id_for;
using ::testing::ElementsAre;

// Checks the rules for constructions, which tie a tier to points, without computing any geometry.
// The helpers build the smallest useful input: a meet of facets on three named tiers, a
// construction from such points, and a tier that carries one. The tests cover what each kind
// solves, how events hold, release or remove a construction, in which order constructed tiers can
// be worked out, and how facet references are listed and rewritten. Tiers are named by short keys,
// which tier_id_for turns into ids, so expected results are written with the same keys.
MeetPoint meet(std::string_view a, std::string_view b, std::string_view c) {
  return MeetPoint{{FacetReference{tier_id_for(a), 1, 96}, FacetReference{tier_id_for(b), 2, 96},
                    FacetReference{tier_id_for(c), 3, 96}}};
}

// The defaults give a construction that follows its points and has branch 0, so a test spells out
// only what it varies.
Construction built(ConstructionKind kind, std::vector<ConstructionPoint> points, bool held = false,
                   std::int8_t branch = 0) {
  return Construction{kind, held, std::move(points), branch};
}

// Each kind is named for what is given, and the rest is solved: index_two_points has its index
// given and solves the angle, angle_two_points does the reverse, three_points solves both, and
// angle_index_point solves neither.
TEST(ConstructionKinds, WhatEachKindSolves) {
  EXPECT_FALSE(solves_angle(ConstructionKind::angle_index_point));
  EXPECT_TRUE(solves_angle(ConstructionKind::index_two_points));
  EXPECT_FALSE(solves_angle(ConstructionKind::angle_two_points));
  EXPECT_TRUE(solves_angle(ConstructionKind::three_points));
  EXPECT_FALSE(solves_index(ConstructionKind::angle_index_point));
  EXPECT_FALSE(solves_index(ConstructionKind::index_two_points));
  EXPECT_TRUE(solves_index(ConstructionKind::angle_two_points));
  EXPECT_TRUE(solves_index(ConstructionKind::three_points));
  EXPECT_TRUE(follows_points(built(ConstructionKind::three_points, {})));
  // The held flag alone stops a construction from following its points.
  EXPECT_FALSE(follows_points(built(ConstructionKind::three_points, {}, true)));
}

TEST(ConstructionReferences, ListedInPointOrderAndTiersOnce) {
  const BetweenPoint between{meet("b", "a", "c"), meet("a", "d", "b"), 0.5};
  const Construction construction =
      built(ConstructionKind::index_two_points, {FixedPoint{1, 2, 3}, between});
  // The fixed point contributes no facets. The between point gives the three of its first meet and
  // then the three of its second: b, a, c, a, d, b. That makes six references, while the tier list
  // keeps each tier at its first appearance.
  const std::vector<FacetReference> references = facet_references(construction);
  ASSERT_EQ(references.size(), 6u);
  EXPECT_EQ(references[0].tier_id, tier_id_for("b"));
  EXPECT_EQ(references[3].tier_id, tier_id_for("a"));
  EXPECT_EQ(references[4].tier_id, tier_id_for("d"));
  EXPECT_THAT(referenced_tiers(construction),
              ElementsAre(tier_id_for("b"), tier_id_for("a"), tier_id_for("c"), tier_id_for("d")));
  EXPECT_TRUE(
      facet_references(built(ConstructionKind::angle_index_point, {FixedPoint{0, 0, 1}})).empty());
}

// One event applied to one state. When removed is true there is no construction left, so
// held_after is not looked at.
struct TransitionCase {
  const char* name;
  ConstructionKind kind;
  bool held;
  ConstructionEvent event;
  bool removed;
  bool held_after;
};

class ConstructionTransition : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(ConstructionTransition, MapsTheStateAsTheEventSays) {
  const TransitionCase& c = GetParam();
  // angle_two_points gets branch 1, so that losing the branch would show in the cases where the
  // construction survives.
  const Construction before = built(c.kind, {meet("a", "b", "c"), meet("a", "b", "d")}, c.held,
                                    c.kind == ConstructionKind::angle_two_points ? 1 : 0);
  const std::optional<Construction> after = transition(before, c.event);
  // The comparison must come before the early return. A wrong removal fails here, and an expected
  // one ends the test before the empty optional is dereferenced.
  ASSERT_EQ(!after, c.removed);
  if (!after) return;
  EXPECT_EQ(after->held, c.held_after);
  EXPECT_EQ(after->kind, before.kind);
  EXPECT_EQ(after->points, before.points);
  EXPECT_EQ(after->branch, before.branch);
}

constexpr auto aip = ConstructionKind::angle_index_point;
constexpr auto itp = ConstructionKind::index_two_points;
constexpr auto atp = ConstructionKind::angle_two_points;
constexpr auto tp = ConstructionKind::three_points;
using E = ConstructionEvent;

// Setting the angle removes a construction that solves the angle, and also one that is held, but
// keeps a following one whose angle is given. Transforming the indexes removes a construction that
// solves the index. Setting an offset or moving the tier removes even the kind that solves
// neither. A value outside the named events leaves the state as it was.
INSTANTIATE_TEST_SUITE_P(
    Events, ConstructionTransition,
    ::testing::Values(
        TransitionCase{"points_lost_holds", tp, false, E::points_lost, false, true},
        TransitionCase{"indexes_set_keeps", tp, true, E::indexes_set, false, true},
        TransitionCase{"angle_set_removes_solved_angle", itp, false, E::angle_set, true, false},
        TransitionCase{"angle_set_removes_held", aip, true, E::angle_set, true, false},
        TransitionCase{"angle_set_keeps_following_given_angle", aip, false, E::angle_set, false,
                       false},
        TransitionCase{"angle_set_keeps_two_point_angle", atp, false, E::angle_set, false, false},
        TransitionCase{"offset_set_removes", aip, false, E::offset_set, true, false},
        TransitionCase{"construction_set_follows", aip, true, E::construction_set, false, false},
        TransitionCase{"follow_again_follows", tp, true, E::follow_again, false, false},
        TransitionCase{"indexes_transformed_removes_solved_index", atp, false,
                       E::indexes_transformed, true, false},
        TransitionCase{"indexes_transformed_keeps_given_index", itp, true, E::indexes_transformed,
                       false, true},
        TransitionCase{"tier_moved_removes", aip, false, E::tier_moved, true, false},
        TransitionCase{"angle_transformed_keeps_given_angle", atp, false, E::angle_transformed,
                       false, false},
        TransitionCase{"unknown_event_keeps", tp, true, static_cast<E>(9), false, true},
        TransitionCase{"far_unknown_event_keeps", itp, false, static_cast<E>(1000), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// three_points solves the angle, so it cannot stay as it is once the angle is transformed. It is
// reduced to angle_index_point, which keeps the first point, and the held flag carries over. This
// result changes kind and points, so it does not fit the table above, which expects both to be
// kept.
TEST(ConstructionTransitionAngle, TransformedAngleLeavesOnlyTheDepthSolved) {
  const Construction before =
      built(tp, {meet("a", "b", "c"), FixedPoint{0, 0, 1}, meet("a", "b", "d")}, true);
  const std::optional<Construction> after = transition(before, E::angle_transformed);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->kind, aip);
  EXPECT_EQ(after->branch, 0);
  EXPECT_TRUE(after->held);
  ASSERT_EQ(after->points.size(), 1u);
  EXPECT_EQ(after->points.front(), before.points.front());
}

// Builds a tier whose construction has one meet per listed key, with all three facets on that
// tier. An empty list gives a construction without points, which is still a construction.
Tier constructed(std::string key, std::vector<std::string_view> refers_to) {
  Tier tier = listed_tier(std::move(key), FacetSide::crown, 0.5, 1.0, {1, 2, 3});
  Construction construction = built(aip, {});
  for (const std::string_view other : refers_to) {
    construction.points.push_back(meet(other, other, other));
  }
  tier.generator.construction = construction;
  return tier;
}

TEST(ConstructionOrder, EachTierComesAfterTheConstructedTiersItRefersTo) {
  const Design design = design_of("d", {constructed("a", {"b"}), constructed("b", {"c"}),
                                        listed_tier("c", FacetSide::crown, 0.5, 1.0, {1, 2, 3})});
  // b refers to c, but c has no construction and so is neither listed nor waited for. That leaves
  // b first, and a after it.
  EXPECT_THAT(construction_order(design), ElementsAre(tier_id_for("b"), tier_id_for("a")));
}

TEST(ConstructionOrder, CyclesSelfReferencesAndTheirDependentsAreLeftOut) {
  const Design design =
      design_of("d", {constructed("a", {"b"}), constructed("b", {"a"}), constructed("d", {"a"}),
                      constructed("e", {}), constructed("s", {"s"}), constructed("t", {"s"}),
                      constructed("m", {"missing"})});
  // a and b wait for each other, and s waits for itself, so none of them can be ordered. d and t
  // depend on them and drop out too. m refers to a tier that is not in the design, which does not
  // hold it back.
  EXPECT_THAT(construction_order(design), ElementsAre(tier_id_for("e"), tier_id_for("m")));
}

TEST(ConstructionRewrite, CountsOnlyReferencesThatChange) {
  Design design = design_of(
      "d", {constructed("a", {"b", "c"}), listed_tier("b", FacetSide::crown, 0.5, 1.0, {1}),
            listed_tier("c", FacetSide::crown, 0.5, 1.0, {1})});
  // A between point nests two meets, so the rewrite has to reach references one level deeper than
  // those in a plain meet.
  tier_by_key(design, "a")
      .generator.construction->points.push_back(
          BetweenPoint{meet("b", "c", "b"), meet("c", "c", "b"), 0.25});
  const Design before = design;

  // Returning no value means that the reference is left alone.
  EXPECT_EQ(rewrite_facet_references(design, [](const FacetReference&) { return std::nullopt; }),
            0u);
  EXPECT_EQ(design, before);
  // Returning an equal reference counts as no change either, so the count reports real edits and
  // not calls.
  EXPECT_EQ(rewrite_facet_references(design, [](const FacetReference& r) { return r; }), 0u);
  EXPECT_EQ(design, before);

  // Every reference to b moves to index 7: three in the meet of b alone,
  // two in the between point's `from` and one in its `to`.
  const std::uint64_t changed = rewrite_facet_references(
      design, [](const FacetReference& r) -> std::optional<FacetReference> {
        if (r.tier_id != tier_id_for("b")) return std::nullopt;
        return FacetReference{r.tier_id, 7, r.gear};
      });
  EXPECT_EQ(changed, 6u);
  for (const FacetReference& r :
       facet_references(*tier_by_key(design, "a").generator.construction)) {
    // This checks both directions: each reference to b has moved to 7 and no other has. meet gives
    // out indexes 1 to 3, so a 7 can come only from the rewrite.
    EXPECT_EQ(r.index == 7, r.tier_id == tier_id_for("b"));
  }
}

}  // namespace
}  // namespace orvel::domain
