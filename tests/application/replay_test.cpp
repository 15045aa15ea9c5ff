// The replay cursor: clamped steps, jumps, rewinds, the snapshot and the
// facts it shows, a refusal that changes nothing, and how the replay
// follows the Work.
#include <gtest/gtest.h>

#include "workflow_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

TEST(Replay, StepsJumpsAndRewinds) {
  Application work = work_of({round_named("a")});
  // The design's sequence has four entries, so the cursor runs from 0 (nothing cut) to 4
  // (everything cut): 4 is a legal jump and 5 is the first one refused.
  const std::uint64_t length = 4;
  ASSERT_TRUE(work.replay_step({}));
  EXPECT_EQ(work.replay_snapshot().cursor, 1u);
  ASSERT_TRUE(work.replay_step({1}));
  // The cursor stands at 2 here; 2 - 5 stops at 0, and from there 0 + 100 stops at 4. Steps clamp
  // at both ends, while a jump past the end is refused and leaves the cursor alone.
  ASSERT_TRUE(work.replay_step({-5}));
  EXPECT_EQ(work.replay_snapshot().cursor, 0u);
  ASSERT_TRUE(work.replay_step({100}));
  EXPECT_EQ(work.replay_snapshot().cursor, length);
  ASSERT_TRUE(work.replay_jump({length}));
  EXPECT_EQ(codes_of(work.replay_jump({length + 1})), codes({"replay_cursor_out_of_range"}));
  EXPECT_EQ(work.replay_snapshot().cursor, length);

  ASSERT_TRUE(work.replay_rewind({}));
  const ReplaySnapshot rewound = work.replay_snapshot();
  EXPECT_EQ(rewound.key, "replay:a:0");
  EXPECT_EQ(rewound.completeness, "partial");
  EXPECT_EQ(rewound.boundedness, "unbounded");
  EXPECT_TRUE(rewound.cut_facets.empty());
  EXPECT_EQ(rewound.face_count, 0u);
  // After four steps, two jumps and a rewind there is still nothing to undo: moving the cursor is
  // not an edit of the project.
  EXPECT_FALSE(work.can_undo());
  EXPECT_EQ(work.revision(), 7u);

  // Without a design a step is refused, but the snapshot still answers, with "none" in its key
  // where the design's name would stand.
  Application empty = work_of({});
  EXPECT_EQ(codes_of(empty.replay_step({})), codes({"design_required"}));
  EXPECT_EQ(empty.replay_snapshot().key, "replay:none:0");
}

TEST(Replay, TheSnapshotAndFactsFollowTheSequence) {
  Application work = work_of({round_named("a")});
  ASSERT_TRUE(work.replay_jump({2}));  // pavilion and girdle: still open above
  ReplaySnapshot snapshot = work.replay_snapshot();
  EXPECT_EQ(snapshot.cursor, 2u);
  EXPECT_EQ(snapshot.key, "replay:a:2");
  EXPECT_EQ(snapshot.boundedness, "unbounded");
  EXPECT_EQ(snapshot.cut_facets.size(), 16u + 16u);
  const auto& entries = work.project().designs[0].cutting_sequence.entries;
  EXPECT_EQ(snapshot.cut_entries,
            (std::vector<std::string>{entries[0].id.to_string(), entries[1].id.to_string()}));
  ReplayFacts facts = work.replay_facts(design_id_of("a"));
  EXPECT_EQ(facts.steps_done, 2u);
  EXPECT_EQ(facts.step_count, 4u);
  EXPECT_FALSE(facts.complete);
  ASSERT_TRUE(facts.current_step);
  // current_step is the last step done, not the next one to cut: at cursor 2 it is the girdle, the
  // second entry.
  EXPECT_EQ(facts.current_step->tier_id, tier_of("a-girdle"));

  // The crown mains close the stone before the table is cut.
  ASSERT_TRUE(work.replay_jump({3}));
  EXPECT_EQ(work.replay_snapshot().completeness, "complete");
  EXPECT_EQ(work.replay_snapshot().boundedness, "bounded");

  ASSERT_TRUE(work.replay_jump({4}));
  snapshot = work.replay_snapshot();
  EXPECT_EQ(snapshot.completeness, "complete");
  EXPECT_GT(snapshot.vertex_count, 0u);
  EXPECT_GT(snapshot.edge_count, 0u);
  facts = work.replay_facts(design_id_of("a"));
  EXPECT_TRUE(facts.complete);
  EXPECT_EQ(facts.current_step->tier_id, tier_of("a-table"));
  EXPECT_FALSE(work.replay_facts(design_id_of("missing")).current_step);
}

TEST(Replay, ATierCutTwiceCountsAtItsFirstPlace) {
  domain::Design design = round_named("a");
  domain::CuttingSequenceEntry again = design.cutting_sequence.entries[0];
  // The repeat gets an entry id of its own, so the sequence holds five distinct entries over four
  // tiers; the jump to 5 counts entries.
  again.id = test_support::entry_id_for("a-pavilion-again");
  design.cutting_sequence.entries.push_back(again);
  Application work = work_of({design});
  ASSERT_TRUE(work.replay_jump({5}));
  const ReplayFacts facts = work.replay_facts(design_id_of("a"));
  EXPECT_EQ(facts.steps_done, facts.step_count);
  ASSERT_TRUE(facts.current_step);
  // The fifth entry cuts the pavilion again, but that tier counts at entry 1, so the last tier in
  // order is still the table.
  EXPECT_EQ(facts.current_step->tier_id, tier_of("a-table"));
}

// A refused move must not leave one design's prefix shown under another.
TEST(Replay, ARefusedMoveChangesNothing) {
  Application work = work_of({round_named("a"), round_named("b")});
  work.set_selection(SelectionObject(design_id_of("a")), SelectionSource::design_entry, false);
  ASSERT_TRUE(work.replay_jump({3}));
  Impl& state = impl(work);
  const auto prefix = state.replay_prefix;
  const auto facets = state.replay_cut_facets;

  // B becomes current without entering it, then a jump past B's end is refused.
  {
    std::lock_guard lock(state.document_mutex);
    state.project.designs[1].cutting_sequence.entries.resize(1);
    state.selection.set(SelectionObject(design_id_of("b")), SelectionSource::design_entry, false);
    // Cursor 2 would fit A's four entries but not B's one, so the refusal shows that the limit
    // comes from the current design and is checked before the replay state is overwritten.
    EXPECT_EQ(codes_of(state.apply_replay_cursor(2)), codes({"replay_cursor_out_of_range"}));
    EXPECT_EQ(state.replay_design, design_id_of("a"));
    EXPECT_EQ(state.replay_cursor, 3u);
    EXPECT_EQ(state.replay_prefix, prefix);
    EXPECT_EQ(state.replay_cut_facets, facets);
  }
  // The stored cursor is still 3, but it belongs to A; reads for B give 0 instead of A's position.
  EXPECT_EQ(work.replay_snapshot().cursor, 0u) << "B shows no replay";
  EXPECT_EQ(work.replay_snapshot().key, "replay:b:0");
  EXPECT_EQ(work.replay_facts(design_id_of("b")).steps_done, 0u);
  EXPECT_EQ(work.replay_facts(design_id_of("b")).step_count, 1u);
}

TEST(Replay, FollowsTheWork) {
  Application work = work_of({round_named("a"), round_named("b")});
  ASSERT_TRUE(work.replay_jump({4}));
  EXPECT_EQ(work.replay_cursor(), 4u);
  // An edit that shortens the sequence lowers the cursor with it.
  commit(work, [](project::Project& p) { p.designs[0].cutting_sequence.entries.resize(2); });
  // The cursor becomes the smaller of 4 and the new length 2, and the facets shrink with it to the
  // 16 + 16 of the two entries left.
  EXPECT_EQ(work.replay_snapshot().cursor, 2u);
  EXPECT_EQ(work.replay_cursor(), 2u);  // the cursor alone reads the same
  EXPECT_EQ(work.replay_snapshot().cut_facets.size(), 32u);

  // Entering another design ends the replay.
  {
    Impl& state = impl(work);
    std::lock_guard lock(state.document_mutex);
    state.enter_design(design_id_of("b"), std::nullopt);
  }
  const ReplaySnapshot other = work.replay_snapshot();
  EXPECT_EQ(other.cursor, 0u);
  EXPECT_EQ(work.replay_cursor(), 0u);
  EXPECT_EQ(other.key, "replay:b:0");
  // The stored cursor itself is reset here, unlike the refused move above, where B read 0 while
  // the state still held 3.
  EXPECT_EQ(impl(work).replay_cursor, 0u);
}

}  // namespace
}  // namespace orvel::application
