// Opening a transform session: the settings read from the design and its
// stone, the candidate meets of a centring and their view order, and when a
// session no longer fits the Work.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "viewport/viewport.hpp"
#include "support/design_builder.hpp"
#include "transform_fixture.hpp"

namespace orvel::shell {
namespace {

using test_support::starter_design;
using test_support::starter_design_id;
using testing::begun;
using testing::starter_tier;
using testing::starter_work;
using testing::work_of;

// The sweep below takes its kinds from this list, so a kind added to TransformKind must be added
// here too, or its opening goes untested without any failure.
constexpr TransformKind all_kinds[] = {
    TransformKind::stretch, TransformKind::gear,          TransformKind::rotate,
    TransformKind::center,  TransformKind::reflect,       TransformKind::tangent_ratio,
    TransformKind::round_angles};

// An empty Work is answered with one error finding and no session, so a caller must check the
// result before using it.
TEST(TransformBegin, WithoutADesignThereIsNoSession) {
  const application::Application work = work_of({});
  const base::Expected<TransformSession> session =
      TransformSession::begin(work, TransformKind::stretch, 1);
  ASSERT_FALSE(session);
  ASSERT_EQ(session.error().size(), 1U);
  EXPECT_EQ(session.error().front().code, "live_facet_needs_design");
  EXPECT_EQ(session.error().front().severity, base::Severity::error);
}

TEST(TransformBegin, WithoutAStoneThereIsNoSession) {
  domain::Design flat = starter_design();
  // The later tier goes first so that the positions stay true. Erasing the front tier first would
  // move the girdle to the front, and begin() + 1 would then remove the pavilion and leave the
  // girdle.
  flat.tiers.erase(flat.tiers.begin() + 1);  // crown and pavilion mains only: no girdle
  flat.tiers.erase(flat.tiers.begin());      // and no crown: nothing closes the stone
  const application::Application work = work_of({flat});
  // This proves the precondition: the design is there but has no solid. The refusal below
  // therefore comes from the missing stone, and its code differs from the one for a missing
  // design.
  ASSERT_FALSE(work.stone_facts(flat.id).solid);
  const base::Expected<TransformSession> session =
      TransformSession::begin(work, TransformKind::gear, 1);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().front().code, "invalid_transform");
}

TEST(TransformBegin, EveryKindOpensOnTheCurrentDesignWithNothingStaged) {
  const application::Application work = starter_work();
  // Zero is below any number drawn by an opened session. Carrying the last number from kind to
  // kind checks that every opening takes a fresh, larger one.
  std::uint64_t evaluation = 0;
  for (const TransformKind kind : all_kinds) {
    SCOPED_TRACE(transform_starter(kind));
    const TransformSession session = begun(work, kind, 7);
    EXPECT_EQ(session.kind(), kind);
    EXPECT_EQ(session.design_id(), starter_design_id);
    EXPECT_EQ(session.revision(), work.revision());
    EXPECT_EQ(session.work_generation(), 7U);
    // A fresh session already holds a failure, transform_unchanged, so staged() can be read at
    // once. The state tells this apart from settings that were changed and came back to no effect.
    EXPECT_EQ(session.state(), TransformSessionState::nothing_set);
    ASSERT_FALSE(session.staged());
    EXPECT_EQ(session.staged().error().front().code, "transform_unchanged");
    EXPECT_GT(session.evaluation(), evaluation);
    evaluation = session.evaluation();
    EXPECT_EQ(session.design_gear(), 96U);
    EXPECT_EQ(session.settings().gear, 96U);
    // The outline is compared exactly, without a tolerance, because it must come from the very
    // solid the Work holds. The starting ratio is then that outline's own lw(), so a stretch
    // begins at the shape the stone has.
    EXPECT_EQ(session.outline(), geometry::outline(*work.stone_facts(starter_design_id).solid));
    EXPECT_EQ(session.settings().ratio, session.outline().lw());
    // Both sides are booleans: the list must be empty for the six other kinds and filled for a
    // centring.
    EXPECT_EQ(session.meets().empty(), kind != TransformKind::center);
  }
}

TEST(TransformBegin, ARoundOutlineLiesOnTheZeroLine) {
  const domain::Design brilliant = test_support::brilliant_193();
  const application::Application work = work_of({brilliant});
  const TransformSession session = begun(work, TransformKind::stretch);
  const geometry::Outline& outline = session.outline();
  // This guards the premise. Length and width of a computed stone may differ in the last digits,
  // so round means here that they differ by at most a billionth of the length.
  EXPECT_LE(outline.length() - outline.width(), outline.length() * 1e-9);
  EXPECT_EQ(session.settings().line, IndexLine::zero);
  EXPECT_NEAR(session.settings().ratio, 1.0, 1e-9);
}

// The starter with its girdle split in two pairs of facets, the pair on the
// quarter line `across` times as far out as the pair on the zero line.
domain::Design girdle_pairs(double across) {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  // Indexes 96 and 48 lie a half turn apart, with 24 and 72 midway between them. The crown and
  // pavilion are the same for every argument, so `across` alone decides how the outline differs:
  // 1.5 would put the second pair half as far out again.
  return test_support::design_of(
      "pairs", {listed_tier("pairs-crown", FacetSide::crown, degrees(42.0), 1.0, {96, 24, 48, 72}),
                listed_tier("pairs-along", FacetSide::girdle, degrees(90.0), 1.0, {96, 48}),
                listed_tier("pairs-across", FacetSide::girdle, degrees(90.0), across, {24, 72}),
                listed_tier("pairs-pavilion", FacetSide::pavilion, degrees(43.0), 1.0,
                            {96, 24, 48, 72})});
}

// An outline a hair longer across than along, well inside the tolerance,
// still counts as round; a little more and its long axis is the quarter line.
TEST(TransformBegin, AnOutlineRoundWithinTheToleranceLiesOnTheZeroLine) {
  // The excess of 1e-11 is tiny but far above the spacing of doubles near 1, about 2.2e-16, so it
  // survives in the stored distance.
  const application::Application nearly = work_of({girdle_pairs(1.0 + 1e-11)});
  const TransformSession round = begun(nearly, TransformKind::stretch);
  // The outline itself reports its long axis off the zero line. The zero line in the settings must
  // therefore come from the session's tolerance and not from the geometry.
  ASSERT_FALSE(round.outline().long_on_zero_line());
  EXPECT_EQ(round.settings().line, IndexLine::zero);

  // Together the two designs bracket the tolerance: an excess of 1e-11 counts as round, and one of
  // 1e-6 does not.
  const application::Application oval = work_of({girdle_pairs(1.0 + 1e-6)});
  const TransformSession longer = begun(oval, TransformKind::stretch);
  EXPECT_EQ(longer.settings().line, IndexLine::quarter);
}

TEST(TransformBegin, ALongAxisOnTheQuarterLineStartsOnTheQuarterLine) {
  application::Application work = starter_work();
  // The stretch is dispatched before the session opens, so begin reads the changed design. The 1
  // is the quarter line as the request carries it.
  ASSERT_TRUE(work.dispatch({"design.scaleOutline",
                             application::StretchOutline{starter_design_id, 1.5, 1,
                                                         authoring::IndexPolicy::between}}));
  const TransformSession session = begun(work, TransformKind::stretch);
  EXPECT_FALSE(session.outline().long_on_zero_line());
  EXPECT_EQ(session.settings().line, IndexLine::quarter);
  // The ratio is long over short whichever line the long axis lies on: it reads 1.5 here, not
  // 1/1.5, and the line setting carries the direction.
  EXPECT_NEAR(session.settings().ratio, 1.5, 1e-9);
}

// One opening: the two indexes the design may hold, then the target and the reason the session
// must start with.
struct RiCase {
  const char* name;
  std::optional<double> designed;
  std::optional<double> working;
  std::optional<double> target_ri;
  TangentReason reason;
};

TEST(TransformBegin, ATangentRatioStartsFromTheWorkingMaterial) {
  // The target is the working index if there is one, otherwise the designed one. The reason is
  // material only when both exist and read differently. The rows fit a display of three decimals:
  // 1.7604 reads 1.760, the same as 1.76, while 1.7606 reads 1.761.
  const RiCase cases[] = {
      {"neither RI", std::nullopt, std::nullopt, std::nullopt, TangentReason::proportions},
      {"another material", 1.76, 1.54, 1.54, TangentReason::material},
      {"the same shown RI", 1.76, 1.7604, 1.7604, TangentReason::proportions},
      {"an RI shown differently", 1.76, 1.7606, 1.7606, TangentReason::material},
      {"only a designed RI", 1.76, std::nullopt, 1.76, TangentReason::proportions},
      {"only a working RI", std::nullopt, 1.54, 1.54, TangentReason::proportions},
  };
  for (const RiCase& c : cases) {
    SCOPED_TRACE(c.name);
    domain::Design design = starter_design();
    design.designed_refractive_index = c.designed;
    // Rows without a working index leave the starter's material alone, so they rely on the starter
    // having none. The first row would fail otherwise.
    if (c.working) design.working_material = domain::WorkingMaterial{"", *c.working, std::nullopt};
    const application::Application work = work_of({design});
    const TransformSession session = begun(work, TransformKind::tangent_ratio);
    EXPECT_EQ(session.settings().target_ri, c.target_ri);
    EXPECT_EQ(session.settings().reason, c.reason);
    // The reference tiers are proposed whatever the materials are, but the angle stays empty, so
    // opening the session does not yet ask for a change.
    EXPECT_EQ(session.settings().crown.reference, starter_tier("tier-1"));
    EXPECT_EQ(session.settings().pavilion.reference, starter_tier("tier-3"));
    EXPECT_EQ(session.settings().crown.angle, std::nullopt);
  }
}

TEST(TransformBegin, OnlyATangentRatioReadsReferencesAndMaterial) {
  domain::Design design = starter_design();
  design.designed_refractive_index = 1.76;
  design.working_material = domain::WorkingMaterial{"", 1.54, std::nullopt};
  const application::Application work = work_of({design});
  // The comparison covers the whole struct, starting from the defaults. Indexes 1.76 and 1.54
  // would give a target of 1.54 and the reason material if this kind read them. The ratio is
  // copied from the session, so it is not tested here.
  TransformSettings expected;
  const TransformSession round = begun(work, TransformKind::round_angles);
  expected.ratio = round.settings().ratio;
  expected.gear = 96;
  EXPECT_EQ(round.settings(), expected);
}

TEST(TransformBegin, ACenteringOffersTheMeetsThatNameAPoint) {
  const application::Application work = starter_work();
  const TransformSession session = begun(work, TransformKind::center);
  const application::StoneFacts facts = work.stone_facts(starter_design_id);
  std::vector<authoring::StoneMeet> expected;
  for (const authoring::StoneMeet& meet :
       authoring::stone_meets(*work.current_design(), *facts.solid, {}, 0.0)) {
    // A meet without defining facets is left out, because a centring on a meet sends that
    // definition along with the position. The order of stone_meets is kept until order_meets is
    // called.
    if (meet.defining) expected.push_back(meet);
  }
  // Without this check two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(session.meets(), expected);
}

// Distance from the eye measured along the line of sight. With the eye at (0, 0, 5), the target at
// the origin and the point at (0, 0, 1), the dot product is 20 and the length 5, giving 4. Eye and
// target must differ, or the division is 0/0.
double depth_along(const geometry::Vec3& point, const geometry::Vec3& eye,
                   const geometry::Vec3& target) {
  const geometry::Vec3 view{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  const double length = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
  return ((point.x - eye.x) * view.x + (point.y - eye.y) * view.y + (point.z - eye.z) * view.z) /
         length;
}

TEST(TransformBegin, MeetsComeInViewOrderNearestFirst) {
  const application::Application work = work_of({test_support::brilliant_193()});
  TransformSession session = begun(work, TransformKind::center);
  // The copy is taken before order_meets rearranges the session's own list, so its indexes keep
  // their meaning below.
  const std::vector<authoring::StoneMeet> listed = session.meets();
  ASSERT_GT(listed.size(), 10U);
  const geometry::Vec3 eye{3.0, -2.0, 5.0};
  const geometry::Vec3 target{0.0, 0.0, 0.0};
  session.order_meets(eye, target, false);

  std::vector<geometry::Vec3> positions;
  for (const authoring::StoneMeet& meet : listed) positions.push_back(meet.position);
  // The result holds indexes into `listed`, which `positions` follows one for one. The comparison
  // by facets settles the order of meets the view alone does not separate.
  const std::vector<std::uint64_t> order = viewport::order_by_view(
      positions, eye, target, false,
      [&](std::uint64_t a, std::uint64_t b) { return listed[a].facets < listed[b].facets; });
  ASSERT_EQ(session.meets().size(), listed.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(session.meets()[i], listed[order[i]]);
  // A second check that does not lean on the viewport's sorting: depth may not fall from one meet
  // to the next, apart from rounding.
  for (std::size_t i = 1; i < session.meets().size(); ++i) {
    EXPECT_LE(depth_along(session.meets()[i - 1].position, eye, target),
              depth_along(session.meets()[i].position, eye, target) + 1e-9);
  }

  // In perspective the nearest meet to the eye comes first.
  session.order_meets(eye, target, true);
  // In perspective the measure is the straight distance to the eye, not the depth along the view,
  // so a meet far off to the side counts as farther.
  const auto distance = [&](const authoring::StoneMeet& meet) {
    const geometry::Vec3& p = meet.position;
    return std::hypot(p.x - eye.x, p.y - eye.y, p.z - eye.z);
  };
  for (const authoring::StoneMeet& meet : session.meets()) {
    EXPECT_LE(distance(session.meets().front()), distance(meet) + 1e-9);
  }
}

// Ordering is no staging: with an empty list it must neither fail nor draw a new evaluation
// number.
TEST(TransformBegin, OrderingNoMeetsChangesNothing) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::gear);
  const std::uint64_t evaluation = session.evaluation();
  session.order_meets({0.0, 0.0, 5.0}, {0.0, 0.0, 0.0}, true);
  EXPECT_TRUE(session.meets().empty());
  EXPECT_EQ(session.evaluation(), evaluation);
}

TEST(TransformStale, ANewRevisionGenerationOrAGoneDesignMakesTheSessionStale) {
  application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::stretch, 3);
  EXPECT_FALSE(stale(session, work, 3));
  // The revision and design still match here, so the generation alone makes the session stale.
  EXPECT_TRUE(stale(session, work, 4));

  TransformSettings settings = session.settings();
  settings.ratio = 1.25;
  session.stage(work, settings, "setRatio");
  ASSERT_TRUE(session.appliable());
  EXPECT_FALSE(stale(session, work, 3)) << "staging changes nothing in the Work";

  // The same revision in a Work without the design.
  domain::Design other = test_support::round_design();
  const application::Application elsewhere = work_of({other});
  // The revisions must be equal, and the generation passed is the session's own. The missing
  // design is then the one thing left that can make the session stale.
  ASSERT_EQ(elsewhere.revision(), work.revision());
  EXPECT_TRUE(stale(session, elsewhere, 3));

  // Applying the session's own request raises the revision too, so a session does not outlive its
  // own apply and a new one must be opened.
  ASSERT_TRUE(work.dispatch(session.staged()->request));
  EXPECT_TRUE(stale(session, work, 3));
}

}  // namespace
}  // namespace orvel::shell
