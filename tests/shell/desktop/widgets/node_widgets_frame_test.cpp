// The frame state of the node widgets: one snapshot per frame, the ageing
// of the model's focus requests, the reset of the per-frame collections and
// the small node functions every widget uses.
#include <cstdlib>

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// Makes the model ask for a focus move and answers the id it asks for.
std::string frame_request_focus(WorkstationModel& model) {
  // The count is taken before the move, so the check after next() shows that one move raises one
  // request: a start of 3 must end at 4, neither 3 nor 5.
  const std::uint64_t before = model.focus().requests();
  EXPECT_TRUE(model.focus().next(false));
  EXPECT_EQ(model.focus().requests(), before + 1);
  const auto request = model.focus_request();
  EXPECT_TRUE(request.has_value());
  // The checks above report a failure but do not leave the function, so a missing request still
  // reaches this line. It then yields an empty id, because reading an empty optional would be
  // undefined.
  return request.has_value() ? request->subject : std::string();
}

// Scans the journal from position 0 and counts an entry when its kind, subject and exact words all
// match, so other focus entries about the same node do not add to the result.
std::size_t frame_dropped_count(WorkstationModel& model, std::string_view id) {
  std::size_t count = 0;
  for (const JournalEntry& entry : model.journal_since(0)) {
    if (entry.kind == JournalEntry::Kind::focus && entry.subject == id && entry.words == "dropped") ++count;
  }
  return count;
}

// A button for the node, recorded: drawn, but holding no keyboard focus.
void frame_draw_button_of(const std::string& id) {
  Node node;
  node.id = id;
  // Keyboard navigation settles on a window's first item; this one is not it.
  ImGui::Button("first");
  // Dear ImGui hashes just the part from "###" on, so the shown "x" plays no part in the button's
  // identity and two ids give two different buttons.
  ImGui::Button(("x###" + id).c_str());
  detail::record(node, "x", true);
}

// Both frame_snapshot calls must sit in the same frame body: the act between them gives the model
// a new generation, yet the second call has to hand back what the first one did.
TEST(NodeWidgetsFrame, OneSnapshotPerFrameEvenAfterAnAct) {
  WidgetsHarness ui;
  ui.frame([&] {
    const auto first = detail::frame_snapshot(ui.station.model);
    ASSERT_NE(first, nullptr);
    detail::act(ui.station.model, "strip.command.view.fit", ActionKind::invoke, "");
    const auto fresh = ui.station.model.snapshot();
    ASSERT_NE(fresh->generation, first->generation);  // the model did move on
    const auto second = detail::frame_snapshot(ui.station.model);
    // Comparing pointers is stricter than comparing generations, since a rebuilt snapshot with
    // equal contents would fail here.
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->generation, first->generation);
    EXPECT_EQ(detail::frame_model(), &ui.station.model);
  });
}

// The node is missing on frames 3, 4, 6, 7 and 8. A request never drawn is given up after four
// missed frames, so if misses simply added up, this one would be gone by frame 8. It has to
// survive the gaps.
TEST(NodeWidgetsFrame, ARequestDrawnNowAndThenStaysPending) {
  WidgetsHarness ui;
  const std::string id = frame_request_focus(ui.station.model);
  for (int frame = 1; frame <= 8; ++frame) {
    const bool drawn = frame == 1 || frame == 2 || frame == 5;
    ui.frame([&] {
      if (drawn) frame_draw_button_of(id);
    });
    EXPECT_EQ(detail::applied_focus().pending, 1) << "frame " << frame;
    EXPECT_EQ(detail::applied_focus().id, id);
  }
  EXPECT_EQ(frame_dropped_count(ui.station.model, id), 0u);
}

TEST(NodeWidgetsFrame, ARequestNeverDrawnIsDroppedOnceAndNotTakenAgain) {
  WidgetsHarness ui;
  const std::string id = frame_request_focus(ui.station.model);
  std::vector<std::int32_t> pending;
  // The loop runs on well past the drop, so that frames 6 to 9 would show a pending of 1 if the
  // request were taken in a second time.
  for (int frame = 1; frame <= 9; ++frame) {
    ui.frame([] {});
    pending.push_back(detail::applied_focus().pending);
  }
  // Taken in on frame 1, dropped at the start of frame 5.
  EXPECT_EQ(pending, (std::vector<std::int32_t>{1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frame_dropped_count(ui.station.model, id), 1u);
  // The model still names the same request: an equal sequence is ignored.
  ASSERT_TRUE(ui.station.model.focus_request().has_value());
  EXPECT_EQ(ui.station.model.focus_request()->sequence, detail::applied_focus().sequence);
}

TEST(NodeWidgetsFrame, BeginFrameEmptiesTheFrameButKeepsFocusAndCapacity) {
  WidgetsHarness ui;
  const std::string id = frame_request_focus(ui.station.model);
  ui.frame([&] {
    frame_draw_button_of(id);
    detail::text_wrapped("words to wrap", 200.0f);
    detail::frame_bare_label_tiers().push_back("Crown");
    detail::frame_selection_expected() = std::set<std::string>{"a"};
    detail::frame_tooltips().push_back({});
    detail::frame_items().push_back({});
  });
  // Noted while the ledger is full, for the comparison after the reset: clearing a vector keeps
  // its storage, while replacing it with a new one would not.
  const std::size_t capacity = detail::frame_ledger().capacity();
  // Without these two guards the later checks for emptiness could pass on collections that were
  // never filled.
  ASSERT_FALSE(detail::frame_ledger().empty());
  ASSERT_NE(detail::cached_snapshot(), nullptr);
  detail::begin_frame();
  EXPECT_TRUE(detail::frame_ledger().empty());
  EXPECT_TRUE(detail::frame_items().empty());
  EXPECT_TRUE(detail::frame_wraps().empty());
  EXPECT_TRUE(detail::frame_tooltips().empty());
  EXPECT_TRUE(detail::frame_bare_label_tiers().empty());
  EXPECT_FALSE(detail::frame_selection_expected().has_value());
  EXPECT_EQ(detail::cached_snapshot(), nullptr);
  EXPECT_EQ(detail::frame_ledger().capacity(), capacity);
  // The focus request outlives the frame because its age is counted across frames; resetting it
  // along with the collections would lose a move still waiting to be carried out.
  EXPECT_EQ(detail::applied_focus().id, id);
  EXPECT_EQ(detail::applied_focus().pending, 1);
}

TEST(NodeWidgetsFrame, DisplayAndFieldText) {
  struct Case {
    std::string name;
    std::string value;
    bool invalid;
    std::string draft;
    const char* probe;
    std::string display;
  };
  // Name and value are joined by ": ", which goes away when either is empty. A draft takes the
  // value's place if the node is invalid and the draft is not empty.
  const Case cases[] = {
      {"Angle", "42.00", false, "", nullptr, "Angle: 42.00"},
      {"", "42.00", false, "", nullptr, "42.00"},
      {"Angle", "", false, "", nullptr, "Angle"},
      {"Angle", "42.00", true, "4x", nullptr, "Angle: 4x"},
      {"Angle", "42.00", true, "", nullptr, "Angle: 42.00"},
      {"Angle", "42.00", false, "4x", nullptr, "Angle: 42.00"},  // a draft counts only on an invalid node
      {"Angle", "42.00", true, "4x", "refusal-shows-value", "Angle: 42.00"},
      {"Angle", "42.00", true, "4x", "refusal-shows-value-not", "Angle: 4x"},  // only an exact match
  };
  for (const Case& c : cases) {
    Node node;
    node.id = "n";
    node.name = c.name;
    node.value = c.value;
    node.draft = c.draft;
    if (c.invalid) node.states.push_back(State::invalid);
    // The variable is set and removed around one call, so no case inherits the probe of the one
    // before. It also means display() has to look at it afresh each time.
    if (c.probe != nullptr) setenv("ORVEL_UI_LEDGER_PROBE", c.probe, 1);
    EXPECT_EQ(detail::display(node), c.display) << c.name << "|" << c.value << "|" << c.draft;
    unsetenv("ORVEL_UI_LEDGER_PROBE");
  }
}

// The tree is root, then a with the deep twin inside it, then the late twin beside a. A search
// level by level would meet "late" first; going down into a before moving on finds "deep".
TEST(NodeWidgetsFrame, NodeNamedFindsTheFirstInDepthFirstOrder) {
  Node root;
  root.id = "root";
  Node a;
  a.id = "a";
  Node twin_deep;
  twin_deep.id = "twin";
  twin_deep.name = "deep";
  // The child list stores a copy, so the twin must have its id and name by now, just as a must be
  // complete before root takes it.
  a.children.push_back(twin_deep);
  Node twin_late;
  twin_late.id = "twin";
  twin_late.name = "late";
  root.children = {a, twin_late};
  const Node* found = detail::node_named(root, "twin");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "deep");
  EXPECT_EQ(detail::node_named(root, "none"), nullptr);
  Node with;
  // The invalid state stands second on purpose of the check: a has() that looked at just the first
  // entry would miss it.
  with.states = {State::selected, State::invalid};
  with.actions = {ActionKind::invoke};
  EXPECT_TRUE(detail::has(with, State::invalid));
  EXPECT_FALSE(detail::has(with, State::disabled));
  EXPECT_TRUE(detail::can(with, ActionKind::invoke));
  EXPECT_FALSE(detail::can(with, ActionKind::select));
}

}  // namespace
}  // namespace orvel::shell::desktop
