// Adding a meet by picking: what is offered and highlighted, which commands
// keep or end picking, and placing a lock.

#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;
// Passed as a meet or edge number that the stone does not have. Given to start_picking it matches
// no candidate, so the highlight falls to the first one offered.
constexpr std::uint64_t live4_none = std::numeric_limits<std::uint64_t>::max();

void live4_open(Workstation& w) {
  w.model.open_session(
      testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)));
}

// Gives nullopt both when nothing is highlighted and when the highlight is a point on an edge. A
// comparison with a meet number therefore fails in either case, rather than reading the wrong
// alternative of the variant.
std::optional<std::uint64_t> live4_meet(const WorkstationModel& model) {
  const std::optional<WorkstationModel::PointRef> shown = model.highlighted();
  if (!shown) return std::nullopt;
  const auto* meet = std::get_if<WorkstationModel::MeetRef>(&*shown);
  if (meet == nullptr) return std::nullopt;
  return meet->meet;
}

// What the viewport and the panel highlight is the kernel's own reference:
// a meet, or the point a ratio of the way along the edge from a to b.
static_assert(std::is_same_v<decltype(std::declval<const WorkstationModel&>().highlighted()),
                             std::optional<std::variant<authoring::MeetRef, authoring::EdgeRef>>>);
static_assert(std::is_same_v<WorkstationModel::EdgeRef, authoring::EdgeRef>);

TEST(LivePicking, TheHighlightFollowsTheTargetThenTheCandidates) {
  Workstation w;
  EXPECT_EQ(w.model.highlighted(), std::nullopt);
  live4_open(w);
  const std::optional<authoring::MeetTarget> target = w.model.live_facet()->target();
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(live4_meet(w.model), target->meet);

  w.model.start_picking(live4_none);
  ASSERT_TRUE(w.model.picking_shown().has_value());
  // Taken by value, because each later start_picking call sets picking up again, and the test
  // still has to compare against this first list.
  const authoring::PickCandidates offered = w.model.picking_shown()->candidates;
  ASSERT_GE(offered.candidates.size(), 2u);
  EXPECT_EQ(live4_meet(w.model), offered.candidates.front().meet);

  // A re-rank keeps the highlighted meet, found also among the meets a
  // candidate gathers.
  w.model.start_picking(offered.candidates[1].meet);
  EXPECT_EQ(live4_meet(w.model), offered.candidates[1].meet);
  // Starts at 1, since the first candidate is also the fallback for a meet that is not found. A
  // match on a later candidate proves that its copies were searched. The expected highlight is the
  // candidate's own meet, not the copy that was passed in.
  for (std::size_t i = 1; i < offered.candidates.size(); ++i) {
    if (offered.candidates[i].copies.empty()) continue;
    SCOPED_TRACE(i);
    w.model.start_picking(offered.candidates[i].copies.front());
    EXPECT_EQ(live4_meet(w.model), offered.candidates[i].meet);
    break;
  }
  // A meet no longer offered highlights the first candidate.
  w.model.start_picking(live4_none - 1);
  EXPECT_EQ(live4_meet(w.model), offered.candidates.front().meet);
}

TEST(LivePicking, ViewCommandsKeepPickingAndOtherSuccessesEndIt) {
  Workstation w;
  live4_open(w);
  w.model.start_picking(live4_none);
  ASSERT_TRUE(w.model.dispatch("viewport.view", "Crown"));
  EXPECT_TRUE(w.model.picking_shown().has_value());

  // A refused command never ends picking.
  EXPECT_FALSE(w.model.dispatch("liveFacet.setAngle", "91"));
  // The angle 91 is refused, so picking goes on. No notice may appear either, as the notice speaks
  // only of picking that has stopped.
  EXPECT_TRUE(w.model.picking_shown().has_value());
  EXPECT_FALSE(w.model.picking_notice_shown().has_value());

  // A typed angle that is taken ends picking and says why.
  ASSERT_TRUE(w.model.dispatch("liveFacet.setAngle", "40"));
  EXPECT_FALSE(w.model.picking_shown().has_value());
  ASSERT_TRUE(w.model.picking_notice_shown().has_value());
  EXPECT_EQ(w.model.picking_notice_shown()->code, "notice.picking_stopped");
  EXPECT_TRUE(w.model.picking_notice_shown()->text.starts_with("Stopped adding a meet: "))
      << w.model.picking_notice_shown()->text;

  // Picking ended with the angle above, so it is opened again, this time through its command. The
  // selection below then has something to stop.
  ASSERT_TRUE(w.model.dispatch("liveFacet.pick", ""));
  ASSERT_TRUE(w.model.picking_shown().has_value());
  const domain::Tier& tier = w.application.current_design()->tiers.front();
  ASSERT_TRUE(w.model.dispatch("selection.tier", tier.id.to_string()));
  EXPECT_FALSE(w.model.picking_shown().has_value());
  ASSERT_TRUE(w.model.picking_notice_shown().has_value());
  EXPECT_EQ(w.model.picking_notice_shown()->code, "notice.picking_stopped");
  // Only the start and the closing full stop are checked, without the colon required after the
  // angle. This leaves the wording for a selection free.
  EXPECT_TRUE(w.model.picking_notice_shown()->text.starts_with("Stopped adding a meet"))
      << w.model.picking_notice_shown()->text;
  EXPECT_TRUE(w.model.picking_notice_shown()->text.ends_with("."));
}

// The notice that picking stopped stays through a command that fails; the
// next command that is taken lets it go.
TEST(LivePicking, TheStoppedNoticeOutlivesARefusedCommand) {
  Workstation w;
  live4_open(w);
  w.model.start_picking(live4_none);
  ASSERT_TRUE(w.model.dispatch("liveFacet.setAngle", "40"));
  ASSERT_TRUE(w.model.picking_notice_shown().has_value());
  // Kept as a string of its own, so that the text after the refused command is compared with what
  // was shown before it.
  const std::string shown = w.model.picking_notice_shown()->text;

  EXPECT_FALSE(w.model.dispatch("liveFacet.setAngle", "91"));
  ASSERT_TRUE(w.model.picking_notice_shown().has_value());
  EXPECT_EQ(w.model.picking_notice_shown()->code, "notice.picking_stopped");
  EXPECT_EQ(w.model.picking_notice_shown()->text, shown);

  // Picking is no longer open here, so this accepted command has nothing to stop. It clears the
  // old notice and puts no new one in its place.
  ASSERT_TRUE(w.model.dispatch("liveFacet.setAngle", "41"));
  EXPECT_FALSE(w.model.picking_notice_shown().has_value());
}

TEST(LivePicking, WhilePickingTheRowsOfPickingApply) {
  Workstation w;
  live4_open(w);
  w.model.start_picking(live4_none);
  // live_block answers with the refusal for a verb in the present state, or nullopt when the verb
  // may run. It is asked directly here, without going through dispatch.
  const std::optional<base::Diagnostic> commit = w.model.live_block("commit", "");
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(commit->code, "live_facet_adding_meet");
  EXPECT_EQ(w.model.live_block("pick", ""), std::nullopt);
  EXPECT_EQ(w.model.live_block("nextMeet", ""), std::nullopt);
  // The value \"12a\" passes while picking, although the same value is refused with
  // live_facet_meet_not_on_facet in a session that is not picking. The rules of picking are
  // applied in place of the ordinary ones, so the typed meet is not judged at this point.
  EXPECT_EQ(w.model.live_block("lockMeet", "12a"), std::nullopt);
  // The gate's refusal keeps the availability's code; dispatch says
  // "blocked".
  const CommandAvailability cut = w.model.command_availability("liveFacet.commit", "");
  EXPECT_FALSE(cut.available);
  EXPECT_EQ(cut.code, base::Code("live_facet_adding_meet"));
  EXPECT_EQ(cut.reason, "Adding a meet: A or Esc stops; then Ctrl+Enter cuts.");
  // The session ending leaves picking.
  w.model.end_live(false);
  EXPECT_FALSE(w.model.picking_shown().has_value());
}

TEST(LivePicking, ALockIsScrolledToAndALandingItReplacesIsRecorded) {
  Workstation w;
  live4_open(w);
  // This reference is used only up to lock_point. After that the session is read from the model
  // again, so the checks see the state the lock left.
  const LiveFacetSession& live = *w.model.live_facet();
  const std::optional<authoring::MeetTarget> target = live.target();
  ASSERT_TRUE(target.has_value());
  base::Expected<authoring::LockPlacement> placed = live.stone().place_meet(live.mast(), target->meet, false);
  ASSERT_TRUE(placed.has_value());
  // Whether a landing was there to be replaced depends on how the session opened. The test keeps
  // the answer and expects the model to report the same, instead of assuming one.
  const bool replaced = placed->replaced.has_value();
  ASSERT_TRUE(w.model.lock_point(*placed));
  EXPECT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 1u);
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  // Lock rows count from 1, so the only hand lock is row 1.
  EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.lock.1");
  EXPECT_EQ(w.model.landing_replaced_shown().has_value(), replaced);
  EXPECT_EQ(w.model.live_facet()->edge(), std::nullopt);
}

TEST(LivePicking, PointsAreNamedOrFallBackToPlainWords) {
  Workstation w;
  EXPECT_EQ(w.model.point_name(WorkstationModel::MeetRef{0}), "a point");
  live4_open(w);
  const authoring::LiveStone& stone = w.model.live_facet()->stone();
  // The vertex count is one past the last valid meet number, the smallest number that must get the
  // plain words.
  EXPECT_EQ(w.model.point_name(WorkstationModel::MeetRef{stone.vertices().size()}), "a point");
  EXPECT_EQ(w.model.point_name(WorkstationModel::EdgeRef{live4_none, live4_none, 0.5}), "a point on an edge");
  // A meet number is an index into vertices(). Only a vertex marked as defining is required to
  // have a real name, and the first one found settles the question.
  for (std::size_t i = 0; i < stone.vertices().size(); ++i) {
    if (!stone.vertices()[i].defining) continue;
    const std::string name = w.model.point_name(WorkstationModel::MeetRef{i});
    EXPECT_NE(name, "a point");
    EXPECT_FALSE(name.empty());
    break;
  }
}

TEST(LivePicking, BehindIsJudgedFromTheReportedCamera) {
  Workstation w;
  live4_open(w);
  w.model.start_picking(live4_none);
  const geometry::Vec3 eye{0.4, -0.3, -5.0};
  const geometry::Vec3 target{0.0, 0.0, 0.2};
  const authoring::LiveStone& stone = w.model.live_facet()->stone();
  std::size_t differs = 0;
  for (const bool perspective : {true, false}) {
    SCOPED_TRACE(perspective);
    // The camera is reported after picking began, so the candidates already on offer must be
    // judged again for it.
    w.model.view_observed(eye, target, perspective);
    const std::vector<authoring::PickCandidate>& offered = w.model.picking_shown()->candidates.candidates;
    ASSERT_FALSE(offered.empty());
    for (const authoring::PickCandidate& candidate : offered) {
      // With perspective the line of sight runs from each meet to the eye, so it differs from meet
      // to meet. Without it, one direction serves them all: eye minus target, here (0.4, -0.3,
      // -5.2).
      const geometry::Vec3 from = perspective ? candidate.position : target;
      EXPECT_EQ(candidate.behind, stone.behind(candidate.meet, {eye.x - from.x, eye.y - from.y, eye.z - from.z}));
      // Seen from below, the crown's meets are behind the stone.
      differs += candidate.behind ? 1 : 0;
    }
  }
  // If no meet were behind, the comparisons above would pass even with the camera ignored. At
  // least one true value over the two projections rules that out.
  EXPECT_GT(differs, 0u);
}

}  // namespace
}  // namespace orvel::shell
