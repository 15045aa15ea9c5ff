// Focus requests carried out by the widgets, the reveal that scrolls a
// panel to given nodes, and the keyboard menus' marks.

#include <cfloat>

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// A request newer than any the model made, so the model's own cannot
// replace it.
void focus_request(std::string id) {
  detail::applied_focus() = {};
  detail::applied_focus().sequence = 1u << 30;
  detail::applied_focus().id = std::move(id);
  detail::applied_focus().pending = 1;
}

Node focus_node(std::string id) {
  Node node;
  node.id = std::move(id);
  return node;
}

TEST(NodeWidgetsFocus, ATextEndsARequestAtOnceAControlWhenItHoldsFocus) {
  WidgetsHarness ui;
  focus_request("text.only");
  ui.frame([] {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    detail::record_area(focus_node("text.only"), "words", at, ImVec2(at.x + 40.0f, at.y + 15.0f));
  });
  EXPECT_EQ(detail::applied_focus().pending, 0) << "an entry without an item ends the request at once";

  focus_request("control");
  ImGuiID control = 0;
  const auto draw = [&] {
    ImGui::Button("first");
    if (detail::focus_requested_for("control")) detail::keyboard_focus_here();
    ImGui::Button("Control###control");
    control = ImGui::GetItemID();
    detail::record(focus_node("control"), "Control", true);
  };
  ui.frame(draw);
  EXPECT_EQ(detail::applied_focus().pending, 1) << "the focus lands on the next frame";
  ui.frame(draw);
  EXPECT_EQ(detail::applied_focus().pending, 0);
  EXPECT_EQ(GImGui->NavId, control);
}

// Whatever Dear ImGui would start its keyboard on (the first item of a
// window that appears, or the item a window held before), the model's
// focus on a node drawn without an item leaves no item holding the keyboard:
// a key meant for the focused node must not reach another.
TEST(NodeWidgetsFocus, AFocusOnANodeWithoutAnItemLeavesTheKeyboardOnNoItem) {
  WidgetsHarness ui;
  ImGuiID first = 0;
  const auto draw = [&] {
    ImGui::Button("first");
    first = ImGui::GetItemID();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    detail::record_area(focus_node("text.only"), "words", at, ImVec2(at.x + 40.0f, at.y + 15.0f));
  };
  focus_request("text.only");
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(GImGui->NavId, 0u) << "the appearing window's first item";

  // The window held the button; the request drops what it would give back.
  GImGui->NavId = first;
  GImGui->NavWindow->NavLastIds[0] = first;
  focus_request("text.only");
  ui.frame(draw);
  EXPECT_EQ(GImGui->NavId, 0u);
  EXPECT_EQ(GImGui->NavWindow->NavLastIds[0], 0u) << "the item the window would give back on refocus";
}

// The viewport with its view buttons: a request for the viewport stays with
// it (its keys are the camera's) instead of passing to the first button.
TEST(NodeWidgetsFocus, TheViewportKeepsItsFocusFromItsButtons) {
  WidgetsHarness ui;
  Node viewport = focus_node("viewport");
  viewport.role = Role::viewport;
  viewport.name = "Gemstone viewport";
  viewport.value = "Reference view";
  Node crown = focus_node("viewport.view.crown");
  crown.role = Role::button;
  crown.name = "Crown";
  crown.actions = {ActionKind::focus, ActionKind::invoke};
  viewport.children.push_back(crown);
  Node status = viewport;
  status.id = "status.with.buttons";
  status.role = Role::status;
  for (Node& child : status.children) child.id = "status.with.buttons.crown";
  struct Row {
    const Node* node;
    std::string holder;
  };
  for (const Row& row : {Row{&viewport, "viewport"}, Row{&status, "status.with.buttons.crown"}}) {
    focus_request(row.node->id);
    for (int frame = 0; frame < 3; ++frame) ui.frame([&] { detail::draw_node(ui.station.model, *row.node); });
    EXPECT_EQ(detail::applied_focus().id, row.holder) << row.node->id;
  }
}

TEST(NodeWidgetsFocus, ADisabledFieldEndsARequestWithoutTakingFocus) {
  WidgetsHarness ui;
  Node field;
  field.id = "test.disabled";
  field.role = Role::numeric_field;
  field.name = "Angle";
  field.value = "42.00";
  field.states = {State::disabled};
  focus_request(field.id);
  ui.frame([&] { detail::draw_field(ui.station.model, field, 0.0f); });
  EXPECT_EQ(detail::applied_focus().pending, 0);
  EXPECT_EQ(GImGui->NavId, 0u);
}

TEST(NodeWidgetsFocus, RevealOfNodesNotDrawnScrollsNothing) {
  WidgetsHarness ui;
  bool revealed = true;
  float scroll = -1.0f;
  ui.frame([&] {
    for (int line = 0; line < 100; ++line) ImGui::TextUnformatted("line");
    revealed = detail::reveal({"not.drawn"}, false);
    scroll = GImGui->CurrentWindow->ScrollTarget.y;
  }, ImVec2(300.0f, 300.0f));
  EXPECT_FALSE(revealed);
  EXPECT_EQ(scroll, FLT_MAX);
}

TEST(NodeWidgetsFocus, RevealScrollsToTheDrawnEntries) {
  struct Case {
    const char* what;
    float top;  // below the cursor's start; negative: at the view's top edge
    bool by_command;
    bool answer;
    bool scrolls;
  };
  const Case cases[] = {
      {"already in view", 40.0f, false, true, false},
      {"below the view", 900.0f, false, false, true},
      {"by command at the top of the view", -1.0f, true, true, false},
      {"by command further down", 900.0f, true, false, true},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    bool answer = false;
    float target = 0.0f;
    ImGuiID window = 0;
    bool reveal_now = false;  // a first frame measures the window's content
    const auto draw = [&] {
      window = GImGui->CurrentWindow->ID;
      if (c.top < 0.0f) {
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, GImGui->CurrentWindow->InnerClipRect.Min.y));
      } else {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + c.top);
      }
      ImGui::Button("Target###target");
      detail::record(focus_node("target"), "Target", true);
      ImGui::SetCursorPosY(2000.0f);
      ImGui::TextUnformatted("end");
      if (!reveal_now) return;
      answer = detail::reveal({"target"}, c.by_command);
      target = GImGui->CurrentWindow->ScrollTarget.y;
    };
    ui.frame(draw, ImVec2(300.0f, 300.0f));
    reveal_now = true;
    ui.frame(draw, ImVec2(300.0f, 300.0f));
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(target != FLT_MAX, c.scrolls) << c.what;
    EXPECT_EQ(detail::panels_moved_by_command().contains(window), c.by_command) << c.what;
    EXPECT_EQ(detail::scrolled_panels().contains(window), c.by_command) << c.what;
  }
}

TEST(NodeWidgetsFocus, MenuKeysRingAndUnderline) {
  struct Case {
    const char* chosen;
    bool underline;
    char key;
    int lines;  // rectangles and lines drawn after the item
  };
  const Case cases[] = {
      {"menu.file", false, 'f', 1},  // the ring alone
      {"", true, 'f', 1},            // the underline alone
      {"", true, 'z', 0},            // a key absent from the name
      {"menu.file", true, 'i', 2},   // both, the key found regardless of case
      {"", false, 'f', 0},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    detail::menu_keys_frame().chosen = c.chosen;
    detail::menu_keys_frame().underline_keys = c.underline;
    Node menu = focus_node("menu.file");
    menu.name = "File";
    menu.access_key = c.key;
    int before = 0;
    int after = 0;
    ui.frame([&] {
      ImGui::Button("File");
      ImDrawList* list = ImGui::GetWindowDrawList();
      before = list->VtxBuffer.Size;
      detail::mark_menu_keys(menu, false);
      after = list->VtxBuffer.Size;
    });
    EXPECT_EQ(after > before, c.lines > 0) << c.chosen << c.underline << c.key;
  }
}

TEST(NodeWidgetsFocus, TheDetailsPopupIsNoMenuOrDialog) {
  WidgetsHarness ui;
  bool open_with_details = true;
  bool open_with_menu = false;
  for (int frame = 0; frame < 2; ++frame) {
    ui.frame([&] {
      if (frame == 0) ImGui::OpenPopup(detail::details_popup_id());
      if (ImGui::BeginPopupEx(detail::details_popup_id(), ImGuiWindowFlags_None)) {
        open_with_details = detail::menu_or_dialog_open();
        if (frame == 1) {
          ImGui::OpenPopup("menu");
          if (ImGui::BeginPopup("menu")) {
            open_with_menu = detail::menu_or_dialog_open();
            ImGui::EndPopup();
          }
        }
        ImGui::EndPopup();
      }
    });
  }
  EXPECT_FALSE(open_with_details);
  EXPECT_TRUE(open_with_menu);
}


// The model's focus on a row the keyboard took once and can no longer
// take, while another control holds the keyboard: the frame's check asks
// the widgets for the focus once, they cannot carry it out, and it is
// dropped. It is not asked again, frame after frame, until the model's
// focus moves: an idle window with such a focus does no focus work.
TEST(NodeWidgetsFocus, ARenewalThatCannotLandIsAskedOnceUntilTheFocusMoves) {
  WidgetsHarness ui;
  ui.station.model.select_tier(ui.station.application.project().designs.front().tiers.front().id,
                               application::SelectionSource::tree);
  // Choosing the tier in the tree focuses its row.
  const std::string row(ui.station.model.focus().focused());
  ASSERT_TRUE(ids::parse_tier_row(row).has_value());
  const Node node = ui.node(row);
  bool takeable = true;
  bool grab = false;
  int renewals = 0;
  bool renewing = false;
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ui.frame([&] {
        if (grab) ImGui::SetKeyboardFocusHere();
        grab = false;
        ImGui::Button("Elsewhere");
        ImGui::PushItemFlag(ImGuiItemFlags_NoNav, !takeable);
        detail::draw_tree_selectable(row, node.name, true, ImVec2(0.0f, 0.0f));
        detail::record(node, node.name, true);
        ImGui::PopItemFlag();
        detail::keep_keys_with_focus(ui.station.model, nullptr);
      });
      const detail::AppliedFocus& applied = detail::applied_focus();
      const bool now = applied.renewed && applied.pending > 0;
      if (now && !renewing) ++renewals;
      renewing = now;
    }
  };
  frames(4);
  ASSERT_EQ(GImGui->NavId, detail::frame_ledger().back().item_id) << "the row took the keyboard";
  takeable = false;
  grab = true;
  const std::uint64_t requests = ui.station.model.focus().requests();
  frames(120);
  ASSERT_NE(GImGui->NavId, 0u) << "another control holds the keyboard";
  EXPECT_EQ(renewals, 1) << "asked never, or again and again";
  EXPECT_EQ(detail::applied_focus().pending, 0);
  EXPECT_TRUE(detail::applied_focus().dropped);
  EXPECT_EQ(ui.station.model.focus().requests(), requests) << "a renewal is no request of the model's";
  EXPECT_EQ(ui.station.model.focus().focused(), row);

  // The model's focus moves to a node not drawn and comes back when that
  // request is dropped: the check asks once more, and no more.
  detail::act(ui.station.model, ids::inspector_design_ri_designed, ActionKind::focus, "");
  renewals = 0;
  frames(120);
  EXPECT_EQ(ui.station.model.focus().focused(), row);
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(detail::applied_focus().pending, 0);
}

}  // namespace
}  // namespace orvel::shell::desktop
