// The audit of real frames: the node widgets draw the workstation's own
// tree headlessly with the item hooks on, and the audit reads the frame as
// the runner would after rendering.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop/script/ui_audit.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

const Node* subtree(const TreeSnapshot& tree, std::string_view id) { return detail::node_named(tree.root, id); }

// The tree with only the one pane a test draws and the nodes above it: the
// checks of what is not drawn (the menus, the project tree, the window's
// title) have nothing to say about a frame that leaves it out on purpose,
// and a model's focus outside the pane is dropped with it.
bool keep_only(Node& node, std::string_view pane) {
  if (node.id == pane) return true;
  std::erase_if(node.children, [&](Node& child) { return !keep_only(child, pane); });
  return !node.children.empty();
}

TreeSnapshot only_pane(const TreeSnapshot& tree, std::string_view pane) {
  TreeSnapshot kept = tree;
  keep_only(kept.root, pane);
  if (detail::node_named(kept.root, kept.focus) == nullptr) kept.focus.clear();
  return kept;
}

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
  return detail::screen_audit(only_pane(*ui.snapshot, "inspector"), ui.station.model.window_title());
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

const detail::LedgerEntry* field_entry(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part && entry.item_id != 0) return &entry;
  }
  return nullptr;
}

// One frame of the field alone, as the field's own tests draw it, then its
// audit.
std::string audit_of_field(WidgetsHarness& ui, std::string_view id) {
  ui.hooks = true;
  ui.frame([&] {
    if (const Node* node = detail::node_named(ui.snapshot->root, id); node != nullptr) {
      detail::draw_field(ui.station.model, *node, 0.0f);
    }
    ImGui::Dummy(ImVec2(10.0f, 200.0f));
  });
  return detail::screen_audit(only_pane(*ui.snapshot, "inspector"), ui.station.model.window_title());
}

// The crown's angle refused a typed "4-4"; the audit of the frame after,
// with the drawing fault `probe` injected (none when null).
std::string audit_after_refusal(const char* probe) {
  WidgetsHarness ui;
  ui.station.application.set_selection(base::TierId::from_stable_name("desktop-starter-tier", "tier-1"),
                                       application::SelectionSource::program, false);
  ui.station.model.set_numeric_locale(NumericLocale::en_us);
  constexpr std::string_view angle = "inspector.tier.angle";
  audit_of_field(ui, angle);
  const detail::LedgerEntry* field = field_entry(angle);
  EXPECT_NE(field, nullptr);
  if (field == nullptr) return "no field";
  const ImVec2 middle(field->x + field->w / 2.0f, field->y + field->h / 2.0f);
  ui.io().AddMousePosEvent(middle.x, middle.y);
  audit_of_field(ui, angle);
  ui.io().AddMouseButtonEvent(0, true);
  audit_of_field(ui, angle);
  ui.io().AddMouseButtonEvent(0, false);
  audit_of_field(ui, angle);
  ui.io().AddInputCharactersUTF8("4-4");
  audit_of_field(ui, angle);
  ui.io().AddKeyEvent(ImGuiKey_Enter, true);
  audit_of_field(ui, angle);
  ui.io().AddKeyEvent(ImGuiKey_Enter, false);
  audit_of_field(ui, angle);
  if (probe != nullptr) setenv("ORVEL_UI_LEDGER_PROBE", probe, 1);
  audit_of_field(ui, angle);
  const std::string answer = audit_of_field(ui, angle);
  unsetenv("ORVEL_UI_LEDGER_PROBE");
  EXPECT_EQ(ui.node(angle).draft, "4-4") << "the value was not refused";
  return answer;
}

TEST(ScreenAuditLive, ARefusedValueIsQuotedAndShownOrTheAuditSaysWhich) {
  struct Row {
    const char* probe;
    std::string expected;
  };
  const std::vector<Row> table{
      {nullptr, ""},
      {"refusal-unquoted", "inspector.tier.angle (invalid, the typed value not quoted beneath it)"},
      {"refusal-shows-value", "inspector.tier.angle (invalid, the field does not show the value typed)"},
  };
  for (const Row& row : table) EXPECT_EQ(audit_after_refusal(row.probe), row.expected) << (row.probe ? row.probe : "none");
}

// The undo button of the command strip, drawn as the strip draws it.
std::string audit_of_undo(const char* probe) {
  WidgetsHarness ui;
  ui.hooks = true;
  if (probe != nullptr) setenv("ORVEL_UI_LEDGER_PROBE", probe, 1);
  std::string answer;
  for (int frame = 0; frame < 2; ++frame) {
    ui.frame([&] {
      if (const Node* undo = detail::node_named(ui.snapshot->root, "strip.command.edit.undo"); undo != nullptr) {
        detail::draw_button(ui.station.model, *undo, false, false);
      }
    });
    answer = detail::screen_audit(only_pane(*ui.snapshot, "strip.command.edit.undo"), ui.station.model.window_title());
  }
  unsetenv("ORVEL_UI_LEDGER_PROBE");
  return answer;
}

TEST(ScreenAuditLive, AnUndoButtonCutToItsTextIsFound) {
  EXPECT_EQ(audit_of_undo(nullptr), "");
  // Inter at 15 px: "Undo" is 32 px wide, the probe leaves it 24 px of room.
  EXPECT_EQ(audit_of_undo("cut"), "strip.command.edit.undo (a whole text cut: 32 px in 24 px)");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
