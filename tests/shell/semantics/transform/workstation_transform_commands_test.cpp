// The transform commands end to end, through the model's dispatch as the
// menus, keys and panel send them, on a real application.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::find_node;
using testing::Workstation;

// Returns the first error's code, or an empty string on success, so a single comparison checks
// both that a command failed and why.
std::string xcmd_failure(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// The reference points into the live project, so a test that compares across a command takes its
// own copy first, as Json or a string. at() throws when the index is missing, which fails the test
// instead of reading past the end.
const domain::Design& xcmd_design(const Workstation& w, std::size_t index = 0) {
  return w.application.project().designs.at(index);
}

std::string xcmd_focused(Workstation& w) { return std::string(w.model.focus().focused()); }

TEST(TransformCommands, ApplyIsOneUndoableStepAndUndoGivesTheDesignBack) {
  Workstation w;
  // The whole design is captured as Json, so the comparison after the undo covers everything that
  // is written out and not just the ratio.
  const document::Json before = project::design_json(xcmd_design(w));
  const std::uint64_t revision = w.application.revision();
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_NE(w.model.transform_session(), nullptr);
  EXPECT_EQ(xcmd_focused(w), "transform.ratio");
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  ASSERT_EQ(w.model.transform_session()->state(), TransformSessionState::appliable);
  EXPECT_EQ(w.application.revision(), revision) << "staging must not touch the Work";

  // The streamed part is evaluated only when the assertion fails. A passing run therefore
  // dispatches apply once; a failing one dispatches it again to print the code.
  ASSERT_TRUE(w.model.dispatch("transform.apply", "")) << xcmd_failure(w.model.dispatch("transform.apply", ""));
  EXPECT_EQ(w.model.transform_session(), nullptr);
  // Exactly one revision more: staging added none, and the apply counts as a single change.
  EXPECT_EQ(w.application.revision(), revision + 1);
  EXPECT_NE(project::design_json(xcmd_design(w)), before);

  ASSERT_TRUE(w.model.dispatch("edit.undo", ""));
  EXPECT_EQ(project::design_json(xcmd_design(w)), before);
  // One undo must use up the history. If the apply had been recorded as several steps, some would
  // still be left to undo here.
  EXPECT_FALSE(w.application.can_undo()) << "the apply was more than one step";
}

TEST(TransformCommands, ApplyToACopyAddsTheCopyAndLeavesTheSourceAlone) {
  Workstation w;
  const document::Json before = project::design_json(xcmd_design(w));
  // The title is read before the copy is made, because the default name of the copy is built from
  // it.
  const std::string title = domain::design_title(xcmd_design(w));
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  ASSERT_TRUE(w.model.dispatch("transform.applyToCopy", ""));
  EXPECT_EQ(w.model.transform_session(), nullptr);
  ASSERT_EQ(w.application.project().designs.size(), 2u);
  // The source keeps index 0 and the copy is appended after it at index 1.
  EXPECT_EQ(project::design_json(xcmd_design(w, 0)), before);
  EXPECT_EQ(xcmd_design(w, 1).name, title + ", copy");
}

TEST(TransformCommands, ApplyToACopyTakesTheTypedNameOrThePendingOne) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  ASSERT_TRUE(w.model.dispatch("transform.setCopyName", "  Long oval  "));
  EXPECT_EQ(w.model.session_copy_name(), "Long oval") << "the pending name is kept trimmed";
  // With an empty argument the command falls back to the pending name set above.
  ASSERT_TRUE(w.model.dispatch("transform.applyToCopy", ""));
  EXPECT_EQ(xcmd_design(w, 1).name, "Long oval");
}

TEST(TransformCommands, ApplyToACopyTakesTheNameTypedWithIt) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  // Here the name comes as the command's own argument and no pending name was set, so the argument
  // alone must be enough.
  ASSERT_TRUE(w.model.dispatch("transform.applyToCopy", "Long oval"));
  ASSERT_EQ(w.application.project().designs.size(), 2u);
  EXPECT_EQ(xcmd_design(w, 1).name, "Long oval");
}

// For another material the critical margin fills the pavilion's angle and
// the ratio of indexes the crown's; each leaves the other half alone.
TEST(TransformCommands, EachFillPutsItsAngleInItsOwnHalf) {
  project::Project project = test_support::starter_project();
  // The design is made for 1.54 and the target below is 1.76, so the two materials differ and
  // there is an angle to fill on each half.
  project.designs.front().designed_refractive_index = 1.54;
  Workstation w(std::move(project));
  ASSERT_TRUE(w.model.dispatch("transform.tangentRatio", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setReason", "material"));
  ASSERT_TRUE(w.model.dispatch("transform.setTargetRi", "1.76"));
  // Copied by value, as the session's own settings change with each fill and the old angles are
  // needed for comparison.
  const TransformSettings before = w.model.transform_session()->settings();
  // The expected angles are computed from the same references and target that the session holds,
  // so the test needs no fixed numbers.
  const application::TangentFills fills =
      application::tangent_fills(xcmd_design(w), before.crown.reference, before.pavilion.reference, 1.76);
  ASSERT_TRUE(fills.pavilion && fills.crown);
  // These checks keep the test meaningful. Equal fills would hide a swap of the two halves, and a
  // field that already held its fill would let a command that does nothing pass.
  ASSERT_NE(*fills.pavilion, *fills.crown);
  ASSERT_NE(before.pavilion.angle, fills.pavilion);
  ASSERT_NE(before.crown.angle, fills.crown);

  ASSERT_TRUE(w.model.dispatch("transform.useCriticalMargin", ""));
  const TransformSettings margin = w.model.transform_session()->settings();
  EXPECT_EQ(margin.pavilion.angle, fills.pavilion);
  EXPECT_EQ(margin.crown.angle, before.crown.angle);

  ASSERT_TRUE(w.model.dispatch("transform.useIndexRatio", ""));
  const TransformSettings ratio = w.model.transform_session()->settings();
  EXPECT_EQ(ratio.crown.angle, fills.crown);
  // The pavilion still has the angle from the first fill, so the second command did not reset it
  // to the value it had before.
  EXPECT_EQ(ratio.pavilion.angle, fills.pavilion);
}

TEST(TransformCommands, TheOfferedNameClearsThePendingNameSoItFollowsTheSettingsAgain) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.tangentRatio", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setReason", "material"));
  ASSERT_TRUE(w.model.dispatch("transform.setTargetRi", "1.76"));
  // Read while no name is pending, so this is the name the settings themselves produce for a
  // target of 1.76.
  const std::string offered = w.model.session_copy_name();
  ASSERT_TRUE(w.model.dispatch("transform.setCopyName", "Mine"));
  EXPECT_EQ(w.model.session_copy_name(), "Mine");
  ASSERT_TRUE(w.model.dispatch("transform.setCopyName", offered));
  ASSERT_TRUE(w.model.dispatch("transform.setTargetRi", "1.54"));
  // Had the typed text been kept as a pending name, it would still equal the offered one after the
  // target moved from 1.76 to 1.54. A different name shows that it is derived from the settings
  // again, and the next check that the earlier typed name did not come back.
  EXPECT_NE(w.model.session_copy_name(), offered);
  EXPECT_NE(w.model.session_copy_name(), "Mine");
}

TEST(TransformCommands, ACopyNameTheProjectRefusesFailsAndStaysAsTyped) {
  Workstation w;
  const std::string taken = domain::design_title(xcmd_design(w));
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.setCopyName", taken)), "fork_name_taken");
  // A refused name is still stored, unlike a refused setting value, which leaves the staging as it
  // was.
  EXPECT_EQ(w.model.session_copy_name(), taken);
}

TEST(TransformCommands, AFailedApplyKeepsTheSessionAndTheWork) {
  Workstation w;
  const std::uint64_t revision = w.application.revision();
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  // A stretch that has just been opened, with no ratio set, changes nothing, and that is why both
  // ways of applying are refused. The first refusal leaves the session open, which the second one
  // relies on.
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.apply", "")), "transform_unchanged");
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.applyToCopy", "")), "transform_unchanged");
  EXPECT_NE(w.model.transform_session(), nullptr);
  EXPECT_EQ(w.application.revision(), revision);
  EXPECT_EQ(w.application.project().designs.size(), 1u);
}

TEST(TransformCommands, AStarterWhileASessionIsOpenIsRefusedAndTheSessionKept) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.tangentRatio", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setReason", "material"));
  // The settings are copied and the evaluation number noted, so that the loop can tell an
  // untouched session from one that was staged anew with the same values.
  const TransformSettings settings = w.model.transform_session()->settings();
  const std::uint64_t evaluation = w.model.transform_session()->evaluation();
  // The list includes the kind that is already open: starting a tangent ratio over a tangent ratio
  // is refused too, not taken as a restart.
  for (const char* starter : {"transform.stretch", "transform.tangentRatio", "transform.roundAngles"}) {
    SCOPED_TRACE(starter);
    // The model's gate refuses it before it reaches the session; the
    // transform commands refuse it the same way when asked directly.
    EXPECT_FALSE(w.model.dispatch(starter, ""));
    // The node is kept in a local because the pointer found next refers into its tree.
    const Node panel = w.model.transform_node();
    const Node* shown = find_node(panel, "transform.refusal");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->code.has_value());
    EXPECT_EQ(shown->code->string(), "transform_open");
    // Calling dispatch_transform goes past the gate in dispatch, so this covers the commands' own
    // check.
    EXPECT_EQ(xcmd_failure(w.model.dispatch_transform(starter, "")), "transform_open");
    ASSERT_NE(w.model.transform_session(), nullptr);
    EXPECT_EQ(w.model.transform_session()->kind(), TransformKind::tangent_ratio);
    EXPECT_EQ(w.model.transform_session()->settings(), settings);
    EXPECT_EQ(w.model.transform_session()->evaluation(), evaluation);
  }
}

TEST(TransformCommands, AStarterWithATierOnTheMastIsRefusedAsBlocked) {
  Workstation w;
  w.model.open_session(testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)));
  ASSERT_NE(w.model.live_facet(), nullptr);
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.stretch", "")), "live_facet_blocked");
  EXPECT_EQ(xcmd_failure(w.model.dispatch_transform("transform.stretch", "")), "live_facet_blocked");
  // The starter neither closes the tier's session nor opens a transform beside it.
  EXPECT_NE(w.model.live_facet(), nullptr);
  EXPECT_EQ(w.model.transform_session(), nullptr);
}

TEST(TransformCommands, AnUnreadableValueFailsAndLeavesTheStagingUntouched) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  // The reference stays bound to the open session while the settings are copied. Comparing the
  // reference with itself afterwards would prove nothing.
  const TransformSession& open = *w.model.transform_session();
  const TransformSettings settings = open.settings();
  const std::uint64_t evaluation = open.evaluation();
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.setRatio", "abc")), "invalid_transform_value");
  EXPECT_EQ(open.settings(), settings);
  EXPECT_EQ(open.evaluation(), evaluation);
  // The session can still be applied with the 1.5 staged earlier, since the unreadable text never
  // reached it.
  EXPECT_EQ(open.state(), TransformSessionState::appliable);
}

// A value the design cannot take (half a notch of turn that keeps the
// outline) stages a refusal; the value itself was readable.
TEST(TransformCommands, ARefusedStagingIsNoFailedCommand) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.rotate", ""));
  // The half and the outline are set first, so that the notch value is the last one staged and the
  // one the refusal is pinned to.
  ASSERT_TRUE(w.model.dispatch("transform.setHalf", "crown"));
  ASSERT_TRUE(w.model.dispatch("transform.keepOutline", "on"));
  ASSERT_TRUE(w.model.dispatch("transform.setNotches", "0.5"));
  const TransformSession& open = *w.model.transform_session();
  // The command itself succeeded, so the refusal shows only in the session's state.
  EXPECT_EQ(open.state(), TransformSessionState::refused);
  // The setting is recorded without its "transform." prefix, and the text as it was typed.
  EXPECT_EQ(open.refused_setting(), "setNotches");
  EXPECT_EQ(open.refused_text(), "0.5");
}

// A value past its setting's own bounds is refused at its field, as an
// unreadable one is: the staging, and the value the field shows, stay.
TEST(TransformCommands, AValuePastItsBoundsFailsAndLeavesTheStagingUntouched) {
  // Each row first stages kept, which must be accepted, then sends typed to the same setting and
  // expects code.
  struct Case {
    const char* starter;
    const char* setting;
    const char* kept;
    const char* typed;
    const char* code;
  };
  // The ratio is tried on both sides of its range: -1 falls below one and 1308 is too long. For
  // the gear, zero is the value refused.
  for (const Case& c : {Case{"transform.stretch", "transform.setRatio", "1.5", "-1", "transform_lw_below_one"},
                        Case{"transform.stretch", "transform.setRatio", "1.5", "1308", "transform_lw_too_long"},
                        Case{"transform.gear", "transform.setGear", "120", "0", "transform_gear_zero"}}) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.typed);
    Workstation w;
    ASSERT_TRUE(w.model.dispatch(c.starter, ""));
    ASSERT_TRUE(w.model.dispatch(c.setting, c.kept));
    const TransformSession& open = *w.model.transform_session();
    const TransformSettings settings = open.settings();
    const std::uint64_t evaluation = open.evaluation();
    // The state is compared with what it was before, so a row need not say which state its kept
    // value leads to.
    const TransformSessionState state = open.state();
    EXPECT_EQ(xcmd_failure(w.model.dispatch(c.setting, c.typed)), c.code);
    EXPECT_EQ(open.settings(), settings);
    EXPECT_EQ(open.evaluation(), evaluation);
    EXPECT_EQ(open.state(), state);
  }
}

TEST(TransformCommands, CancelClosesTheSessionAndChangesNothing) {
  Workstation w;
  const std::uint64_t revision = w.application.revision();
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  ASSERT_TRUE(w.model.dispatch("transform.setCopyName", "Mine"));
  ASSERT_TRUE(w.model.dispatch("transform.cancel", ""));
  EXPECT_EQ(w.model.transform_session(), nullptr);
  // A ratio was staged before the cancel, so an unchanged revision shows that closing the session
  // discards the staging and does not commit it.
  EXPECT_EQ(w.application.revision(), revision);
  // A second session of the same kind is where a leftover name would show up.
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  EXPECT_NE(w.model.session_copy_name(), "Mine") << "a closed session's pending name lingered";
}

TEST(TransformCommands, EachStarterFocusesTheFirstFieldOfItsKind) {
  // The focused field is not always named after the command: a rotate lands on its notches, a
  // center on the switch for x, and a tangent ratio on its first reason.
  const std::pair<const char*, const char*> rows[] = {
      {"transform.stretch", "transform.ratio"},        {"transform.gear", "transform.gear"},
      {"transform.rotate", "transform.notches"},       {"transform.center", "transform.center-x.on"},
      {"transform.reflect", "transform.mirror.zero"},  {"transform.tangentRatio", "transform.reason.material"},
      {"transform.roundAngles", "transform.step.0.5"},
  };
  for (const auto& [starter, field] : rows) {
    SCOPED_TRACE(starter);
    // A fresh Workstation for each row, because a starter is refused while another session is
    // open.
    Workstation w;
    ASSERT_TRUE(w.model.dispatch(starter, ""));
    EXPECT_EQ(xcmd_focused(w), field);
  }
}

TEST(TransformCommands, ATangentRatioStartedOnATierTakesItAsTheHalfsReference) {
  struct Row {
    const char* tier;
    const char* focus;
    bool pavilion_set;
    bool crown_set;
  };
  // The tier's side decides both the half and the focus: a pavilion tier fills the pavilion's
  // reference and puts the focus on that angle, a crown tier does the same for the crown. The
  // girdle belongs to neither half, so the session opens on its usual first field.
  const Row rows[] = {
      {"tier-3", "transform.pavilion.angle", true, false},
      {"tier-1", "transform.crown.angle", false, true},
      {"tier-2", "transform.reason.material", false, false},  // the girdle
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tier);
    Workstation w;
    const base::TierId tier = testing::starter_tier(row.tier);
    ASSERT_TRUE(w.model.dispatch("transform.tangentRatio", tier.to_string()));
    const TransformSettings& settings = w.model.transform_session()->settings();
    // Both sides of the comparison are booleans. A row with false asks only that this tier is not
    // the half's reference, not that the half has none.
    EXPECT_EQ(settings.pavilion.reference == tier, row.pavilion_set);
    EXPECT_EQ(settings.crown.reference == tier, row.crown_set);
    EXPECT_EQ(xcmd_focused(w), row.focus);
  }
  Workstation w;
  // A value that is no tier id does not fail the starter; the session opens all the same.
  ASSERT_TRUE(w.model.dispatch("transform.tangentRatio", "not an id"));
  EXPECT_NE(w.model.transform_session(), nullptr);
}

TEST(TransformCommands, UseGearAppliesTheStretchAndOpensAGearSessionOnThatGear) {
  Workstation w{testing::project_with({test_support::brilliant_193()})};
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.3"));
  const staged::Report* report = staged::report(*w.model.transform_session());
  ASSERT_NE(report, nullptr);
  // The ranking and the design's gear are read before the switch of gear succeeds, because that
  // ends the stretch session they come from.
  const std::vector<domain::GearFit>& ranking = staged::gear_ranking(*report);
  ASSERT_FALSE(ranking.empty());
  const std::uint32_t design_gear = w.model.transform_session()->design_gear();
  // Asking for the gear the design already has is refused and leaves the stretch open, which the
  // second useGear further down depends on.
  EXPECT_EQ(xcmd_failure(w.model.dispatch("transform.useGear", detail::count_text(design_gear))),
            "transform_unchanged");

  // Zero stands for nothing found. The loop has no break, so the last gear that differs from the
  // design's is taken: with a ranking of 96, 120, 80 and a design gear of 96 it would end on 80.
  std::uint32_t other = 0;
  for (const domain::GearFit& fit : ranking) {
    if (fit.gear != design_gear) other = fit.gear;
  }
  ASSERT_NE(other, 0u);
  const std::uint64_t revision = w.application.revision();
  ASSERT_TRUE(w.model.dispatch("transform.useGear", detail::count_text(other)));
  // One revision more, for the stretch. The new gear is only staged in the session that follows
  // and has not changed the project yet.
  EXPECT_EQ(w.application.revision(), revision + 1);
  const TransformSession* gear = w.model.transform_session();
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->kind(), TransformKind::gear);
  EXPECT_EQ(gear->settings().gear, other);
  EXPECT_TRUE(gear->after_stretch());
  EXPECT_EQ(xcmd_focused(w), "transform.gear");
  const Node panel = w.model.transform_node();
  ASSERT_FALSE(panel.children.empty());
  // The panel opens with the note about the applied stretch, ahead of the gear fields. The check
  // before it keeps front() from being called on an empty list.
  EXPECT_EQ(panel.children.front().id, "transform.applied");
  const Node* cancel = find_node(panel, "transform.cancel");
  ASSERT_NE(cancel, nullptr);
  // Cancel reaches back only to the start of the gear session, and its description has to say so,
  // because the stretch is already in the project.
  EXPECT_EQ(cancel->description, "Discards the gear change; the stretch stays applied.");
}

TEST(TransformCommands, OnlyTheFirstGearRankingAsksForAScroll) {
  Workstation w{testing::project_with({test_support::brilliant_193()})};
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  // There may be no request yet, in which case there is no sequence number to remember.
  const std::optional<std::uint64_t> before =
      w.model.scroll_requested() ? std::optional(w.model.scroll_requested()->sequence) : std::nullopt;
  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.3"));
  const std::optional<WorkstationModel::ScrollRequest> first = w.model.scroll_requested();
  ASSERT_TRUE(first.has_value());
  // With no earlier request, 0 takes its place, so the first sequence number must not be 0.
  ASSERT_NE(first->sequence, before.value_or(0));
  EXPECT_EQ(first->target, "transform.ranking");
  const staged::Report& report = *staged::report(*w.model.transform_session());
  const std::vector<domain::GearFit>& ranking = staged::gear_ranking(report);
  ASSERT_GE(ranking.size(), 2u);
  // The governors are the first two rows of the ranking, each followed by its use button unless
  // the row is the design's own gear. If that gear were 96 and the ranking began 96, 120, the list
  // would be transform.ranking.96, transform.ranking.120 and transform.ranking.120.use.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string row = "transform.ranking." + detail::count_text(ranking[i].gear);
    expected.push_back(row);
    if (ranking[i].gear != w.model.transform_session()->design_gear()) expected.push_back(row + ".use");
  }
  EXPECT_EQ(first->governors, expected);

  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.4"));
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  // The old request can still be read after it was made, so its presence says nothing; only an
  // unchanged sequence number shows that no new one was added.
  EXPECT_EQ(w.model.scroll_requested()->sequence, first->sequence) << "a later staging scrolled again";
}

TEST(TransformCommands, TheSelectionNoteNamesWhatTheChangeDroppedAndReplaced) {
  struct Row {
    std::vector<std::string> dropped;
    std::vector<std::string> replaced;
    const char* note;
  };
  // Each list makes its own sentence, dropped before replaced, and the wording follows that list's
  // own length: one name dropped and three replaced gives "it" in the first sentence and "them" in
  // the second. Commas join the names, with "and" before the last. Two empty lists give an empty
  // note.
  const Row rows[] = {
      {{"A"}, {}, "A is no longer selected: the change dropped it."},
      {{}, {"A"}, "A is no longer selected: the change replaced it."},
      {{"A", "B"}, {}, "A and B are no longer selected: the change dropped them."},
      {{"A", "B", "C"}, {}, "A, B and C are no longer selected: the change dropped them."},
      {{"A"}, {"B", "C", "D"},
       "A is no longer selected: the change dropped it. "
       "B, C and D are no longer selected: the change replaced them."},
      {{"A", "B"}, {"C"},
       "A and B are no longer selected: the change dropped them. "
       "C is no longer selected: the change replaced it."},
      {{}, {}, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(selection_note(row.dropped, row.replaced), row.note);
  }
}

// The starter's transforms keep every tier; a preview whose report says the
// crown mains go stands in for a change that drops a selected tier.
TEST(TransformCommands, ApplyingNotesASelectedTierTheChangeDrops) {
  Workstation w;
  const base::TierId crown = testing::starter_tier("tier-1");
  w.model.select_tier(crown, application::SelectionSource::tree);
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  // The editable session is needed because the test stages on it directly, handing set a preview
  // function of its own.
  TransformSession& session = *w.model.editable_transform_session();
  TransformSettings settings = session.settings();
  settings.ratio = 1.5;
  const application::Application& work = w.application;
  session.set(
      work,
      [&work, crown](application::PreviewRequest request) {
        // The real preview runs first, so everything but the two altered lists is what the
        // application would report.
        base::Expected<application::AuthoringPreview> preview = work.preview(std::move(request));
        if (preview && preview->report.transform) {
          preview->report.transform->dropped = {crown};
          // The tier's entry is taken out of the splits as well, so the report does not list it
          // both as dropped and as split.
          std::erase_if(preview->report.transform->splits, [&](const auto& split) { return split.first == crown; });
        }
        return preview;
      },
      settings, "setRatio", "1.5");
  ASSERT_TRUE(session.appliable());
  // The count is taken just before the apply, so that earlier diagnostics do not matter and
  // exactly one new entry is expected.
  const std::size_t before = w.model.diagnostics().size();
  ASSERT_TRUE(w.model.dispatch("transform.apply", ""));
  ASSERT_EQ(w.model.diagnostics().size(), before + 1);
  const ShellDiagnostic& note = w.model.diagnostics().back();
  EXPECT_EQ(note.code, "transform.selection_dropped");
  EXPECT_EQ(note.severity, "note");
  // The message gives the tier by its title, Crown mains, and not by the id it was selected with.
  EXPECT_EQ(note.message, "Crown mains is no longer selected: the change dropped it.");
}

TEST(TransformCommands, EveryCommandWithoutASessionIsRefusedWithNoTransform) {
  Workstation w;
  for (const char* command : {"transform.apply", "transform.cancel", "transform.setRatio", "transform.useGear"}) {
    SCOPED_TRACE(command);
    // Every command gets the readable value 1, so a refusal cannot be blamed on the text: the
    // missing session is what is reported.
    EXPECT_EQ(xcmd_failure(w.model.dispatch(command, "1")), "no_transform");
  }
}

}  // namespace
}  // namespace orvel::shell
