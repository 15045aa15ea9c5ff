// The drawn-item ledger: clip flags at the clip rectangle's edges, regions,
// the covering pass over floating windows, and the wheel that stops focus
// scrolling in a panel.
#include <cfloat>

#include "shell/desktop/widgets/overlay_window.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

detail::LedgerEntry ledger_entry_at(float x, float y, float w, float h) {
  detail::LedgerEntry entry;
  entry.id = "probe";
  entry.x = x;
  entry.y = y;
  entry.w = w;
  entry.h = h;
  return entry;
}

TEST(NodeWidgetsLedger, ClipEdges) {
  struct Case {
    const char* what;
    float dx;  // from the clip's left edge to the entry's left
    float dy;  // from the clip's top edge to the entry's top
    bool clipped;
    bool cut_h;
    bool cut_v;
  };
  constexpr float w = 40.0f;
  const Case cases[] = {
      {"touching the left edge from outside", -w, 10.0f, true, false, false},
      {"overhanging the left edge by 0.5", -0.5f, 10.0f, false, false, false},
      {"overhanging the left edge by 0.6", -0.6f, 10.0f, false, true, false},
      {"overhanging the top edge by 0.5", 10.0f, -0.5f, false, false, false},
      {"overhanging the top edge by 0.6", 10.0f, -0.6f, false, false, true},
      {"touching the top edge from outside", 10.0f, -20.0f, true, false, false},
      {"inside", 10.0f, 10.0f, false, false, false},
  };
  WidgetsHarness ui;
  ui.frame([&] {
    const ImRect clip = GImGui->CurrentWindow->ClipRect;
    for (const Case& c : cases) {
      const detail::LedgerEntry entry =
          detail::clipped(ledger_entry_at(clip.Min.x + c.dx, clip.Min.y + c.dy, w, 20.0f));
      EXPECT_EQ(entry.clipped, c.clipped) << c.what;
      EXPECT_EQ(entry.cut_h, c.cut_h) << c.what;
      EXPECT_EQ(entry.cut_v, c.cut_v) << c.what;
      EXPECT_EQ(entry.clip_top, clip.Min.y) << c.what;
      EXPECT_EQ(entry.clip_bottom, clip.Max.y) << c.what;
      EXPECT_EQ(entry.draw_list, GImGui->CurrentWindow->DrawList) << c.what;
      if (c.clipped) EXPECT_EQ(entry.visible_fraction, 0.0f) << c.what;
    }
    // Half of the first line below the bottom edge.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const detail::LedgerEntry half = detail::clipped(ledger_entry_at(clip.Min.x + 5.0f, clip.Max.y - line / 2, 30.0f, line));
    EXPECT_NEAR(half.visible_fraction, 0.5f, 1e-4f);
    EXPECT_TRUE(half.cut_v);
  });
}

TEST(NodeWidgetsLedger, ARegionInAScrolledWindowKeepsItsWholeShare) {
  WidgetsHarness ui;
  Node panel;
  panel.id = "inspector";
  panel.name = "Inspector";
  for (int frame = 0; frame < 3; ++frame) {
    ui.frame([&] {
      for (int line = 0; line < 200; ++line) ImGui::TextUnformatted("line");
      ImGui::SetScrollY(300.0f);
      detail::record_region(panel);
    }, ImVec2(300.0f, 300.0f));
  }
  ASSERT_EQ(detail::frame_ledger().size(), 1u);
  const detail::LedgerEntry& region = detail::frame_ledger().front();
  EXPECT_TRUE(region.marker);
  EXPECT_EQ(region.text, "Inspector");
  EXPECT_EQ(region.visible_fraction, 1.0f);
  EXPECT_FALSE(region.clipped || region.cut_h || region.cut_v);
}

detail::OverlayLook summoned(const char* name) {
  return {name, ImVec2(0.0f, 0.0f), ImVec2(400.0f, 400.0f), ImVec2(8.0f, 8.0f), 4.0f,
          ImVec4(0.1f, 0.1f, 0.1f, 1.0f), ImVec4(0.3f, 0.3f, 0.3f, 1.0f), 120};
}

TEST(NodeWidgetsLedger, CoveredByAFloatingWindowButNeverByAPopupOrTooltip) {
  struct Case {
    const char* what;
    std::function<void()> over;
    std::string covered_by;
  };
  const Case cases[] = {
      {"a floating studio window",
       [] {
         ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
         ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
         ImGui::Begin("Cut Studio##studio.cut");
         ImGui::TextUnformatted("studio");
         ImGui::End();
       },
       "Cut Studio"},
      {"a window named only after the marks",
       [] {
         ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
         ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
         ImGui::Begin("##hub");
         ImGui::End();
       },
       "##hub"},
      // Summoned over the whole workstation, which they dim: the tree has no
      // node for them, and what they stand over is not hidden by a part of
      // the screen.
      {"the command palette",
       [] { const detail::OverlayWindow palette(summoned("##CommandPalette")); },
       ""},
      {"the welcome hub",
       [] { const detail::OverlayWindow hub(summoned("##WelcomeHub")); },
       ""},
      {"a popup",
       [] {
         if (!ImGui::IsPopupOpen("pop")) ImGui::OpenPopup("pop");
         ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
         ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
         if (ImGui::BeginPopup("pop")) {
           ImGui::TextUnformatted("popup");
           ImGui::EndPopup();
         }
       },
       ""},
      // Dear ImGui's own fallback window lives through every frame; only
      // what is drawn into it can hide anything.
      {"the unused fallback window in front",
       [] { ImGui::BringWindowToDisplayFront(ImGui::FindWindowByName("Debug##Default")); },
       ""},
      {"the fallback window drawn into",
       [] {
         ImGui::TextUnformatted("stray");
         ImGui::BringWindowToDisplayFront(ImGui::FindWindowByName("Debug##Default"));
       },
       "Debug"},
      {"a tooltip",
       [] {
         ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
         ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
         if (ImGui::BeginTooltip()) {
           ImGui::TextUnformatted("tip");
           ImGui::EndTooltip();
         }
       },
       ""},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    Node node;
    node.id = "inspector.tier";
    ui.after = c.over;
    for (int frame = 0; frame < 4; ++frame) {
      ui.frame([&] {
        ImGui::SetCursorPos(ImVec2(50.0f, 100.0f));
        ImGui::Button("Under###under");
        detail::record(node, "Under", true);
      });
    }
    ASSERT_EQ(detail::frame_ledger().size(), 1u) << c.what;
    EXPECT_EQ(detail::frame_ledger().front().covered_by, c.covered_by) << c.what;
    EXPECT_EQ(detail::seen(detail::frame_ledger().front()), c.covered_by.empty()) << c.what;
  }
}

// A child window is part of the window it lies in: an item drawn under it
// is not hidden by another window, while a floating window over the same
// place hides it.
TEST(NodeWidgetsLedger, AChildOfTheItemsOwnWindowNeverCoversIt) {
  struct Case {
    const char* what;
    bool floating;
    std::string covered_by;
  };
  const Case cases[] = {
      {"the window's own child", false, ""},
      {"a floating window", true, "Over"},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    Node node;
    node.id = "inspector.tier";
    if (c.floating) {
      ui.after = [] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
        ImGui::Begin("Over");
        ImGui::TextUnformatted("over");
        ImGui::End();
      };
    }
    for (int frame = 0; frame < 4; ++frame) {
      ui.frame([&] {
        ImGui::SetCursorPos(ImVec2(50.0f, 100.0f));
        ImGui::Button("Under###under");
        detail::record(node, "Under", true);
        if (c.floating) return;
        // The child drawn after the item, over the very same place.
        ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
        ImGui::BeginChild("cover", ImVec2(400.0f, 400.0f));
        ImGui::TextUnformatted("child");
        ImGui::EndChild();
      });
    }
    ASSERT_EQ(detail::frame_ledger().size(), 1u) << c.what;
    EXPECT_EQ(detail::frame_ledger().front().covered_by, c.covered_by) << c.what;
  }
}

TEST(NodeWidgetsLedger, AWheelStopsFocusScrollingUntilFocusMoves) {
  WidgetsHarness ui;
  auto& model = ui.station.model;
  std::string focused = std::string(model.focus().focused());
  ASSERT_FALSE(focused.empty());
  // The focused node drawn far below the panel's view.
  std::string drawn_id;
  const auto draw = [&] {
    for (int line = 0; line < 100; ++line) ImGui::TextUnformatted("line");
    Node node;
    node.id = drawn_id;
    if (detail::focus_requested_for(drawn_id)) detail::keyboard_focus_here();
    ImGui::Button("Focused###focused");
    detail::record(node, "Focused", true);
  };
  const auto scroll = [] { return ImGui::FindWindowByName("Workstation")->Scroll.y; };
  ui.frame([] {}, ImVec2(300.0f, 300.0f));
  drawn_id = ui.snapshot->focus;
  ASSERT_FALSE(drawn_id.empty());
  // The entry says whether the wheel moved its window since the focus came.
  const auto by_wheel = [] {
    return !detail::frame_ledger().empty() && detail::frame_ledger().back().moved_by_wheel;
  };
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ASSERT_GT(scroll(), 0.0f) << "recording the focused node scrolls it into view";
  EXPECT_FALSE(by_wheel());
  // The user wheels the panel back to its top.
  ui.io().AddMousePosEvent(100.0f, 100.0f);
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_FALSE(by_wheel()) << "the pointer alone moves nothing";
  ui.io().AddMouseWheelEvent(0.0f, 1000.0f);
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_TRUE(by_wheel());
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_EQ(scroll(), 0.0f) << "the focused node stays where the user's wheel put it";
  EXPECT_TRUE(by_wheel()) << "until the focus moves";
  EXPECT_TRUE(detail::frame_ledger().back().clipped);
  EXPECT_FALSE(detail::frame_ledger().back().moved_by_command);
  // Focus moves: following it scrolls again.
  ASSERT_TRUE(model.focus().next(false));
  ui.frame([] {}, ImVec2(300.0f, 300.0f));
  drawn_id = ui.snapshot->focus;
  ASSERT_NE(drawn_id, focused);
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_FALSE(by_wheel());
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_GT(scroll(), 0.0f);
}

// A wheel turned over one window says nothing of another: the window the
// pointer is not over keeps following the focus.
TEST(NodeWidgetsLedger, AWheelOverAnotherWindowLeavesThisOneFollowingTheFocus) {
  WidgetsHarness ui;
  std::string focused;
  const auto draw = [&] {
    for (int line = 0; line < 100; ++line) ImGui::TextUnformatted("line");
    Node node;
    node.id = focused;
    ImGui::Button("Focused###focused");
    detail::record(node, "Focused", true);
  };
  ui.after = [] {
    ImGui::SetNextWindowPos(ImVec2(500.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(200.0f, 200.0f));
    ImGui::Begin("Beside");
    for (int line = 0; line < 100; ++line) ImGui::TextUnformatted("beside");
    ImGui::End();
  };
  ui.frame([] {}, ImVec2(300.0f, 300.0f));
  focused = ui.snapshot->focus;
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ui.io().AddMousePosEvent(600.0f, 100.0f);
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ui.io().AddMouseWheelEvent(0.0f, -5.0f);
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ASSERT_FALSE(detail::frame_ledger().empty());
  EXPECT_FALSE(detail::frame_ledger().back().moved_by_wheel);
  EXPECT_TRUE(detail::in_clips(detail::frame_ledger().back())) << "the focus still brings it into view";
}

// Beneath a studio the pane notes the node's place and nothing else: the
// place is covered by the studio, draws no ring, and leaves the model's
// focus request to whatever can carry it out.
TEST(NodeWidgetsLedger, APlaceBeneathAStudioIsCoveredAndDoesNoFocusWork) {
  WidgetsHarness ui;
  ui.after = [] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(700.0f, 700.0f));
    ImGui::Begin("Optical Lab##studio.optics");
    ImGui::TextUnformatted("studio");
    ImGui::End();
  };
  ui.frame([] {});
  const std::string focused = ui.snapshot->focus;
  ASSERT_FALSE(focused.empty());
  detail::AppliedFocus& applied = detail::applied_focus();
  applied.id = focused;
  applied.pending = 1;
  int vertices_before = 0;
  int vertices_after = 0;
  for (int frame = 0; frame < 2; ++frame) {
    ui.frame([&] {
      Node node;
      node.id = focused;
      node.name = "Gem view";
      ImDrawList* list = ImGui::GetWindowDrawList();
      vertices_before = list->VtxBuffer.Size;
      detail::record_beneath_studio(node);
      vertices_after = list->VtxBuffer.Size;
    });
  }
  ASSERT_EQ(detail::frame_ledger().size(), 1u);
  const detail::LedgerEntry& place = detail::frame_ledger().front();
  EXPECT_TRUE(place.marker);
  EXPECT_EQ(place.mark, detail::beneath_studio_mark);
  EXPECT_GT(place.w, 0.0f);
  EXPECT_EQ(place.covered_by, "Optical Lab");
  EXPECT_TRUE(detail::covered_by_studio(place));
  EXPECT_EQ(vertices_after, vertices_before) << "no ring";
  EXPECT_EQ(applied.pending, 1) << "the request is not taken";
  EXPECT_FALSE(applied.seen);
}

TEST(NodeWidgetsLedger, TheRingProbeHidesTheRingButKeepsTheEntry) {
  for (const bool probe : {false, true}) {
    WidgetsHarness ui;
    if (probe) setenv("ORVEL_UI_LEDGER_PROBE", "ring", 1);
    std::string id;
    int vertices_before = 0;
    int vertices_after = 0;
    int clips_before = 0;
    int clips_after = 0;
    for (int frame = 0; frame < 2; ++frame) {
      ui.frame([&] {
        id = ui.snapshot->focus;
        Node node;
        node.id = id;
        ImGui::Button("Focused###focused");
        ImDrawList* list = ImGui::GetWindowDrawList();
        vertices_before = list->VtxBuffer.Size;
        clips_before = list->CmdBuffer.Size;
        detail::record(node, "Focused", true);
        vertices_after = list->VtxBuffer.Size;
        clips_after = list->CmdBuffer.Size;
      });
    }
    unsetenv("ORVEL_UI_LEDGER_PROBE");
    ASSERT_EQ(detail::frame_ledger().size(), 1u);
    EXPECT_EQ(detail::frame_ledger().front().id, id);
    EXPECT_GT(vertices_after, vertices_before) << "a ring is drawn either way";
    // With the probe the ring goes into a draw command clipped to one pixel.
    EXPECT_EQ(clips_after > clips_before, probe);
  }
}

}  // namespace
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop {
namespace {

// The focused field's box is in view but its label above it is not: the
// focus still scrolls, so the user sees what the box is for.
TEST(NodeWidgetsLedger, AFocusedFieldWhoseLabelIsCutIsScrolledTo) {
  testing::WidgetsHarness ui;
  // No request of the model's in the way: only the focus ring's scroll.
  detail::applied_focus().sequence = 1u << 30;
  detail::applied_focus().pending = 0;
  Node field;
  field.role = Role::text_field;
  field.name = "The name of the design as the files say it";
  field.value = "Round";
  field.actions = {ActionKind::focus, ActionKind::set_value};
  float scroll_to = -1.0f;
  bool scrolls = false;
  detail::LedgerEntry entry;
  const auto draw = [&] {
    field.id = ui.snapshot->focus;
    for (int line = 0; line < 30; ++line) ImGui::TextUnformatted("line");
    detail::draw_field(ui.station.model, field, 0.0f);
    for (int line = 0; line < 30; ++line) ImGui::TextUnformatted("line");
    for (const auto& e : detail::frame_ledger()) {
      if (e.id == field.id && !e.part) entry = e;
    }
    scrolls = GImGui->CurrentWindow->ScrollTarget.y != FLT_MAX;
    if (scroll_to >= 0.0f) ImGui::SetScrollY(scroll_to);
  };
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  ASSERT_GE(entry.label_top, 0.0f) << "the label stands above the box";
  ASSERT_FALSE(entry.label_cut);
  // Scroll so that the label's top is 3 pixels above the view.
  scroll_to = entry.label_top - entry.clip_top + 3.0f;
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  scroll_to = -1.0f;
  ui.frame(draw, ImVec2(300.0f, 300.0f));
  EXPECT_TRUE(entry.label_cut);
  EXPECT_TRUE(detail::in_clips(entry)) << "the box itself is in view";
  EXPECT_TRUE(scrolls);
}

}  // namespace
}  // namespace orvel::shell::desktop
