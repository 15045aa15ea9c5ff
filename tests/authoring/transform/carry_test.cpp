#include "authoring/transform/transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "authoring/transform/transform_fixtures.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using domain::FacetSide;
using test_support::degrees;
using test_support::tier_by_key;
using test_support::tier_id_for;

bool contains(const std::vector<base::TierId>& ids, const base::TierId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

using transform_fixture::applied;

// No construction is dropped without a word: every tier that had one either
// still has it (and is carried) or lost it (and is detached).
void expect_every_construction_accounted(const domain::Design& before, const Transformed& after) {
  for (const domain::Tier& tier : before.tiers) {
    if (!tier.generator.construction) continue;
    for (const domain::Tier& now : after.design.tiers) {
      const bool same = now.id == tier.id;
      const bool part = std::any_of(after.splits.begin(), after.splits.end(), [&](const auto& s) {
        return s.from == tier.id && contains(s.to, now.id);
      });
      if (!same && !part) continue;
      if (now.generator.construction) {
        EXPECT_TRUE(contains(after.carried, now.id)) << now.stable_key;
      } else {
        EXPECT_TRUE(contains(after.detached, now.id) || part) << now.stable_key;
      }
    }
  }
}

TEST(Carry, AnUnchangedDesignLosesNothing) {
  const domain::Design design = transform_fixture::constructed_brilliant();
  ASSERT_TRUE(tier_by_key(design, "upper-halves").generator.construction);
  for (const IndexPolicy policy : {IndexPolicy::between, IndexPolicy::nearest}) {
    auto result = map_design(design, DesignMap{}, policy, Tolerances{});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->detached.empty());
    EXPECT_EQ(result->carried, (std::vector<base::TierId>{tier_id_for("upper-halves")}));
    EXPECT_EQ(tier_by_key(result->design, "upper-halves").generator.construction,
              tier_by_key(design, "upper-halves").generator.construction);
    const MeetsThrough meets = meets_through(design, result->design, result->moves);
    EXPECT_GT(meets.meets_before, 0u);
    EXPECT_TRUE(meets.lost.empty());
    EXPECT_TRUE(meets.tiers.empty());
  }
}

TEST(Carry, AWholeTurnCarriesTheConstructionWithRewrittenReferences) {
  const domain::Design design = transform_fixture::constructed_brilliant();
  const Transformed result = applied(design, Rotate{12.0, DesignHalf::whole, false});
  EXPECT_TRUE(result.detached.empty());
  EXPECT_EQ(result.carried, (std::vector<base::TierId>{tier_id_for("upper-halves")}));
  const auto& construction = tier_by_key(result.design, "upper-halves").generator.construction;
  ASSERT_TRUE(construction);
  const auto& meet = std::get<domain::MeetPoint>(construction->points.front());
  // Crown main 96 → 12, girdle 3 → 15, girdle 93 → 9.
  EXPECT_EQ(meet.facets[0], (domain::FacetReference{tier_id_for("crown-mains"), 12, 96}));
  EXPECT_EQ(meet.facets[1], (domain::FacetReference{tier_id_for("girdle"), 15, 96}));
  EXPECT_EQ(meet.facets[2], (domain::FacetReference{tier_id_for("girdle"), 9, 96}));
  expect_every_construction_accounted(design, result);
}

// A reference may name the last notch as index 0; it still follows its facet.
TEST(Carry, AReferenceToIndexZeroFollowsTheFacetOnTheLastNotch) {
  domain::Design design = transform_fixture::constructed_brilliant();
  auto& meet = std::get<domain::MeetPoint>(
      tier_by_key(design, "upper-halves").generator.construction->points.front());
  ASSERT_EQ(meet.facets[0], (domain::FacetReference{tier_id_for("crown-mains"), 96, 96}));
  meet.facets[0].index = 0;
  const Transformed result = applied(design, Rotate{12.0, DesignHalf::whole, false});
  EXPECT_TRUE(result.detached.empty());
  const auto& construction = tier_by_key(result.design, "upper-halves").generator.construction;
  ASSERT_TRUE(construction);
  EXPECT_EQ(std::get<domain::MeetPoint>(construction->points.front()).facets[0],
            (domain::FacetReference{tier_id_for("crown-mains"), 12, 96}));
}

TEST(Carry, ATransformThatBreaksAConstructionReportsIt) {
  const domain::Design design = transform_fixture::constructed_brilliant();
  // Keeping the negative x side loses the girdle facets 3 and 93 (both
  // wholly on the positive side) that the halves were built through.
  const Transformed reflected = applied(design, Reflect{1, false, false});
  expect_every_construction_accounted(design, reflected);
  EXPECT_TRUE(contains(reflected.detached, tier_id_for("upper-halves")));
  EXPECT_FALSE(contains(reflected.carried, tier_id_for("upper-halves")));
  EXPECT_FALSE(tier_by_key(reflected.design, "upper-halves").generator.construction);

  // An affine map keeps every incidence: the stretched halves still stand
  // through the stretched corner, so the part holding the first facet keeps
  // the construction; the other parts are new tiers without one.
  const Transformed stretched = applied(design, Stretch{0, 1.3});
  expect_every_construction_accounted(design, stretched);
  EXPECT_TRUE(stretched.detached.empty());
  ASSERT_EQ(stretched.carried.size(), 1u);
  EXPECT_EQ(stretched.carried.front(),
            base::TierId::from_stable_name("tier", "brilliant/upper-halves-a"));
}

TEST(Carry, NearestDropsTheKindsThatSolveTheIndex) {
  struct Case {
    domain::ConstructionKind kind;
    bool kept;
  };
  for (const Case c : {Case{domain::ConstructionKind::angle_index_point, true},
                       Case{domain::ConstructionKind::angle_two_points, false},
                       Case{domain::ConstructionKind::three_points, false}}) {
    domain::Design design = transform_fixture::constructed_brilliant();
    domain::Tier& halves = tier_by_key(design, "upper-halves");
    halves.generator.construction->kind = c.kind;
    halves.generator.construction->held = true;  // placed as it is; only carried
    const Transformed result =
        applied(design, Rotate{6.0, DesignHalf::whole, false}, IndexPolicy::nearest);
    const base::TierId id = tier_id_for("upper-halves");
    EXPECT_EQ(contains(result.carried, id), c.kept);
    EXPECT_EQ(contains(result.detached, id), !c.kept);
    EXPECT_EQ(tier_by_key(result.design, "upper-halves").generator.construction.has_value(),
              c.kept);
  }
}

TEST(Carry, FixedPointsFollowTheirTiersMap) {
  domain::Design design = transform_fixture::brilliant();
  domain::Construction construction;
  construction.kind = domain::ConstructionKind::angle_index_point;
  construction.held = true;
  construction.points.push_back(domain::FixedPoint{0.5, 0.25, 0.0});
  tier_by_key(design, "stars").generator.construction = construction;
  Center request;
  // Along the axis only, so the stars stay one tier.
  request.axes = {false, false, true};
  request.on = CenterOn::point;
  request.point = {0.1, 0.0, 0.2};
  const Transformed result = applied(design, request);
  const auto& moved = tier_by_key(result.design, "stars").generator.construction;
  ASSERT_TRUE(moved);
  EXPECT_EQ(std::get<domain::FixedPoint>(moved->points.front()),
            (domain::FixedPoint{0.5, 0.25, -0.2}));
}

// A point held by a crown tier's construction is a corner of the table. A
// turn of 3 notches (11.25 degrees, no symmetry of the stone) that moves the
// crown moves the corner with it, so the carried point is a corner of the
// turned stone and no longer where it was; a turn of the pavilion alone
// leaves it where it is.
TEST(Carry, AFixedPointTurnsWithTheFacetsOfItsTier) {
  domain::Design design = transform_fixture::brilliant();
  const auto solid = transform_fixture::solid_of(design);
  ASSERT_TRUE(solid);
  geometry::Vec3 corner = solid->vertices.front().position;
  for (const auto& vertex : solid->vertices) {
    const geometry::Vec3& p = vertex.position;
    if (p.z > corner.z + 1e-9 || (p.z > corner.z - 1e-9 && p.x > corner.x)) corner = p;
  }
  domain::Construction construction;
  construction.kind = domain::ConstructionKind::angle_index_point;
  construction.held = true;
  construction.points.push_back(domain::FixedPoint{corner.x, corner.y, corner.z});
  tier_by_key(design, "stars").generator.construction = construction;

  struct Case {
    DesignHalf half;
    bool turns;
  };
  for (const Case c : {Case{DesignHalf::whole, true}, Case{DesignHalf::crown, true},
                       Case{DesignHalf::pavilion, false}}) {
    SCOPED_TRACE(static_cast<int>(c.half));
    const Transformed result = applied(design, Rotate{3.0, c.half, false});
    const auto& carried = tier_by_key(result.design, "stars").generator.construction;
    ASSERT_TRUE(carried);
    const auto point = std::get<domain::FixedPoint>(carried->points.front());
    const geometry::Vec3 moved{point.x, point.y, point.z};
    if (!c.turns) {
      EXPECT_EQ(point, (domain::FixedPoint{corner.x, corner.y, corner.z}));
      continue;
    }
    EXPECT_NEAR(std::hypot(moved.x, moved.y), std::hypot(corner.x, corner.y), 1e-12);
    EXPECT_GT(std::hypot(moved.x - corner.x, moved.y - corner.y), 0.01);
    const auto turned = transform_fixture::solid_of(result.design);
    ASSERT_TRUE(turned);
    const bool on_a_corner =
        std::any_of(turned->vertices.begin(), turned->vertices.end(), [&](const auto& v) {
          return std::hypot(v.position.x - moved.x, v.position.y - moved.y,
                            v.position.z - moved.z) < 1e-9;
        });
    EXPECT_TRUE(on_a_corner);
  }
}

TEST(Carry, ATierOffItsRoundingStepLosesTheStepOnce) {
  domain::Design design = transform_fixture::brilliant();
  tier_by_key(design, "stars").generator.angle_rounding_step_radians = degrees(22.0);
  tier_by_key(design, "crown-mains").generator.angle_rounding_step_radians = degrees(0.5);
  // A tangent ratio changes every crown angle: both leave their steps.
  const Transformed result = applied(design, TangentRatio{1.2, std::nullopt});
  EXPECT_EQ(result.unrounded,
            (std::vector<base::TierId>{tier_id_for("crown-mains"), tier_id_for("stars")}));
  EXPECT_FALSE(tier_by_key(result.design, "stars").generator.angle_rounding_step_radians);
  // A flip keeps every angle: nothing leaves its step.
  EXPECT_TRUE(applied(design, Flip{}).unrounded.empty());
}

TEST(MeetsThrough, DeeperMainsTakeTheGirdleCornersApart) {
  const domain::Design before = transform_fixture::brilliant();
  domain::Design after = before;
  tier_by_key(after, "crown-mains").generator.offset *= 0.97;
  std::vector<FacetMove> moves;
  for (const domain::Tier& tier : before.tiers) {
    for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
      const domain::FacetReference place{tier.id, facet.index, 96};
      moves.push_back({place, place, double(facet.index), {facet.index, 0.0}, false});
    }
  }
  const MeetsThrough meets = meets_through(before, after, moves);
  EXPECT_GT(meets.meets_before, 0u);
  EXPECT_FALSE(meets.lost.empty());
  const auto mains = std::find_if(meets.tiers.begin(), meets.tiers.end(), [](const auto& t) {
    return t.tier == tier_id_for("crown-mains");
  });
  ASSERT_NE(mains, meets.tiers.end());
  EXPECT_LT(mains->after, mains->before);
  EXPECT_EQ(mains->label, "crown-mains");

  // A design that does not close gives nothing.
  domain::Design open = before;
  open.tiers.erase(open.tiers.begin() + 5);  // the pavilion mains
  open.tiers.erase(open.tiers.begin() + 5);  // and the lower halves
  EXPECT_EQ(meets_through(before, open, moves), MeetsThrough{});
}

TEST(MeetsThrough, AMovedMeetIsNotLost) {
  const domain::Design design = transform_fixture::brilliant();
  Center request;
  request.axes = {false, false, true};
  request.on = CenterOn::point;
  request.point = {0.0, 0.0, 0.1};
  const Transformed result = applied(design, request);
  const MeetsThrough meets = meets_through(design, result.design, result.moves);
  EXPECT_GT(meets.meets_before, 0u);
  EXPECT_TRUE(meets.lost.empty());
}

}  // namespace
