// The live commands for locks, meet targets, edges and picking, through
// the model's dispatch.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_design_fixture.hpp"
#include "support/mutation.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;
using LiveLockSteps = testing::LiveSteps;

// An edge of the live stone whose two ends are named meets.
std::pair<std::uint64_t, std::uint64_t> livelock_named_edge(const authoring::LiveStone& stone) {
  // The ends of an edge in the solid are positions in this meet list, so the edge list and
  // vertices() have to come from the same stone.
  const std::vector<authoring::StoneMeet>& meets = stone.vertices();
  for (const geometry::Edge& edge : stone.solid().edges) {
    // Both ends are checked against the size of the list before either is used as a subscript. An
    // edge with one end that is not defining is passed over, so the numbers returned are ones a
    // command can name.
    if (edge.first < meets.size() && edge.second < meets.size() && meets[edge.first].defining &&
        meets[edge.second].defining) {
      // The first match wins, in the order of the solid's edge list, so the same stone gives the
      // same edge on each call.
      return {edge.first, edge.second};
    }
  }
  // A pair of equal ends stands for "none found", as no real edge joins a meet to itself. A caller
  // can tell by comparing the two numbers, as the edge point test below does before it uses them.
  return {0, 0};
}

// A ray straight down onto a crown meet.
std::string livelock_ray_onto(const geometry::Vec3& at) {
  // std::to_chars ignores the locale and writes a decimal point, which is the form pickRay reads
  // under de-DE as well. It also writes the shortest text that reads back as the same double, so
  // the ray does not drift off the meet by rounding.
  const auto text = [](double v) {
    char buffer[64];
    // The function adds no terminating zero, so the string is built from the range up to the
    // returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
  };
  // Three fields of origin, then three of direction. The origin sits 10 units above the meet and
  // the direction is straight down: a meet at (0.25, 0, 0.5) gives "0.25;0;10.5;0;0;-1".
  return text(at.x) + ";" + text(at.y) + ";" + text(at.z + 10.0) + ";0;0;-1";
}

// A new crown tier on the shared design, jumped onto its first meet (which
// holds a landing lock) and then onto the next, where it reaches meets.
void livelock_open(Workstation& w) {
  // The steps depend on their order: the tier must exist before its angle can be set, and the jump
  // looks for a meet at the angle set by then. The tests rely on the mast holding one lock in the
  // landing state afterwards, and those that need an empty mast send clearLocks next.
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}, {"liveFacet.jump", ""}});
}

// Each row gets its own workstation, runs its setup, keeps a copy of the mast and then sends one
// verb. A refusal must carry the expected code and details and leave the mast equal to the copy; a
// success is handed to the row's own check.
TEST(LiveLocks, TheLockAndTargetVerbsSetOrRefuseExactly) {
  // An empty code means the verb must succeed. An empty subject is not compared at all, while an
  // empty separator is compared and so demands that the refusal names none. The check is called
  // for succeeding rows alone, so refused rows leave it empty.
  struct Row {
    std::string label;
    NumericLocale locale;
    LiveLockSteps setup;
    std::string verb;
    std::string value;
    std::string code;
    std::string subject;
    std::string separator;  // the "separator" parameter, or ""
    // Here "before" is the mast after the setup steps and before the verb, so a check can tell
    // what the verb itself changed.
    std::function<void(const WorkstationModel&, const authoring::Mast& before)> check;
  };
  const NumericLocale en = NumericLocale::en_us;
  const NumericLocale de = NumericLocale::de_de;
  // With no value, lockMeet locks the meet the tier is on. The landing lock is gone afterwards,
  // which is what the row "no landing to keep" needs.
  const LiveLockSteps one_lock{{"liveFacet.lockMeet", ""}};
  const std::vector<Row> rows{
      {"an empty point is nothing", en, {}, "lockPoint", "", "", "", "",
       [](const WorkstationModel& m, const authoring::Mast& before) { EXPECT_EQ(m.live_facet()->mast(), before); }},
      {"two numbers are no point", en, {}, "lockPoint", "1,2", "invalid_live_facet_point", "1,2", "commas", {}},
      {"the separator named is the locale's", en, {}, "lockPoint", "1;2", "invalid_live_facet_point", "1;2", "commas",
       {}},
      {"de-DE names semicolons", de, {}, "lockPoint", "1;2", "invalid_live_facet_point", "1;2", "semicolons", {}},
      {"a coordinate too large to read", en, {}, "lockPoint", "1e400,0,0", "invalid_live_facet_point", "1e400,0,0",
       "commas", {}},
      // Read as numbers but too large for a coordinate to show again.
      {"a coordinate of 1e308", en, {}, "lockPoint", "1e308,0,0", "invalid_live_facet_point", "1e308,0,0", "commas",
       {}},
      {"a height of 1e60", en, {}, "lockPoint", "0,0,1e60", "invalid_live_facet_point", "0,0,1e60", "commas", {}},
      {"a coordinate of 1e308 in de-DE", de, {}, "lockPoint", "1e308; 0; 0", "invalid_live_facet_point",
       "1e308; 0; 0", "semicolons", {}},
      {"a lock number 0", en, one_lock, "unlock", "0", "invalid_live_facet_lock", "0", "", {}},
      {"a lock number past the last", en, one_lock, "unlock", "3", "invalid_live_facet_lock", "3", "", {}},
      {"unlock removes the last lock, a landing too", en, {}, "unlock", "", "", "", "",
       [](const WorkstationModel& m, const authoring::Mast& before) {
         // The opening jump left exactly one lock. With no number given unlock takes the last one,
         // here that landing lock, so the list goes from one to none.
         ASSERT_EQ(before.locks.size(), 1u);
         EXPECT_EQ(before.locks.front().state, authoring::LockState::landing);
         EXPECT_TRUE(m.live_facet()->mast().locks.empty());
       }},
      {"nothing to unlock", en, {{"liveFacet.clearLocks", ""}}, "unlock", "", "live_facet_nothing_locked", "", "", {}},
      {"a landing kept is a hand lock", en, {}, "keepLanding", "", "", "", "",
       [](const WorkstationModel& m, const authoring::Mast&) {
         // The mast held a landing lock before the verb; keeping it makes it count towards the
         // hand locks, which are limited to three.
         EXPECT_EQ(authoring::hand_locks(m.live_facet()->mast()), 1u);
       }},
      {"no landing to keep", en, one_lock, "keepLanding", "", "live_facet_nothing_locked", "", "", {}},
      {"a meet number with letters", en, {}, "lockMeet", "12a", "live_facet_meet_not_on_facet", "", "", {}},
      {"a meet off the facet", en, {}, "lockMeet", "100000", "live_facet_meet_not_on_facet", "", "", {}},
      {"an edge point of two fields", en, {}, "lockEdge", "3;7", "live_facet_invalid_edge_point", "3;7", "", {}},
      {"an edge of no numbers", en, {}, "pickEdge", "a;b", "live_facet_invalid_edge_point", "a;b", "", {}},
      {"no edge picked", en, {}, "lockEdge", "", "live_facet_no_edge_picked", "", "", {}},
      {"a whole edge ratio", en, {}, "setEdgeRatio", "1", "", "", "",
       [](const WorkstationModel& m, const authoring::Mast&) { EXPECT_EQ(m.live_facet()->edge_ratio(), 1.0); }},
      {"past the edge's end", en, {}, "setEdgeRatio", "1.5", "invalid_live_facet_edge_ratio", "1.5", "", {}},
      {"before the edge's start", en, {}, "setEdgeRatio", "-0.1", "invalid_live_facet_edge_ratio", "-0.1", "", {}},
      {"every meet listed", en, {}, "showAllMeets", "", "", "", "",
       [](const WorkstationModel& m, const authoring::Mast&) { EXPECT_TRUE(m.all_meets_shown()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A fresh workstation per row keeps the locks, the edge ratio and the picking state of one row
    // out of the next.
    Workstation w(testing::project_with({testing::live_design()}));
    // The locale is set before the verb is sent, since it decides both how a point is split and
    // which separator the refusal names: "1;2" is refused with "commas" in en-US and with
    // "semicolons" in de-DE.
    w.model.set_numeric_locale(row.locale);
    livelock_open(w);
    testing::live_run(w, row.setup);
    // This has to be a copy. A reference into the session would follow the change the verb makes,
    // and the comparison below would hold whatever happened.
    const authoring::Mast before = w.model.live_facet()->mast();
    const base::Expected<void> done = w.model.dispatch("liveFacet." + row.verb, row.value);
    // A failed assertion ends the test here, so the reads of done.error() below are reached only
    // when the command was refused as expected.
    ASSERT_EQ(testing::live_code(done), row.code);
    if (!row.code.empty()) {
      // Rows such as "a meet off the facet" leave the subject empty because they are about the
      // code alone.
      if (!row.subject.empty()) {
        EXPECT_EQ(done.error().front().subject, row.subject);
      }
      // The variable keeps its empty text when no parameter has the name "separator". A lock or
      // edge refusal that began to report one would therefore fail the comparison below.
      std::string separator;
      for (const base::DiagnosticParameter& parameter : done.error().front().parameters) {
        if (parameter.name == "separator") separator = parameter.value;
      }
      EXPECT_EQ(separator, row.separator);
      // A refused verb must not leave half a change behind, so the whole mast is compared and not
      // just its locks.
      EXPECT_EQ(w.model.live_facet()->mast(), before);
      continue;
    }
    if (row.check) row.check(w.model, before);
  }
}

// The last valid number is one less than the count and the count itself is the first refused: with
// four targets, "3" selects the last and "4" is refused. The refusal must leave the selection
// where it was, which the step after it shows.
TEST(LiveLocks, MeetTargetsAreCountedFromZero) {
  Workstation w(testing::project_with({testing::live_design()}));
  livelock_open(w);
  testing::live_run(w, {{"liveFacet.jump", ""}});
  // The targets are copied, as the commands below act on the session that owns the original list.
  const std::vector<authoring::MeetTarget> targets = w.model.live_facet()->live()->assessment.touched;
  // With a single target the last and the first would be the same, and the wrap at the end would
  // prove nothing.
  ASSERT_GE(targets.size(), 2u);
  const std::string last = std::to_string(targets.size() - 1);
  testing::live_run(w, {{"liveFacet.selectMeet", last}});
  EXPECT_EQ(w.model.live_facet()->target(), targets.back());
  const std::string past = std::to_string(targets.size());
  const base::Expected<void> refused = w.model.dispatch("liveFacet.selectMeet", past);
  EXPECT_EQ(testing::live_code(refused), "live_facet_meet_not_on_facet");
  EXPECT_EQ(refused.error().front().subject, past);
  // Stepping on from the last target wraps round to the first. Had the refused number moved the
  // selection, this step would not be sure to land there.
  testing::live_run(w, {{"liveFacet.nextMeet", ""}});
  EXPECT_EQ(w.model.live_facet()->target(), targets.front());
}

// The stone itself is asked where the lock belongs, and the command has to agree with it. The test
// thus holds no coordinates, and it stays valid if the edge found cannot be locked, as long as
// both sides refuse with the same code.
TEST(LiveLocks, AnEdgePointIsLockedWhereTheStoneSaysAndEndsOnItsLockRow) {
  Workstation w(testing::project_with({testing::live_design()}));
  livelock_open(w);
  const LiveFacetSession& live = *w.model.live_facet();
  const auto [from, to] = livelock_named_edge(live.stone());
  // Guards against the {0, 0} that the helper returns when the stone has no edge between two named
  // meets.
  ASSERT_NE(from, to);
  // This is worked out before the dispatch, because the command changes the very mast that is
  // passed in here.
  const base::Expected<authoring::LockPlacement> expected = live.stone().place_edge(live.mast(), from, to, 0.25);
  // The three fields are the two meet numbers and the ratio along the edge, for example
  // "3;7;0.25". Two fields alone are refused by lockEdge, as the table above shows.
  const std::string value = std::to_string(from) + ";" + std::to_string(to) + ";0.25";
  const base::Expected<void> done = w.model.dispatch("liveFacet.lockEdge", value);
  // Whether this edge can be locked depends on the geometry, so either outcome is accepted
  // provided the command and the stone agree.
  ASSERT_EQ(done.has_value(), expected.has_value());
  if (!expected) {
    EXPECT_EQ(done.error().front().code, expected.error().front().code);
    return;
  }
  EXPECT_EQ(w.model.live_facet()->mast().locks, expected->mast.locks);
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  // Lock rows are numbered from one, so the first lock on the mast has the row "lock.1".
  EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.lock.1");
}

// Three hand locks: a fourth is refused, and a typed angle keeps only the
// first lock and says how many it dropped. Two locks with the angle solved
// by them refuse a typed angle naming the two points.
TEST(LiveLocks, TypedValuesAgainstLockedPoints) {
  Workstation w(testing::project_with({testing::live_design()}));
  livelock_open(w);
  // The landing lock left by the opening jump is removed, so the loop's count of hand locks starts
  // from zero.
  testing::live_run(w, {{"liveFacet.clearLocks", ""}});
  for (std::uint64_t held = 1; held <= 3; ++held) {
    SCOPED_TRACE(held);
    // A successful lock ends picking, so pick has to be sent again for each point.
    testing::live_run(w, {{"liveFacet.pick", ""}, {"liveFacet.lockMeet", ""}});
    ASSERT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), held);
    // The refusal belongs to the state with two locks and an angle solved from them. It has to be
    // tested here inside the loop, since the third lock changes the answer: with three held the
    // same command is accepted and drops points instead.
    if (held == 2) {
      ASSERT_EQ(w.model.live_facet()->mast().two_point_solve, authoring::TwoPointSolve::angle);
      const base::Expected<void> refused = w.model.dispatch("liveFacet.setAngle", "40");
      ASSERT_EQ(testing::live_code(refused), "live_facet_angle_locked");
      ASSERT_EQ(refused.error().front().parameters.size(), 1u);
      EXPECT_EQ(refused.error().front().parameters.front().name, "point");
      // The value is the number of the second point as text, counted from one.
      EXPECT_EQ(refused.error().front().parameters.front().value, "2");
    }
  }
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.lock.3");
  // The limit is checked for a typed point and for a meet alike, so neither verb is a way round
  // it.
  EXPECT_EQ(testing::live_code(w.model.dispatch("liveFacet.lockPoint", "0.1,0.1,0.3")), "live_facet_too_many_locks");
  EXPECT_EQ(testing::live_code(w.model.dispatch("liveFacet.lockMeet", "")), "live_facet_too_many_locks");

  // The point is copied out because the typed angle below rewrites the lock list.
  const domain::ConstructionPoint first = w.model.live_facet()->mast().locks.front().point;
  // Three locks go in and one stays, so two are reported as dropped. The notice also carries the
  // mast that resulted, which ties it to that exact state.
  testing::live_run(w, {{"liveFacet.setAngle", "40"}});
  const authoring::Mast& mast = w.model.live_facet()->mast();
  ASSERT_EQ(mast.locks.size(), 1u);
  EXPECT_EQ(mast.locks.front().point, first);
  ASSERT_TRUE(w.model.point_dropped_shown().has_value());
  EXPECT_EQ(w.model.point_dropped_shown()->count, 2u);
  EXPECT_EQ(w.model.point_dropped_shown()->typed, "angle");
  EXPECT_EQ(w.model.point_dropped_shown()->mast, mast);

  // Typed indexes drop the points after the first the same way.
  for (int again = 0; again < 2; ++again) testing::live_run(w, {{"liveFacet.pick", ""}, {"liveFacet.lockMeet", ""}});
  // One lock survived the typed angle and two more were added, so the mast is full again and the
  // next typed value has two points to drop.
  ASSERT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 3u);
  testing::live_run(w, {{"liveFacet.stepIndex", "1"}});
  EXPECT_EQ(w.model.live_facet()->mast().locks.size(), 1u);
  ASSERT_TRUE(w.model.point_dropped_shown().has_value());
  EXPECT_EQ(w.model.point_dropped_shown()->count, 2u);
  EXPECT_EQ(w.model.point_dropped_shown()->typed, "index");
}

TEST(LiveLocks, PickingARayLocksTheMeetItHitsOrSaysItMissed) {
  // The whole sequence runs in both locales because a ray must be read the same way in each,
  // unlike a typed point.
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    SCOPED_TRACE(static_cast<int>(locale));
    Workstation w(testing::project_with({testing::live_design()}));
    w.model.set_numeric_locale(locale);
    livelock_open(w);
    // Without the landing lock, the single hand lock counted at the end can only come from the
    // ray.
    testing::live_run(w, {{"liveFacet.clearLocks", ""}, {"liveFacet.pick", ""}});
    ASSERT_TRUE(w.model.picking_shown().has_value());
    ASSERT_TRUE(w.model.scroll_requested().has_value());
    EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.offered");

    // Rays are always read with a decimal point.
    EXPECT_EQ(testing::live_code(w.model.dispatch("liveFacet.pickRay", "0;0;5;0;0")), "invalid_pick_ray");
    // Six fields, but the first uses a decimal comma. It is refused even in de-DE, where the comma
    // is the usual decimal sign.
    EXPECT_EQ(testing::live_code(w.model.dispatch("liveFacet.pickRay", "0,5;0;5;0;0;-1")), "invalid_pick_ray");
    // A well-formed ray that passes far outside the stone. Its fraction also shows that a decimal
    // point is accepted in de-DE. A miss is answered with a notice and picking goes on, whereas
    // malformed text gets an error code.
    testing::live_run(w, {{"liveFacet.pickRay", "100.5;100;10;0;0;-1"}});
    ASSERT_TRUE(w.model.picking_shown().has_value()) << "a miss keeps picking";
    ASSERT_TRUE(w.model.picking_notice_shown().has_value());
    EXPECT_EQ(w.model.picking_notice_shown()->code, "notice.pick_missed");
    EXPECT_EQ(w.model.picking_notice_shown()->text,
              "No meet there; still adding a meet. Click a ring, or press N for the next.");

    // Straight down onto an offered meet that faces up.
    const std::vector<authoring::PickCandidate>& offered = w.model.picking_shown()->candidates.candidates;
    // The ray comes from above, so the meet must lie above the plane z = 0. One on the lower half
    // could have the stone between it and the ray's origin.
    const auto up = std::find_if(offered.begin(), offered.end(),
                                 [](const authoring::PickCandidate& c) { return c.position.z > 0.0; });
    ASSERT_NE(up, offered.end());
    const base::Expected<void> hit = w.model.dispatch("liveFacet.pickRay", livelock_ray_onto(up->position));
    ASSERT_TRUE(hit) << testing::live_code(hit);
    EXPECT_FALSE(w.model.picking_shown().has_value());
    EXPECT_FALSE(w.model.picking_notice_shown().has_value()) << "a lock ends picking without a notice";
    EXPECT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 1u);
    ASSERT_TRUE(w.model.scroll_requested().has_value());
    EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.lock.1");
  }
}

TEST(LiveLocks, WhilePickingTheCursorAndEdgesMoveAndOnlyOfferedMeetsLock) {
  Workstation w(testing::project_with({testing::live_design()}));
  livelock_open(w);
  testing::live_run(w, {{"liveFacet.clearLocks", ""}, {"liveFacet.pick", ""}});
  // A copy, so the list can still be searched after the commands below have moved the cursor and
  // the highlight.
  const std::vector<authoring::PickCandidate> offered = w.model.picking_shown()->candidates.candidates;
  // With a single candidate the cursor would stay at 0 in both directions and the wrap could not
  // be seen.
  ASSERT_GE(offered.size(), 2u);
  // The cursor starts at 0, so one step back wraps to the last candidate and one step forward
  // returns to 0. With five offered it goes 0, 4, 0.
  testing::live_run(w, {{"liveFacet.nextMeet", "-1"}});
  EXPECT_EQ(w.model.picking_shown()->cursor, offered.size() - 1);
  testing::live_run(w, {{"liveFacet.nextMeet", ""}});
  EXPECT_EQ(w.model.picking_shown()->cursor, 0u);

  // The edges leaving the highlighted meet, to named meets, in ascending
  // order of their far ends, round again.
  const authoring::LiveStone& stone = w.model.live_facet()->stone();
  // The cursor is back at 0, so the first candidate is the highlighted meet whose edges are
  // walked.
  const std::uint64_t v = offered.front().meet;
  std::vector<std::uint64_t> named;
  for (const geometry::Edge& edge : stone.solid().edges) {
    // Takes the other end of an edge that touches v, and v itself as a mark for an edge that does
    // not. With v = 3, both (3, 7) and (7, 3) give 7, while (1, 2) gives 3 and is skipped below.
    const std::uint64_t far = edge.first == v ? edge.second : edge.second == v ? edge.first : v;
    if (far != v && far < stone.vertices().size() && stone.vertices()[far].defining) named.push_back(far);
  }
  std::sort(named.begin(), named.end());
  // std::unique removes neighbouring duplicates only, so the sort has to come first.
  named.erase(std::unique(named.begin(), named.end()), named.end());
  ASSERT_FALSE(named.empty());
  // Runs one step more than there are edges to see the wrap: with three ends the expected
  // positions are 0, 1, 2 and then 0 again.
  for (std::size_t step = 0; step <= named.size(); ++step) {
    SCOPED_TRACE(step);
    testing::live_run(w, {{"liveFacet.nextEdge", ""}});
    const std::optional<WorkstationModel::PointRef> shown = w.model.highlighted();
    ASSERT_TRUE(shown.has_value());
    // The highlight can be a meet or an edge. std::get_if gives null when it is not an edge, so a
    // wrong kind fails the assertion below instead of throwing.
    const auto* edge = std::get_if<WorkstationModel::EdgeRef>(&*shown);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->a, v);
    EXPECT_EQ(edge->b, named[step % named.size()]);
  }
  // Back on a meet, a meet nobody offers is refused and picking stays.
  testing::live_run(w, {{"liveFacet.nextMeet", ""}, {"liveFacet.nextMeet", "-1"}});
  // While picking, an unknown number is refused as not offered; outside picking the table above
  // expects "live_facet_meet_not_on_facet" for the same verb.
  const base::Expected<void> refused = w.model.dispatch("liveFacet.lockMeet", "999999");
  EXPECT_EQ(testing::live_code(refused), "live_facet_meet_not_offered");
  EXPECT_EQ(refused.error().front().subject, "999999");
  EXPECT_TRUE(w.model.picking_shown().has_value());
  // A meet a candidate gathers moves the cursor there and locks it.
  const auto gathers = std::find_if(offered.begin(), offered.end(),
                                    [](const authoring::PickCandidate& c) { return !c.copies.empty(); });
  ASSERT_NE(gathers, offered.end());
  // The number sent is that of a gathered copy and not the candidate's own, so the command has to
  // find the candidate that holds it.
  const base::Expected<void> locked = w.model.dispatch("liveFacet.lockMeet", std::to_string(gathers->copies.front()));
  ASSERT_TRUE(locked) << testing::live_code(locked);
  EXPECT_FALSE(w.model.picking_shown().has_value());
  EXPECT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 1u);
}

// The dispatcher does not keep picking for "pickEdge": a picked edge ends
// picking like any other command that succeeds, and forgets that edge.
TEST(LiveLocks, PickingAnEdgeWhilePickingEndsPicking) {
  Workstation w(testing::project_with({testing::live_design()}));
  livelock_open(w);
  testing::live_run(w, {{"liveFacet.clearLocks", ""}, {"liveFacet.pick", ""}});
  const auto [from, to] = livelock_named_edge(w.model.live_facet()->stone());
  // pickEdge takes the two meet numbers without a ratio, a form that lockEdge refuses.
  testing::live_run(w, {{"liveFacet.pickEdge", std::to_string(from) + ";" + std::to_string(to)}});
  EXPECT_FALSE(w.model.picking_shown().has_value());
  ASSERT_TRUE(w.model.picking_notice_shown().has_value());
  // Picking that ends this way leaves a notice, whereas a lock ends it silently, as the ray test
  // above checks.
  EXPECT_EQ(w.model.picking_notice_shown()->code, "notice.picking_stopped");
  EXPECT_EQ(w.model.live_facet()->edge(), std::nullopt);
}

TEST(LiveLocks, PickingThatOffersNothingIsRefusedAndNotLeftOn) {
  // A stone without a crown: on the crown half only the corners of the
  // table and the girdle, one class for a 16-fold tier, which a lock holds.
  domain::Design flat_top = test_support::design_of(
      "flat-top",
      {test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0, 96, 8),
       test_support::orbit_tier("girdle", domain::FacetSide::girdle, test_support::degrees(90.0), 1.0, 96, 16),
       test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.3, {96})});
  Workstation w(testing::project_with({flat_top}));
  // The fold is set before the jump, so the landing belongs to the 16-fold tier. keepLanding then
  // turns the landing into a hand lock, which holds the one class of corners before pick is asked
  // for.
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setFold", "16"}, {"liveFacet.jump", ""},
                   {"liveFacet.keepLanding", ""}});
  ASSERT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 1u);
  const base::Expected<void> refused = w.model.dispatch("liveFacet.pick", "");
  EXPECT_EQ(testing::live_code(refused), "live_facet_no_pick_candidate");
  // A refused pick must leave neither an open picking state without candidates nor a picked edge
  // behind.
  EXPECT_FALSE(w.model.picking_shown().has_value());
  EXPECT_EQ(w.model.live_facet()->edge(), std::nullopt);
}

// Values of live commands come from UI scripts and key bindings as text:
// damaged ones are refused in the model's own words and never leave the
// mast out of its bounds.
TEST(LiveLocks, DamagedCommandValuesAreRefusedOrKeepTheMastSound) {
  // The values are damaged; each goes to the verbs in turn, so every verb
  // reads damaged text.
  const std::vector<std::string> verbs{"setIndexes", "setIndex",  "stepIndex",  "setAngle",     "stepAngle",
                                       "setDepth",   "stepDepth", "setFold",    "setMirror",    "lockPoint",
                                       "lockEdge",   "pickEdge",  "unlock",     "selectMeet",   "setEdgeRatio",
                                       "pickRay",    "lockMeet",  "setName",    "setTwoPointSolve"};
  // These are well-formed values for the various verbs, used as the seeds that the mutations
  // damage. A seed is not tied to its own verb.
  const std::vector<std::string> fixtures{"3,27,51,75", "5",  "-4",  "41",         "0.1",         "0.9",
                                          "16",         "on", "0.1,0.2,0.3", "3;7;0.25", "3;7", "1",
                                          "0;0;5;0;0;-1", "12", "Stars", "index"};
  // One workstation serves all the inputs, so the effects of earlier values pile up and later ones
  // meet masts in many different states.
  Workstation w(testing::project_with({testing::live_design()}));
  std::size_t turn = 0;
  const std::size_t runs = test_support::mutation_runs(400);
  const std::size_t seen = test_support::run_mutations(fixtures, 0x11fe, runs, [&](std::string_view input) {
    // The session can be gone by the time an input arrives, so a new one is opened before the verb
    // is sent.
    if (w.model.live_facet() == nullptr) {
      ASSERT_TRUE(w.model.dispatch("liveFacet.new", "crown"));
    }
    // Now and then a pick, so that the picking forms read damaged values too.
    if (turn % 7 == 3 && !w.model.picking_shown()) (void)w.model.dispatch("liveFacet.pick", "");
    // The counter moves on here, once per input, and so deals out the verbs in rotation.
    const std::string& verb = verbs[turn++ % verbs.size()];
    const base::Expected<void> done = w.model.dispatch("liveFacet." + verb, std::string(input));
    if (!done) {
      // The list must hold something before front() is read on the next line.
      ASSERT_FALSE(done.error().empty()) << input;
      EXPECT_EQ(done.error().front().severity, base::Severity::error) << input;
    }
    const LiveFacetSession* live = w.model.live_facet();
    if (live == nullptr) return;
    const authoring::Mast& mast = live->mast();
    // The angle is in radians, so the upper bound is 90 degrees converted; the 1e-12 allows for
    // rounding at exactly 90.
    EXPECT_TRUE(mast.angle >= 0.0 && mast.angle <= 90.0 * 0.017453292519943295 + 1e-12) << input;
    EXPECT_TRUE(std::isfinite(mast.depth)) << input;
    for (const std::uint32_t index : mast.indexes) {
      // Indexes run from 1 up to the gear's own number, so 0 is out of bounds.
      EXPECT_TRUE(index >= 1 && index <= mast.gear) << input;
    }
    EXPECT_LE(authoring::hand_locks(mast), 3u) << input;
    EXPECT_TRUE(live->edge_ratio() >= 0.0 && live->edge_ratio() <= 1.0) << input;
  });
  // The number of inputs reported must match the number asked for, so a run that stopped early
  // cannot pass unnoticed.
  EXPECT_EQ(seen, runs);
}

}  // namespace
}  // namespace orvel::shell
