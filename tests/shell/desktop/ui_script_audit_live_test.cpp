// The audit of real frames: the node widgets draw the workstation's own
// tree headlessly with the item hooks on, and the audit reads the frame as
// the runner would after rendering.
#include <string>

#include <gtest/gtest.h>

#include "shell/desktop/detail/ui_audit.hpp"
#include "widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

const Node* subtree(const TreeSnapshot& tree, std::string_view id) { return detail::node_named(tree.root, id); }

// The model's focus on the inspector's first field, where Dear ImGui's
// navigation lands when the window first appears: the frames judged below
// draw the inspector alone, without the project tree the model focuses at
// start.
void focus_inspector(WidgetsHarness& ui) {
  detail::act(ui.station.model, "inspector.design.ri.designed", ActionKind::focus, "");
}

// Draws the inspector as the tree gives it, then whatever `extra` adds.
std::string audit_of_inspector(WidgetsHarness& ui, const std::function<void()>& extra = {}) {
  ui.hooks = true;
  ui.frame([&] {
    const Node* inspector = subtree(*ui.snapshot, "inspector");
    if (inspector != nullptr) detail::draw_node(ui.station.model, *inspector);
    if (extra) extra();
  });
  return detail::screen_audit(*ui.snapshot, "Korvand");
}

TEST(ScreenAuditLive, TheInspectorDrawnFromItsTreeAgreesWithIt) {
  WidgetsHarness ui;
  ASSERT_NE(subtree(*ui.station.model.snapshot(), "inspector"), nullptr);
  focus_inspector(ui);
  // The first frame lays the window out; the second is the one judged.
  audit_of_inspector(ui);
  EXPECT_EQ(audit_of_inspector(ui), "");
}

TEST(ScreenAuditLive, AControlWithoutANodeIsFound) {
  WidgetsHarness ui;
  focus_inspector(ui);
  audit_of_inspector(ui);
  const std::string answer = audit_of_inspector(ui, [] { ImGui::Button("Off-tree probe"); });
  EXPECT_EQ(answer, "\"Off-tree probe\" in Workstation (drawn without a semantic node)");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
