// The groups of the live facet panel: the mast fields under each lock
// state, the status and notices, the meet lists, the edge ratio, and what
// the cut would cost.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_tree_fixture.hpp"
#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {
namespace {

using namespace live_tree_support;

TEST(LiveTree, MastFieldsFollowTheLockState) {
  struct Row {
    std::string label;
    std::size_t locks;
    // Decides which value the second lock sets, so it matters only in the rows with two locks. The
    // other rows carry the angle choice as a filler.
    authoring::TwoPointSolve solve;
    bool angle_read_only;
    bool angle_code;
    bool index_read_only;
    std::string angle_words;  // in the angle's description, or "" for none
    std::string index_words;
    std::string depth_words;
    bool two_point;
  };
  // The first lock fixes the depth. A second also fixes either the angle, which then becomes
  // read-only, or the index, which can still be typed at the price of point 2. Three locks fix
  // everything, yet angle and index accept typing again because points 2 and 3 are then discarded.
  // At that stage there is no choice left to make between angle and index, so the two-point node
  // goes away.
  const std::vector<Row> rows{
      {"free", 0, authoring::TwoPointSolve::angle, false, false, false, "", "", "", true},
      {"one point", 1, authoring::TwoPointSolve::angle, false, false, false, "", "", " Set by 1 locked point.", true},
      {"two points, angle solved", 2, authoring::TwoPointSolve::angle, true, true, false,
       " Set by 2 locked points.", "", " Set by 2 locked points.", true},
      {"two points, index solved", 2, authoring::TwoPointSolve::index, false, false, false, "",
       " Set by 2 locked points; typing an index discards point 2, as GemCad does.", " Set by 2 locked points.", true},
      {"three points", 3, authoring::TwoPointSolve::angle, false, false, false,
       " Set by 3 locked points; typing an angle discards points 2 and 3, as GemCad does.",
       " Set by 3 locked points; typing an index discards points 2 and 3, as GemCad does.",
       " Set by 3 locked points.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w;
    ltree_open_new(w);
    authoring::Mast mast = ltree_live(w).mast();
    mast.two_point_solve = row.solve;
    // The choice between angle and index is staged before the locks are placed, so that the second
    // lock is already solved the way the row asks for.
    ltree_stage(w, mast);
    ASSERT_TRUE(ltree_lock(w, row.locks));
    // The words about locks appear only for a mast that evaluates. A failed evaluation would leave
    // them out and make the rows fail for the wrong reason.
    ASSERT_TRUE(ltree_live(w).live());
    const Node panel = w.model.live_facet_node();
    const Node* angle = find_node(panel, "live-facet.angle");
    const Node* index = find_node(panel, "live-facet.index");
    const Node* depth = find_node(panel, "live-facet.depth");
    ASSERT_NE(angle, nullptr);
    ASSERT_NE(index, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(ltree_has(*angle, State::read_only), row.angle_read_only);
    // The state and the action must agree: a field marked read-only may not offer set_value, and a
    // field that can be typed in must.
    EXPECT_EQ(ltree_offers(*angle, ActionKind::set_value), !row.angle_read_only);
    // Compares two yes-or-no answers, so one line covers the rows that expect the code and those
    // that do not. Where it is not expected, the next check rules out every other code too.
    EXPECT_EQ(angle->code == std::optional<base::Code>(base::Code("live_facet_angle_locked")), row.angle_code);
    if (!row.angle_code) {
      EXPECT_FALSE(angle->code.has_value());
    }
    EXPECT_EQ(ltree_has(*index, State::read_only), row.index_read_only);
    EXPECT_FALSE(index->code.has_value());
    // Any number of locks holds the depth, unlike the angle, which is read-only only when two
    // points solve it.
    const bool depth_locked = row.locks > 0;
    EXPECT_EQ(ltree_has(*depth, State::read_only), depth_locked);
    EXPECT_EQ(depth->code == std::optional<base::Code>(base::Code("live_facet_depth_locked")), depth_locked);
    // Every string contains the empty string, so searching for empty words would always succeed.
    // An empty entry therefore demands that no \" Set by \" phrase is present at all.
    const auto says = [](const Node& node, const std::string& words) {
      if (words.empty()) return node.description.find(" Set by ") == std::string::npos;
      return node.description.find(words) != std::string::npos;
    };
    EXPECT_TRUE(says(*angle, row.angle_words)) << angle->description;
    EXPECT_TRUE(says(*index, row.index_words)) << index->description;
    EXPECT_TRUE(says(*depth, row.depth_words)) << depth->description;
    EXPECT_EQ(find_node(panel, "live-facet.two-point") != nullptr, row.two_point);
    // The depth's lock words come before the unrounded value.
    if (depth_locked && depth->description.find(" Unrounded: ") != std::string::npos) {
      EXPECT_LT(depth->description.find(row.depth_words), depth->description.find(" Unrounded: "));
    }
  }
}

TEST(LiveTree, TheIndexDescriptionNamesTheGear) {
  Workstation w;
  ltree_open_new(w);
  const Node index_panel = w.model.live_facet_node();
  const Node* index = find_node(index_panel, "live-facet.index");
  ASSERT_NE(index, nullptr);
  // Only the start is fixed, so the description may go on with words about locks or other details.
  EXPECT_TRUE(index->description.starts_with(
      "Index of the tier's first facet, on the 96 gear (96 is also 0). The other facets follow from Symmetry and "
      "Mirror. "))
      << index->description;
}

TEST(LiveTree, AnInvalidStateShowsTheMastsOwnValues) {
  Workstation w;
  ltree_open_new(w);
  authoring::Mast mast = ltree_live(w).mast();
  // A negative depth cannot be evaluated. The panel has no assessment to read from and must fall
  // back on what the mast itself holds.
  mast.depth = -1.0;
  // The mast holds radians: 30 degrees is about 0.5236. The field must turn it back into degrees
  // with two decimals.
  mast.angle = 30.0 * 0.017453292519943295;
  ltree_stage(w, mast);
  ASSERT_FALSE(ltree_live(w).live());
  const Node panel = w.model.live_facet_node();
  const Node* angle = find_node(panel, "live-facet.angle");
  const Node* depth = find_node(panel, "live-facet.depth");
  const Node* index = find_node(panel, "live-facet.index");
  ASSERT_NE(angle, nullptr);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(angle->value, "30.00");
  // The expected text comes from the same formatter the panel uses, so the test checks which value
  // is shown and does not fix its unit or rounding.
  EXPECT_EQ(depth->value, quantities::text(quantities::Quantity::depth, -1.0, NumericLocale::en_us));
  EXPECT_EQ(index->value, "96");
  EXPECT_EQ(find_node(panel, "live-facet.indexes"), nullptr);
  EXPECT_EQ(depth->description.find("Set by"), std::string::npos);
  // No assessment, so no meet rows and no notes.
  const Node* targets = find_node(panel, "live-facet.targets");
  ASSERT_NE(targets, nullptr);
  EXPECT_EQ(targets->value, "none");
  EXPECT_TRUE(targets->children.empty());
  for (const Node& child : panel.children) EXPECT_FALSE(child.id.starts_with("live-facet.note.")) << child.id;
  EXPECT_EQ(ltree_code(panel, "live-facet.status"), "status.refused");
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, InvalidStateWithALockHasNoFreedomWordsOnTheDepth) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_lock(w, 1));
  authoring::Mast mast = ltree_live(w).mast();
  // The lock is placed first, while the mast still evaluates. A gear of 0 then breaks the
  // evaluation and leaves the lock on the mast, which is the mix this test is about.
  mast.gear = 0;
  ltree_stage(w, mast);
  if (ltree_live(w).live()) GTEST_SKIP() << "a gear of 0 still evaluates";
  const Node depth_panel = w.model.live_facet_node();
  const Node* depth = find_node(depth_panel, "live-facet.depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->description.find("Set by"), std::string::npos) << depth->description;
  // The locked point still holds the depth.
  EXPECT_TRUE(ltree_has(*depth, State::read_only));
}

TEST(LiveTree, DepthBeforeTheEditOnlyBeyondATrillionth) {
  struct Row {
    double change;
    bool shown;
  };
  // The limit is 1e-12. A change of 1e-13 counts as rounding and shows nothing, while -0.01 is far
  // beyond it and brings up the node with the earlier depth.
  for (const Row row : {Row{0.0, false}, Row{1e-13, false}, Row{-0.01, true}}) {
    SCOPED_TRACE(row.change);
    Workstation w(testing::project_with({test_support::round_design()}));
    ltree_open_edit(w);
    // The edited tier's plane as it stands in the design, before anything is staged. This is the
    // value the node must show, whatever the mast holds later.
    const double before = ltree_live(w).stone().edited()->generator.offset;
    authoring::Mast mast = ltree_live(w).mast();
    mast.depth = before + row.change;
    ltree_stage(w, mast);
    ASSERT_TRUE(ltree_live(w).live());
    const double shown_depth = ltree_live(w).live()->assessment.depth;
    const Node node_panel = w.model.live_facet_node();
    const Node* node = find_node(node_panel, "live-facet.depth-before");
    // This check ties the node to the rule, using the assessed depth and not the staged one. The
    // next ties it to the table, so a depth altered by the evaluation cannot make both sides wrong
    // together.
    EXPECT_EQ(node != nullptr, std::abs(shown_depth - before) > 1e-12);
    EXPECT_EQ(node != nullptr, row.shown);
    if (node != nullptr) {
      EXPECT_EQ(node->name, "Before the edit");
      EXPECT_EQ(node->value, quantities::text(quantities::Quantity::depth, before, NumericLocale::en_us));
    }
  }
}

TEST(LiveTree, StatusCodeFollowsWhatCutWouldDo) {
  struct Row {
    std::string label;
    double depth_factor;
    std::string code;
  };
  const std::vector<Row> rows{
      {"resting on meets only touches", 1.0, "status.touches"},
      {"outside the stone", 3.0, "status.cuts_nothing"},
      {"cutting in", 0.9, "status.cuts"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w;
    ltree_open_new(w);
    authoring::Mast mast = ltree_live(w).mast();
    mast.depth *= row.depth_factor;
    ltree_stage(w, mast);
    const Node panel = w.model.live_facet_node();
    const Node* status = find_node(panel, "live-facet.status");
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->code.has_value());
    EXPECT_EQ(status->code->text(), row.code);
    EXPECT_TRUE(status->codes.empty());
    EXPECT_EQ(status->value, w.model.commit_outcome().words);
    const Node* commit = find_node(panel, "live-facet.commit");
    ASSERT_NE(commit, nullptr);
    // Cut is enabled only when it would change the stone. In the other two rows the button carries
    // one shared code, although the status tells touching and missing apart.
    const bool cuts = row.code == "status.cuts";
    EXPECT_EQ(ltree_has(*commit, State::enabled), cuts);
    if (!cuts) {
      EXPECT_EQ(commit->code, std::optional<base::Code>(base::Code("live_facet_cuts_nothing")));
      EXPECT_NE(commit->description.find(" Unavailable: "), std::string::npos) << commit->description;
    }
  }
}

TEST(LiveTree, PickingTakesOverStatusNoticeAndMeetList) {
  Workstation w;
  ltree_open_new(w);
  w.model.start_picking(std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(w.model.picking_shown().has_value());
  // A copy, since the loop starts picking again for each candidate while still walking through
  // this list.
  const std::vector<authoring::PickCandidate> offered = w.model.picking_shown()->candidates.candidates;
  const std::size_t n = offered.size();
  ASSERT_GE(n, 2u);
  for (std::size_t cursor = 0; cursor < n; ++cursor) {
    SCOPED_TRACE(cursor);
    w.model.start_picking(offered[cursor].meet);
    // Starting on a meet that is offered places the cursor on it. The loop uses this to visit each
    // position without stepping.
    ASSERT_EQ(w.model.picking_shown()->cursor, cursor);
    const Node panel = w.model.live_facet_node();
    const Node* status = find_node(panel, "live-facet.status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->code, std::optional<base::Code>(base::Code("status.picking")));
    EXPECT_EQ(status->value, "Adding a meet: N next, E edge, M lock, A or Esc stop.");
    EXPECT_TRUE(status->description.starts_with("The " + base::decimal(n) + " meets offered, in this order: "));
    // The closing words depend on how many meets are held back: none gives a sentence that every
    // meet is offered, one takes \"meet is\", and more take \"meets are\".
    const std::uint64_t hidden = w.model.picking_shown()->candidates.unoffered;
    EXPECT_TRUE(status->description.ends_with(
        hidden == 0 ? std::string("(each nearest first). Every meet on the stone is offered.")
                    : base::decimal(hidden) + (hidden == 1 ? " meet is" : " meets are") +
                          " not offered: locked already, or they would not hold the facet on the crown side."))
        << status->description;

    const Node* notice = find_node(panel, "live-facet.notice");
    ASSERT_NE(notice, nullptr);
    // The cursor counts from 0 and the words from 1, so cursor 0 of 5 reads \"1 of 5\". The
    // mention of being behind the stone is added only for a candidate judged so.
    EXPECT_EQ(notice->value, "Highlighted: " + w.model.offered_name(WorkstationModel::MeetRef{offered[cursor].meet}) +
                                 (offered[cursor].behind ? ", behind the stone" : "") + " (" +
                                 base::decimal(cursor + 1) + " of " + base::decimal(n) + ").");
    EXPECT_EQ(notice->code, std::optional<base::Code>(base::Code("notice.picking")));

    // A window of three rows that follows the cursor.
    EXPECT_EQ(find_node(panel, "live-facet.targets"), nullptr);
    const Node* list = find_node(panel, "live-facet.offered");
    ASSERT_NE(list, nullptr);
    const std::size_t rows = std::min<std::size_t>(n, 3);
    // The window begins at the cursor until the end of the list stops it. With 5 meets and 3 rows,
    // cursors 0 to 4 give first rows 0, 1, 2, 2, 2. With fewer than 3 meets, n minus rows is 0 and
    // the window stays put.
    const std::size_t first = std::min(n - rows, cursor);
    ASSERT_EQ(list->children.size(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const Node& row = list->children[i];
      EXPECT_EQ(row.id, "live-facet.offer." + base::decimal(first + i + 1));
      EXPECT_EQ(row.name, "Meet " + base::decimal(first + i + 1) + " of " + base::decimal(n));
      EXPECT_EQ(ltree_has(row, State::selected), first + i == cursor);
      // The rows only show the order of the offer. Moving and locking are done with the picking
      // commands, so a row must not promise an action.
      EXPECT_TRUE(row.actions.empty());
    }
    // No cut is real while picking.
    EXPECT_EQ(find_node(panel, "live-facet.girdle"), nullptr);
    EXPECT_EQ(find_node(panel, "live-facet.cut-away"), nullptr);
    const Node* pick = find_node(panel, "live-facet.pick");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->name, "Stop adding a meet (A)");
  }
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, AFoldedMeetListKeepsTheSelectedRow) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_live(w).live());
  const std::size_t count = ltree_live(w).live()->assessment.touched.size();
  // Three rows fit without folding, so a fourth meet is needed before the button that shows them
  // all has a purpose.
  ASSERT_GE(count, 4u);
  struct Row {
    std::size_t selected;
    std::vector<std::string> rows;
  };
  const std::string last = "live-facet.meet." + base::decimal(count);
  // A selection among the first three changes nothing. One further down takes the third place:
  // with 6 meets and the last selected, the rows are 1, 2 and 6. Selections count from 0 and row
  // ids from 1, hence count - 1 pairs with the row named after count.
  for (const Row& row : {Row{0, {"live-facet.meet.1", "live-facet.meet.2", "live-facet.meet.3"}},
                         Row{2, {"live-facet.meet.1", "live-facet.meet.2", "live-facet.meet.3"}},
                         Row{count - 1, {"live-facet.meet.1", "live-facet.meet.2", last}}}) {
    SCOPED_TRACE(row.selected);
    ltree_live(w).select_target(row.selected);
    const Node targets_panel = w.model.live_facet_node();
    const Node* targets = find_node(targets_panel, "live-facet.targets");
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(targets->value, base::decimal(count));
    std::vector<std::string> ids = ltree_ids(*targets);
    ASSERT_FALSE(ids.empty());
    // The button is the last child of the list. It is checked and taken off here, so that what
    // remains can be compared with the meet rows alone.
    EXPECT_EQ(ids.back(), "live-facet.targets.all");
    ids.pop_back();
    EXPECT_EQ(ids, row.rows);
    EXPECT_EQ(targets->children.back().name, "Show all " + base::decimal(count) + " meets");
    ASSERT_EQ(targets->children.back().bindings.size(), 1u);
    EXPECT_EQ(targets->children.back().bindings.front().command, "liveFacet.showAllMeets");
  }
}

TEST(LiveTree, ABlockedLockLeavesRowsOnlyToHighlight) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_lock(w, 3));
  const Node panel = w.model.live_facet_node();
  const Node* lock = find_node(panel, "live-facet.lock");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(ltree_has(*lock, State::disabled));
  EXPECT_EQ(lock->code, std::optional<base::Code>(base::Code("live_facet_too_many_locks")));
  EXPECT_NE(lock->description.find(" Unavailable: "), std::string::npos);
  const Node* targets = find_node(panel, "live-facet.targets");
  ASSERT_NE(targets, nullptr);
  for (const Node& row : targets->children) {
    // The button sits among the meet rows as a child of the same node, but it folds the list and
    // locks nothing, so the rule for rows does not apply to it.
    if (row.id == "live-facet.targets.all") continue;
    EXPECT_TRUE(row.description.ends_with("Select to highlight.")) << row.description;
    // With three locks on the mast no further one fits, so invoking a row could not lock its meet.
    // The row stays useful for highlighting only.
    EXPECT_FALSE(ltree_offers(row, ActionKind::invoke));
  }
  // Each locked point has its row with an unlock button.
  for (const std::string n : {"1", "2", "3"}) {
    const Node* row = find_node(panel, "live-facet.lock." + n);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "Point " + n);
    EXPECT_TRUE(row->description.starts_with("Locked point " + n + ": ")) << row->description;
    ASSERT_EQ(row->children.size(), 1u);
    EXPECT_EQ(row->children.front().id, "live-facet.unlock." + n);
  }
}

TEST(LiveTree, APresetIsSelectedWithinAThousandth) {
  struct Row {
    double ratio;
    std::string selected;  // "" for none
  };
  Workstation w;
  ltree_open_new(w);
  // 0.333 lies about 0.0003 from one third and 0.7505 lies 0.0005 from three quarters, so both
  // select a preset. 0.252 is 0.002 from one quarter and 0.35 is about 0.017 from one third, so
  // neither does.
  for (const Row& row : {Row{0.333, "live-facet.edge-ratio.preset.1-3"}, Row{0.35, ""},
                         Row{0.7505, "live-facet.edge-ratio.preset.3-4"}, Row{0.252, ""}}) {
    SCOPED_TRACE(row.ratio);
    ltree_live(w).set_edge_ratio(row.ratio);
    const Node field_panel = w.model.live_facet_node();
    const Node* field = find_node(field_panel, "live-facet.edge-ratio");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->children.size(), 5u);
    for (const Node& preset : field->children) {
      // Every preset is compared, including those that must stay unselected, so a ratio can never
      // mark two of them.
      EXPECT_EQ(ltree_has(preset, State::selected), preset.id == row.selected) << preset.id;
    }
  }
}

TEST(LiveTree, AnUnevenFoldIsNotedWithTheFoldsThatDivide) {
  Workstation w;
  ltree_open_new(w);
  // 96 divided by 10 is 9.6, so the facets must move to whole notches. The nearest folds that do
  // divide 96 are 8 below, with 12 notches each, and 12 above, with 8 notches each. These are the
  // two the note suggests.
  ltree_stage(w, authoring::with_symmetry(ltree_live(w).mast(), 10, false));
  // The mast keeps the fold that was asked for, even though the indexes cannot follow it evenly.
  // The note and the field take the number 10 from here.
  ASSERT_EQ(ltree_live(w).mast().nearest_fold, 10u);
  ASSERT_TRUE(ltree_live(w).live());
  const Node panel = w.model.live_facet_node();
  const Node* note = find_node(panel, "live-facet.note.uneven_fold");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->name, "Uneven spacing");
  EXPECT_TRUE(note->warning);
  EXPECT_FALSE(note->code.has_value());
  EXPECT_EQ(note->value, "10-fold does not divide the 96 gear: the facets are at the nearest notches (" +
                             quantities::index_list(ltree_live(w).mast().indexes, 96, NumericLocale::en_us) +
                             ") and are not evenly spaced. 8-fold and 12-fold divide it evenly.");
  const Node* fold = find_node(panel, "live-facet.fold");
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(fold->value, "10-fold, uneven");
  // A tier that only touches cuts nothing real: none of the cut's nodes.
  ASSERT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts_nothing);
  {
    // Each of these nodes reports an effect of cutting. As long as Cut would do nothing, showing
    // one would announce a change that cannot happen.
    for (const std::string id : {"live-facet.girdle", "live-facet.meets-lost", "live-facet.cut-away",
                                 "live-facet.blank-back", "live-facet.references-cut", "live-facet.followers",
                                 "live-facet.followers-kept"}) {
      EXPECT_EQ(find_node(panel, id), nullptr) << id;
    }
  }
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, AKnifeEdgeGirdleIsWarnedOfWithTheCut) {
  Workstation w;
  // With 0.6 the facet thins the girdle but leaves some of every tier. The next test uses 0.4 with
  // the same first number and removes whole tiers.
  ltree_place(w, 60.0, 0.6);
  ASSERT_TRUE(ltree_live(w).live());
  ASSERT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts);
  const std::uint64_t corners = ltree_live(w).live()->assessment.knife_edges;
  // More than one corner is required because the expected sentence is written in the plural.
  ASSERT_GT(corners, 1u);
  ASSERT_TRUE(ltree_live(w).live()->assessment.away_tiers.empty());
  Node panel = w.model.live_facet_node();
  const Node* girdle = find_node(panel, "live-facet.girdle");
  ASSERT_NE(girdle, nullptr);
  EXPECT_EQ(girdle->value,
            "Cuts the girdle to a knife edge at " + base::decimal(corners) + " corners (no thickness there).");
  EXPECT_TRUE(girdle->warning);
  // It reads with the warnings, after Cut and Cancel and before the fields.
  const std::vector<std::string> ids = ltree_ids(panel);
  // The position is exact: directly after Cancel. A warning placed further down would come after
  // the fields and be read too late.
  EXPECT_EQ(ltree_at(ids, "live-facet.girdle"), ltree_at(ids, "live-facet.cancel") + 1);
  EXPECT_EQ(find_node(panel, "live-facet.cut-away"), nullptr);

  // While picking no cut is real.
  w.model.start_picking(std::numeric_limits<std::uint64_t>::max());
  panel = w.model.live_facet_node();
  EXPECT_EQ(find_node(panel, "live-facet.girdle"), nullptr);
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, TiersCutAwayAreNamedAndTheirNoteGivenOnce) {
  Workstation w;
  ltree_place(w, 60.0, 0.4);
  ASSERT_TRUE(ltree_live(w).live());
  ASSERT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts_away);
  // A reference into the session's current evaluation. It may be used to the end of the test
  // because nothing here stages another mast.
  const authoring::LiveAssessment& assessment = ltree_live(w).live()->assessment;
  ASSERT_GE(assessment.away_tiers.size(), 2u);
  const domain::Design& design = ltree_live(w).stone().design();
  std::string labels;
  bool girdle_gone = false;
  for (const base::TierId& id : assessment.away_tiers) {
    const auto tier = std::ranges::find(design.tiers, id, &domain::Tier::id);
    ASSERT_NE(tier, design.tiers.end());
    labels += (labels.empty() ? "" : ", ") + domain::tier_label(*tier);
    // A preform tier on the girdle side does not count as the girdle. Only the loss of another
    // kind of girdle tier may lead to the words that no girdle is left.
    girdle_gone = girdle_gone || (tier->side == domain::FacetSide::girdle && tier->kind != domain::TierKind::preform);
  }
  const Node panel = w.model.live_facet_node();
  EXPECT_EQ(ltree_code(panel, "live-facet.status"), "status.cuts_away");
  const Node* away = find_node(panel, "live-facet.cut-away");
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->name, "Cuts away entirely");
  EXPECT_EQ(away->value, labels);
  EXPECT_TRUE(away->warning);
  // The girdle node is looked for only when there are knife edges. Its text must then open with
  // the loss of the girdle exactly when a girdle tier is among those cut away.
  if (assessment.knife_edges > 0) {
    const Node* girdle = find_node(panel, "live-facet.girdle");
    ASSERT_NE(girdle, nullptr);
    EXPECT_EQ(girdle->value.starts_with("Leaves no girdle."), girdle_gone) << girdle->value;
  }
  // The same warning twice gives one note when its code has words, and
  // none when it has no words of its own.
  std::size_t repeated = 0;
  for (const base::Diagnostic& finding : assessment.findings) {
    repeated += finding.code == assessment.findings.front().code ? 1 : 0;
  }
  // The count includes the first finding itself, so two means one real repeat. It also proves that
  // the list is not empty, which the calls to front() below depend on.
  ASSERT_GE(repeated, 2u);
  const std::string note_id = "live-facet.note." + assessment.findings.front().code.string();
  const std::vector<std::string> ids = ltree_ids(panel);
  const std::string words = terms::note(assessment.findings.front());
  // Repeats share one id made from the code, so a second note would show up as a count of 2. Where
  // terms::note has no words for the code, not even one note is expected.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), note_id), words.empty() ? 0 : 1);
  if (!words.empty()) {
    const Node* note = find_node(panel, note_id);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value, words + ".");
    EXPECT_EQ(note->code, assessment.findings.front().code);
    EXPECT_FALSE(note->warning);
    EXPECT_LT(ltree_at(ids, "live-facet.cut-away"), ltree_at(ids, note_id));
  }
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, ALandingTellsWhetherItIsKeptWhenCut) {
  Workstation w;
  ltree_open_new(w);
  // land returns a new mast that carries the landing and leaves the session as it was. The landing
  // takes effect only when that mast is staged below.
  const authoring::Landing landed = ltree_live(w).stone().land(ltree_live(w).mast());
  ASSERT_TRUE(authoring::landing(landed.mast).has_value());
  ltree_stage(w, landed.mast);
  const bool touches = w.model.commit_outcome().kind == WorkstationModel::CommitKind::cuts_nothing;
  const Node panel = w.model.live_facet_node();
  const Node* landing = find_node(panel, "live-facet.landing");
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(landing->name, "Landed on");
  EXPECT_TRUE(landing->value.starts_with("the meet of ")) << landing->value;
  // The sentence is missing exactly when Cut would do nothing: with no cut there is no tier to use
  // the landing as its point. Comparing the two answers covers either outcome.
  EXPECT_EQ(landing->description.find("It is used as the tier's point when cut.") == std::string::npos, touches);
  EXPECT_TRUE(landing->description.ends_with(" A point you lock replaces it; typing a distance lets it go."));
  ASSERT_EQ(landing->children.size(), 2u);
  EXPECT_EQ(landing->children[0].id, "live-facet.landing.unlock");
  EXPECT_EQ(landing->children[1].id, "live-facet.landing.keep");
  // A landing is no hand lock: no lock row, the depth stays free.
  EXPECT_EQ(find_node(panel, "live-facet.lock.1"), nullptr);
  const Node* depth = find_node(panel, "live-facet.depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_FALSE(ltree_has(*depth, State::read_only));
}

TEST(LiveTree, SymmetryWordsNameFoldMirrorAndArbitraryListings) {
  struct Row {
    std::uint32_t fold;
    bool mirror;
    std::string words;
  };
  Workstation w;
  ltree_open_new(w);
  // On the 96 gear, 8 and 4 divide evenly, with 12 and 24 notches. 5 would need 19.2 notches, so
  // its words end in \"uneven\", after the mention of the mirror.
  for (const Row& row : {Row{8, false, "8-fold"}, Row{4, true, "4-fold, mirrored"}, Row{5, true, "5-fold, mirrored, uneven"}}) {
    SCOPED_TRACE(row.words);
    EXPECT_EQ(detail::fold_text(authoring::with_symmetry(ltree_live(w).mast(), row.fold, row.mirror)), row.words);
  }
  authoring::Mast listed = ltree_live(w).mast();
  listed.representation = domain::IndexRepresentation::listed;
  // The gaps between these indexes on a gear of 96 are 7, 40 and 49, so no fold describes them.
  // With nearest_fold at 0 the listing is called arbitrary.
  listed.indexes = {3, 10, 50};
  listed.nearest_fold = 0;
  EXPECT_EQ(detail::fold_text(listed), "arbitrary");
}

TEST(LiveTree, ALockThatReplacedTheLandingSaysSoUntilTheMastChanges) {
  Workstation w;
  ltree_open_new(w);
  const authoring::Landing landed = ltree_live(w).stone().land(ltree_live(w).mast());
  // Kept before the lock replaces it, because the notice names the old landing and the mast will
  // no longer hold it by then.
  const std::optional<authoring::MastLock> landing = authoring::landing(landed.mast);
  ASSERT_TRUE(landing.has_value());
  ltree_stage(w, landed.mast);
  // A meet other than the landing's own.
  ASSERT_TRUE(ltree_live(w).live());
  std::optional<authoring::LockPlacement> placed;
  // Tries the touched meets in turn until a placement reports that it replaced the landing.
  // place_meet only returns the placement, and the session changes first with lock_point, so
  // failed tries leave nothing behind.
  for (const authoring::MeetTarget& target : ltree_live(w).live()->assessment.touched) {
    base::Expected<authoring::LockPlacement> tried =
        ltree_live(w).stone().place_meet(ltree_live(w).mast(), target.meet, false);
    if (tried && tried->replaced) {
      placed = std::move(*tried);
      break;
    }
  }
  ASSERT_TRUE(placed.has_value());
  ASSERT_TRUE(w.model.lock_point(std::move(*placed)));
  const Node panel = w.model.live_facet_node();
  const Node* notice = find_node(panel, "live-facet.notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->value, "The point you locked replaced the landing (" +
                               terms::point_text(ltree_live(w).stone().design(), landing->point, NumericLocale::en_us,
                                                 nullptr) +
                               ").");
  EXPECT_EQ(notice->code, std::optional<base::Code>(base::Code("notice.landing_replaced")));
  EXPECT_FALSE(notice->warning);
  // The landing became a locked point: no landing node any more.
  EXPECT_EQ(find_node(panel, "live-facet.landing"), nullptr);
  ASSERT_NE(find_node(panel, "live-facet.lock.1"), nullptr);

  // Another mast: the notice is no longer about it.
  authoring::Mast mast = ltree_live(w).mast();
  // Flipping the mirror touches neither the lock nor the landing. The notice must still go, as it
  // belongs to the mast that was there when the lock was placed.
  mast.mirror = !mast.mirror;
  ltree_stage(w, mast);
  const Node later = w.model.live_facet_node();
  EXPECT_EQ(find_node(later, "live-facet.notice"), nullptr);
}

TEST(LiveTree, APickedEdgeIsNamedBesideTheRatio) {
  Workstation w;
  ltree_open_new(w);
  const Node before_panel = w.model.live_facet_node();
  const Node* before = find_node(before_panel, "live-facet.edge-ratio");
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->description.ends_with(" No edge is picked.")) << before->description;
  // Picks an edge the way the command does. From here on the session has an edge, so the
  // description, the lock button and the highlight must all change together.
  ASSERT_TRUE(ltree_live(w).next_edge());
  ASSERT_TRUE(ltree_live(w).edge().has_value());
  const Node after_panel = w.model.live_facet_node();
  const Node* after = find_node(after_panel, "live-facet.edge-ratio");
  ASSERT_NE(after, nullptr);
  const std::string name = w.model.edge_name(*ltree_live(w).edge());
  // \"an edge of the stone\" is the plain fallback. The name must be a real one, or the
  // description check below would pass with words that tell the user nothing.
  EXPECT_NE(name, "an edge of the stone");
  EXPECT_TRUE(after->description.ends_with(" Picked: " + name + ".")) << after->description;
  const Node* lock_edge = find_node(after_panel, "live-facet.lock-edge");
  ASSERT_NE(lock_edge, nullptr);
  EXPECT_FALSE(lock_edge->code.has_value());
  // The highlighted edge point carries what locking it would cut.
  const std::optional<WorkstationModel::PointRef> shown = w.model.highlighted();
  ASSERT_TRUE(shown.has_value());
  // Before an edge is picked, the highlight is the target meet. Once there is one, the highlight
  // must hold the edge alternative of the variant.
  ASSERT_TRUE(std::holds_alternative<WorkstationModel::EdgeRef>(*shown));
  const std::string offered = w.model.offered_name(*shown);
  // The offered name is the plain point name, a dash, and then what locking would do. Only the
  // first two parts are fixed here.
  EXPECT_TRUE(offered.starts_with(w.model.point_name(*shown) + " — ")) << offered;
}

}  // namespace
}  // namespace orvel::shell
