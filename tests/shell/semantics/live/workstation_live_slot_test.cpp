// The live facet session's slot in the model: cancelling a session the Work
// moved on under, and which live command each state of the session refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Counts over the whole list, so a test can prove that a message was added once and not once per
// refresh.
std::size_t live2_count(const WorkstationModel& model, std::string_view code) {
  std::size_t n = 0;
  for (const ShellDiagnostic& diagnostic : model.diagnostics()) n += diagnostic.code.string() == code ? 1 : 0;
  return n;
}

LiveFacetSession live2_new_crown(const Workstation& w) {
  return testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0));
}

TEST(LiveSlot, AnEditUnderTheTierOnTheMastCancelsItOnce) {
  Workstation w;
  ViewportState state;
  state.view = "top";
  w.model.set_viewport_state(state);
  w.model.open_session(live2_new_crown(w));
  // Taken after the session opened, so that anything said while opening is not mistaken for
  // something refresh_live added.
  const std::size_t before = w.model.diagnostics().size();

  // Nothing stale: the session stays and nothing is said.
  w.model.refresh_live();
  ASSERT_NE(w.model.live_facet(), nullptr);
  EXPECT_EQ(w.model.diagnostics().size(), before);

  const domain::Tier& tier = w.application.current_design()->tiers.front();
  // The edit goes straight to the application, past the model. The session stays open on a design
  // that has since changed, until refresh_live compares the two.
  ASSERT_TRUE(w.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  w.model.refresh_live();
  // The first refresh cancels the session. The second finds nothing open and must stay silent,
  // which the count of exactly one below confirms.
  w.model.refresh_live();
  EXPECT_EQ(w.model.live_facet(), nullptr);
  EXPECT_FALSE(w.model.in_session());
  ASSERT_EQ(live2_count(w.model, "live_facet.cancelled"), 1u);
  const ShellDiagnostic& said = w.model.diagnostics().back();
  EXPECT_EQ(said.severity, "warning");
  EXPECT_EQ(said.message, "The tier on the mast was cancelled because the design changed under it.");
  EXPECT_EQ(said.action, "");
  // The session recorded no view of its own to return from.
  EXPECT_TRUE(w.model.take_viewport_requests().empty());
}

TEST(LiveSlot, ANewProjectCancelsATransformWithoutTurningTheView) {
  Workstation w;
  // A transform is held by the same model and watched by the same refresh_live as a live facet,
  // but its cancelling is reported under its own code and words.
  w.model.open_session(testing::begun(w.application, TransformKind::reflect, 0));
  // Nothing has changed yet, so this refresh must leave the transform open. Without this check, a
  // refresh that cancels every time would pass the rest of the test.
  w.model.refresh_live();
  ASSERT_NE(w.model.transform_session(), nullptr);
  EXPECT_EQ(live2_count(w.model, "transform.cancelled"), 0u);

  // The gate keeps "project.new" from a user while the transform is open;
  // the routing below it replaces the Work all the same.
  ASSERT_TRUE(w.model.dispatch_command("project.new", ""));
  w.model.refresh_live();
  EXPECT_EQ(w.model.transform_session(), nullptr);
  ASSERT_EQ(live2_count(w.model, "transform.cancelled"), 1u);
  EXPECT_EQ(w.model.diagnostics().back().message,
            "The transform was cancelled because the design changed under it.");
  EXPECT_TRUE(w.model.take_viewport_requests().empty());
}

TEST(LiveSlot, WithNothingOpenRefreshChangesNothing) {
  Workstation w;
  const std::size_t before = w.model.diagnostics().size();
  // The rebuild count would give away work done for nothing, even where the list of diagnostics
  // stays the same.
  const std::uint64_t rebuilds = w.model.focus_rebuilds();
  w.model.refresh_live();
  EXPECT_EQ(w.model.diagnostics().size(), before);
  EXPECT_EQ(w.model.focus_rebuilds(), rebuilds);
}

TEST(LiveSlot, BoundMeansThisWorkAndADesignItHolds) {
  Workstation w;
  const base::DesignId design = w.application.current_design()->id;
  // Both parts must hold. The two cases below each break one of them, first the Work number and
  // then the design id, so neither check can hide the loss of the other.
  EXPECT_TRUE(w.model.is_bound(0, design));
  EXPECT_FALSE(w.model.is_bound(1, design));
  EXPECT_FALSE(w.model.is_bound(0, base::DesignId::from_stable_name("design", "nowhere")));
}

TEST(LiveSlot, EndingAfterACutQueuesNoViewAndClosingForgetsTheSession) {
  Workstation w;
  w.model.open_session(live2_new_crown(w));
  // The argument true marks an end that follows a cut. The slot is emptied and no request to turn
  // the view is left in the queue.
  w.model.end_live(true);
  EXPECT_FALSE(w.model.in_session());
  EXPECT_TRUE(w.model.take_viewport_requests().empty());

  w.model.open_session(live2_new_crown(w));
  w.model.close_session();
  EXPECT_FALSE(w.model.in_session());
}

// ---- live_block ----

struct Live2Lock {
  // Only x differs between staged locks, as y and z are fixed at 0.1 and 0.2 when the lock is put
  // on the mast. Different x values are enough to make separate points.
  double x;
  authoring::LockState state;
};

// The session's mast with these locks staged; a mast the locks cannot hold
// is still staged, which is all the checks read.
void live2_stage(Workstation& w, const std::vector<Live2Lock>& locks, double depth_factor = 1.0) {
  LiveFacetSession* live = w.model.editable_live_facet();
  authoring::Mast mast = live->mast();
  // The factor moves the facet from the depth it opened at: 1 leaves it resting on meets, 0.9 cuts
  // in, 3 lies outside the stone, and 0 gives a depth that cannot be evaluated.
  mast.depth *= depth_factor;
  for (const Live2Lock& lock : locks) mast.locks.push_back({domain::FixedPoint{lock.x, 0.1, 0.2}, lock.state});
  live->set_mast(w.application, mast);
}

// Turns \"not refused\" into an empty string, so a table row can state passing and refusal in the
// same field.
std::string live2_code(const std::optional<base::Diagnostic>& refused) {
  return refused ? refused->code.string() : std::string();
}

TEST(LiveBlock, WithoutASessionEveryVerbIsRefused) {
  Workstation w;
  // \"new\" and the made-up \"whatever\" are refused alike, so the missing session is noticed
  // before the verb is looked at.
  for (const char* verb : {"new", "edit", "commit", "setAngle", "lockMeet", "whatever"}) {
    SCOPED_TRACE(verb);
    const std::optional<base::Diagnostic> refused = w.model.live_block(verb, "");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, "no_live_facet");
    EXPECT_EQ(refused->message_key, "shell.no_live_facet");
    EXPECT_EQ(refused->severity, base::Severity::error);
    EXPECT_EQ(refused->component_version, "orvel-shell-semantics-v1");
    EXPECT_TRUE(refused->parameters.empty());
  }
}

TEST(LiveBlock, EachStateRefusesWhatItShould) {
  using authoring::LockState;
  const LockState hand = LockState::hand;
  struct Row {
    std::string label;
    std::vector<Live2Lock> locks;
    // Multiplies the opening depth. It is the table's way to choose between touching, cutting,
    // missing the stone and failing to evaluate.
    double depth_factor;
    std::string verb;
    std::string value;
    std::string code;       // empty: passes
    std::string parameter;  // "name=value", or empty
  };
  const std::vector<Live2Lock> two{{0.3, hand}, {-0.3, hand}};
  const std::vector<Live2Lock> three{{0.3, hand}, {-0.3, hand}, {0.1, hand}};
  // Two hand locks hold the angle, yet with three it may be typed again, because typing discards
  // locks. One hand lock is enough to hold the depth, while a landing lock can still be unlocked.
  // A typed meet must be a plain whole number in range: 18446744073709551616 is one more than 64
  // bits can hold. With three locks, lockEdge is refused when its value is empty but passes this
  // check when a point such as \"1 2 0.5\" is typed.
  const std::vector<Row> rows{
      {"free angle", {}, 1.0, "setAngle", "", "", ""},
      {"two hand locks set the angle", two, 1.0, "setAngle", "", "live_facet_angle_locked", "point=2"},
      {"two hand locks, stepped", two, 1.0, "stepAngle", "", "live_facet_angle_locked", "point=2"},
      {"three hand locks: typing discards", three, 1.0, "setAngle", "", "", ""},
      {"free depth", {}, 1.0, "setDepth", "", "", ""},
      {"a hand lock sets the depth", {{0.3, hand}}, 1.0, "stepDepth", "", "live_facet_depth_locked", ""},
      {"jump with the depth locked", {{0.3, hand}}, 1.0, "jump", "", "live_facet_depth_locked", ""},
      {"jump out from far outside", {}, 3.0, "jumpOut", "", "live_facet_no_meet_outward", ""},
      {"jump in from far outside", {}, 3.0, "jump", "", "", ""},
      {"pick with room for a lock", two, 1.0, "pick", "", "", ""},
      {"pick with three locks", three, 1.0, "pick", "", "live_facet_too_many_locks", ""},
      {"unlock without locks", {}, 1.0, "unlock", "", "live_facet_nothing_locked", ""},
      {"unlock a landing lock", {{0.3, LockState::landing}}, 1.0, "unlock", "", "", ""},
      {"next meet among several", {}, 1.0, "nextMeet", "", "", ""},
      {"next meet off the stone", {}, 3.0, "nextMeet", "", "live_facet_no_meet_on_plane", ""},
      {"next meet of a failed evaluation", {}, 0.0, "nextMeet", "", "live_facet_no_meet_on_plane", ""},
      {"next edge off the stone", {}, 3.0, "nextEdge", "", "live_facet_no_meet_on_plane", ""},
      {"next edge at a target", {}, 1.0, "nextEdge", "", "", ""},
      {"lock the target meet", {}, 1.0, "lockMeet", "", "", ""},
      {"lock a meet with no target", {}, 3.0, "lockMeet", "", "live_facet_no_meet_on_plane", ""},
      {"lock meet 12a", {}, 1.0, "lockMeet", "12a", "live_facet_meet_not_on_facet", ""},
      {"lock meet -3", {}, 1.0, "lockMeet", "-3", "live_facet_meet_not_on_facet", ""},
      {"lock meet ' 3'", {}, 1.0, "lockMeet", " 3", "live_facet_meet_not_on_facet", ""},
      {"lock meet 2^64", {}, 1.0, "lockMeet", "18446744073709551616", "live_facet_meet_not_on_facet", ""},
      {"lock a meet with three locks", three, 1.0, "lockMeet", "", "live_facet_too_many_locks", ""},
      {"lock an edge never picked", {}, 1.0, "lockEdge", "", "live_facet_no_edge_picked", ""},
      {"lock an edge with three locks", three, 1.0, "lockEdge", "", "live_facet_too_many_locks", ""},
      {"lock a typed edge point with three locks", three, 1.0, "lockEdge", "1 2 0.5", "", ""},
      {"commit what only touches", {}, 1.0, "commit", "", "live_facet_cuts_nothing", "words"},
      {"commit what misses the stone", {}, 3.0, "commit", "", "live_facet_cuts_nothing", "words"},
      {"commit a failed evaluation", {}, 0.0, "commit", "", "live_facet_depth_not_positive", ""},
      {"commit a deeper cut", {}, 0.9, "commit", "", "", ""},
      {"other verbs pass", three, 1.0, "setIndex", "7", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row gets its own workstation, so locks and depth staged for one row cannot reach the
    // next.
    Workstation w;
    w.model.open_session(live2_new_crown(w));
    live2_stage(w, row.locks, row.depth_factor);
    const std::optional<base::Diagnostic> refused = w.model.live_block(row.verb, row.value);
    EXPECT_EQ(live2_code(refused), row.code);
    // A row that passes has no diagnostic, so there are no parameters to look into.
    if (!refused) continue;
    if (row.parameter.empty()) {
      EXPECT_TRUE(refused->parameters.empty());
    } else if (row.parameter == "words") {
      // \"words\" in the table stands for a parameter whose text is not written out there. It must
      // equal the reason of the commit outcome, so the refusal and the panel cannot drift apart.
      ASSERT_EQ(refused->parameters.size(), 1u);
      EXPECT_EQ(refused->parameters[0].name, "words");
      EXPECT_EQ(refused->parameters[0].value, w.model.commit_outcome().reason());
    } else {
      ASSERT_EQ(refused->parameters.size(), 1u);
      EXPECT_EQ(refused->parameters[0].name + "=" + refused->parameters[0].value, row.parameter);
    }
  }
}

// Every live command reaches its interpreter through the refusal check; the
// interpreter itself is not in the model yet, so none claims success.
TEST(LiveBlock, DispatchReturnsTheRefusalOfTheState) {
  Workstation w;
  const base::Expected<void> none = w.model.dispatch("liveFacet.jump", "");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().front().code, "no_live_facet");

  w.model.open_session(live2_new_crown(w));
  // Calls the live routing directly, so the refusal comes from the state of the session and not
  // from the gate in front of it.
  const base::Expected<void> locked = w.model.dispatch_live("liveFacet.unlock", "");
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error().front().code, "live_facet_nothing_locked");
}

// Ctrl+Enter cuts in a live session; Cut of a tier that only touches the
// stone is refused with the words of the outcome, and a command outside
// the session is blocked at the gate.
TEST(LiveBlock, CtrlEnterReachesCutAndTheGateBlocksTheRest) {
  Workstation w;
  w.model.open_session(live2_new_crown(w));
  // The chord is looked up while the session is open, with a default input context. Its command
  // and argument are then dispatched just as a key press would send them.
  const std::optional<KeyBinding> chord = w.model.binding_for("Ctrl+Enter", InputContext{});
  ASSERT_TRUE(chord.has_value());
  EXPECT_EQ(chord->command, "liveFacet.commit");

  const base::Expected<void> cut = w.model.dispatch(std::string(chord->command), std::string(chord->argument));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().front().code, "live_facet_cuts_nothing");
  ASSERT_EQ(cut.error().front().parameters.size(), 1u);
  EXPECT_EQ(cut.error().front().parameters[0].value, w.model.commit_outcome().reason());
  const CommandAvailability available = w.model.command_availability("liveFacet.commit", "");
  // The refusal, its parameter and the availability all draw on the same commit outcome. A command
  // shown as unavailable therefore gives the reason the user would get by trying it.
  EXPECT_EQ(available.code, base::Code("live_facet_cuts_nothing"));
  EXPECT_EQ(available.reason, w.model.commit_outcome().reason());

  // This command does not belong to the session, so it is stopped with the general blocked code.
  // The session must survive the attempt.
  const base::Expected<void> blocked = w.model.dispatch("tier.remove", "");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().front().code, "live_facet_blocked");
  EXPECT_NE(w.model.live_facet(), nullptr);
}

}  // namespace
}  // namespace orvel::shell
