// What a drawn frame reports back to the model: the bounds each node was
// drawn at, the rows scrolled out of view and the reasons drawn whole, read
// from the ledger by rule and carried through to the next snapshot.
#include <cstdlib>

#include "shell/desktop/frame/drawn_report.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// Checks how the ledger entries of a drawn frame become a report, and how that report reaches the
// model's next snapshot. The first tests build entries by hand, pass them to drawn_report with a
// small tree or none, and look up node ids in its bounds, offscreen and reasons. The last test
// draws real widgets: it takes nodes from a snapshot, draws them in a frame, calls report_drawn
// and reads the nodes again. That order is needed, since a node shows its drawn bounds only after
// the report.
const Node* first_of_role(const Node& node, Role role) {
  if (node.role == role) return &node;
  for (const Node& child : node.children) {
    // Searches depth first in child order. The result points into the given tree, so it is valid
    // only as long as that tree is.
    if (const Node* found = first_of_role(child, role)) return found;
  }
  return nullptr;
}

bool has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// Everything but the id, the height on screen and the visible share is fixed. Clipped follows from
// the share: 0.0 sets it, 0.2 does not.
detail::LedgerEntry entry(std::string id, float y, float visible = 1.0f) {
  detail::LedgerEntry made;
  made.id = std::move(id);
  made.x = 10.0f;
  made.y = y;
  made.w = 120.0f;
  made.h = 20.0f;
  made.visible_fraction = visible;
  made.clipped = visible <= 0.0f;
  return made;
}

// Builds app, panel and facet.row, of which only the last is given the row role. Each push_back
// copies, so a child must be complete before it goes into its parent.
Node tree_with_row() {
  Node root;
  root.id = "app";
  Node panel;
  panel.id = "panel";
  Node row;
  row.id = "facet.row";
  row.role = Role::row;
  panel.children.push_back(row);
  root.children.push_back(panel);
  return root;
}

TEST(DrawnReport, EachLedgerEntryCountsByItsKind) {
  const Node root = tree_with_row();
  struct Case {
    const char* what;
    detail::LedgerEntry entry;
    bool bounds;
    bool offscreen;
    bool reason;
  };
  // A part carries the id of its control. Were it counted, its rectangle could replace the
  // control's own, as the last entry of a node wins.
  auto part = entry("panel", 5.0f);
  part.part = true;
  auto label = entry("panel", 5.0f);
  label.mark = "label";
  auto ring_label = entry("panel", 5.0f);
  ring_label.mark = "ring-label";
  auto marker_row = entry("facet.row", 900.0f, 0.0f);
  marker_row.marker = true;
  auto beneath_studio = entry("panel", 40.0f);
  beneath_studio.marker = true;
  // Shares the marker flag with marker_row, whose bounds do count; this entry differs by its mark
  // and by the studio named as covering it.
  beneath_studio.mark = detail::beneath_studio_mark;
  beneath_studio.covered_by = "Cut Studio";
  auto reason = entry("panel", 40.0f);
  reason.mark = "reason";
  auto clipped_reason = entry("panel", 900.0f, 0.0f);
  clipped_reason.mark = "reason";
  // The threshold for a row is a quarter: a share of 0.2 is off screen, 0.25 still gives bounds.
  // Being out of view takes bounds only from rows and the root; the panel keeps its own at a share
  // of 0. A clipped reason keeps bounds too, but does not count as a reason drawn.
  const Case cases[] = {
      {"a drawn row", entry("facet.row", 40.0f), true, false, false},
      {"a row out of view", entry("facet.row", 900.0f, 0.0f), false, true, false},
      {"a row barely in view", entry("facet.row", 40.0f, 0.2f), false, true, false},
      {"a row a quarter in view", entry("facet.row", 40.0f, 0.25f), true, false, false},
      {"the root out of view", entry("app", 900.0f, 0.0f), false, true, false},
      {"another node out of view keeps its bounds", entry("panel", 900.0f, 0.0f), true, false, false},
      {"a marker of a row out of view keeps its bounds", marker_row, true, false, false},
      {"a part of a control", part, false, false, false},
      {"the place of a node its pane leaves undrawn beneath a studio", beneath_studio, false, false, false},
      {"a label", label, false, false, false},
      {"a ring label", ring_label, false, false, false},
      {"a reason drawn", reason, true, false, true},
      {"a reason clipped", clipped_reason, true, false, false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    const detail::DrawnReport report = detail::drawn_report({one.entry}, &root);
    EXPECT_EQ(report.bounds.contains(one.entry.id), one.bounds);
    EXPECT_EQ(report.offscreen.contains(one.entry.id), one.offscreen);
    EXPECT_EQ(report.reasons.contains(one.entry.id), one.reason);
    if (one.bounds) {
      const LogicalRect& rect = report.bounds.at(one.entry.id);
      // Only y varies between the cases; a drawn row at 40 must give {10, 40, 120, 20}.
      EXPECT_EQ(rect, (LogicalRect{10.0, one.entry.y, 120.0, 20.0}));
    }
  }
}

TEST(DrawnReport, ALaterEntryOfTheSameNodeWinsAndNoTreeMeansNoRows) {
  const Node root = tree_with_row();
  const detail::DrawnReport later = detail::drawn_report({entry("panel", 5.0f), entry("panel", 60.0f)}, &root);
  EXPECT_EQ(later.bounds.at("panel").y, 60.0);
  // The role comes from the tree. Without one, the row cannot be told from another node, so it
  // keeps its bounds even at a share of 0.
  const detail::DrawnReport treeless = detail::drawn_report({entry("facet.row", 900.0f, 0.0f)}, nullptr);
  EXPECT_TRUE(treeless.offscreen.empty());
  EXPECT_TRUE(treeless.bounds.contains("facet.row"));
}

TEST(DrawnReport, TheOffscreenProbeKeepsTheBoundsOfHiddenRows) {
  const Node root = tree_with_row();
  ::setenv("ORVEL_UI_LEDGER_PROBE", "offscreen-bounds", 1);
  // The variable belongs to the whole process, so it is set just for this call and removed before
  // the checks; later tests then see the normal rule.
  const detail::DrawnReport probed = detail::drawn_report({entry("facet.row", 900.0f, 0.0f)}, &root);
  ::unsetenv("ORVEL_UI_LEDGER_PROBE");
  // Without the probe, the same entry is the table's "a row out of view", with the opposite
  // result.
  EXPECT_TRUE(probed.offscreen.empty());
  EXPECT_TRUE(probed.bounds.contains("facet.row"));
}

// The real widgets over the real model: a drawn node gets bounds in the next
// snapshot, a row scrolled out of view is reported off screen.
TEST(DrawnReport, TheNextSnapshotCarriesWhatTheFrameDrew) {
  WidgetsHarness ui;
  ui.station.application.set_selection(base::TierId::from_stable_name("desktop-starter-tier", "tier-1"),
                                       application::SelectionSource::program, false);
  const auto before = ui.station.model.snapshot();
  const Node* row = first_of_role(before->root, Role::row);
  ASSERT_NE(row, nullptr);
  // The id is kept rather than the pointer, because later frames look the node up in the snapshot
  // that is current by then.
  const std::string row_id = row->id;
  const std::string angle = "inspector.tier.angle";
  ASSERT_NE(detail::node_named(before->root, angle), nullptr);
  // Zero width before a frame is drawn is the baseline that makes the later bounds mean something.
  EXPECT_EQ(ui.node(angle).bounds.w, 0.0);

  ui.frame([&] {
    detail::draw_node(ui.station.model, *detail::node_named(ui.snapshot->root, angle));
    // Far below the window's bottom edge: clipped, so out of view.
    ImGui::SetCursorPosY(3000.0f);
    detail::draw_node(ui.station.model, *detail::node_named(ui.snapshot->root, row_id));
  }, ImVec2(600.0f, 300.0f));
  detail::report_drawn(ui.station.model);

  const Node drawn = ui.node(angle);
  EXPECT_GT(drawn.bounds.w, 0.0);
  EXPECT_GT(drawn.bounds.h, 0.0);
  EXPECT_LT(drawn.bounds.y, 300.0);
  EXPECT_FALSE(has_state(drawn, State::offscreen));
  const Node hidden = ui.node(row_id);
  EXPECT_TRUE(has_state(hidden, State::offscreen));
  // The row was drawn, but beyond a window 300 high, so it must carry the state and no rectangle.
  EXPECT_EQ(hidden.bounds.w, 0.0);

  // Drawn in view the next frame: bounds, and no longer off screen.
  ui.frame([&] { detail::draw_node(ui.station.model, *detail::node_named(ui.snapshot->root, row_id)); },
           ImVec2(600.0f, 300.0f));
  detail::report_drawn(ui.station.model);
  const Node shown = ui.node(row_id);
  // The state must not stick: each report replaces the one before it, for the row as for the angle
  // below.
  EXPECT_FALSE(has_state(shown, State::offscreen));
  EXPECT_GT(shown.bounds.h, 0.0);
  EXPECT_EQ(ui.node(angle).bounds.w, 0.0) << "a node not drawn this frame keeps no old bounds";
}

}  // namespace
}  // namespace orvel::shell::desktop
