// Locking the mast to meets, corners and edges of the live stone, and picking what to lock to.

#include <set>

#include "authoring/live_facet/live_stone_fixture.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {
namespace {

using namespace fixture;

// ---------------------------------------------------------------------------
// Locks

TEST(LiveStone, LockRefusalsNameWhatIsWrong) {
  // The meet is found by position, not by vertex number, so the test does not depend on the order
  // in which the solid lists its vertices.
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const std::uint64_t a = meet_where(live, [](const geometry::Vec3& p) {
    return p.z > 0.2 && radius_of(p) > 0.3 && std::abs(azimuth_of(p)) < degrees(20);
  });
  const geometry::Vec3 pa = live.vertices()[a].position;
  // kPi / 4 is one eighth of a full turn, and the mast was made with 8, so this meet is reached by
  // another copy of the same facet that reaches a.
  const std::uint64_t eighth_turn = meet_at(live, turned(pa, kPi / 4));
  // A meet off the base facet at another height: no copy of a.
  const std::uint64_t elsewhere = meet_where(live, [&](const geometry::Vec3& p) {
    return std::abs(azimuth_of(p) - kPi / 2) < degrees(30) && std::abs(p.z - pa.z) > 0.01 &&
           p.z > 0.2;
  });

  // The last argument lifts the rule that a meet must lie at the facet's present depth, which is
  // tested further down. Here it keeps depth from being the reason for a refusal.
  const base::Expected<authoring::LockPlacement> first = live.place_meet(mast, a, true);
  ASSERT_TRUE(first);
  // The lock holds the meet's anchor and not its vertex number, and it starts as a hand lock.
  // Nothing is reported as replaced because the mast held no landing lock.
  EXPECT_EQ(first->mast.locks,
            (std::vector<authoring::MastLock>{{*live.anchor(a), LockState::hand}}));
  EXPECT_FALSE(first->replaced);

  // Locking the same meet again and locking a turned copy of it are both refused, but with
  // separate codes, so a caller can tell a repeat from a symmetric copy.
  expect_refusal(live.place_meet(first->mast, a, true), "live_facet_point_already_locked");
  expect_refusal(live.place_meet(first->mast, eighth_turn, true), "live_facet_point_copy_of_lock",
                 "1");

  // Where two locks solve the index both must lie on the base facet.
  Mast solving_index = first->mast;
  // The mast already holds one lock, so the next one makes two and brings the index solve into
  // play. That is when the base facet rule applies.
  solving_index.two_point_solve = authoring::TwoPointSolve::index;
  expect_refusal(live.place_meet(solving_index, elsewhere, true),
                 "live_facet_point_off_base_facet");
  // The same meet is accepted on the mast whose solve was left as it was, so the refusal above
  // comes from the solve mode and not from the point.
  EXPECT_TRUE(live.place_meet(first->mast, elsewhere, true));
  // The roles are now reversed: the lock already held is the one off the base facet, while the new
  // point a is the same meet that locked without trouble before. The refusal must therefore blame
  // the existing lock, under its own code.
  Mast off_first = authoring::moved(mast);
  off_first.locks = {{*live.anchor(elsewhere), LockState::hand}};
  off_first.two_point_solve = authoring::TwoPointSolve::index;
  expect_refusal(live.place_meet(off_first, a, true), "live_facet_lock_off_base_facet", "1");

  // The three locks are pushed straight into the list, past the placing checks, to reach the
  // limit. Meets, typed points and edge points must each refuse a fourth hand lock.
  Mast three = mast;
  for (const double x : {0.1, 0.2, 0.3})
    three.locks.push_back({domain::FixedPoint{x, 0.0, 0.4}, LockState::hand});
  expect_refusal(live.place_meet(three, a, true), "live_facet_too_many_locks");
  expect_refusal(live.place_point(three, domain::FixedPoint{0.4, 0.0, 0.4}),
                 "live_facet_too_many_locks");
  expect_refusal(live.place_edge(three, a, eighth_turn, 0.5), "live_facet_too_many_locks");
  // After the push and the erase the list still has three entries, 0.2 and 0.3 by hand and 0.5 as
  // a landing. Only two are hand locks, so one more point fits.
  three.locks.push_back({domain::FixedPoint{0.5, 0.0, 0.4}, LockState::landing});
  three.locks.erase(three.locks.begin());  // a landing lock does not count
  EXPECT_TRUE(live.place_point(three, domain::FixedPoint{0.6, 0.0, 0.4}));

  // Only the meets at the facet's present depth, unless asked anywhere.
  const authoring::MeetDepths depths = live.meet_depths(mast);
  // The next check rests on this: a lies at the mast's own depth, so it can be locked even with
  // the last argument false.
  ASSERT_NEAR(depths.depth_of(a), mast.depth, kTolerance);
  EXPECT_TRUE(live.place_meet(mast, a, false));
  // The predicate receives only a position, so meet_at turns it back into a vertex number before
  // the depth is looked up. The margin of 1e-3 keeps out meets that merely differ by rounding.
  const std::uint64_t deeper = meet_where(live, [&](const geometry::Vec3& p) {
    return p.z > 0.2 && depths.depth_of(meet_at(live, p)) < mast.depth - 1e-3;
  });
  expect_refusal(live.place_meet(mast, deeper, false), "live_facet_meet_not_on_facet");
  EXPECT_TRUE(live.place_meet(mast, deeper, true));
  // Moving the facet to that meet's depth makes the refused call succeed with the same arguments,
  // so depth alone decided it.
  Mast resting = mast;
  resting.depth = depths.depth_of(deeper);
  EXPECT_TRUE(live.place_meet(resting, deeper, false));
  // vertices().size() is the first number past the end. Passing true waives the depth rule but not
  // the need for the meet to exist.
  expect_refusal(live.place_meet(mast, live.vertices().size(), true),
                 "live_facet_meet_not_on_facet");

  // Edge points.
  for (const double ratio : {-0.1, 1.1, std::nan("")}) {
    // A ratio must lie between 0 and 1. NaN is tried as well because it compares false with
    // everything, so a check for "below 0 or above 1" would let it through.
    const base::Expected<domain::ConstructionPoint> point = live.between(a, eighth_turn, ratio);
    ASSERT_FALSE(point) << ratio;
    EXPECT_EQ(point.error().front().code, "live_facet_invalid_edge_point");
  }
  // An edge needs two different ends that both exist.
  EXPECT_FALSE(live.between(a, a, 0.5));
  EXPECT_FALSE(live.between(a, live.vertices().size(), 0.5));
  // Both limits are allowed, and the result stays a BetweenPoint even when it coincides with an
  // end. It names the defining facets of the two ends instead of storing coordinates.
  for (const double ratio : {0.0, 1.0}) {
    const base::Expected<domain::ConstructionPoint> point = live.between(a, eighth_turn, ratio);
    ASSERT_TRUE(point) << ratio;
    EXPECT_EQ(*point,
              (domain::ConstructionPoint{domain::BetweenPoint{
                  *live.vertices()[a].defining, *live.vertices()[eighth_turn].defining, ratio}}));
  }
  const base::Expected<authoring::LockPlacement> on_edge =
      live.place_edge(mast, a, eighth_turn, 0.25);
  ASSERT_TRUE(on_edge);
  EXPECT_TRUE(std::holds_alternative<domain::BetweenPoint>(on_edge->mast.locks.back().point));

  // A point whose facet would pass through the centre.
  const std::uint64_t low = meet_where(live, [](const geometry::Vec3& p) { return p.z < -0.5; });
  // With ratio 0 the point is the first end, so the lock being tried is the culet itself; low only
  // completes the edge.
  const std::uint64_t culet =
      meet_where(live, [](const geometry::Vec3& p) { return radius_of(p) < 1e-9; });
  expect_refusal(live.place_edge(mast, culet, low, 0.0), "live_facet_point_wrong_side");

  // A typed point that does not evaluate is locked without the checks.
  const domain::ConstructionPoint nowhere =
      domain::MeetPoint{{domain::FacetReference{tier_id_for("none"), 1, 96},
                         domain::FacetReference{tier_id_for("none"), 2, 96},
                         domain::FacetReference{tier_id_for("none"), 3, 96}}};
  // The mast solves the index and already holds one lock, so a point that evaluates would have to
  // lie on the base facet. This one names a tier the stone does not have, and it is still added as
  // the second lock.
  const base::Expected<authoring::LockPlacement> typed = live.place_point(solving_index, nowhere);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->mast.locks.size(), 2u);
}

TEST(LiveStone, LandingRestsOnTheFirstNamedMeetAndLockingItKeepsIt) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::Landing landed = live.land(mast);
  EXPECT_FALSE(landed.on_blank);
  ASSERT_EQ(landed.mast.locks.size(), 1u);
  EXPECT_EQ(landed.mast.locks.front().state, LockState::landing);
  // The targets at the mast's depth come with the base facet's meets first, so the front one
  // predicts where the mast should land.
  const std::vector<authoring::MeetTarget> targets = live.meet_depths(mast).targets(mast.depth);
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(landed.mast.locks.front().point,
            domain::ConstructionPoint{*live.vertices()[targets.front().meet].defining});
  // A landing lock counts as a construction point just as a hand lock does, so one of them gives
  // the kind built from angle, index and one point.
  EXPECT_EQ(authoring::construction_for(landed.mast)->kind,
            domain::ConstructionKind::angle_index_point);

  // Locking the landing meet keeps it as a hand lock; locking another point
  // replaces it.
  const base::Expected<authoring::LockPlacement> same =
      live.place_meet(landed.mast, targets.front().meet, false);
  ASSERT_TRUE(same);
  // The list stays at one entry: the point is unchanged and only its state goes from landing to
  // hand. Since no point was lost, replaced stays empty.
  EXPECT_EQ(same->mast.locks,
            (std::vector<authoring::MastLock>{{landed.mast.locks.front().point, LockState::hand}}));
  EXPECT_FALSE(same->replaced);

  const domain::ConstructionPoint typed = domain::FixedPoint{0.2, 0.1, 0.5};
  const base::Expected<authoring::LockPlacement> other = live.place_point(landed.mast, typed);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->mast.locks, (std::vector<authoring::MastLock>{{typed, LockState::hand}}));
  // The dropped landing point is handed back, so the caller can tell which point the new lock
  // displaced.
  EXPECT_EQ(other->replaced, landed.mast.locks.front().point);

  // A mast with hand locks does not land.
  const authoring::Landing held = live.land(other->mast);
  // The whole mast is compared, so land must leave depth and locks as they were, not just avoid
  // adding a lock.
  EXPECT_EQ(held.mast, other->mast);
  EXPECT_FALSE(held.on_blank);
}

TEST(LiveStone, CornersOfTheBlankAreLockedByPosition) {
  const LiveStone live = live_of(fixture_stone(domain::TierKind::preform));
  // The blank's top lies at height 0.55 here; the 1e-9 allows for rounding in the computed
  // corners.
  const std::uint64_t corner =
      meet_where(live, [](const geometry::Vec3& p) { return p.z > 0.55 - 1e-9; });
  ASSERT_TRUE(live.on_blank(corner));
  const geometry::Vec3& p = live.vertices()[corner].position;
  // A corner of the blank is anchored by its coordinates, while the girdle meet below is anchored
  // by the facets that define it.
  EXPECT_EQ(live.anchor(corner), (domain::ConstructionPoint{domain::FixedPoint{p.x, p.y, p.z}}));
  const std::uint64_t girdle_top =
      meet_where(live, [](const geometry::Vec3& q) { return q.z > 0.3 && q.z < 0.54; });
  EXPECT_FALSE(live.on_blank(girdle_top));
  EXPECT_EQ(live.anchor(girdle_top),
            domain::ConstructionPoint{*live.vertices()[girdle_top].defining});
  // A number past the end gives false and an empty anchor instead of an error.
  EXPECT_FALSE(live.on_blank(live.vertices().size()));
  EXPECT_FALSE(live.anchor(live.vertices().size()));

  // A table facet resting on the blank's top reaches only its corners.
  const Mast table = live.new_mast(FacetSide::table, 0.0, 1);
  // The table's plane is level, so at the blank's top it touches corners only. Landing reports
  // on_blank and adds no lock, unlike a landing on a cut meet.
  const authoring::Landing landed = live.land(table);
  EXPECT_TRUE(landed.on_blank);
  EXPECT_TRUE(landed.mast.locks.empty());

  // An edge between two corners of the blank is locked where it lies.
  const std::uint64_t next = meet_where(
      live, [&](const geometry::Vec3& q) { return q.z > 0.55 - 1e-9 && apart(q, p) > 1e-3; });
  const Mast crown = live.new_mast(FacetSide::crown, degrees(45), 8);
  const base::Expected<authoring::LockPlacement> edge = live.place_edge(crown, corner, next, 0.5);
  ASSERT_TRUE(edge);
  const geometry::Vec3& q = live.vertices()[next].position;
  // The comparison has no tolerance, so the expected point is worked out as start plus difference
  // times ratio. Another form of the same sum could differ in the last bit.
  EXPECT_EQ(edge->mast.locks.back().point,
            (domain::ConstructionPoint{domain::FixedPoint{
                p.x + (q.x - p.x) * 0.5, p.y + (q.y - p.y) * 0.5, p.z + (q.z - p.z) * 0.5}}));
}

// ---------------------------------------------------------------------------
// Picking

TEST(LiveStone, PickCandidatesOfferOneMeetPerClassWithItsCopies) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::PickCandidates picked = live.pick_candidates(mast, {0, 0, 1});
  ASSERT_FALSE(picked.candidates.empty());
  // The pavilion's meets lie below the girdle: never offered to a crown facet.
  EXPECT_GT(picked.unoffered, 0u);

  // The slack grows with the size of the stone, so a meet at girdle height may sit a rounding
  // error below 0 and still count as crown.
  const double d = 10 * kTolerance * live.scale();
  // Candidates are ranked in three groups: 0 cuts and leaves away empty, 1 does not cut, 2 cuts
  // with something in away. The loop requires the rank never to fall, so 0, 0, 1, 2 passes and 0,
  // 2, 1 fails.
  const auto group = [](const PickCandidate& c) {
    return !c.outcome.cuts ? 1 : (c.outcome.away.empty() ? 0 : 2);
  };
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < picked.candidates.size(); ++i) {
    const PickCandidate& candidate = picked.candidates[i];
    EXPECT_GE(candidate.position.z, -d);
    EXPECT_EQ(candidate.position, live.vertices()[candidate.meet].position);
    EXPECT_EQ(candidate.outcome.facets, 8u);
    if (i > 0) {
      EXPECT_LE(group(picked.candidates[i - 1]), group(candidate));
    }
    // Its copies are the other seven turns of it by an eighth.
    EXPECT_EQ(candidate.copies.size(), radius_of(candidate.position) > 1e-6 ? 7u : 0u)
        << candidate.meet;
    for (const std::uint64_t copy : candidate.copies) {
      const geometry::Vec3& q = live.vertices()[copy].position;
      bool a_turn = false;
      // k starts at 1 because turn 0 is the candidate itself; the copy must match one of the other
      // seven turns.
      for (int k = 1; k < 8; ++k)
        a_turn = a_turn || apart(turned(candidate.position, k * kPi / 4), q) <= 1e-7;
      EXPECT_TRUE(a_turn) << candidate.meet << " " << copy;
    }
    // insert reports false for a number already in the set, so no meet may appear twice, whether
    // as a candidate or as a copy of one.
    EXPECT_TRUE(seen.insert(candidate.meet).second);
    for (const std::uint64_t copy : candidate.copies) EXPECT_TRUE(seen.insert(copy).second) << copy;
  }

  // A ray straight down onto an offered meet picks it; one that misses the
  // stone picks nothing.
  const std::size_t top =
      static_cast<std::size_t>(std::max_element(picked.candidates.begin(), picked.candidates.end(),
                                                [](const PickCandidate& a, const PickCandidate& b) {
                                                  return a.position.z < b.position.z;
                                                }) -
                               picked.candidates.begin());
  const geometry::Vec3 above = picked.candidates[top].position;
  // The result is a position in picked.candidates, not a vertex number. The highest candidate is
  // used so that no other offered meet lies above it on the ray.
  EXPECT_EQ(live.pick_ray(picked, {above.x, above.y, above.z + 5}, {0, 0, -1}), top);
  EXPECT_FALSE(live.pick_ray(picked, {10, 10, 10}, {0, 0, 1}));
  EXPECT_FALSE(
      live.pick_ray(authoring::PickCandidates{}, {above.x, above.y, above.z + 5}, {0, 0, -1}));

  // Seen from above, the culet is behind the stone; the top is not.
  const std::uint64_t culet =
      meet_where(live, [](const geometry::Vec3& p) { return radius_of(p) < 1e-9 && p.z < 0; });
  // The direction points from the stone towards the viewer: (0, 0, 1) is a view from above, which
  // hides the culet, and (0, 0, -1) is a view from below, which shows it.
  EXPECT_TRUE(live.behind(culet, {0, 0, 1}));
  EXPECT_FALSE(live.behind(culet, {0, 0, -1}));
}

// Crown and pavilion mains at one angle meet on the girdle line, at height
// 0: those meets belong to both halves and are offered to a mast of either;
// what lies wholly on the other half is not.
TEST(LiveStone, PickCandidatesOfferTheMeetsAtGirdleHeightToBothHalves) {
  // With both mains at 45 degrees and offset 1, a crown facet and the pavilion facet under it
  // satisfy r sin 45 + z cos 45 = 1 and r sin 45 - z cos 45 = 1. They cross at z = 0 and r of
  // about 1.414, leaving no girdle band.
  const domain::Design knife_edge =
      design_of("knife-edge", {orbit_tier("pavilion", FacetSide::pavilion, degrees(45), 1.0, 96, 8),
                               orbit_tier("crown", FacetSide::crown, degrees(45), 1.0, 96, 8),
                               listed_tier("table", FacetSide::table, 0.0, 0.6, {96})});
  const LiveStone live = live_of(knife_edge);
  const double d = 10 * kTolerance * live.scale();
  std::size_t at_girdle = 0;
  for (const geometry::Vertex& corner : live.solid().vertices) {
    if (std::abs(corner.position.z) <= 1e-12) ++at_girdle;
  }
  // Without a vertex at height 0 the loop below would fail for a reason that has nothing to do
  // with picking, so the design is checked first.
  ASSERT_GT(at_girdle, 0u);
  for (const FacetSide side : {FacetSide::crown, FacetSide::pavilion}) {
    SCOPED_TRACE(side == FacetSide::crown ? "crown" : "pavilion");
    const Mast mast = live.new_mast(side, degrees(30), 8);
    const authoring::PickCandidates picked =
        live.pick_candidates(mast, {0, 0, side == FacetSide::crown ? 1.0 : -1.0});
    bool girdle_offered = false;
    for (const PickCandidate& candidate : picked.candidates) {
      const double z = candidate.position.z;
      if (std::abs(z) <= 1e-12) girdle_offered = true;
      if (side == FacetSide::crown) {
        // Each side is bounded only towards the other half, with the slack d, so meets at height 0
        // pass in both rounds.
        EXPECT_GE(z, -d);
      } else {
        EXPECT_LE(z, d);
      }
    }
    EXPECT_TRUE(girdle_offered);
  }
}

TEST(LiveStone, PickCandidatesLeaveOutTheClassesAlreadyLocked) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::PickCandidates before = live.pick_candidates(mast, {0, 0, 1});
  const PickCandidate& chosen = before.candidates.front();
  const base::Expected<authoring::LockPlacement> locked = live.place_meet(mast, chosen.meet, true);
  ASSERT_TRUE(locked);
  const authoring::PickCandidates after = live.pick_candidates(locked->mast, {0, 0, 1});
  for (const PickCandidate& candidate : after.candidates) {
    EXPECT_NE(candidate.meet, chosen.meet);
    for (const std::uint64_t copy : chosen.copies) EXPECT_NE(candidate.meet, copy);
  }
  // The locked class leaves both tallies, so the sum falls by one and not by its number of meets:
  // 5 offered and 12 unoffered would become 16 in all. The sum is compared because the new lock
  // may also move other classes between the two.
  EXPECT_EQ(after.unoffered + after.candidates.size(),
            before.unoffered + before.candidates.size() - 1);
}

}  // namespace
}  // namespace orvel::authoring
