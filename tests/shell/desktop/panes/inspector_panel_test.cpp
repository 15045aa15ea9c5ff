// The selected tier's inspector over the starter project's real model: its
// group headings, the label columns of its two field groups, and the
// model's scroll requests that it serves, waits on or leaves alone.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "shell/desktop/panes/inspector_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// Sets only the three fields the grouping and label tests vary and leaves the rest of the node at
// its defaults. The strings are taken by value and moved in, so literals and temporaries both
// work.
Node inspector_child(std::string id, Role role, std::string name) {
  Node node;
  node.id = std::move(id);
  node.role = role;
  node.name = std::move(name);
  return node;
}

TEST(InspectorGroups, EachIdBelongsToTheFirstGroupThatClaimsIt) {
  struct GroupCase {
    const char* id;
    int group;
  };
  // Some ids are claimed whole and others by what they begin with: "inspector.design.outline" is
  // in group 1 while its ".note" child falls back to 0, and "inspector.design.ri" without a
  // further part is 0 although "inspector.design.ri.value" is 1. Group 0 takes whatever no other
  // group claims.
  for (const GroupCase c : {GroupCase{"inspector.design.ri.value", 1}, GroupCase{"inspector.design.outline", 1},
                            GroupCase{"inspector.design.outline.note", 0}, GroupCase{"inspector.design.size.width", 2},
                            GroupCase{"inspector.design.header.crown", 3}, GroupCase{"inspector.design.lineage", 3},
                            GroupCase{"inspector.design.lineage.parent", 0}, GroupCase{"inspector.tier.angle", 0},
                            GroupCase{"inspector.design.ri", 0}}) {
    EXPECT_EQ(detail::inspector_group(c.id), c.group) << c.id;
  }
  EXPECT_EQ(detail::inspector_heading(0), "SELECTED TIER");
  EXPECT_EQ(detail::inspector_heading(1), "OPTICS & MATERIAL");
  EXPECT_EQ(detail::inspector_heading(2), "PLANNING SIZE & WEIGHT");
  EXPECT_EQ(detail::inspector_heading(3), "PROPORTIONS & LINEAGE");
}

// The rows are walked in order, and a group that comes back gets its heading again: 0 and 1 both
// appear twice. Width and depth share one heading. If "live-facet" or "inspector.refusal" counted
// as a group 0 row, an extra 0 would stand between 2 and 3 or between 3 and 1.
TEST(InspectorGroups, AHeadingAtEveryChangeOfGroupAndNoneForSkippedRows) {
  Node inspector;
  inspector.id = "inspector";
  for (const char* id : {"inspector.tier.angle", "inspector.design.ri.value", "inspector.export", "inspector.tier.index",
                         "inspector.design.size.width", "inspector.design.size.depth", "live-facet",
                         "inspector.design.lineage", "inspector.refusal", "inspector.design.ri.outside"}) {
    inspector.children.push_back(inspector_child(id, Role::status, "Row"));
  }
  EXPECT_EQ(detail::inspector_headings(inspector), (std::vector<int>{0, 1, 0, 2, 3, 1}));
}

TEST(InspectorGroups, TheTwoFieldGroupsLineUpTheirLabelsEachOnItsOwn) {
  Node inspector;
  inspector.children = {
      inspector_child("inspector.design.ri.value", Role::numeric_field, "Refractive index"),
      inspector_child("inspector.design.ri.name", Role::text_field, "Material"),
      inspector_child("inspector.design.ri.note", Role::status, "A status far longer than any label"),
      inspector_child("inspector.design.size.width", Role::numeric_field, "Width"),
      inspector_child("inspector.design.size.depth", Role::numeric_field, "Depth"),
      inspector_child("inspector.tier.angle", Role::numeric_field, "An angle with a long label"),
  };
  // The measure is passed in, so one unit per character replaces real font widths. "Refractive
  // index" is 16 characters and its colon makes 17; "Width" and "Depth" give 5 + 1 = 6. The
  // 34-character status and the 26-character angle label would show at once if either were
  // counted.
  const auto widths =
      detail::inspector_label_widths(inspector, [](std::string_view text) { return static_cast<float>(text.size()); });
  EXPECT_EQ(widths[1], 17.0f) << "Refractive index:";
  EXPECT_EQ(widths[2], 6.0f) << "Width:";
  // Removes the width and depth rows (positions 3 and 4), which leaves group 2 without a field:
  // its width must drop to 0 while group 1 keeps its own.
  inspector.children.erase(inspector.children.begin() + 3, inspector.children.begin() + 5);
  const auto without_sizes =
      detail::inspector_label_widths(inspector, [](std::string_view text) { return static_cast<float>(text.size()); });
  EXPECT_EQ(without_sizes[2], 0.0f);
  EXPECT_EQ(without_sizes[1], 17.0f);
}

// The inspector drawn in a short window, so that its lower rows need a scroll.
class InspectorRig {
 public:
  // The reveal state lives outside the rig and outlasts it, so each rig starts it afresh;
  // otherwise a sequence served in an earlier test could be compared with this model's requests.
  InspectorRig() { detail::inspector_reveal() = detail::InspectorReveal{}; }
  void frames(int count, bool focus_pending = false) {
    for (int i = 0; i < count; ++i) {
      harness.frame(
          [&] {
            // Set again inside each frame, just before the draw, so the inspector sees a pending
            // focus every time even if something cleared it since the last frame.
            if (focus_pending) detail::applied_focus().pending = 1;
            detail::draw_selected_tier(harness.station.model);
            // Read inside the callback, after the draw, because ImGui reports the scroll of the
            // window that is current at that moment.
            scroll = ImGui::GetScrollY();
          },
          ImVec2(500.0f, 160.0f));
    }
  }
  // The last row the inspector draws itself.
  std::string last_row() {
    // Later rows overwrite earlier ones, and the result is empty if no row qualifies.
    const Node inspector = harness.node("inspector");
    std::string last;
    for (const Node& child : inspector.children) {
      if (child.id != "inspector.export" && child.id != "inspector.refusal" && child.id != "live-facet") last = child.id;
    }
    return last;
  }
  // Call only once a scroll has been requested: value() throws on an empty optional. The model
  // still reports a request after it was served, so tests compare this number with the revealed
  // one.
  std::uint64_t requested() { return harness.station.model.scroll_requested().value().sequence; }

  WidgetsHarness harness;
  float scroll = 0.0f;
};

TEST(InspectorScroll, TheExportTargetIsTakenAsServedWithoutScrolling) {
  InspectorRig rig;
  rig.harness.station.model.request_scroll("inspector.export");
  rig.frames(3);
  EXPECT_EQ(detail::inspector_reveal().revealed, rig.requested());
  EXPECT_EQ(detail::inspector_reveal().settling, 0) << "nothing to hold in view";
  EXPECT_EQ(rig.scroll, 0.0f);
}

TEST(InspectorScroll, ARowBelowTheViewIsScrolledToAndHeldForThreeFrames) {
  InspectorRig rig;
  rig.frames(1);
  const std::string target = rig.last_row();
  ASSERT_FALSE(target.empty());
  rig.harness.station.model.request_scroll(target);
  rig.frames(4);
  EXPECT_EQ(detail::inspector_reveal().revealed, rig.requested());
  EXPECT_GT(rig.scroll, 0.0f);
  // The row may still be held after the first four frames, so the end of the hold is checked only
  // after four more.
  rig.frames(4);
  EXPECT_EQ(detail::inspector_reveal().settling, 0);
}

TEST(InspectorScroll, ARequestNotByCommandWaitsWhileAFocusIsPending) {
  InspectorRig rig;
  rig.frames(1);
  const std::string target = rig.last_row();
  rig.harness.station.model.request_scroll(target);
  rig.frames(3, true);
  EXPECT_NE(detail::inspector_reveal().revealed, rig.requested()) << "still waiting for the focus";
  detail::applied_focus() = detail::AppliedFocus{};
  // The focus the model itself asked for at the start may hold a few more
  // frames before it lands or is dropped.
  rig.frames(8);
  EXPECT_EQ(detail::inspector_reveal().revealed, rig.requested());
}

TEST(InspectorScroll, ARequestByCommandIsServedThoughAFocusIsPending) {
  InspectorRig rig;
  rig.frames(1);
  const std::string target = rig.last_row();
  // The placement at the top is what sets this request apart from the waiting one in the test
  // before; the pending focus is the same.
  rig.harness.station.model.request_scroll(target, {}, WorkstationModel::Placement::top);
  rig.frames(3, true);
  EXPECT_EQ(detail::inspector_reveal().revealed, rig.requested());
  // The rig resets only the reveal state, so the pending focus is cleared here and does not reach
  // a later test.
  detail::applied_focus() = detail::AppliedFocus{};
}

TEST(InspectorScroll, ATargetElsewhereIsLeftToItsPanel) {
  InspectorRig rig;
  rig.harness.station.model.request_scroll("facet.table");
  rig.frames(3);
  // Unlike the export target, which is marked as served without scrolling, this request leaves the
  // mark at the 0 the rig started with.
  EXPECT_EQ(detail::inspector_reveal().revealed, 0u);
  EXPECT_EQ(rig.scroll, 0.0f);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
