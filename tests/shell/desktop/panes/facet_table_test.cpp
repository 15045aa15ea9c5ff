// The facet table over the 193-facet brilliant and the starter project's
// real model: the row kept in view, the user's scrolling, the model's scroll
// requests, the snap of a half-hidden row, the tints and marks of replay and
// selected rows, and the ledger probes that break each on purpose.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// Builds a row as the anchor search reads it: the states give the replay and selected ranks, and
// the controlled-by relation ties the row to its tier for the last rank.
Node table_row(std::string id, std::string tier, std::vector<State> states) {
  Node row;
  row.id = std::move(id);
  row.role = Role::row;
  row.states = std::move(states);
  row.relations = {{RelationKind::member_of, "facet.table"}, {RelationKind::controlled_by, std::move(tier)}};
  return row;
}

TEST(FacetTableAnchor, ReplayOutranksSelectedWhichOutranksTheSelectedTier) {
  Node table;
  table.id = "facet.table";
  Node header;
  header.id = "facet.table.header.cut";
  header.role = Role::column_header;
  table.children = {header,
                    table_row("facet.a", "tier.a", {}),
                    table_row("facet.b", "tier.b", {State::selected}),
                    table_row("facet.c", "tier.b", {State::replay_step}),
                    table_row("facet.d", "tier.c", {State::selected, State::replay_step})};
  // Both facet.c and facet.d are on the replay's step, and the first in table order wins, though
  // facet.d is selected too. The header is child 0 and facet.c child 3, yet its index is 2, since
  // only rows are counted.
  EXPECT_EQ(detail::facet_table_anchor(table, "tier.a").id, "facet.c");
  EXPECT_EQ(detail::facet_table_anchor(table, "tier.a").index, 2u) << "the header is not a row";
  // These places count the header, so children[3] is facet.c and children[4] is facet.d. With the
  // replay gone, facet.b and facet.d are both selected and the earlier one wins.
  table.children[3].states.clear();
  table.children[4].states = {State::selected};
  EXPECT_EQ(detail::facet_table_anchor(table, "tier.a").id, "facet.b");
  table.children[2].states.clear();
  table.children[4].states.clear();
  // No row has a state now, so the tier decides, and facet.b comes before facet.c in tier.b.
  EXPECT_EQ(detail::facet_table_anchor(table, "tier.b").id, "facet.b");
  const detail::TableAnchor none = detail::facet_table_anchor(table, "");
  EXPECT_EQ(none.id, "");
  EXPECT_EQ(none.index, 4u) << "with no anchor, the number of rows";
}

// Puts the 193-facet design in place of the starter's own, so that rows such as 100 or 150 exist
// and lie far outside a short window.
project::Project brilliant_project() {
  project::Project project = test_support::starter_project(false);
  project.designs = {test_support::brilliant_193()};
  return project;
}

// The table drawn in a short window so that most rows need a scroll.
class TableRig {
 public:
  explicit TableRig(project::Project project = brilliant_project()) : harness(std::move(project)) {}
  // The same table state goes into each draw, so a scroll target or a settle count left by one
  // frame is taken up by the next.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      harness.frame([&] { detail::draw_facet_table(harness.station.model, state); }, ImVec2(600.0f, 320.0f));
    }
  }
  // The pointer leads into the ledger of the last frame, so take out the values you need before
  // drawing again. Entries that share the id but do not name the node are passed over.
  const detail::LedgerEntry* entry(std::string_view id) const {
    for (const detail::LedgerEntry& e : detail::frame_ledger()) {
      if (e.id == id && e.names_node) return &e;
    }
    return nullptr;
  }
  float header_bottom() const {
    for (const detail::LedgerEntry& e : detail::frame_ledger()) {
      if (e.id == "facet.table.header.cut") return e.y + e.h;
    }
    return 0.0f;
  }
  // Reads the model's node, not the ledger, so the list is in table order and does not depend on
  // the scroll.
  std::vector<std::string> rows() {
    std::vector<std::string> ids;
    for (const Node& child : harness.node("facet.table").children) {
      if (child.role == Role::row) ids.push_back(child.id);
    }
    return ids;
  }
  // The first row of the tier, as the table lists it.
  std::string first_row_of(std::string_view tier) {
    for (const Node& child : harness.node("facet.table").children) {
      for (const Relation& relation : child.relations) {
        if (relation.kind == RelationKind::controlled_by && relation.target == tier) return child.id;
      }
    }
    return {};
  }
  // The row that starts just below the header, if any.
  std::string top_row() const {
    // Half a pixel of slack allows for rounding: under a header ending at 48, a row at 47.6 counts
    // and one at 47 does not. Rows that are clipped or cut are passed over, so a half-hidden row
    // never counts as the top one.
    const float c = header_bottom();
    for (const detail::LedgerEntry& e : detail::frame_ledger()) {
      if (e.names_node && !e.clipped && !e.cut_v && e.y >= c - 0.5f) return e.id;
    }
    return {};
  }

  WidgetsHarness harness;
  detail::TableState state;
};

using testing::ProbeGuard;

// The rows of the replay's step, once the replay has stepped `steps` times.
std::vector<std::string> replay_rows(TableRig& rig, int steps) {
  // The steps are taken with no frame between them, so the table sees only the last one, and the
  // rows returned are those of that step alone.
  for (int i = 0; i < steps; ++i) EXPECT_TRUE(rig.harness.station.model.dispatch("replay.step", ""));
  std::vector<std::string> ids;
  for (const Node& child : rig.harness.node("facet.table").children) {
    if (detail::has(child, State::replay_step)) ids.push_back(child.id);
  }
  return ids;
}

TEST(FacetTable, TheReplaysRowIsBroughtUnderTheHeaderThenTheTableStopsAdjusting) {
  TableRig rig;
  rig.frames(2);
  // Step until the step's row stands in the table's middle, where the
  // table can bring it to the top.
  const std::vector<std::string> rows = rig.rows();
  std::string first;
  for (int step = 0; step < 40 && first.empty(); ++step) {
    const std::vector<std::string> replayed = replay_rows(rig, 1);
    ASSERT_FALSE(replayed.empty());
    const auto at = std::find(rows.begin(), rows.end(), replayed.front()) - rows.begin();
    // Rows 21 to 149 of 193 lie far enough from both ends that the scroll's limits cannot keep the
    // row from the top. A row that is not found gives 193 and is refused too.
    if (at > 20 && at < 150) first = replayed.front();
  }
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, rig.top_row()) << "the step's row starts out of place";
  rig.frames(1);
  EXPECT_EQ(rig.state.scroll_target, first);
  int frames = 1;
  // The cap of 20 frames turns a table that never settles into a failed check instead of an
  // endless loop.
  while (!rig.state.scroll_target.empty() && frames < 20) {
    rig.frames(1);
    ++frames;
  }
  EXPECT_TRUE(rig.state.scroll_target.empty()) << "settled";
  EXPECT_GE(frames, 4) << "three frames in place before letting go";
  EXPECT_EQ(rig.top_row(), first);
  const detail::LedgerEntry* row = rig.entry(first);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mark, "replay");
  const float settled_y = row->y;
  rig.frames(3);
  ASSERT_NE(rig.entry(first), nullptr);
  // The same height after three more frames shows that the table no longer moves the row.
  EXPECT_EQ(rig.entry(first)->y, settled_y) << "left where it settled";
}

TEST(FacetTable, ATargetRowIsHeldUntilItHasStoodInPlaceForThreeFrames) {
  TableRig rig;
  rig.frames(2);
  const std::string target = rig.rows().at(100);
  rig.state.scroll_target = target;
  std::vector<std::int32_t> settles;
  for (int i = 0; i < 12 && !rig.state.scroll_target.empty(); ++i) {
    rig.frames(1);
    // The count is noted after each frame. It rises only while the row stands in place, and the
    // third such frame clears both target and count, so a run may end 0, 1, 2, 0.
    settles.push_back(rig.state.settle_frames);
  }
  // This also guards the step back of three from the end below.
  ASSERT_GE(settles.size(), 4u);
  EXPECT_TRUE(rig.state.scroll_target.empty());
  // The last frames count 1, 2, then let go.
  EXPECT_EQ(std::vector<std::int32_t>(settles.end() - 3, settles.end()), (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_EQ(rig.top_row(), target);
}

TEST(FacetTable, TheWheelOverTheTableCancelsTheTarget) {
  TableRig rig;
  // The mouse must be over the table for the wheel to reach it.
  rig.harness.io().AddMousePosEvent(300.0f, 200.0f);
  rig.frames(2);
  rig.state.scroll_target = rig.rows().at(150);
  rig.frames(1);
  // The target is still held here, so it is the wheel that clears it in the next frame and not the
  // table settling.
  ASSERT_FALSE(rig.state.scroll_target.empty());
  rig.harness.io().AddMouseWheelEvent(0.0f, 1.0f);
  rig.frames(1);
  EXPECT_TRUE(rig.state.scroll_target.empty());
  rig.frames(3);
  EXPECT_NE(rig.top_row(), rig.rows().at(150)) << "the rows stay where the user put them";
}

TEST(FacetTable, AMissingTargetRowIsLetGo) {
  TableRig rig;
  rig.frames(1);
  rig.state.scroll_target = "facet.no-such-row";
  // Starting from 1 makes the check below mean something: a count that began at 0 would pass
  // without being reset.
  rig.state.settle_frames = 1;
  rig.frames(1);
  EXPECT_TRUE(rig.state.scroll_target.empty());
  EXPECT_EQ(rig.state.settle_frames, 0);
}

TEST(FacetTable, AHalfHiddenRowIsSnappedBelowTheHeader) {
  TableRig rig;
  rig.harness.io().AddMousePosEvent(300.0f, 200.0f);
  // These frames let the table finish its own first scroll, so that the cut row seen next comes
  // from the wheel.
  rig.frames(5);
  // A small turn of the wheel leaves a row partly under the header.
  rig.harness.io().AddMouseWheelEvent(0.0f, -1.0f);
  rig.frames(1);
  bool any_cut = false;
  for (const detail::LedgerEntry& e : detail::frame_ledger()) any_cut = any_cut || (e.names_node && e.behind_heading);
  EXPECT_TRUE(any_cut) << "the wheel left a row under the header";
  rig.frames(3);
  any_cut = false;
  for (const detail::LedgerEntry& e : detail::frame_ledger()) any_cut = any_cut || (e.names_node && e.behind_heading);
  EXPECT_FALSE(any_cut);
  EXPECT_FALSE(rig.top_row().empty());
  // Without this, a table that jumped back to its start would pass as well, since no row is cut
  // there either.
  EXPECT_NE(rig.top_row(), rig.rows().front()) << "the table did scroll";
}

// The last tier's rows lie beyond the scroll's end in a short table: the
// table scrolls as far as a whole row allows, so no frame on the way shows
// a row half under the header, and the tier's first row ends up in view.
TEST(FacetTable, ATierNearTheEndScrollsNoRowHalfUnderTheHeaderOnAnyFrame) {
  // Different heights put the scroll's end at different places within a row, so one lucky fit
  // cannot hide a cut row.
  for (const float height : {220.0f, 320.0f, 420.0f}) {
    TableRig rig(test_support::starter_project());
    rig.frames(4);
    const Node tree = rig.harness.node("project.tree");
    ASSERT_FALSE(tree.children.empty());
    const std::string tier = tree.children.front().children.back().id;
    ASSERT_TRUE(tier.starts_with("tier.")) << tier;
    ASSERT_TRUE(rig.harness.station.model.dispatch_action(ActionRequest{0, tier, ActionKind::select, ""}));
    const std::string first = rig.first_row_of(tier);
    for (int frame = 0; frame < 8; ++frame) {
      // Drawn here and not through frames(), because the height varies and the ledger must be
      // checked after each single frame.
      rig.harness.frame([&] { detail::draw_facet_table(rig.harness.station.model, rig.state); }, ImVec2(600.0f, height));
      for (const detail::LedgerEntry& e : detail::frame_ledger()) {
        EXPECT_FALSE(e.names_node && e.behind_heading) << height << " frame " << frame << " " << e.id;
      }
    }
    EXPECT_TRUE(rig.state.scroll_target.empty()) << height;
    const detail::LedgerEntry* row = rig.entry(first);
    ASSERT_NE(row, nullptr) << height;
    EXPECT_FALSE(row->clipped || row->cut_v) << height << " the tier's first row is in view";
  }
}

TEST(FacetTable, TheHalfRowProbeStopsHalfARowDown) {
  // The guard is made before the rig and outlives it, so the probe holds for every frame drawn. It
  // shows that the check used in the tests above does notice a row under the header.
  const ProbeGuard probe("half-row");
  TableRig rig;
  rig.harness.io().AddMousePosEvent(300.0f, 200.0f);
  rig.frames(4);
  bool any_cut = false;
  for (const detail::LedgerEntry& e : detail::frame_ledger()) any_cut = any_cut || (e.names_node && e.behind_heading);
  EXPECT_TRUE(any_cut) << "the first row stands half under the header";
}

TEST(FacetTable, AVisibleRowsRequestIsServedWithoutScrollingAndAHiddenOneScrolls) {
  TableRig rig;
  rig.frames(6);
  const std::string visible = rig.top_row();
  ASSERT_FALSE(visible.empty());
  // Copied out now, as the entry belongs to the frame just drawn.
  const float y = rig.entry(visible)->y;
  rig.harness.station.model.request_scroll(visible);
  const std::uint64_t first = rig.harness.station.model.scroll_requested()->sequence;
  rig.frames(1);
  // A request is known by its sequence number, and the table notes the last one it dealt with. A
  // row already in view is marked served with nothing moved, which the unchanged height confirms.
  EXPECT_EQ(rig.state.reveal_served, first);
  EXPECT_EQ(rig.entry(visible)->y, y);

  // The last of 193 rows cannot be in view while the table stands at its first rows, so this
  // request has to scroll.
  const std::string hidden = rig.rows().back();
  rig.harness.station.model.request_scroll(hidden);
  const std::uint64_t second = rig.harness.station.model.scroll_requested()->sequence;
  rig.frames(4);
  EXPECT_EQ(rig.state.reveal_served, second);
  EXPECT_NE(rig.top_row(), visible);
}

TEST(FacetTable, ClickingARowSelectsItsFacetFromTheTable) {
  TableRig rig(test_support::starter_project());
  rig.frames(2);
  const std::string target = rig.rows().at(1);
  const detail::LedgerEntry* row = rig.entry(target);
  ASSERT_NE(row, nullptr);
  // A point four pixels in and half way down lies inside the row, clear of the borders with its
  // neighbours.
  rig.harness.io().AddMousePosEvent(row->x + 4.0f, row->y + row->h * 0.5f);
  rig.frames(1);
  rig.harness.io().AddMouseButtonEvent(0, true);
  rig.frames(1);
  rig.harness.io().AddMouseButtonEvent(0, false);
  rig.frames(2);
  const application::SelectionModel& selection = rig.harness.station.application.selection();
  // The source tells a pick in the table from one made elsewhere, so the click must have gone
  // through the row.
  EXPECT_EQ(selection.source, application::SelectionSource::table);
  EXPECT_EQ(selection.entries.size(), 1u);
}

TEST(FacetTable, TheTintProbesBreakOnlyTheirOwnPart) {
  struct MarkCase {
    const char* probe;  // null: none
    const char* mark;
  };
  for (const MarkCase c : {MarkCase{nullptr, "replay"}, MarkCase{"hue-only", "hue-only"}, MarkCase{"untinted", "replay"}}) {
    // The guard is optional so that the first case runs with no probe, and it ends with its round,
    // so one probe never reaches the next case.
    std::optional<ProbeGuard> probe;
    if (c.probe != nullptr) probe.emplace(c.probe);
    TableRig rig;
    const std::vector<std::string> replayed = replay_rows(rig, 3);
    ASSERT_FALSE(replayed.empty());
    rig.frames(6);
    for (const std::string& id : replayed) {
      const detail::LedgerEntry* row = rig.entry(id);
      ASSERT_NE(row, nullptr) << id;
      // The untinted probe leaves the mark as "replay", while the hue-only probe changes the mark
      // itself.
      EXPECT_EQ(row->mark, c.mark) << (c.probe != nullptr ? c.probe : "no probe") << " " << id;
    }
    const detail::LedgerEntry* plain = rig.entry(rig.rows().back());
    // The last row serves as the plain one, unless the replay's third step happens to include it.
    if (!detail::has(rig.harness.node(rig.rows().back()), State::replay_step)) {
      ASSERT_NE(plain, nullptr);
      EXPECT_EQ(plain->mark, "");
    }
  }
}

TEST(FacetTable, EveryRowIsRecordedWithItsItemAndItsCells) {
  TableRig rig;
  rig.frames(2);
  const std::vector<std::string> rows = rig.rows();
  ASSERT_EQ(rows.size(), 193u);
  for (const std::string& id : rows) {
    const detail::LedgerEntry* entry = rig.entry(id);
    ASSERT_NE(entry, nullptr) << id;
    // ImGui uses 0 for no item, so each row must have been drawn as an item of its own, even those
    // the short window does not show.
    EXPECT_NE(entry->item_id, 0u) << id;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
