// Buttons, choices, status lines and the node dispatcher: what each draws
// and records, where the focus goes, and what a click sends.
#include <algorithm>

#include "shell/desktop/script/ui_audit.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// Without invoke the node keeps only focus, and the drawing tests below expect such a button to be
// recorded as not enabled. The description stays empty unless a test needs its words for a reason
// line.
Node draw_button_node(std::string id, std::string name, bool invoke, std::string description = {}) {
  Node node;
  node.id = std::move(id);
  node.role = Role::button;
  node.name = std::move(name);
  node.description = std::move(description);
  node.actions = invoke ? std::vector<ActionKind>{ActionKind::focus, ActionKind::invoke}
                        : std::vector<ActionKind>{ActionKind::focus};
  return node;
}

// Gives the entries of the last drawn frame whose mark is exactly this word, in the order they
// were recorded. The pointers lead into the ledger itself, so read what you need from them before
// another frame is drawn.
std::vector<const detail::LedgerEntry*> draw_entries(std::string_view mark) {
  std::vector<const detail::LedgerEntry*> found;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.mark == mark) found.push_back(&entry);
  }
  return found;
}

// A reason line needs three things at once: no invoke, a description holding "Unavailable: ", and
// a button not drawn inline. The first case meets all three and yields the words after the phrase,
// "Nothing to undo."; each other case breaks one condition and must leave no reason entry.
TEST(NodeWidgetsButtons, AReasonLineOnlyWhereItIsOwed) {
  struct Case {
    const char* what;
    bool invoke;
    bool inline_;
    const char* description;
    const char* reason;  // null: no reason line
  };
  const Case cases[] = {
      {"disabled with a reason", false, false, "Undoes the last change. Unavailable: Nothing to undo.", "Nothing to undo."},
      {"disabled without the phrase", false, false, "Undoes the last change.", nullptr},
      {"enabled with the phrase", true, false, "Unavailable: Nothing to undo.", nullptr},
      {"inline and disabled", false, true, "Unavailable: Nothing to undo.", nullptr},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    const Node node = draw_button_node("strip.command.edit.undo", "Undo", c.invoke, c.description);
    ui.frame([&] { detail::draw_button(ui.station.model, node, c.inline_, true); });
    const auto reasons = draw_entries("reason");
    ASSERT_EQ(reasons.size(), c.reason != nullptr ? 1u : 0u) << c.what;
    // The button is recorded ahead of its reason, so the front entry is the button whether or not
    // a reason line follows.
    const detail::LedgerEntry& button = detail::frame_ledger().front();
    EXPECT_EQ(button.enabled, c.invoke) << c.what;
    EXPECT_EQ(button.text, "Undo") << c.what;
    if (c.reason != nullptr) {
      EXPECT_EQ(reasons.front()->text, c.reason);
      // A reason is a part of its button and not a control of its own, which is why it is recorded
      // as not enabled and why lookups that skip parts pass it by.
      EXPECT_TRUE(reasons.front()->part);
      EXPECT_FALSE(reasons.front()->enabled);
    }
  }
}

// The limit of 80 is narrower than the folder name, which is still kept whole: the spaces on both
// sides of it become line breaks, while "Open the" fits together on the first line. The call
// stands inside a frame because ImGui needs a current font to measure text.
TEST(NodeWidgetsButtons, ALongWordKeepsALineOfItsOwn) {
  WidgetsHarness ui;
  std::string wrapped;
  ui.frame([&] { wrapped = detail::wrap_button_label("Open the exceptionally-long-folder-name now", 80.0f); });
  EXPECT_EQ(wrapped, "Open the\nexceptionally-long-folder-name\nnow");
}

// Builds the group from pairs of name and chosen. A choice's id is "viewport.mode." followed by
// its name, so "Solid" is found as "viewport.mode.Solid". Two groups built here with the same
// names share their choices' ids, and one must be renamed before both are drawn in a frame.
Node draw_group(std::vector<std::pair<std::string, bool>> choices) {
  Node group;
  group.id = "viewport.mode";
  group.role = Role::choice_group;
  group.name = "Mode";
  for (const auto& [name, selected] : choices) {
    Node choice = draw_button_node("viewport.mode." + name, name, true);
    if (selected) choice.states.push_back(State::selected);
    group.children.push_back(choice);
  }
  return group;
}

TEST(NodeWidgetsChoices, SegmentedWhenTheyFitWrappingOtherwise) {
  const Node group = draw_group({{"Wireframe", true}, {"Solid", false}, {"Gem preview", false}});
  // One group at two window widths: 600 leaves room for the three pills side by side, 120 does
  // not.
  for (const float width : {600.0f, 120.0f}) {
    WidgetsHarness ui;
    ui.frame([&] { detail::draw_choices(ui.station.model, group); }, ImVec2(width, 400.0f));
    const auto pills = draw_entries("choice");
    ASSERT_EQ(pills.size(), 3u) << width;
    if (width > 300.0f) {
      EXPECT_EQ(pills[0]->y, pills[1]->y);
      EXPECT_EQ(pills[1]->y, pills[2]->y);
      EXPECT_NEAR(pills[1]->x - (pills[0]->x + pills[0]->w), 2.0f, 0.01f);  // segments touch but for a gap
    } else {
      // The first pill is compared with the third, because whether the second still fits beside
      // the first depends on the width of the words.
      EXPECT_LT(pills[0]->y, pills[2]->y) << "a narrow panel wraps the pills";
    }
  }
}

// Counts the "chosen" parts recorded under each probe word. Without a probe the one selected
// choice gives 1; "no-underline" takes that record away; "focus-as-chosen" adds the focused choice
// and gives 2. "no-underline-x" is no exact match, so it changes nothing and gives 1 again.
TEST(NodeWidgetsChoices, TheChosenPartFollowsTheProbes) {
  struct Case {
    const char* probe;
    std::size_t chosen;
  };
  for (const Case c : {Case{nullptr, 1}, Case{"no-underline", 0}, Case{"underline-undrawn", 1},
                       Case{"focus-as-chosen", 2}, Case{"no-underline-x", 1}}) {
    Node group = draw_group({{"Wireframe", true}, {"Solid", false}});
    // The focus goes on the choice that is not selected, so that a drawing which mistakes focus
    // for choice shows up as a second record and is not hidden behind the first.
    group.children[1].states.push_back(State::focused);
    WidgetsHarness ui;
    // The variable has to be set before the frame, since a frame answers with the word it began
    // with. It is unset right after, so that no later case or test inherits it.
    if (c.probe != nullptr) setenv("ORVEL_UI_LEDGER_PROBE", c.probe, 1);
    int drawn_before = 0;
    int drawn_after = 0;
    ui.frame([&] {
      // The vertex count before and after the call shows that something was really drawn, which
      // the ledger's records alone would not prove.
      drawn_before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      detail::draw_choices(ui.station.model, group);
      drawn_after = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    });
    unsetenv("ORVEL_UI_LEDGER_PROBE");
    const auto chosen = draw_entries("chosen");
    EXPECT_EQ(chosen.size(), c.chosen) << (c.probe ? c.probe : "none");
    if (!chosen.empty()) {
      EXPECT_EQ(chosen.front()->id, "viewport.mode.Wireframe");
      EXPECT_TRUE(chosen.front()->part);
      EXPECT_EQ(chosen.front()->action, ActionKind::invoke);
    }
    EXPECT_GT(drawn_after, drawn_before);
  }
}

// The colour of the first vertex a pill drew inside its own rectangle: its
// fill, since the frame is drawn before the border and the text.
ImU32 pill_fill(const detail::LedgerEntry& pill, int first_vertex) {
  // This is the current window's list, so the call belongs inside the frame, after the pill is
  // drawn. The half pixel of slack takes in vertices lying just off the recorded edges.
  const ImDrawList& list = *ImGui::GetWindowDrawList();
  for (int i = first_vertex; i < list.VtxBuffer.Size; ++i) {
    const ImVec2 p = list.VtxBuffer[i].pos;
    if (p.x >= pill.x - 0.5f && p.x <= pill.x + pill.w + 0.5f && p.y >= pill.y - 0.5f && p.y <= pill.y + pill.h + 0.5f) {
      return list.VtxBuffer[i].col;
    }
  }
  return 0;
}

// Runs the same focused pill twice, without and with the pointer on it. Focus alone must leave the
// plain fill, and the pointer must change it, so the first result cannot come from a fill that
// does not react at all.
TEST(NodeWidgetsChoices, TheKeyboardsFocusKeepsAPillsFillAndThePointerLightsIt) {
  const Node group = draw_group({{"Wireframe", true}, {"Solid", false}});
  for (const bool pointed : {false, true}) {
    WidgetsHarness ui;
    // The focus is requested through the shared focus state before the first frame, so that
    // drawing the group hands the keyboard to Solid, the choice not selected.
    detail::applied_focus() = {1000000, "viewport.mode.Solid", 1, false, false, {}, {}, false, 0};
    ImU32 fill = 0;
    ImGuiID pill = 0;
    // Several frames are needed because focus and pointer settle from one frame to the next. The
    // fill is overwritten each time, so the checks see the last frame's.
    for (int frame = 0; frame < 4; ++frame) {
      ui.frame([&] {
        // As after a key press: the item under the keyboard's focus is lit
        // until the mouse moves.
        if (!pointed) GImGui->NavHighlightItemUnderNav = true;
        // Taken just before the group is drawn, so that the search skips vertices already in the
        // window's list.
        const int first_vertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        detail::draw_choices(ui.station.model, group);
        for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
          // Other pills are passed over, and so are parts, which can carry the same id as their
          // pill.
          if (entry.id != "viewport.mode.Solid" || entry.part) continue;
          pill = entry.item_id;
          fill = pill_fill(entry, first_vertex);
          // The event is queued after this frame's fill was read and takes effect when the next
          // frame begins. The first frame is therefore still unlit, and later ones have the
          // pointer at the pill's centre.
          if (pointed) ui.io().AddMousePosEvent(entry.x + entry.w / 2, entry.y + entry.h / 2);
        }
      });
    }
    // Checked first, because a pill without the keyboard's focus would also show the plain fill
    // and the comparison would prove nothing.
    ASSERT_EQ(GImGui->NavId, pill) << "the keyboard's focus is on the pill";
    const ImU32 plain = detail::choice_fill_colour(false);
    if (pointed) {
      EXPECT_NE(fill, plain) << "the pointer over a pill lights it";
    } else {
      EXPECT_EQ(fill, plain) << "a focused choice not chosen is filled as any choice not chosen";
    }
  }
}

// A choice holding the keyboard keeps the fill of its kind, chosen or not,
// in a group of either shape and under a segmented group whose frame runs
// into its top edge; the screen audit reads the same fill from the frame.
TEST(NodeWidgetsChoices, AChoiceUnderTheKeyboardKeepsTheFillOfItsKind) {
  struct Case {
    const char* what;
    float width;        // the window's: room for a segmented group, or wrapping pills
    bool under_a_group;  // a segmented group drawn just above
  };
  const Case cases[] = {
      {"segmented, alone", 600.0f, false},
      {"segmented, under a segmented group", 600.0f, true},
      {"wrapping, under a group", 150.0f, true},
  };
  Node above = draw_group({{"Wireframe", true}, {"Solid", false}});
  // Gives the upper group's choices ids of their own, such as "viewport.above.Solid", so that none
  // matches a choice of the group under test.
  for (Node& choice : above.children) choice.id = "viewport.above." + choice.name;
  for (const Case& c : cases) {
    for (const bool chosen : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (chosen ? ", chosen" : ", not chosen"));
      // Exactly one of the two is selected in either run. The focus goes to the first both times,
      // so the same pill is tested as chosen and as not chosen.
      const Node group = draw_group({{"Between notches", chosen}, {"Nearest notch", !chosen}});
      const std::string focused = group.children.front().id;
      WidgetsHarness ui;
      detail::applied_focus() = {1000000, focused, 1, false, false, {}, {}, false, 0};
      const detail::LedgerEntry* pill = nullptr;
      for (int frame = 0; frame < 4; ++frame) {
        ui.frame(
            [&] {
              GImGui->NavHighlightItemUnderNav = true;
              // Each group named on its line, the lines 2 px apart, as the
              // transform panels draw them.
              ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
              if (c.under_a_group) {
                detail::draw_choice_name(above);
                ImGui::SameLine();
                detail::draw_choices(ui.station.model, above);
              }
              detail::draw_choice_name(group);
              ImGui::SameLine();
              detail::draw_choices(ui.station.model, group);
              ImGui::PopStyleVar();
            },
            ImVec2(c.width, 400.0f));
      }
      // Looked up after the last frame, because the pointer leads into the ledger and would not
      // outlast the drawing of another frame.
      for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
        if (entry.id == focused && !entry.part) pill = &entry;
      }
      ASSERT_NE(pill, nullptr);
      ASSERT_EQ(GImGui->NavId, pill->item_id) << "the keyboard's focus is on the pill";
      const ImU32 fill = detail::choice_fill_colour(chosen);
      // Its own first vertex inside it: the fill, drawn before its text.
      ASSERT_NE(pill->draw_list, nullptr);
      // The draw list can still be read here: ImGui keeps a finished frame's vertices until the
      // next one begins.
      const ImDrawList& list = *pill->draw_list;
      ImU32 own = 0;
      // The search keeps to the vertices recorded as this pill's own. Position alone would not do,
      // since the frame of the group above can reach into the pill's top edge and be found first.
      // The value 0 stands for nothing found yet and lets the loop stop at the first colour.
      for (int i = pill->first_vertex; i < pill->end_vertex && own == 0; ++i) {
        const ImVec2 p = list.VtxBuffer[i].pos;
        if (p.x >= pill->x - 0.5f && p.x <= pill->x + pill->w + 0.5f && p.y >= pill->y - 0.5f &&
            p.y <= pill->y + pill->h + 0.5f) {
          own = list.VtxBuffer[i].col;
        }
      }
      EXPECT_EQ(own, fill);
      // The audit starts from the whole frame's draw data, so it must arrive at the same fill even
      // with the neighbouring group's vertices in it.
      EXPECT_EQ(detail::fill_observed(ImGui::GetDrawData(), *pill), fill);
    }
  }
}

// A request aimed at the status must end on its Cancel button: the applied focus changes its id to
// the button's, nothing stays pending, and ImGui's own focus agrees.
TEST(NodeWidgetsStatus, FocusIsHandedFromAStatusToItsButton) {
  WidgetsHarness ui;
  Node status;
  status.id = "job.status";
  status.role = Role::status;
  status.name = "Job";
  status.value = "Rebuilding";
  status.children.push_back(draw_button_node("job.cancel", "Cancel", true));
  ImGuiID button = 0;
  // A request newer than any the model made.
  detail::applied_focus() = {1000000, "job.status", 1, false, false, {}, {}, false, 0};
  for (int frame = 0; frame < 4; ++frame) {
    ui.frame([&] {
      // With another button ahead of it, Cancel cannot have the focus merely for being the first
      // item in the window.
      ImGui::Button("before");
      detail::draw_node(ui.station.model, status);
      for (const auto& entry : detail::frame_ledger()) {
        if (entry.id == "job.cancel") button = entry.item_id;
      }
    });
  }
  EXPECT_EQ(detail::applied_focus().id, "job.cancel");
  EXPECT_EQ(detail::applied_focus().pending, 0);
  EXPECT_EQ(GImGui->NavId, button);
  EXPECT_TRUE(detail::applied_focus().has_rect);
}

// Draws four nodes of different shapes through the dispatcher in one frame, then reads from the
// ledger what each became and where it was placed.
TEST(NodeWidgetsDraw, ByRole) {
  WidgetsHarness ui;
  Node dialog;
  dialog.id = "modal.close";
  dialog.role = Role::dialog;
  // With an empty name the message is the value alone, with no "Name: " before it, as the text
  // check below expects.
  dialog.name = "";
  dialog.value = "Cut the tier on the mast before closing?";
  dialog.children = {draw_button_node("modal.close.cut", "OK", true), draw_button_node("modal.close.keep", "Cancel", true)};
  Node note;
  note.id = "modal.close.note";
  note.role = Role::status;
  note.value = "Nothing is lost yet.";
  dialog.children.push_back(note);
  Node collapsed;
  collapsed.id = "diagnostic.one";
  collapsed.role = Role::diagnostic;
  collapsed.name = "Warning";
  collapsed.value = "Collapsed";
  collapsed.states = {State::collapsed};
  collapsed.children = {draw_button_node("diagnostic.one.show", "Show", true)};
  Node plain_row;
  plain_row.id = "row.plain";
  plain_row.role = Role::row;
  plain_row.value = "a row to read";
  Node pills;
  pills.id = "inspector.side";
  pills.role = Role::status;
  pills.name = "Side";
  pills.children = {draw_button_node("inspector.side.crown", "Crown", true),
                    draw_button_node("inspector.side.pavilion", "Pavilion", true)};
  pills.children[0].states.push_back(State::selected);
  ui.frame([&] {
    for (const Node* node : {&dialog, &collapsed, &plain_row, &pills}) detail::draw_node(ui.station.model, *node);
  });
  // Finds a node's main entry by id and skips its parts. Null means the node was not drawn, which
  // is itself the expected answer for the child of the collapsed node.
  const auto entry = [](std::string_view id) -> const detail::LedgerEntry* {
    for (const auto& e : detail::frame_ledger()) {
      if (e.id == id && !e.part) return &e;
    }
    return nullptr;
  };
  const auto* message = entry("modal.close");
  const auto* ok = entry("modal.close.cut");
  const auto* cancel = entry("modal.close.keep");
  const auto* after = entry("modal.close.note");
  ASSERT_TRUE(message && ok && cancel && after);
  EXPECT_EQ(message->text, "Cut the tier on the mast before closing?");
  EXPECT_EQ(ok->y, cancel->y) << "the dialog's buttons share one row";
  EXPECT_GT(cancel->x, ok->x);
  // From top to bottom the order is message, row of buttons, note: each begins no higher than the
  // one before it ends.
  EXPECT_GE(ok->y, message->y + message->h);
  EXPECT_GE(after->y, ok->y + ok->h);
  EXPECT_NE(entry("diagnostic.one"), nullptr);
  EXPECT_EQ(entry("diagnostic.one.show"), nullptr) << "a collapsed node shows its status line only";
  ASSERT_NE(entry("row.plain"), nullptr);
  EXPECT_EQ(entry("row.plain")->item_id, 0u) << "a row without select is a status line";
  ASSERT_NE(entry("inspector.side"), nullptr);
  EXPECT_EQ(draw_entries("choice").size(), 2u) << "a selected button child makes the buttons pills";
  EXPECT_EQ(draw_entries("chosen").size(), 1u);
}

TEST(NodeWidgetsDraw, RowsSelectAndADoubleClickWithoutInvokeOnlySelects) {
  WidgetsHarness ui(shell::testing::project_with({test_support::brilliant_193()}));
  const Node table = ui.node("facet.table");
  const auto found = std::find_if(table.children.begin(), table.children.end(),
                                  [](const Node& child) { return child.role == Role::row; });
  ASSERT_NE(found, table.children.end());
  const Node first = *found;
  ASSERT_TRUE(detail::can(first, ActionKind::select));
  ASSERT_FALSE(detail::can(first, ActionKind::invoke));
  // No facet may be selected beforehand, or the selection found at the end would not prove that
  // the click made it.
  ASSERT_FALSE(std::holds_alternative<domain::FacetSemanticId>(ui.station.application.selection().primary));
  detail::LedgerEntry row;
  // The row is looked up by id in the harness's snapshot at each frame, so the drawing does not
  // rest on the copy taken at the start. The entry is copied out by value because the ledger is
  // refilled by later frames.
  const auto draw = [&] {
    ui.frame([&] {
      const Node* now = detail::node_named(ui.snapshot->root, first.id);
      ASSERT_NE(now, nullptr);
      detail::draw_node(ui.station.model, *now);
      row = detail::frame_ledger().front();
    }, ImVec2(1200.0f, 400.0f));
  };
  draw();
  EXPECT_NE(row.item_id, 0u);
  // The window is 1200 wide, so an entry that took the selectable's full width would fail this
  // limit.
  EXPECT_LT(row.w, 1000.0f) << "the entry is as wide as the row's text, not the selectable";
  const float x = row.x + 10.0f;
  const float y = row.y + row.h / 2;
  ui.io().AddMousePosEvent(x, y);
  draw();
  // Press and release are each followed by a frame of their own, so ImGui sees two separate
  // clicks. The second comes soon enough after the first, at the same place, to count as a double
  // click.
  for (int click = 0; click < 2; ++click) {
    ui.io().AddMouseButtonEvent(0, true);
    draw();
    ui.io().AddMouseButtonEvent(0, false);
    draw();
  }
  draw();
  // The click selected the row's facet; the double click, with no invoke
  // to run, changed nothing more.
  const application::SelectionModel& selection = ui.station.application.selection();
  EXPECT_TRUE(std::holds_alternative<domain::FacetSemanticId>(selection.primary));
  EXPECT_EQ(selection.source, application::SelectionSource::accessibility);
  EXPECT_EQ(selection.entries.size(), 1u);
}

}  // namespace
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop {
namespace {

// A long status wraps beside its name: every continuation line starts
// under the value's first line, none under the name, and its entry spans
// the name and every line.
TEST(NodeWidgetsStatus, AWrappedStatusContinuesUnderItsFirstLineAndItsEntrySpansTheText) {
  testing::WidgetsHarness ui;
  const Node node = testing::work_status_node(
      "Status", "the tier on the mast cuts nothing yet; type an angle or lock a point "
                "to place it, then cut it to keep it in the design");
  float line = 0.0f;
  ui.frame([&] {
    line = ImGui::GetTextLineHeight();
    ImGui::TextUnformatted("Lead:");
    ImGui::SameLine();
    detail::draw_status(node, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
  }, ImVec2(260.0f, 400.0f));
  ASSERT_EQ(detail::frame_wraps().size(), 1u);
  const detail::WrapEntry& wrap = detail::frame_wraps().front();
  ASSERT_GT(wrap.lines.size(), 2u);
  ASSERT_EQ(wrap.pieces.size(), 1u) << "the lines are drawn as one run";
  const detail::LedgerEntry& entry = detail::frame_ledger().back();
  EXPECT_EQ(entry.id, "work.status");
  EXPECT_EQ(entry.text, "Status: " + node.value);
  EXPECT_GT(wrap.pieces.front().x, entry.x + ImGui::CalcTextSize("Status:").x) << "the lines start after the name";
  EXPECT_EQ(wrap.pieces.front().h, line * static_cast<float>(wrap.lines.size()));
  EXPECT_GE(entry.h, line * static_cast<float>(wrap.lines.size()) - 0.5f);
  EXPECT_GT(entry.x, 0.0f);
}

// The height foretold for a status must match how far the cursor moves when it is drawn, so a
// layout can reserve room ahead. The cases cover one line, wrapping with and without a name, and a
// width of 1 that no word fits.
TEST(NodeWidgetsStatus, StatusHeightIsTheDrawnHeight) {
  struct Case {
    const char* name;
    const char* value;
    float width;
  };
  for (const Case c : {Case{"Status", "short", 400.0f}, Case{"", "a longer value that wraps over several lines here", 120.0f},
                       Case{"A long name", "a value that wraps once the name took its room", 200.0f},
                       Case{"", "tiny width", 1.0f}}) {
    testing::WidgetsHarness ui;
    const Node node = testing::work_status_node(c.name, c.value);
    float predicted = 0.0f;
    float drawn = 0.0f;
    ui.frame([&] {
      predicted = detail::status_height(node, c.width);
      ImGui::BeginChild("narrow", ImVec2(c.width + 2.0f * ImGui::GetStyle().WindowPadding.x, 300.0f),
                        ImGuiChildFlags_None, ImGuiWindowFlags_None);
      const float top = ImGui::GetCursorScreenPos().y;
      detail::draw_status(node, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
      // The cursor's movement includes the spacing ImGui adds below an item, so the foretold
      // height has to include it too.
      drawn = ImGui::GetCursorScreenPos().y - top;
      ImGui::EndChild();
    });
    EXPECT_NEAR(predicted, drawn, 1.0f) << c.value;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop {
namespace {

// The viewport toolbar's drop-down: every option recorded while the list is
// open, and choosing an enabled one invokes it.
TEST(NodeWidgetsChoices, ADropDownRecordsItsOptionsAndInvokesTheChosenOne) {
  testing::WidgetsHarness ui;
  Node views;
  views.id = "viewport.view";
  views.role = Role::choice_group;
  views.name = "View";
  views.value = "3/4";
  views.states = {State::enabled};
  views.children = {draw_button_node("viewport.view.three-quarter", "3/4", true),
                    draw_button_node("viewport.view.crown", "Crown", true),
                    draw_button_node("viewport.view.profile", "Profile", false)};
  views.children[0].states.push_back(State::selected);
  ImVec2 box(0.0f, 0.0f);
  const auto draw = [&] {
    ui.frame([&] {
      detail::draw_choice(ui.station.model, views, 160.0f);
      // Remembers a point in the middle of the closed box, 5 px below its top, for the click that
      // opens it. It is known only once the box has been drawn.
      box = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2, ImGui::GetItemRectMin().y + 5.0f);
    });
  };
  // The move, the press and the release get a frame each, so the item is already hovered when the
  // button goes down. The point is passed by value because each of these frames writes the box's
  // position anew.
  const auto click = [&](ImVec2 at) {
    ui.io().AddMousePosEvent(at.x, at.y);
    draw();
    ui.io().AddMouseButtonEvent(0, true);
    draw();
    ui.io().AddMouseButtonEvent(0, false);
    draw();
  };
  draw();
  EXPECT_TRUE(draw_entries("option").empty()) << "a closed list records no options";
  click(box);
  draw();  // the list is placed once it has been measured
  draw();
  const auto options = draw_entries("option");
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1]->id, "viewport.view.crown");
  EXPECT_EQ(options[1]->text, "Crown");
  EXPECT_TRUE(options[1]->enabled);
  EXPECT_FALSE(options[2]->enabled) << "an option without invoke";
  ASSERT_FALSE(detail::frame_ledger().empty());
  // The drop-down's own entry comes after those of its options, so it is the last one even with
  // the list open.
  EXPECT_EQ(detail::frame_ledger().back().id, "viewport.view");
  (void)ui.station.model.take_viewport_requests();
  // Worked out before the click, whose frames refill the ledger that the option pointers lead
  // into.
  const ImVec2 crown(options[1]->x + 5.0f, options[1]->y + options[1]->h / 2);
  click(crown);
  const auto requests = ui.station.model.take_viewport_requests();
  // Choosing the option sends a single request, and its argument is the option's name, not its id.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().argument, "Crown");
}

// The drawings a pane hands over, counted by which one drew.
int first_drawings = 0;
// The counters stand outside the tests so that the drawings handed over need no captures and
// cannot refer to a local that is gone. They keep their values between tests, so a test sets those
// it uses to zero first.
int second_drawings = 0;

// An id has one drawing at a time: handing over a second for the same id puts it in the first
// one's place, so the first counter stays at 1 while the second rises. Nodes with other ids keep
// the drawing of their role.
TEST(NodeWidgetsDraw, AHandedOverDrawingDrawsItsNodeAndALaterOneReplacesIt) {
  WidgetsHarness ui;
  const Node node = draw_button_node("test.own-drawing", "Own", true);
  first_drawings = 0;
  second_drawings = 0;
  detail::set_own_drawing(node.id, [](WorkstationModel&) { ++first_drawings; });
  ui.frame([&] { detail::draw_node(ui.station.model, node); });
  EXPECT_EQ(first_drawings, 1);
  EXPECT_TRUE(detail::frame_ledger().empty()) << "the node's own drawing stands in for the button";

  detail::set_own_drawing(node.id, [](WorkstationModel&) { ++second_drawings; });
  ui.frame([&] { detail::draw_node(ui.station.model, node); });
  EXPECT_EQ(first_drawings, 1) << "replaced";
  EXPECT_EQ(second_drawings, 1);

  // Another id is still drawn as its role says.
  const Node other = draw_button_node("test.not-own", "Other", true);
  ui.frame([&] { detail::draw_node(ui.station.model, other); });
  EXPECT_EQ(second_drawings, 1);
  ASSERT_FALSE(detail::frame_ledger().empty());
  EXPECT_EQ(detail::frame_ledger().front().text, "Other");
}

// A hand-over lands in the frame context held at the time, so a second
// run's context (or a test's) never draws with another's drawings.
TEST(NodeWidgetsDraw, AHandedOverDrawingStaysWithItsFrameContext) {
  WidgetsHarness ui;
  const Node node = draw_button_node("test.own-drawing", "Own", true);
  first_drawings = 0;
  detail::set_own_drawing(node.id, [](WorkstationModel&) { ++first_drawings; });
  {
    detail::FrameContext other;
    // While this hold lives, frames and ledger reads go to the other context. It is declared after
    // that context and so is destroyed before it, which puts the earlier context back in use for
    // the last frame of the test.
    const detail::FrameContextHold hold(other);
    ui.frame([&] { detail::draw_node(ui.station.model, node); });
    EXPECT_EQ(first_drawings, 0) << "another context holds no drawing for the id";
    ASSERT_FALSE(detail::frame_ledger().empty());
    EXPECT_EQ(detail::frame_ledger().front().text, "Own") << "drawn as its role says";
  }
  ui.frame([&] { detail::draw_node(ui.station.model, node); });
  EXPECT_EQ(first_drawings, 1) << "the context it was handed to still has it";
}

}  // namespace
}  // namespace orvel::shell::desktop
