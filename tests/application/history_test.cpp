// The undo and redo history: merging and sealing, tokens and revisions,
// labels, the selection and current design it restores, the autosave it
// rewrites, and the pieces its entries share.
#include <gtest/gtest.h>

#include "project/project.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// Both calls come back as errors and change no state. The revision still reads 7, the number this
// fixture's Work starts from, so the revision checks in the other tests count up from 7. The
// subject is empty because no step is concerned.
TEST(History, RefusesToUndoOrRedoNothing) {
  Application work = work_of({round_named("a")});
  const auto undone = work.undo();
  ASSERT_FALSE(undone);
  ASSERT_EQ(undone.error().size(), 1u);
  EXPECT_EQ(undone.error()[0].message_key, "application.nothing_to_undo");
  EXPECT_EQ(undone.error()[0].subject, "");
  const auto redone = work.redo();
  ASSERT_FALSE(redone);
  EXPECT_EQ(redone.error()[0].message_key, "application.nothing_to_redo");
  EXPECT_EQ(work.revision(), 7u);
  EXPECT_FALSE(work.can_undo());
  EXPECT_EQ(work.undo_label(), "");
}

// Commits that share a key merge into the newest entry while it is open; the last argument of
// commit closes it. Four steps here, three open and one closing, take the revision from 7 to 11
// but leave one entry.
TEST(History, ARunWithOneKeyIsOneEntrySealedByItsFinalStep) {
  Application work = work_of({round_named("a")});
  const base::TierId crown = tier_of("a-crown");
  const double start = angle_of(work, crown);
  const Impl::HistoryLabel label{"tier.setAngle", "", crown};
  for (int i = 1; i <= 3; ++i) commit(work, set_angle(crown, 0.5 + 0.01 * i), label, "drag", false);
  commit(work, set_angle(crown, 0.6), label, "drag", true);
  EXPECT_EQ(impl(work).undo_stack.size(), 1u);
  EXPECT_EQ(work.revision(), 11u) << "every step raises the revision, merged or not";
  EXPECT_EQ(work.undo_label(), "tier.setAngle|a-crown");

  // After the seal, the same key starts a new entry; so do another key and no key.
  commit(work, set_angle(crown, 0.61), label, "drag", false);
  // A missing key never matches, not even another missing one, so the last two commits stay apart.
  // With the sealed run at the bottom, the four commits give 1 + 4 = 5 entries.
  commit(work, set_angle(crown, 0.62), label, "other", false);
  commit(work, set_angle(crown, 0.63), label, std::nullopt, false);
  commit(work, set_angle(crown, 0.64), label, std::nullopt, false);
  EXPECT_EQ(impl(work).undo_stack.size(), 5u);

  // Four undos peel off 0.64, 0.63, 0.62 and 0.61 and arrive at 0.6, the last value of the merged
  // run. The fifth takes back the whole run, past 0.51 to 0.53, and the token returns to 0, its
  // value before any step.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(work.undo());
  EXPECT_DOUBLE_EQ(angle_of(work, crown), 0.6);
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(angle_of(work, crown), start) << "one undo restores the state before the run";
  EXPECT_EQ(work.history_token(), 0u);
}

TEST(History, AnyRecordedStepEmptiesRedoMergedOrNot) {
  Application work = work_of({round_named("a")});
  const base::TierId crown = tier_of("a-crown");
  // The first entry is left open under "k" and the second has no key, so the two stay separate.
  // Undoing the second puts the open entry back on top of the stack with one step waiting in redo.
  commit(work, set_angle(crown, 0.5), {"tier.setAngle", "", crown}, "k", false);
  commit(work, set_angle(crown, 0.51), {"tier.setAngle", "", crown}, std::nullopt, true);
  ASSERT_TRUE(work.undo());
  ASSERT_TRUE(work.can_redo());
  // Undo did not close the entry below, so this step joins it and the stack stays at one. Redo
  // must still be emptied: the step waiting there started from 0.5, and the angle is now 0.52.
  commit(work, set_angle(crown, 0.52), {"tier.setAngle", "", crown}, "k", false);  // merges
  EXPECT_EQ(impl(work).undo_stack.size(), 1u);
  EXPECT_FALSE(work.can_redo());
  // The same rule for a step that makes an entry of its own: undo fills the redo list with the
  // merged entry, and the plain commit empties it.
  ASSERT_TRUE(work.undo());
  commit(work, set_angle(crown, 0.53));
  EXPECT_FALSE(work.can_redo());
}

// The token names a state and the revision counts changes. Undo and redo therefore bring an old
// token back, while the revision goes up by one for each of them and never returns to an earlier
// number.
TEST(History, UndoThenRedoGivesBackTheSameTokenAndRaisesTheRevision) {
  Application work = work_of({round_named("a")});
  commit(work, set_angle(tier_of("a-crown"), 0.5));
  commit(work, set_angle(tier_of("a-crown"), 0.55));
  const std::uint64_t token = work.history_token();
  const std::uint64_t revision = work.revision();
  ASSERT_TRUE(work.undo());
  EXPECT_NE(work.history_token(), token);
  EXPECT_EQ(work.revision(), revision + 1);
  // The counter behind the revision has to move with it; if it lagged, the next step would hand
  // out a number already used.
  EXPECT_EQ(impl(work).revision_counter, revision + 1);
  ASSERT_TRUE(work.redo());
  EXPECT_EQ(work.history_token(), token);
  EXPECT_EQ(work.revision(), revision + 2);
  EXPECT_DOUBLE_EQ(angle_of(work, tier_of("a-crown")), 0.55);
  // Tokens are never reused: a new step after undo gets a fresh one.
  ASSERT_TRUE(work.undo());
  // The undone state at 0.55 held the highest token so far. The new state at 0.56 must get a
  // greater one, or two different states would compare as equal.
  commit(work, set_angle(tier_of("a-crown"), 0.56));
  EXPECT_GT(work.history_token(), token);
}

TEST(History, LabelTakesTheTierNameFromBeforeTheStep) {
  Application work = work_of({round_named("a"), round_named("b")});
  const base::TierId table = tier_of("b-table");
  // The label names a tier but gives no subject, so the subject is looked up. The step itself
  // renames the tier to "Table", yet the label must say "b-table", the name the user saw when
  // starting the step.
  commit(work,
         [&](project::Project& project) {
           test_support::tier_by_key(project.designs[1], "b-table").name = "Table";
         },
         {"tier.rename", "", table});
  EXPECT_EQ(work.undo_label(), "tier.rename|b-table");
  commit(work, set_angle(table, 0.01), {"tier.setAngle", "typed", table});
  EXPECT_EQ(work.undo_label(), "tier.setAngle|typed") << "a given subject wins";
  // With neither a subject nor a tier there is nothing to put after the key, and the separator is
  // left out too.
  commit(work, set_angle(table, 0.02), {"design.new", "", std::nullopt});
  EXPECT_EQ(work.undo_label(), "design.new");
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.redo_label(), "design.new");
}

// The selection moves to the other design after the step, so undo has two selections to handle: it
// restores the one from before the step and keeps the one it replaces for redo. The current design
// follows the selection both times, and redo also gives back the source, viewport.
TEST(History, UndoRestoresSelectionAndRedoTheSelectionUndoReplaced) {
  Application work = work_of({round_named("a"), round_named("b")});
  work.set_selection(SelectionObject(tier_of("a-crown")), SelectionSource::tree, false);
  commit(work, set_angle(tier_of("a-crown"), 0.5));
  work.set_selection(SelectionObject(tier_of("b-table")), SelectionSource::viewport, false);
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.selection().primary, SelectionObject(tier_of("a-crown")));
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
  ASSERT_TRUE(work.redo());
  EXPECT_EQ(work.selection().primary, SelectionObject(tier_of("b-table")));
  EXPECT_EQ(work.selection().source, SelectionSource::viewport);
  EXPECT_EQ(work.current_design()->id, design_id_of("b"));
}

TEST(History, UndoingANewDesignDetachesItAndTheCurrentDesignFallsBack) {
  Application work = work_of({round_named("a")});
  commit(work, [](project::Project& project) { project.designs.push_back(round_named("n")); });
  {
    // The new design is made current and the replay is pointed at it, with a cursor other than 0,
    // so that a reset by undo can be seen. The braces release the document lock before undo is
    // called.
    Impl& state = impl(work);
    std::lock_guard lock(state.document_mutex);
    state.enter_design(design_id_of("n"), std::nullopt);
    state.replay_cursor = 1;
    state.replay_design = design_id_of("n");
  }
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.project().designs.size(), 1u);
  EXPECT_EQ(impl(work).replay_cursor, 0u);
  EXPECT_EQ(impl(work).replay_design, base::DesignId{});
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
}

TEST(History, UndoAndRedoRewriteTheAutosave) {
  test_support::TemporaryFolder folder("application-autosave");
  const std::filesystem::path path = folder.path() / "work.korvand";
  Application work = work_of({round_named("a")});
  work.set_autosave_path(path);
  const double start = angle_of(work, tier_of("a-crown"));
  commit(work, set_angle(tier_of("a-crown"), 0.5));

  // Reads the autosave back from disk and checks that it carries the live revision, so a file left
  // over from an earlier step fails even if its angle happens to match. An ASSERT cannot be used
  // in a lambda that returns a value; a failed load returns -1.0 instead, which matches neither
  // angle compared below.
  const auto autosaved_angle = [&]() {
    auto loaded = project::load(project::autosave_path(path), archive::Limits{});
    EXPECT_TRUE(loaded.has_value());
    if (!loaded) return -1.0;
    EXPECT_EQ(loaded->project.revision, work.revision());
    return test_support::tier_by_key(loaded->project.designs[0], "a-crown")
        .generator.mast_angle_radians;
  };
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(autosaved_angle(), start) << "recovery must not bring back the undone step";
  ASSERT_TRUE(work.redo());
  EXPECT_EQ(autosaved_angle(), 0.5);
}

// The step is committed before the autosave path is set, so only the undo meets the missing
// folder. The refusal must leave every part as it was: revision, counter, token, angle and both
// lists. A half-done undo would leave the Work and its history telling different stories.
TEST(History, ARefusedAutosaveLeavesUndoUndone) {
  test_support::TemporaryFolder folder("application-autosave");
  Application work = work_of({round_named("a")});
  commit(work, set_angle(tier_of("a-crown"), 0.5));
  work.set_autosave_path(folder.path() / "missing-folder" / "work.korvand");
  const std::uint64_t revision = work.revision();
  const std::uint64_t token = work.history_token();
  EXPECT_FALSE(work.undo());
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(impl(work).revision_counter, revision);
  EXPECT_EQ(work.history_token(), token);
  EXPECT_EQ(angle_of(work, tier_of("a-crown")), 0.5);
  EXPECT_EQ(impl(work).undo_stack.size(), 1u);
  EXPECT_FALSE(work.can_redo());
}

TEST(History, EntriesShareTheDesignsAStepLeftAlone) {
  Application work = work_of({round_named("a"), round_named("b"), round_named("c")});
  for (int i = 0; i < 4; ++i) commit(work, set_angle(tier_of("b-crown"), 0.5 + 0.01 * i));
  const auto& stack = impl(work).undo_stack;
  ASSERT_EQ(stack.size(), 4u);
  // Each step changes only the design at index 1. Designs 0 and 2 and the frame must equal those
  // of the first entry throughout, and each entry must begin with the very design 1 that the entry
  // before it ended with.
  for (std::size_t i = 0; i < stack.size(); ++i) {
    SCOPED_TRACE(i);
    const Impl::UndoEntry& entry = stack[i];
    EXPECT_EQ(entry.before.designs[0], stack[0].before.designs[0]);
    EXPECT_EQ(entry.after.designs[2], stack[0].before.designs[2]);
    EXPECT_NE(entry.after.designs[1], entry.before.designs[1]);
    EXPECT_EQ(entry.after.frame, stack[0].before.frame);
    if (i > 0) {
      EXPECT_EQ(entry.before.designs[1], stack[i - 1].after.designs[1]);
    }
  }
  // Sharing changes nothing that undo and redo give back.
  const project::Project latest = work.project();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.project().designs, project_of({round_named("a"), round_named("b"),
                                                round_named("c")})
                                        .designs);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(work.redo());
  project::Project redone = work.project();
  // Four steps bring the revision to 11, and the four undos and four redos raise it to 19. The
  // revision is evened out first so that the comparison covers everything else in the project.
  redone.revision = latest.revision;
  EXPECT_EQ(redone, latest);
}

TEST(History, KeepsTheAcceptedSolidAndProjectionStatesOfEachSide) {
  Application work = work_of({round_named("a")});
  geometry::Solid solid;
  solid.inactive_planes = {"x"};
  {
    Impl& state = impl(work);
    std::lock_guard lock(state.document_mutex);
    // The copy is taken before anything changes. By the time record is called, the state already
    // holds the new solid, projection state and revision, so the former ones have to be handed
    // over as arguments.
    project::Project before = state.project;
    state.accepted_solid = solid;
    state.projection_states[0] = machine::ProjectionState::stale;
    state.revision_counter += 1;
    state.project.revision = state.revision_counter;
    state.record({"geometry.acceptResult", "", std::nullopt}, before, std::nullopt,
                 WorkProjectionStates{}, std::nullopt, true);
  }
  ASSERT_TRUE(work.undo());
  EXPECT_FALSE(work.accepted_geometry().has_value());
  EXPECT_EQ(work.work_projection_states()[0], machine::ProjectionState::fresh);
  ASSERT_TRUE(work.redo());
  EXPECT_EQ(work.accepted_geometry(), solid);
  EXPECT_EQ(work.work_projection_states()[0], machine::ProjectionState::stale);
}

TEST(History, ARefusedImportIntoAnEmptyWorkKeepsTheRedoList) {
  // An empty Work whose one step was undone: an import would start its
  // history afresh, but only an import that succeeds.
  Application work = work_of({});
  commit(work, [](project::Project& project) { project.title = "Renamed"; });
  ASSERT_TRUE(work.undo());
  ASSERT_TRUE(work.project().designs.empty());
  ASSERT_TRUE(work.can_redo());
  // The key and the rights are filled in, so the refusal comes from the bytes and not from a
  // missing field.
  ImportDesignBytes garbage;
  const std::string text = "not a design at all";
  garbage.bytes.assign(text.begin(), text.end());
  garbage.file_name = "garbage.asc";
  garbage.design_key = "garbage";
  garbage.declared_rights = "user-provided";
  ASSERT_FALSE(work.dispatch({"project.importDesign", garbage}));
  EXPECT_TRUE(work.can_redo()) << "a refused import leaves the history alone";
  EXPECT_EQ(work.redo_label(), "test.step");
  ASSERT_TRUE(work.redo());
  EXPECT_EQ(work.project().title, "Renamed");
}

// Selecting design b and then clearing the selection leaves b current with nothing selected. Undo
// cannot work out the current design from the selection here, so the entry has to remember it;
// falling back to the first design would give a.
TEST(History, UndoOfAForkBringsBackTheCurrentDesignWhenNothingWasSelected) {
  Application work = work_of({round_named("a"), round_named("b")});
  work.set_selection(SelectionObject(design_id_of("b")), SelectionSource::tree, false);
  work.clear_selection(SelectionSource::tree);
  ASSERT_TRUE(work.selection().entries.empty());
  ASSERT_EQ(work.current_design()->id, design_id_of("b"));
  ASSERT_TRUE(
      work.fork_design(ForkDesign{.source = design_id_of("b"), .name = "Copy", .change = std::nullopt}));
  ASSERT_NE(work.current_design()->id, design_id_of("b")) << "the copy is current";
  ASSERT_TRUE(work.undo());
  EXPECT_TRUE(work.selection().entries.empty());
  ASSERT_NE(work.current_design(), nullptr);
  EXPECT_EQ(work.current_design()->id, design_id_of("b"))
      << "the design current before the fork, not the first design";
}

TEST(History, StepsAfterAnUndoOrRedoStillShareTheUnchangedDesigns) {
  using Crossings = std::vector<bool>;  // true: undo, false: redo
  const std::vector<Crossings> cases{{true}, {true, true}, {true, false}, {true, true, false}};
  for (const Crossings& crossings : cases) {
    SCOPED_TRACE(crossings.size());
    Application work = work_of({round_named("a"), round_named("b"), round_named("c")});
    for (int i = 0; i < 3; ++i) commit(work, set_angle(tier_of("b-crown"), 0.5 + 0.01 * i));
    for (const bool back : crossings) ASSERT_TRUE(back ? work.undo() : work.redo());
    commit(work, set_angle(tier_of("b-crown"), 0.6));
    const auto& stack = impl(work).undo_stack;
    // Three steps, the crossings and one new step leave 3, 2, 4 and 3 entries in the four cases,
    // so there is an entry below the newest one to compare with each time.
    ASSERT_GE(stack.size(), 2u);
    const Impl::UndoEntry& latest = stack.back();
    const Impl::UndoEntry& previous = stack[stack.size() - 2];
    // The new step starts from the state the crossing left: every piece of
    // it, changed by an earlier step or not, is the one already kept.
    ASSERT_EQ(latest.before.designs.size(), 3u);
    for (std::size_t d = 0; d < 3; ++d) {
      EXPECT_EQ(latest.before.designs[d], previous.after.designs[d]) << d;
    }
    EXPECT_EQ(latest.before.frame, previous.after.frame);
    EXPECT_EQ(latest.after.designs[0], stack[0].before.designs[0]);
    EXPECT_EQ(latest.after.designs[2], stack[0].before.designs[2]);
  }
}

}  // namespace
}  // namespace orvel::application
