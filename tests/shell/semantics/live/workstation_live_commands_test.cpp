// The live command interpreter through the model's dispatch: opening a
// session, the verbs that set the mast, the two-step confirmations and Cut.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_design_fixture.hpp"
#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Drives the live facet commands as a user would, by verb and text value, and checks the session,
// the commit outcome and the application's design after them. Most tests open a session on a fresh
// workstation, run the steps that lead up to the case, and then compare the mast, the evaluation
// number or the design revision with values noted earlier. The mast and evaluation show what the
// open session holds; the revision shows whether the design itself was cut. Two small lookups
// serve the checks, and both answer a miss quietly, with empty text or null, so the caller has to
// assert.
std::string livecmd_parameter(const base::Expected<void>& result, std::string_view name) {
  if (result || result.error().empty()) return {};
  for (const base::DiagnosticParameter& parameter : result.error().front().parameters) {
    if (parameter.name == name) return parameter.value;
  }
  return {};
}

// Returns the first tier of that name in design order, or null when there is no design or no
// match. The pointer leads into the application's current design, so look the tier up again after
// a command that changes the design, as the undo check below does.
const domain::Tier* livecmd_tier_named(const application::Application& application, std::string_view name) {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return nullptr;
  for (const domain::Tier& tier : design->tiers) {
    if (tier.name == name) return &tier;
  }
  return nullptr;
}

// The road a user takes most: a new pavilion tier, an angle, a jump onto
// the next meet, Cut; one undo takes it all back. On the starter the tier
// at 41° first rests on a corner of the girdle, which it only touches, so
// it takes a second jump to cut.
TEST(LiveCommands, NewAngleJumpCutIsOneUndoableStep) {
  Workstation w;
  const std::uint64_t revision = w.application.revision();
  const std::size_t tiers = w.application.current_design()->tiers.size();
  testing::live_run(w, {{"liveFacet.new", "pavilion"}, {"liveFacet.setAngle", "41"}, {"liveFacet.jump", ""}});
  // The outcome can be asked before pressing Cut, and it agrees with the refusal that follows.
  // That refusal leaves the session open, which the second jump relies on.
  EXPECT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts_nothing);
  EXPECT_EQ(testing::live_code(w.model.dispatch_live("liveFacet.commit", "")), "live_facet_cuts_nothing");
  testing::live_run(w, {{"liveFacet.jump", ""}});
  ASSERT_NE(w.model.live_facet(), nullptr);
  EXPECT_EQ(w.application.revision(), revision) << "nothing is cut before Cut";
  ASSERT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts) << w.model.commit_outcome().words;
  testing::live_run(w, {{"liveFacet.commit", ""}});

  EXPECT_EQ(w.model.live_facet(), nullptr);
  // Opening, angle and both jumps add no revision of their own; the whole road costs exactly one,
  // which is why a single undo is enough.
  EXPECT_EQ(w.application.revision(), revision + 1);
  const domain::Tier* cut = livecmd_tier_named(w.application, "Pavilion 2");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->side, domain::FacetSide::pavilion);
  // The tier stores radians: 41 × 0.01745329 is about 0.715585.
  EXPECT_NEAR(cut->generator.mast_angle_radians, 41.0 * 0.017453292519943295, 1e-12);
  ASSERT_NE(w.model.selected_tier(), nullptr);
  EXPECT_EQ(w.model.selected_tier()->id, cut->id);

  testing::live_run(w, {{"edit.undo", ""}});
  EXPECT_EQ(livecmd_tier_named(w.application, "Pavilion 2"), nullptr);
  EXPECT_EQ(w.application.current_design()->tiers.size(), tiers);
}

TEST(LiveCommands, OpeningTakesASideWordOrTheSelectedTier) {
  struct Row {
    std::string command;
    std::string value;
    std::string code;
    std::string subject;
    domain::FacetSide side;
  };
  // Side words are compared without regard to case, so CROWN is taken, but blanks are not trimmed,
  // so " crown" is refused. The temporary side exists in the domain, yet cannot be opened by word.
  const std::vector<Row> rows{
      {"liveFacet.new", "CROWN", "", "", domain::FacetSide::crown},
      {"liveFacet.new", "", "", "", domain::FacetSide::pavilion},
      {"liveFacet.new", "Temporary", "invalid_live_facet_side", "Temporary", {}},
      {"liveFacet.new", " crown", "invalid_live_facet_side", " crown", {}},
      {"liveFacet.edit", "xyz", "invalid_semantic_tier", "xyz", {}},
      {"liveFacet.edit", "", "tier_selection_required", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " \"" + row.value + "\"");
    Workstation w;
    // Clearing the selection leaves liveFacet.edit no selected tier to work on; the row expecting
    // tier_selection_required depends on this.
    w.application.set_selection(application::SelectionObject{}, application::SelectionSource::program, false);
    const base::Expected<void> opened = w.model.dispatch_live(row.command, row.value);
    EXPECT_EQ(testing::live_code(opened), row.code);
    // A refused opening names the offending text exactly as it was given and must leave no session
    // behind.
    if (!row.code.empty()) {
      EXPECT_EQ(opened.error().front().subject, row.subject);
      EXPECT_EQ(w.model.live_facet(), nullptr);
      continue;
    }
    ASSERT_NE(w.model.live_facet(), nullptr);
    EXPECT_EQ(w.model.live_facet()->mast().side, row.side);
    EXPECT_FALSE(w.model.live_facet()->editing());
    // A second opening is refused while this one is open.
    EXPECT_EQ(testing::live_code(w.model.dispatch_live("liveFacet.new", "crown")), "live_facet_blocked");
  }
}

TEST(LiveCommands, EditingOpensTheTierAndScrollsToItsFirstFacet) {
  Workstation w(testing::project_with({testing::live_design()}));
  const base::TierId breaks = test_support::tier_id_for("break");
  ASSERT_TRUE(w.model.dispatch_live("liveFacet.edit", breaks.to_string()));
  const LiveFacetSession* live = w.model.live_facet();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->editing());
  // The inspector's subject carries the number of the opening, so two sessions in a row never
  // share a subject even when they look alike.
  EXPECT_EQ(w.model.inspector_subject(), "live#1");
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  const std::string target = w.model.scroll_requested()->target;
  EXPECT_TRUE(target.starts_with("facet.")) << target;
  // The target is built from the design's key and then the tier's key, so this prefix proves that
  // the facet belongs to the edited tier and not merely to the design.
  EXPECT_TRUE(target.starts_with("facet.live-design/break/")) << target;
  // Each opening counts.
  w.model.end_live(false);
  // The first session has to be ended before this, since an opening is refused while another is
  // open. The count goes on from 1 to 2 instead of starting over.
  ASSERT_TRUE(w.model.dispatch_live("liveFacet.new", "crown"));
  EXPECT_EQ(w.model.inspector_subject(), "live#2");
}

// Editing a tier whose points set its angle starts in the panel: its angle
// field is read-only there. A tier with a free angle starts in the field.
TEST(LiveCommands, EditingATierWhosePointsSetItsAngleFocusesThePanel) {
  domain::Design design = testing::live_design();
  // Resting the break tier on two points makes its angle a result of those points. The crown tier
  // keeps its own construction and serves as the free case.
  test_support::tier_by_key(design, "break").generator.construction = domain::Construction{
      domain::ConstructionKind::index_two_points,
      false,
      {testing::live_design_meet("crown", 96, "crown", 12, "girdle", 6),
       testing::live_design_meet("crown", 12, "crown", 24, "girdle", 18)},
      0};
  struct Case {
    const char* tier;
    const char* focused;
  };
  const Case cases[] = {
      {"break", "live-facet"},
      {"crown", "live-facet.angle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tier);
    Workstation w(testing::project_with({design}));
    ASSERT_TRUE(w.model.dispatch("selection.tier", test_support::tier_id_for(c.tier).to_string()));
    const base::Expected<void> opened = w.model.dispatch("liveFacet.edit", "");
    ASSERT_TRUE(opened) << testing::live_code(opened);
    ASSERT_NE(w.model.live_facet(), nullptr);
    const std::optional<authoring::Freedom> freedom = authoring::freedom(w.model.live_facet()->mast());
    const bool set_by_points = freedom && freedom->angle == authoring::Hold::set_by_points;
    // Checks the setup before the focus: each case must really have the kind of angle that its
    // expected focus assumes. Without this, a change to the shared design could turn both cases
    // into the same one unnoticed.
    ASSERT_EQ(set_by_points, std::string_view(c.focused) == "live-facet");
    EXPECT_EQ(w.model.focus().focused(), c.focused);
  }
}

// One editing session at a time: a staged transform refuses an opening
// rather than being ended by it.
TEST(LiveCommands, AStagedTransformRefusesAnOpening) {
  Workstation w;
  w.model.open_session(testing::begun(w.application, TransformKind::rotate, 0));
  // Both verbs run against the same model, so the second pass also shows that the first refusal
  // left the transform staged.
  for (const char* verb : {"liveFacet.new", "liveFacet.edit"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(testing::live_code(w.model.dispatch_live(verb, "")), "transform_open");
    EXPECT_NE(w.model.transform_session(), nullptr);
  }
}

TEST(LiveCommands, TheMastVerbsSetOrRefuseExactly) {
  using Mast = authoring::Mast;
  // One row is one command on a new crown tier. The setup holds full command names and runs first;
  // the verb is written without its "liveFacet." prefix, which the loop adds.
  struct Row {
    std::string label;
    NumericLocale locale;
    std::vector<std::pair<std::string, std::string>> setup;
    std::string verb;
    std::string value;
    std::string code;     // "" when taken
    std::string subject;  // of a refusal
    std::string gear;     // the "gear" parameter of a refusal, or ""
    std::function<void(const Mast&)> check;  // of a taken command
  };
  // The expected list is captured by value because the check runs long after this helper has
  // returned.
  const auto indexes = [](std::vector<std::uint32_t> expected) {
    return [expected](const Mast& mast) { EXPECT_EQ(mast.indexes, expected); };
  };
  // The mast holds its angle in radians, so it is turned back into degrees before comparing, with
  // a tolerance for the rounding of the two conversions.
  const auto angle = [](double expected) {
    return [expected](const Mast& mast) { EXPECT_NEAR(mast.angle / 0.017453292519943295, expected, 1e-9); };
  };
  // Four indexes 24 apart, which is an even 4-fold pattern on the gear of 96 that the refusals
  // below report.
  const std::vector<std::pair<std::string, std::string>> four{{"liveFacet.setIndexes", "3,27,51,75"}};
  const NumericLocale en = NumericLocale::en_us;
  const NumericLocale de = NumericLocale::de_de;
  // Index rows move the whole pattern by the shift of its first index. From 3,27,51,75, setting 5
  // shifts by 2 and gives 5,29,53,77; setting 0 shifts by -3 and gives 96,24,48,72, with 0 written
  // as 96. Stepping by -4 takes 3 to -1, which wraps to 95. The order is kept, not sorted. Limits
  // are tried on both sides: 90 passes and 90.0001 fails, 96 passes and 97 fails.
  const std::vector<Row> rows{
      {"90 is the steepest angle", en, {}, "setAngle", "90", "", "", "", angle(90.0)},
      {"past 90 is refused", en, {}, "setAngle", "90.0001", "invalid_live_facet_angle", "90.0001", "", {}},
      {"not a number", en, {}, "setAngle", "4o", "invalid_live_facet_angle", "4o", "", {}},
      {"a decimal comma in de-DE", de, {}, "setAngle", "40,5", "", "", "", angle(40.5)},
      {"a step from 3 below 0", en, {{"liveFacet.setAngle", "3"}}, "stepAngle", "-5", "invalid_live_facet_angle", "-5",
       "", {}},
      {"a step up", en, {{"liveFacet.setAngle", "3"}}, "stepAngle", "2.5", "", "", "", angle(5.5)},
      {"the first index set keeps the pattern", en, four, "setIndex", "5", "", "", "", indexes({5, 29, 53, 77})},
      {"index 0 stands for the gear", en, four, "setIndex", "0", "", "", "", indexes({96, 24, 48, 72})},
      {"the gear itself is index 0", en, four, "setIndex", "96", "", "", "", indexes({96, 24, 48, 72})},
      {"a step back wraps", en, four, "stepIndex", "-4", "", "", "", indexes({95, 23, 47, 71})},
      {"a plus sign is a step", en, four, "stepIndex", "+1", "", "", "", indexes({4, 28, 52, 76})},
      {"a blank before a step is refused", en, four, "stepIndex", " 1", "invalid_live_facet_index", " 1", "96", {}},
      {"an index above the gear", en, four, "setIndex", "97", "invalid_live_facet_index", "97", "96", {}},
      {"a signed index", en, four, "setIndex", "-1", "invalid_live_facet_index", "-1", "96", {}},
      {"de-DE lists with semicolons", de, {}, "setIndex", "3;9", "", "", "", indexes({3, 9})},
      {"en-US lists with commas", en, {}, "setIndex", "3,9", "", "", "", indexes({3, 9})},
      {"a repeated index", en, {}, "setIndexes", "3,3", "invalid_live_facet_indexes", "3,3", "", {}},
      {"0 repeats the gear", en, {}, "setIndexes", "96,0", "invalid_live_facet_indexes", "96,0", "", {}},
      {"an empty listing", en, {}, "setIndexes", "", "invalid_live_facet_indexes", "", "", {}},
      {"a fold of 0", en, {}, "setFold", "0", "invalid_live_facet_fold", "0", "96", {}},
      {"a fold above the gear", en, {}, "setFold", "97", "invalid_live_facet_fold", "97", "96", {}},
      {"yes is no mirror", en, {{"liveFacet.setMirror", "on"}}, "setMirror", "yes", "", "", "",
       [](const Mast& mast) { EXPECT_FALSE(mast.mirror); }},
      {"on mirrors", en, {}, "setMirror", "on", "", "", "", [](const Mast& mast) { EXPECT_TRUE(mast.mirror); }},
      {"true mirrors", en, {}, "setMirror", "true", "", "", "", [](const Mast& mast) { EXPECT_TRUE(mast.mirror); }},
      {"a depth of 0", en, {}, "setDepth", "0", "invalid_live_facet_depth", "0", "", {}},
      {"a step to below 0", en, {}, "stepDepth", "-100", "invalid_live_facet_depth", "-100", "", {}},
      // A typed number too large to hold is refused as it is read.
      {"a depth too large to read", en, {}, "setDepth", "1e400", "invalid_live_facet_depth", "1e400", "", {}},
      {"a step too large to read", en, {}, "stepDepth", "1e400", "invalid_live_facet_depth", "1e400", "", {}},
      {"a depth typed", en, {}, "setDepth", "0.75", "", "", "",
       [](const Mast& mast) { EXPECT_DOUBLE_EQ(mast.depth, 0.75); }},
      {"a side", en, {}, "setSide", "girdle", "", "", "",
       [](const Mast& mast) { EXPECT_EQ(mast.side, domain::FacetSide::girdle); }},
      {"the temporary side cannot be typed", en, {}, "setSide", "temporary", "invalid_live_facet_side", "temporary", "",
       {}},
      {"the index solves two points", en, {}, "setTwoPointSolve", "index", "", "", "",
       [](const Mast& mast) { EXPECT_EQ(mast.two_point_solve, authoring::TwoPointSolve::index); }},
      {"a capital is no choice", en, {}, "setTwoPointSolve", "Index", "invalid_live_facet_two_point_solve", "Index",
       "", {}},
      {"an empty name", en, {}, "setName", "", "invalid_tier_name", "", "", {}},
      {"a verb nobody knows", en, {}, "frobnicate", "", "unknown_shell_command", "liveFacet.frobnicate", "", {}},
      {"a ray while not picking", en, {}, "pickRay", "0;0;5;0;0;-1", "unknown_shell_command", "liveFacet.pickRay", "",
       {}},
      {"verbs compare case", en, {}, "SetAngle", "40", "unknown_shell_command", "liveFacet.SetAngle", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w;
    // The locale is set before any command, because the setup values are read by its rules too,
    // not just the value under test.
    w.model.set_numeric_locale(row.locale);
    testing::live_run(w, {{"liveFacet.new", "crown"}});
    testing::live_run(w, row.setup);
    // Mast and evaluation are noted after the setup, so the comparison below covers the one verb
    // under test and nothing that led up to it.
    const Mast before = w.model.live_facet()->mast();
    const std::uint64_t evaluation = w.model.live_facet()->evaluation();
    const base::Expected<void> done = w.model.dispatch("liveFacet." + row.verb, row.value);
    ASSERT_EQ(testing::live_code(done), row.code);
    ASSERT_NE(w.model.live_facet(), nullptr);
    if (!row.code.empty()) {
      EXPECT_EQ(done.error().front().subject, row.subject);
      EXPECT_EQ(done.error().front().severity, base::Severity::error);
      // The message key is derived from the code, so a new refusal code needs a matching "shell."
      // key.
      EXPECT_EQ(done.error().front().message_key, "shell." + row.code);
      // The gear is reported when a single index or a fold is out of range, where the reader needs
      // the upper limit. For the other refusals the lookup finds no such parameter and returns
      // empty text.
      EXPECT_EQ(livecmd_parameter(done, "gear"), row.gear);
      EXPECT_EQ(w.model.live_facet()->mast(), before) << "a refusal changes nothing";
      // An unchanged evaluation number shows that the refused value did not stage anything, which
      // an equal mast alone would not prove.
      EXPECT_EQ(w.model.live_facet()->evaluation(), evaluation);
      continue;
    }
    // Refused rows have left the loop by now. The test for a check matters because calling an
    // empty std::function throws.
    if (row.check) row.check(w.model.live_facet()->mast());
  }
}

// A step past either end names the angle field and what it keeps, and asks
// for no typing; a typed angle past 90 still asks for one.
TEST(LiveCommands, AStepPastEitherEndNamesTheAngleAndWhatItKeeps) {
  struct Case {
    std::string start;
    std::string verb;
    std::string value;
    std::string words;
  };
  // The steps would lead to 3 - 5 = -2 and 89.5 + 1 = 90.5, one past each end. The angle is not
  // clamped to 0 or 90 but stays where it was, and the words show it with two decimals.
  const std::vector<Case> cases{
      {"3", "stepAngle", "-5",
       "Angle (degrees) refused: the angle is from 0 to 90 degrees, so the step goes no further. The angle stays "
       "3.00\u00b0."},
      {"89.5", "stepAngle", "1",
       "Angle (degrees) refused: the angle is from 0 to 90 degrees, so the step goes no further. The angle stays "
       "89.50\u00b0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " " + c.value);
    Workstation w;
    testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", c.start}});
    const authoring::Mast before = w.model.live_facet()->mast();
    const base::Expected<void> done = w.model.dispatch("liveFacet." + c.verb, c.value);
    ASSERT_EQ(testing::live_code(done), "invalid_live_facet_angle");
    EXPECT_EQ(w.model.live_facet()->mast(), before);
    const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(w.model);
    ASSERT_NE(snapshot, nullptr);
    // The words are read from the panel's own node in the snapshot, so this covers what the user
    // is shown as well as the error that the command returned.
    const Node* words = testing::find_node(snapshot->root, "live-facet.refusal");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->value, c.words);
  }
}

TEST(LiveCommands, ANameIsTakenAsTypedAndTheFoldWordsEchoBack) {
  Workstation w;
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setName", " Stars "}});
  // The blanks at both ends are kept; a name is not trimmed.
  EXPECT_EQ(w.model.live_facet()->name(), " Stars ");

  testing::live_run(w, {{"liveFacet.setFold", "4"}});
  const authoring::Mast four = w.model.live_facet()->mast();
  EXPECT_EQ(detail::fold_text(four), "4-fold");
  // Noted after the fold is set, so any rise from here on would come from typing the shown words
  // back.
  const std::uint64_t evaluation = w.model.live_facet()->evaluation();
  // The shown words typed back change nothing.
  testing::live_run(w, {{"liveFacet.setFold", "4-fold"}});
  EXPECT_EQ(w.model.live_facet()->evaluation(), evaluation);
  testing::live_run(w, {{"liveFacet.setMirror", "on"}});
  EXPECT_EQ(detail::fold_text(w.model.live_facet()->mast()), "4-fold, mirrored");
  testing::live_run(w, {{"liveFacet.setIndexes", "3,9,40"}});
  // On a gear of 96 the gaps between 3, 9 and 40 are 6, 31 and 59. All three differ, so no turn
  // and no mirror image maps the pattern onto itself.
  EXPECT_EQ(detail::fold_text(w.model.live_facet()->mast()), "arbitrary");
}

TEST(LiveCommands, TheShownDepthTypedBackChangesNothing) {
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    Workstation w;
    w.model.set_numeric_locale(locale);
    testing::live_run(w, {{"liveFacet.new", "crown"}});
    const LiveFacetSession& live = *w.model.live_facet();
    ASSERT_TRUE(live.live().has_value());
    // This is the depth from the session's assessment, the one to compare with, and it exists only
    // while the session has a live result; hence the assertion before it.
    const double depth = live.live()->assessment.depth;
    // Formatted with the same locale that reads it back, since the text has to match what the
    // field shows. The match is on text, so appending a 0 makes it a typed depth again.
    const std::string shown = quantities::text(quantities::Quantity::depth, depth, locale);
    const authoring::Mast before = live.mast();
    const std::uint64_t evaluation = live.evaluation();
    testing::live_run(w, {{"liveFacet.setDepth", shown}});
    EXPECT_EQ(w.model.live_facet()->evaluation(), evaluation) << "no new staging number";
    EXPECT_EQ(w.model.live_facet()->mast(), before);
    // Any other text is a typed depth, even one of the same value.
    testing::live_run(w, {{"liveFacet.setDepth", shown + "0"}});
    EXPECT_NE(w.model.live_facet()->evaluation(), evaluation);
  }
}

TEST(LiveCommands, JumpRestsOnTheNextMeetAndKeepsALanding) {
  Workstation w(testing::project_with({testing::live_design()}));
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}});
  const double depth = w.model.live_facet()->mast().depth;
  testing::live_run(w, {{"liveFacet.jump", ""}});
  const double first = w.model.live_facet()->mast().depth;
  // Depth shrinks as the tier moves into the stone, so a jump inward has to lower it.
  EXPECT_LT(first, depth);
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.targets");
  // The first meet reached is the outermost: nothing further out.
  EXPECT_EQ(testing::live_code(w.model.dispatch_live("liveFacet.jumpOut", "")), "live_facet_no_meet_outward");
  testing::live_run(w, {{"liveFacet.jump", ""}});
  const authoring::Mast jumped = w.model.live_facet()->mast();
  EXPECT_LT(jumped.depth, first);
  // A jump leaves no hand lock behind. If it did, the depth would count as locked and the jump
  // outward below would be refused.
  EXPECT_EQ(authoring::hand_locks(jumped), 0u);
  testing::live_run(w, {{"liveFacet.jumpOut", ""}});
  // Jumping in and then out returns to the very meet reached first, not to the depth the tier had
  // before any jump.
  EXPECT_DOUBLE_EQ(w.model.live_facet()->mast().depth, first);
  // A hand lock sets the depth: no jump, no typed depth.
  ASSERT_TRUE(w.model.live_facet()->target().has_value());
  // Locking needs a target to lock onto; the jumps have left one, as the assertion before this
  // confirms.
  testing::live_run(w, {{"liveFacet.lockMeet", ""}});
  // For the two depth verbs, 0.5 is a readable and positive value, so the refusal comes from the
  // lock and not from the number.
  for (const char* verb : {"liveFacet.jump", "liveFacet.jumpOut", "liveFacet.setDepth", "liveFacet.stepDepth"}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(testing::live_code(w.model.dispatch_live(verb, "0.5")), "live_facet_depth_locked");
  }
}

TEST(LiveCommands, EscapeDiscardsAChangedTierOnlyOnTheSecondPressInARow) {
  struct Row {
    std::string label;
    std::vector<std::pair<std::string, std::string>> before;  // then escapes
    int escapes_to_end;
  };
  // In the last row the first Escape arms and the new angle disarms, so that press no longer
  // counts and two more are needed. An untouched tier has nothing to lose and ends on one.
  const std::vector<Row> rows{
      {"untouched", {}, 1},
      {"changed", {{"liveFacet.setAngle", "30"}}, 2},
      {"disarmed by another command",
       {{"liveFacet.setAngle", "30"}, {"liveFacet.escape", ""}, {"liveFacet.setAngle", "31"}},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w;
    testing::live_run(w, {{"liveFacet.new", "crown"}});
    testing::live_run(w, row.before);
    // Runs one press fewer than the row needs, and the session must survive each of them. For a
    // row of 1 the loop does not run at all.
    for (int press = 1; press < row.escapes_to_end; ++press) {
      testing::live_run(w, {{"liveFacet.escape", ""}});
      ASSERT_NE(w.model.live_facet(), nullptr) << "press " << press;
    }
    testing::live_run(w, {{"liveFacet.escape", ""}});
    EXPECT_EQ(w.model.live_facet(), nullptr);
  }
}

// A new girdle set inside the old one cuts the old girdle away: the first
// Cut only arms, the second cuts.
TEST(LiveCommands, ACutThatCutsATierAwayNeedsTwoPresses) {
  Workstation w(testing::project_with({testing::live_design()}));
  testing::live_run(w, {{"liveFacet.new", "girdle"}, {"liveFacet.setFold", "16"}, {"liveFacet.setDepth", "0.97"}});
  const WorkstationModel::CommitOutcome first = w.model.commit_outcome();
  // Asking for the outcome does not arm anything: it is read here first, and the next commit still
  // counts as the first press.
  ASSERT_EQ(first.kind, WorkstationModel::CommitKind::cuts_away) << first.words;
  EXPECT_EQ(first.words,
            "Girdle 2 cuts away all of Girdle (it stays in the design, with no facets on the stone). Press Ctrl+Enter "
            "twice to cut Girdle 2.");
  const std::uint64_t revision = w.application.revision();

  testing::live_run(w, {{"liveFacet.commit", ""}});
  EXPECT_EQ(w.application.revision(), revision) << "the first press cuts nothing";
  ASSERT_NE(w.model.live_facet(), nullptr);
  const WorkstationModel::CommitOutcome armed = w.model.commit_outcome();
  EXPECT_EQ(armed.kind, WorkstationModel::CommitKind::armed);
  EXPECT_EQ(armed.words,
            "Press Ctrl+Enter again to cut away Girdle; it stays in the design, with no facets on the stone.");

  // Another command in between disarms.
  testing::live_run(w, {{"liveFacet.showAllMeets", ""}});
  // The outcome falls back from armed to cuts_away, so the earlier press is forgotten and both
  // presses below are needed again.
  EXPECT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts_away);
  testing::live_run(w, {{"liveFacet.commit", ""}, {"liveFacet.commit", ""}});
  EXPECT_EQ(w.model.live_facet(), nullptr);
  // Of the three commits in this test, the last alone reaches the design, so the revision rises by
  // one.
  EXPECT_EQ(w.application.revision(), revision + 1);
  ASSERT_NE(w.model.selected_tier(), nullptr);
  EXPECT_EQ(w.model.selected_tier()->side, domain::FacetSide::girdle);
  // The old girdle stays in the design and has the same side, so the side alone would not tell the
  // two apart; the id shows that the new tier is the one selected.
  EXPECT_NE(w.model.selected_tier()->id, test_support::tier_id_for("girdle"));
}

TEST(LiveCommands, CommitOfAnEditRecutsTheTier) {
  Workstation w(testing::project_with({testing::live_design()}));
  const base::TierId crown = test_support::tier_id_for("crown");
  ASSERT_TRUE(w.model.dispatch_live("liveFacet.edit", crown.to_string()));
  // Nothing changed: Cut is refused and the session stays.
  EXPECT_EQ(testing::live_code(w.model.dispatch_live("liveFacet.commit", "")), "live_facet_no_changes");
  ASSERT_NE(w.model.live_facet(), nullptr);
  testing::live_run(w, {{"liveFacet.setAngle", "39"}, {"liveFacet.commit", ""}});
  EXPECT_EQ(w.model.live_facet(), nullptr);
  // Looked up afresh after the commit, by the same key as before: editing changes the tier in
  // place, so its id holds and the selection check below can compare with it.
  const domain::Tier& recut = test_support::tier_by_key(*w.application.current_design(), "crown");
  EXPECT_NEAR(recut.generator.mast_angle_radians, 39.0 * 0.017453292519943295, 1e-9);
  ASSERT_NE(w.model.selected_tier(), nullptr);
  EXPECT_EQ(w.model.selected_tier()->id, crown);
}

TEST(LiveCommands, CancelTurnsTheViewBackUnlessTheUserTurnedIt) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    Workstation w;
    // The view must be reported before the opening, because this is the one that cancelling has to
    // bring back.
    ViewportState state;
    state.view = "Front";
    w.model.set_viewport_state(state);
    testing::live_run(w, {{"liveFacet.new", "pavilion"}});
    const std::vector<ViewportRequest> opened = w.model.take_viewport_requests();
    EXPECT_NE(std::find(opened.begin(), opened.end(), ViewportRequest{"view", "Pavilion"}), opened.end());
    // Plays the viewport's part after the opening asked for Pavilion: reporting Pavilion means the
    // view merely followed the request, while Top means the user has turned it since.
    state.view = turned ? "Top" : "Pavilion";
    w.model.set_viewport_state(state);
    testing::live_run(w, {{"liveFacet.cancel", ""}});
    EXPECT_EQ(w.model.live_facet(), nullptr);
    const std::vector<ViewportRequest> closed = w.model.take_viewport_requests();
    const bool restored = std::find(closed.begin(), closed.end(), ViewportRequest{"view", "Front"}) != closed.end();
    // The request for Front must appear in one case and be absent in the other; asking for it
    // after a turn would take away the view the user chose.
    EXPECT_EQ(restored, !turned);
  }
}

TEST(LiveCommands, DiscardingSolvingPointsKeepsTheFirstHandLockAndTheLandings) {
  // The x coordinate serves as a label, so the remaining locks can be told apart and their order
  // compared.
  const auto lock = [](double x, authoring::LockState state) {
    return authoring::MastLock{domain::ConstructionPoint(domain::FixedPoint{x, 0.0, 0.0}), state};
  };
  using authoring::LockState;
  authoring::Mast mast;
  mast.locks = {lock(1, LockState::hand), lock(2, LockState::landing), lock(3, LockState::hand),
                lock(4, LockState::hand)};
  // Locks 3 and 4 are dropped and the call returns that number, 2. Lock 1 stays as the first hand
  // lock, and lock 2 stays because it is a landing.
  EXPECT_EQ(detail::discard_solving_points(mast), 2u);
  EXPECT_EQ(mast.locks, (std::vector<authoring::MastLock>{lock(1, LockState::hand), lock(2, LockState::landing)}));
  // A second call finds a single hand lock and has nothing left to drop, so repeating it is
  // harmless.
  EXPECT_EQ(detail::discard_solving_points(mast), 0u);
  // With no hand lock at all, the landings must not be mistaken for spare points: nothing is
  // dropped and both remain.
  mast.locks = {lock(2, LockState::landing), lock(3, LockState::landing)};
  EXPECT_EQ(detail::discard_solving_points(mast), 0u);
  EXPECT_EQ(mast.locks.size(), 2u);
}

}  // namespace
}  // namespace orvel::shell
