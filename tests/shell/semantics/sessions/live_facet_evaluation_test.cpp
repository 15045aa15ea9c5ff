// Evaluating a mast: each path of `set_mast`, what a failed evaluation keeps,
// and the draft a re-placed tier sends.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell {
namespace {

using domain::FacetSide;
using test_support::degrees;
using test_support::orbit_tier;
using test_support::tier_id_for;
using testing::opened;
using testing::own_refusal;

// The stages at which an evaluation can end, in the order they are reached: folding, the depth
// check, the preview, then success. `snapped` is also a success, but one where the placed tier
// differs slightly from the mast that was given.
enum class Outcome { fold_refused, depth_refused, preview_refused, evaluated, snapped };

// The opening mast typed 5.0 deep and locked on the first target's meet,
// which the lock then solves the depth through.
authoring::Mast locked_on_first_target(const LiveFacetSession& session) {
  // The session must show a target when this is called, since its meet is read without a check.
  authoring::Mast mast = session.mast();
  // The typed depth lies far from the meet, so a solved depth can be told apart from one that was
  // merely kept.
  mast.depth = 5.0;
  base::Expected<authoring::LockPlacement> locked =
      session.stone().place_meet(mast, session.target()->meet, true);
  if (!locked) throw std::runtime_error("the first target cannot be locked");
  return locked->mast;
}

TEST(LiveFacetEvaluation, EachPathStagesWhatItShould) {
  using Mast = authoring::Mast;
  // `change` also receives the session because the lock row needs its stone and its current
  // target; the other rows touch only the mast.
  struct Case {
    std::string label;
    std::function<void(Mast&, const LiveFacetSession&)> change;
    Outcome outcome;
  };
  const std::vector<Case> cases{
      {"a lock through the centre cannot be solved",
       [](Mast& m, const auto&) {
         m.locks.push_back({domain::FixedPoint{0.0, 0.0, 0.0}});
       },
       Outcome::fold_refused},
      {"depth 0", [](Mast& m, const auto&) { m.depth = 0.0; }, Outcome::depth_refused},
      {"a negative depth", [](Mast& m, const auto&) { m.depth = -0.25; }, Outcome::depth_refused},
      {"an index off the gear", [](Mast& m, const auto&) { m.indexes = {200}; },
       Outcome::preview_refused},
      {"a little deeper", [](Mast& m, const auto&) { m.depth *= 0.97; }, Outcome::evaluated},
      {"locked on the first target, the depth typed far off",
       [](Mast& m, const LiveFacetSession& s) { m = locked_on_first_target(s); },
       Outcome::evaluated},
      {"a hair off parallel to the crown mains",
       [](Mast& m, const auto&) {
         m.fold = 4;
         m.angle = degrees(42.0) + 1e-10;
         m.turn = 1e-10;
         m.depth = 0.95;
       },
       Outcome::snapped},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row opens its own session, so the target, edge and ratio left by one row cannot help
    // the next one pass.
    application::Application work = testing::starter_work();
    LiveFacetSession session = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
    ASSERT_TRUE(session.target().has_value());
    authoring::Mast given = session.mast();
    // The change has to run before another target is selected. The lock row reads
    // `session.target()`, and after `select_target(2)` it would lock on the third target instead
    // of the first.
    c.change(given, session);
    // Moving to the third target, stepping to an edge and setting a ratio of 0.25 gives the
    // session choices that the evaluation could lose. The edge and ratio are expected to survive,
    // while the target is expected to return to the first one.
    session.select_target(2);
    ASSERT_TRUE(session.next_edge());
    const std::optional<LiveEdge> edge = session.edge();
    session.set_edge_ratio(0.25);
    const std::uint64_t before = session.evaluation();

    session.set_mast(work, given);

    // These checks come before the outcomes part, so they hold for failures too: the evaluation
    // count rises, and the name, edge and ratio stay.
    EXPECT_GT(session.evaluation(), before);
    EXPECT_EQ(session.name(), "Crown 2");
    EXPECT_EQ(session.edge(), edge);
    EXPECT_EQ(session.edge_ratio(), 0.25);
    if (c.outcome == Outcome::fold_refused) {
      ASSERT_FALSE(session.live().has_value());
      EXPECT_EQ(session.live().error(), session.stone().fold(given).error());
      // When folding fails there is no folded mast to stage, so the mast exactly as given stays in
      // the session. Later failures keep the folded one instead.
      EXPECT_TRUE(session.mast() == given);
      continue;
    }
    // Folding the same mast separately gives the expected value for the later stages, including
    // any depth that a lock solved.
    const base::Expected<authoring::Mast> folded = session.stone().fold(given);
    ASSERT_TRUE(folded.has_value());
    if (c.outcome == Outcome::depth_refused) {
      ASSERT_FALSE(session.live().has_value());
      // This refusal carries the session's own code; the fold and preview refusals are passed on
      // from the stone and from the Work.
      EXPECT_EQ(session.live().error(), own_refusal("live_facet_depth_not_positive"));
      EXPECT_TRUE(session.mast() == *folded);
      continue;
    }
    if (c.outcome == Outcome::preview_refused) {
      ASSERT_FALSE(session.live().has_value());
      // The same new tier is previewed by hand, drafted from the folded mast, so the session's
      // error can be compared with the Work's own answer rather than with a code fixed here.
      const base::Expected<application::AuthoringPreview> refused = work.preview(
          application::AddTier{session.design_id(), session.draft_for(*folded), std::nullopt});
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(session.live().error(), refused.error());
      EXPECT_TRUE(session.mast() == *folded);
      continue;
    }

    ASSERT_TRUE(session.live().has_value());
    const LiveState& state = *session.live();
    const domain::Tier& placed = state.tier();
    EXPECT_EQ(placed.id, state.tier_id);
    EXPECT_EQ(placed.name, "Crown 2");
    // After a success the mast is read back from the placed tier, not left as folded. Angle,
    // indexes, turn and depth must therefore match the tier exactly, while the locks still come
    // from the folded mast.
    EXPECT_EQ(session.mast().angle, placed.generator.mast_angle_radians);
    EXPECT_EQ(session.mast().indexes, domain::notches(placed.generator.listing));
    EXPECT_EQ(session.mast().turn, domain::generator_turn(placed));
    EXPECT_EQ(session.mast().depth, placed.generator.offset);
    EXPECT_EQ(session.mast().locks, folded->locks);
    // The stored draft must match the mast after the read-back, otherwise the tier sent later
    // would differ from the one shown.
    EXPECT_EQ(state.draft, session.draft_for(session.mast()));
    if (c.outcome == Outcome::snapped) {
      // The preview laid the tier exactly parallel to the crown mains.
      EXPECT_EQ(session.mast().angle, degrees(42.0));
      // Both comparisons are exact, so the 1e-10 added to the angle and to the turn must be gone,
      // not just small.
      EXPECT_EQ(session.mast().turn, 0.0);
    }
    // Assessing the staged design and solid again must give the stored assessment, which ties the
    // list of touched meets to this very solid.
    EXPECT_EQ(state.assessment, session.stone().assess(state.design, *state.solid, state.tier_id));
    // The third target was selected earlier, so finding the first one here shows that a success
    // resets the choice. A tier that touches no meet has no target at all.
    if (state.assessment.touched.empty()) {
      EXPECT_EQ(session.target(), std::nullopt);
    } else {
      EXPECT_EQ(session.target(), state.assessment.touched.front());
    }
  }
}

// A refused preview still stages the folded mast: here the lock has solved
// the depth before the preview refuses a new tier without a name.
TEST(LiveFacetEvaluation, RefusedPreviewKeepsTheFoldedMast) {
  application::Application work = testing::starter_work();
  LiveFacetSession session = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  const authoring::Mast locked = locked_on_first_target(session);
  const base::Expected<authoring::Mast> folded = session.stone().fold(locked);
  ASSERT_TRUE(folded.has_value());
  // This guards the final check: if folding left the depth at 5.0, keeping the given mast and
  // keeping the folded one would look the same.
  ASSERT_NE(folded->depth, 5.0);

  // The empty name must be in place before `set_mast`, because the draft that is previewed takes
  // its name from the session.
  session.set_name("");
  session.set_mast(work, locked);
  ASSERT_FALSE(session.live().has_value());
  EXPECT_TRUE(session.mast() == *folded);
}

// The lock solves the depth: the staged mast rests on the locked meet,
// not at the depth typed.
TEST(LiveFacetEvaluation, SolvedDepthComesBackIntoTheMast) {
  application::Application work = testing::starter_work();
  LiveFacetSession session = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  // The opening mast already touches the first target, so its depth is the one that solving
  // through that meet should find again.
  const double resting = session.mast().depth;
  session.set_mast(work, locked_on_first_target(session));
  ASSERT_TRUE(session.live().has_value());
  // The typed 5.0 must be replaced by the resting depth. The tolerance of 1e-9 allows for rounding
  // in the solve, whereas the draft's offset must equal the mast's depth exactly.
  EXPECT_NEAR(session.mast().depth, resting, 1e-9);
  EXPECT_EQ(session.live()->draft.offset, session.mast().depth);
  ASSERT_TRUE(session.live()->draft.construction.has_value());
  // One lock on the mast becomes one point in the draft's construction.
  EXPECT_EQ(session.live()->draft.construction->points.size(), 1u);
}

// A failed evaluation shows no target and no next edge but keeps the target
// index and the edge; the next success starts again at the first target and
// still holds the edge.
TEST(LiveFacetEvaluation, FailureKeepsTargetIndexAndEdgeUntilTheNextSuccess) {
  application::Application work = testing::starter_work();
  LiveFacetSession session = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  const authoring::Mast opening = session.mast();
  ASSERT_TRUE(session.live().has_value());
  // The list is copied because the coming evaluations replace the live state that holds it.
  const std::vector<authoring::MeetTarget> targets = session.live()->assessment.touched;
  // At least three targets are needed for index 2 to be valid, both in the selection and in the
  // look-up below.
  ASSERT_GE(targets.size(), 3u);
  session.select_target(2);
  ASSERT_TRUE(session.next_edge());
  const std::optional<LiveEdge> edge = session.edge();
  ASSERT_EQ(edge->first, targets[2].meet);

  authoring::Mast flat = opening;
  // A depth of 0 is refused, which leaves the session without a live state.
  flat.depth = 0.0;
  session.set_mast(work, flat);
  EXPECT_EQ(session.target(), std::nullopt);
  EXPECT_FALSE(session.next_edge());
  // Moving between targets while nothing is live must not disturb the edge that is held.
  session.next_target();
  session.select_target(1);
  EXPECT_EQ(session.edge(), edge);

  session.set_mast(work, opening);
  ASSERT_TRUE(session.live().has_value());
  EXPECT_EQ(session.live()->assessment.touched, targets);
  // The target is the first one again, neither the third chosen before the failure nor the second
  // asked for during it.
  EXPECT_EQ(session.target(), targets[0]);
  EXPECT_EQ(session.edge(), edge);
}

// Builds a meet from three facets, each given as a tier key and an index. The gear is fixed at 96,
// so the indexes suit only tiers cut on that gear, such as those of `break_stone`.
domain::MeetPoint meet_of(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib,
                          const char* c, std::uint32_t ic) {
  return {{domain::FacetReference{tier_id_for(a), ia, 96},
           domain::FacetReference{tier_id_for(b), ib, 96},
           domain::FacetReference{tier_id_for(c), ic, 96}}};
}

// Pavilion, girdle, crown and table, and eight crown "break" facets at 30°
// placed through a meet of two crown facets and the girdle.
domain::Design break_stone(domain::Construction construction) {
  // Index 6 with a fold of 8 steps by 96 / 8 = 12, so the facets lie at 6, 18, 30 and so on,
  // midway between the crown facets at 96, 12 and 24. The first one faces the meet of crown 96,
  // crown 12 and girdle 6.
  domain::Tier cut_break = orbit_tier("break", FacetSide::crown, degrees(30.0), 0.9, 6, 8);
  // The kind and the instruction are set so that the draft test can see both carried over from the
  // tier being edited.
  cut_break.kind = domain::TierKind::float_;
  cut_break.authored_instruction = "Cut to the crown meet";
  cut_break.generator.construction = std::move(construction);
  return test_support::design_of(
      "breaks", {orbit_tier("pavilion", FacetSide::pavilion, degrees(42.0), 1.0, 96, 8),
                 orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
                 orbit_tier("crown", FacetSide::crown, degrees(40.0), 1.0, 96, 8),
                 test_support::listed_tier("table", FacetSide::table, 0.0, 0.55, {96}), cut_break});
}

// A construction through a single meet with `held` set and the branch at 0.
domain::Construction held_construction() {
  return {domain::ConstructionKind::angle_index_point,
          true,
          {meet_of("crown", 96, "crown", 12, "girdle", 6)},
          0};
}

// A held construction of the re-placed tier is carried into the draft with
// the events noted so far, up to the one that removes it.
TEST(LiveFacetDraft, HeldConstructionFollowsTheNotedEvents) {
  using Event = domain::ConstructionEvent;
  domain::Construction following = held_construction();
  // Expected result of following again: the points and the branch stay, and only `held` is
  // cleared.
  following.held = false;
  struct Case {
    std::string label;
    std::vector<Event> events;
    std::optional<domain::Construction> construction;
  };
  // The order of events matters. Typing the depth, or typing the angle while held, removes the
  // construction, and following again afterwards does not bring it back. If following again comes
  // first, `held` is cleared and later typed angles leave the construction in place. Typed indexes
  // leave it as it was.
  const std::vector<Case> cases{
      {"none noted", {}, held_construction()},
      {"indexes typed", {Event::indexes_set}, held_construction()},
      {"depth typed", {Event::offset_set}, std::nullopt},
      {"angle typed, then followed again", {Event::angle_set, Event::follow_again}, std::nullopt},
      {"followed again, then angle typed", {Event::follow_again, Event::angle_set}, following},
      {"followed again, then angle typed twice", {Event::follow_again, Event::angle_set, Event::angle_set},
       following},
      {"indexes typed twice, then depth", {Event::indexes_set, Event::indexes_set, Event::offset_set}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Noted events add up within a session, so each row needs a new one.
    application::Application work = testing::work_of({break_stone(held_construction())});
    LiveFacetSession session = opened(LiveFacetSession::begin_edit(work, tier_id_for("break"), 1));
    // A held construction does not open as locks on the mast. With no locks, a construction in the
    // draft can only have been carried over from the tier.
    ASSERT_TRUE(session.mast().locks.empty());
    for (const Event event : c.events) session.note(event);
    const application::TierDraft draft = session.draft_for(session.mast());
    EXPECT_EQ(draft.construction, c.construction);
    EXPECT_EQ(draft.kind, domain::TierKind::float_);
    EXPECT_EQ(draft.instruction, "Cut to the crown meet");
    EXPECT_EQ(draft.name, "break");
  }
}

// Re-placing a tier on the very points it was cut through keeps the
// solution it was cut with; other points start from the first solution.
TEST(LiveFacetDraft, SamePointsKeepTheBranch) {
  // The branch is -1 so that keeping it can be told from falling back to 0.
  const domain::Construction two_points{domain::ConstructionKind::angle_two_points,
                                        false,
                                        {meet_of("crown", 96, "crown", 12, "girdle", 6),
                                         meet_of("crown", 12, "crown", 24, "girdle", 12)},
                                        -1};
  application::Application work = testing::work_of({break_stone(two_points)});
  const LiveFacetSession session =
      opened(LiveFacetSession::begin_edit(work, tier_id_for("break"), 1));
  const authoring::Mast opening = session.stone().edit_mast();
  // This construction is not held, so its two points open as two locks, unlike the held one in the
  // test above.
  ASSERT_EQ(opening.locks.size(), 2u);

  // The same two points in the other order count as different points, so the branch falls back to
  // 0 just as it does when one point is removed.
  authoring::Mast reversed = opening;
  std::swap(reversed.locks[0], reversed.locks[1]);
  authoring::Mast single = opening;
  single.locks.pop_back();
  const std::vector<std::pair<authoring::Mast, std::int8_t>> cases{
      {opening, -1}, {reversed, 0}, {single, 0}};
  for (const auto& [mast, branch] : cases) {
    const application::TierDraft draft = session.draft_for(mast);
    ASSERT_TRUE(draft.construction.has_value());
    EXPECT_EQ(draft.construction->branch, branch);
    // The points follow the locks of the mast passed in, giving two, two and one, and not the
    // construction the tier was opened with.
    EXPECT_EQ(draft.construction->points.size(), mast.locks.size());
  }
}

}  // namespace
}  // namespace orvel::shell
