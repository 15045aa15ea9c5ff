// The live facet inspector drawn headless over a real model with a tier on
// the mast: the header that stays put while the body scrolls, which
// controls the header pins, the lines it moves to the body when short of
// room, the buttons' rows, the refusal and the commit reason, the scroll
// request carried out once, and the inspector's outcome lines.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/panes/live_facet_panel.hpp"
#include "shell/desktop/panes/wrap_audit_fixture.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/live_design_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;
using Steps = shell::testing::LiveSteps;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The harness over the live design, with the steps dispatched.
struct Panel {
  explicit Panel(const Steps& steps) : ui(shell::testing::project_with({shell::testing::live_design()})) {
    shell::testing::live_run(ui.station, steps);
  }

  // One frame of the panel as the inspector draws it; several let the
  // child window settle its size and scroll.
  void draw(ImVec2 size, int frames = 3) {
    for (int i = 0; i < frames; ++i) {
      ui.frame([&] { drawn = detail::draw_live_facet_panel(ui.station.model, revealed); }, size);
    }
  }

  WidgetsHarness ui;
  std::uint64_t revealed = 0;
  bool drawn = false;
};

const Steps open_crown{{"liveFacet.new", "crown"}};
const Steps landed{{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}, {"liveFacet.jump", ""}};
const Steps locked{{"liveFacet.new", "crown"},
                   {"liveFacet.setAngle", "35"},
                   {"liveFacet.jump", ""},
                   {"liveFacet.pick", ""},
                   {"liveFacet.lockMeet", ""}};
// A deep crown that cuts every other tier away: the cut-away warning and a
// notice claim header lines.
const Steps cutting_away{{"liveFacet.new", "crown"}, {"liveFacet.setDepth", "0.01"}};

Steps then(Steps steps, const Steps& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// The node's own entries of this frame (not its parts or markers).
std::vector<detail::LedgerEntry> entries(std::string_view id) {
  std::vector<detail::LedgerEntry> found;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part && !entry.marker) found.push_back(entry);
  }
  return found;
}

const detail::LedgerEntry* entry(std::string_view id) {
  for (const detail::LedgerEntry& e : detail::frame_ledger()) {
    if (e.id == id && !e.part && !e.marker) return &e;
  }
  return nullptr;
}

ImGuiWindow* body_window() {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (std::string_view(window->Name).find("##inspector.body") != std::string_view::npos) return window;
  }
  return nullptr;
}

// Drawn into the pane itself above the body, that is by the header.
bool in_header(const detail::LedgerEntry& e) {
  const ImGuiWindow* pane = ImGui::FindWindowByName("Workstation");
  const ImGuiWindow* body = body_window();
  return pane != nullptr && body != nullptr && e.draw_list == pane->DrawList && e.y + e.h <= body->Pos.y;
}

// Drawn into the body's child window.
bool in_body(const detail::LedgerEntry& e) {
  const ImGuiWindow* body = body_window();
  return body != nullptr && e.draw_list == body->DrawList;
}

Node panel_node(Panel& panel) { return panel.ui.node("live-facet"); }

// ---- Header layout ------------------------------------------------------------------

TEST(LiveFacetHeaderLayout, StacksLinesWhileTheyFitKeepingRoomForTheMoreButton) {
  struct Row {
    const char* label;
    std::vector<float> heights;
    float budget;
    float more;
    std::vector<std::string> shown;
  };
  const std::vector<Row> rows{
      {"the room for the more button is never spent", {10, 10, 10}, 30, 5, {"a", "b", "c"}},
      {"after one overflows every later line does", {10, 30, 5}, 40, 5, {"a"}},
      {"one line as tall as the budget fits", {30}, 30, 5, {"a"}},
      {"a line that is not last keeps room for the button", {30, 1}, 30, 5, {}},
      {"a negative budget fits nothing", {0, 0}, -1, 0, {}},
      {"a NaN height never fits", {nan, 1}, 100, 5, {}},
      {"nor a NaN height later on", {10, nan, 1}, 100, 5, {"a"}},
      {"nothing to lay out", {}, 10, 5, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<detail::HeaderLine> lines;
    std::vector<std::string> all;
    for (std::size_t i = 0; i < row.heights.size(); ++i) {
      all.emplace_back(1, static_cast<char>('a' + i));
      lines.push_back({all.back(), row.heights[i]});
    }
    const detail::HeaderLayout layout = detail::layout_header(lines, row.budget, row.more);
    EXPECT_EQ(layout.shown, row.shown);
    const std::vector<std::string> overflow(all.begin() + static_cast<std::ptrdiff_t>(row.shown.size()), all.end());
    EXPECT_EQ(layout.overflow, overflow);
  }
}

// ---- Header and body ------------------------------------------------------------------

TEST(LiveFacetPanel, TheHeaderStaysInViewWhileTheBodyScrolls) {
  Panel panel(landed);
  const ImVec2 size(600.0f, 420.0f);
  panel.draw(size);
  ASSERT_TRUE(panel.drawn);
  const std::vector<std::string_view> header{"live-facet", "live-facet.landing", "live-facet.status",
                                             "live-facet.commit", "live-facet.cancel"};
  std::vector<float> before;
  for (const std::string_view id : header) {
    const detail::LedgerEntry* e = entry(id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_TRUE(in_header(*e)) << id;
    before.push_back(e->y);
  }
  const detail::LedgerEntry* last = entry("live-facet.gloss.mast");
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(in_body(*last));
  const float last_before = last->y;
  ImGuiWindow* body = body_window();
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->ScrollMax.y, body->Scroll.y) << "the body must be able to scroll further for this test";
  const float scroll_before = body->Scroll.y;

  panel.ui.io().AddMousePosEvent(body->Pos.x + 20.0f, body->Pos.y + 20.0f);
  panel.ui.io().AddMouseWheelEvent(0.0f, -3.0f);
  panel.draw(size);
  body = body_window();
  ASSERT_GT(body->Scroll.y, scroll_before);
  for (std::size_t i = 0; i < header.size(); ++i) {
    const detail::LedgerEntry* e = entry(header[i]);
    ASSERT_NE(e, nullptr) << header[i];
    EXPECT_EQ(e->y, before[i]) << header[i];
    EXPECT_EQ(e->visible_fraction, 1.0f) << header[i];
  }
  ASSERT_NE(entry("live-facet.gloss.mast"), nullptr);
  EXPECT_LT(entry("live-facet.gloss.mast")->y, last_before - 10.0f);
}

// Every control of the session is drawn exactly once, by the header or the
// body; the strip fields are pinned only while points are locked and no
// pick candidates are on offer.
TEST(LiveFacetPanel, EachControlIsDrawnOnceAndTheStripIsPinnedOnlyWhilePointsAreLocked) {
  struct Row {
    const char* label;
    Steps steps;
    bool strip_pinned;
  };
  const std::vector<Row> rows{
      {"no lock", landed, false},
      {"a locked point", locked, true},
      {"a locked point while adding a meet", then(locked, {{"liveFacet.pick", ""}}), false},
      {"tiers cut away", cutting_away, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel(row.steps);
    panel.draw(ImVec2(600.0f, 2400.0f));
    const Node live = panel_node(panel);
    ASSERT_FALSE(live.children.empty());
    for (const Node& child : live.children) {
      EXPECT_EQ(entries(child.id).size(), 1u) << child.id;
    }
    for (const std::string_view id : {"live-facet.angle", "live-facet.index", "live-facet.depth"}) {
      const detail::LedgerEntry* e = entry(id);
      ASSERT_NE(e, nullptr) << id;
      EXPECT_EQ(in_header(*e), row.strip_pinned) << id;
      EXPECT_EQ(in_body(*e), !row.strip_pinned) << id;
    }
  }
}

// A field holding a refused typed value shows the refusal itself, right
// under it: the refusal line is then drawn nowhere else. A refused command
// with no typed value behind it shows the line in the header.
TEST(LiveFacetPanel, TheRefusalLineGivesWayToAFieldShowingItsOwnRefusal) {
  {
    Panel panel(locked);
    ASSERT_FALSE(panel.ui.station.model.dispatch_action({0, "live-facet.depth", ActionKind::set_value, "1.5"}));
    const Node depth = panel.ui.node("live-facet.depth");
    ASSERT_TRUE(detail::has(depth, State::invalid));
    ASSERT_EQ(depth.draft, "1.5");
    ASSERT_FALSE(panel.ui.node("live-facet.refusal").id.empty());
    panel.draw(ImVec2(600.0f, 2400.0f));
    const std::vector<detail::LedgerEntry> drawn = entries("live-facet.refusal");
    ASSERT_EQ(drawn.size(), 1u);
    const detail::LedgerEntry* field = entry("live-facet.depth");
    ASSERT_NE(field, nullptr);
    EXPECT_GE(drawn.front().y, field->y + field->h);
    EXPECT_LT(drawn.front().y, field->y + field->h + 2.0f * ImGui::GetTextLineHeightWithSpacing());
  }
  {
    Panel panel(open_crown);
    ASSERT_FALSE(panel.ui.station.model.dispatch("liveFacet.setAngle", "abc"));
    panel.draw(ImVec2(600.0f, 2400.0f));
    const std::vector<detail::LedgerEntry> drawn = entries("live-facet.refusal");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(in_header(drawn.front()));
    EXPECT_EQ(drawn.front().text, detail::display(panel.ui.node("live-facet.refusal")));
  }
}

// The commit button's reason is shown under it only when it says something
// the status line does not.
TEST(LiveFacetPanel, TheCommitReasonIsShownOnlyWhenItDiffersFromTheStatus) {
  struct Row {
    const char* label;
    Steps steps;
    bool shown;
  };
  const std::vector<Row> rows{
      {"the reason repeats the status", open_crown, false},
      {"adding a meet: the reason says how to cut", then(locked, {{"liveFacet.pick", ""}}), true},
      {"a cut is possible: no reason", {{"liveFacet.new", "crown"}, {"liveFacet.setFold", "7"}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel(row.steps);
    panel.draw(ImVec2(600.0f, 2400.0f));
    const Node commit = panel.ui.node("live-facet.commit");
    const Node status = panel.ui.node("live-facet.status");
    int reasons = 0;
    for (const detail::LedgerEntry& e : detail::frame_ledger()) {
      if (e.id != "live-facet.commit" || e.mark != "reason") continue;
      ++reasons;
      EXPECT_EQ(e.text, detail::disabled_reason(commit));
      EXPECT_NE(e.text, status.value);
    }
    EXPECT_EQ(reasons, row.shown ? 1 : 0);
  }
}

// The header's status and lines wrap under their own first lines, broken
// by the one rule alone and over nothing else, at every panel width.
TEST(LiveFacetPanel, WrappedHeaderLinesLieWhereTheyWereBrokenAtEveryWidth) {
  for (const Steps& steps : {open_crown, landed, cutting_away}) {
    for (const float width : {220.0f, 260.0f, 300.0f, 340.0f, 400.0f, 480.0f, 600.0f}) {
      Panel panel(steps);
      panel.draw(ImVec2(width, 900.0f));
      EXPECT_EQ(testing::wrapped_text_audit(), "") << width << " " << steps.back().first;
    }
  }
}

// Lines stay in the header only while it keeps within its share of the
// pane (six tenths of its height): measured at the card's own width, a
// line that wraps once more there moves to the body instead of pushing the
// header past its share.
TEST(LiveFacetPanel, AHeaderKeepingAllItsLinesEndsWithinItsShareOfThePane) {
  int kept = 0;
  for (const Steps& steps : {landed, cutting_away, locked}) {
    for (const float width : {220.0f, 240.0f, 260.0f, 300.0f, 400.0f}) {
      for (const float height : {360.0f, 420.0f, 560.0f}) {
        Panel panel(steps);
        panel.draw(ImVec2(width, height));
        if (!entries("live-facet.more").empty()) continue;
        ++kept;
        const ImGuiWindow* pane = ImGui::FindWindowByName("Workstation");
        const ImGuiWindow* body = body_window();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(body, nullptr);
        // The one-pixel rules above and below the card's texts and the one
        // under the card, each with its spacing, lie outside the share.
        const float rules = 3.0f * (1.0f + ImGui::GetStyle().ItemSpacing.y);
        const ImRect inner = pane->InnerRect;
        EXPECT_LE(body->Pos.y, inner.Min.y + 0.6f * inner.GetHeight() + rules)
            << steps.back().first << " " << width << " x " << height;
      }
    }
  }
  EXPECT_GT(kept, 0) << "some case must keep every line in the header for the test to tell";
}

TEST(LiveFacetPanel, CancelGoesOnItsOwnRowWhenBothButtonsDoNotFitSideBySide) {
  for (const float width : {600.0f, 200.0f}) {
    SCOPED_TRACE(width);
    Panel panel(open_crown);
    panel.draw(ImVec2(width, 2400.0f));
    const detail::LedgerEntry* commit = entry("live-facet.commit");
    const detail::LedgerEntry* cancel = entry("live-facet.cancel");
    ASSERT_NE(commit, nullptr);
    ASSERT_NE(cancel, nullptr);
    if (width > 300.0f) {
      EXPECT_EQ(cancel->y, commit->y);
      EXPECT_GT(cancel->x, commit->x + commit->w);
    } else {
      EXPECT_GE(cancel->y, commit->y + commit->h);
      EXPECT_EQ(cancel->x, commit->x);
    }
  }
}

// Short of room, the header hands its last lines to the top of the body and
// tells the model, which then offers the "more lines below" button.
TEST(LiveFacetPanel, LinesWithoutRoomInTheHeaderMoveToTheBodyBehindTheMoreButton) {
  {
    Panel tall(cutting_away);
    tall.draw(ImVec2(600.0f, 2400.0f));
    const detail::LedgerEntry* warning = entry("live-facet.cut-away");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(in_header(*warning));
    EXPECT_TRUE(entries("live-facet.more").empty());
    EXPECT_TRUE(tall.ui.node("live-facet.cut-away").warning);
  }
  Panel short_(cutting_away);
  short_.draw(ImVec2(600.0f, 220.0f));
  const detail::LedgerEntry* warning = entry("live-facet.cut-away");
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(in_body(*warning));
  const detail::LedgerEntry* more = entry("live-facet.more");
  ASSERT_NE(more, nullptr);
  EXPECT_TRUE(in_header(*more));
  // The body opens with the lines that did not fit, before its own controls.
  const detail::LedgerEntry* name = entry("live-facet.name");
  ASSERT_NE(name, nullptr);
  EXPECT_LT(warning->y, name->y);
  const Node more_node = short_.ui.node("live-facet.more");
  EXPECT_TRUE(more_node.value.empty());
  EXPECT_TRUE(more_node.name.ends_with(" more line below") || more_node.name.ends_with(" more lines below"))
      << more_node.name;
}

// The more button brings the lines the header had no room for back into
// view after the user scrolled the body away from them.
TEST(LiveFacetPanel, TheMoreButtonScrollsTheBodyBackToTheLinesWithoutRoom) {
  Panel panel(cutting_away);
  ASSERT_TRUE(panel.ui.station.model.dispatch_action({0, "live-facet.cancel", ActionKind::focus, ""}));
  const ImVec2 size(600.0f, 220.0f);
  panel.draw(size, 6);
  ImGuiWindow* body = body_window();
  ASSERT_NE(body, nullptr);
  panel.ui.io().AddMousePosEvent(body->Pos.x + 20.0f, body->Pos.y + 10.0f);
  panel.ui.io().AddMouseWheelEvent(0.0f, -100.0f);
  panel.draw(size, 3);
  const detail::LedgerEntry* first = entry("live-facet.girdle");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(in_body(*first));
  ASSERT_EQ(first->visible_fraction, 0.0f) << "the line must be scrolled out of view for this test";

  ASSERT_TRUE(panel.ui.station.model.dispatch_action({0, "live-facet.more", ActionKind::invoke, ""}));
  const std::optional<WorkstationModel::ScrollRequest> request = panel.ui.station.model.scroll_requested();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->target, "live-facet.girdle");
  for (int frame = 0; frame < 12 && panel.revealed != request->sequence; ++frame) panel.draw(size, 1);
  EXPECT_EQ(panel.revealed, request->sequence);
  ASSERT_NE(entry("live-facet.girdle"), nullptr);
  EXPECT_EQ(entry("live-facet.girdle")->visible_fraction, 1.0f);
}

// The model's request to bring a row into view is carried out once; after
// that the user's own scrolling holds.
TEST(LiveFacetPanel, AScrollRequestIsCarriedOutOnce) {
  Panel panel(locked);
  // Keyboard focus on a body row keeps that row in view whatever the
  // scroll requests; put it in the header, out of the way.
  ASSERT_TRUE(panel.ui.station.model.dispatch_action({0, "live-facet.cancel", ActionKind::focus, ""}));
  const std::optional<WorkstationModel::ScrollRequest> request = panel.ui.station.model.scroll_requested();
  ASSERT_TRUE(request.has_value());
  ASSERT_EQ(request->target, "live-facet.lock.1");
  const ImVec2 size(600.0f, 420.0f);
  for (int frame = 0; frame < 12 && panel.revealed != request->sequence; ++frame) panel.draw(size, 1);
  ASSERT_EQ(panel.revealed, request->sequence);
  ImGuiWindow* body = body_window();
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->ScrollMax.y, 0.0f);

  // The user scrolls to the end, well away from the requested row.
  panel.ui.io().AddMousePosEvent(body->Pos.x + 20.0f, body->Pos.y + 20.0f);
  panel.ui.io().AddMouseWheelEvent(0.0f, -100.0f);
  panel.draw(size, 3);
  const float scrolled = body_window()->Scroll.y;
  ASSERT_GT(scrolled, 0.0f);
  const detail::LedgerEntry* row = entry("live-facet.lock.1");
  ASSERT_NE(row, nullptr);
  ASSERT_LT(row->visible_fraction, 1.0f) << "the row must be out of view for this test";
  panel.draw(size, 4);
  EXPECT_EQ(body_window()->Scroll.y, scrolled);
  EXPECT_EQ(panel.revealed, request->sequence);
}

// A request aimed at another pane (here the facet table's row of the tier
// put back on the mast) is that pane's to carry out: the body must not be
// dragged towards where that row happens to lie, frame after frame.
TEST(LiveFacetPanel, AScrollRequestForAnotherPaneLeavesTheBodyAlone) {
  Panel panel({});
  ASSERT_TRUE(panel.ui.station.model.dispatch_live("liveFacet.edit", test_support::tier_id_for("break").to_string()));
  ASSERT_TRUE(panel.ui.station.model.dispatch_action({0, "live-facet.cancel", ActionKind::focus, ""}));
  const std::optional<WorkstationModel::ScrollRequest> request = panel.ui.station.model.scroll_requested();
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(request->target.starts_with("facet.")) << request->target;
  detail::TableState table;
  const ImVec2 size(600.0f, 700.0f);
  const auto draw = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      panel.ui.frame(
          [&] {
            ImGui::BeginChild("##facet.table.pane", ImVec2(0.0f, 200.0f));
            detail::draw_facet_table(panel.ui.station.model, table);
            ImGui::EndChild();
            detail::draw_live_facet_panel(panel.ui.station.model, panel.revealed);
          },
          size);
    }
  };
  draw(3);
  ASSERT_FALSE(entries(request->target).empty()) << "the table must draw the requested row for this test";
  ImGuiWindow* body = body_window();
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->ScrollMax.y, 0.0f);
  panel.ui.io().AddMousePosEvent(body->Pos.x + 20.0f, body->Pos.y + 20.0f);
  panel.ui.io().AddMouseWheelEvent(0.0f, -2.0f);
  draw(3);
  const float scrolled = body_window()->Scroll.y;
  ASSERT_GT(scrolled, 0.0f);
  draw(3);
  EXPECT_EQ(body_window()->Scroll.y, scrolled);
  EXPECT_NE(panel.revealed, request->sequence);
}

// Without a session nothing is drawn and the frame's flags are cleared; with
// points locked the ring follows the focus onto a pinned field.
TEST(LiveFacetPanel, FlagsAreClearedEachFrameAndTheRingFollowsFocusOnPinnedFields) {
  {
    WidgetsHarness ui(shell::testing::project_with({shell::testing::live_design()}));
    std::uint64_t revealed = 0;
    bool drawn = true;
    detail::typing_number_flag() = true;
    detail::header_ring() = true;
    ui.frame([&] { drawn = detail::draw_live_facet_panel(ui.station.model, revealed); });
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(detail::live_number_typing());
    EXPECT_FALSE(detail::live_facet_header_ring());
    EXPECT_EQ(body_window() != nullptr && body_window()->Active, false);
    for (const detail::LedgerEntry& e : detail::frame_ledger()) EXPECT_FALSE(e.id.starts_with("live-facet")) << e.id;
  }
  struct Row {
    const char* label;
    Steps steps;
    std::string focus;
    bool ring;
  };
  const std::vector<Row> rows{
      {"a pinned strip field", locked, "live-facet.angle", true},
      {"the cancel button", locked, "live-facet.cancel", true},
      {"a body field", locked, "live-facet.name", false},
      {"the angle with no point locked", landed, "live-facet.angle", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel(row.steps);
    ASSERT_TRUE(panel.ui.station.model.dispatch_action({0, row.focus, ActionKind::focus, ""}));
    ASSERT_EQ(panel.ui.station.model.snapshot()->focus, row.focus);
    panel.draw(ImVec2(600.0f, 900.0f), 1);
    EXPECT_EQ(detail::live_facet_header_ring(), row.ring);
  }
}

// ---- The inspector's outcome lines ----------------------------------------------------

TEST(InspectorOutcome, DrawsTheRefusalUnlessAFieldShowsItAndSaysWhetherItDrewAnything) {
  struct Row {
    const char* label;
    std::string command;
    std::string value;
    bool drawn;
  };
  const std::vector<Row> rows{
      {"nothing to say", "", "", false},
      {"a refused command", "liveFacet.setAngle", "30", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    WidgetsHarness ui(shell::testing::project_with({shell::testing::live_design()}));
    if (!row.command.empty()) {
      ASSERT_FALSE(ui.station.model.dispatch(row.command, row.value));
    }
    bool drawn = !row.drawn;
    ui.frame([&] { drawn = detail::draw_inspector_outcome(ui.station.model); });
    EXPECT_EQ(drawn, row.drawn);
    EXPECT_EQ(entries("inspector.refusal").size(), row.drawn ? 1u : 0u);
  }
}

}  // namespace
}  // namespace orvel::shell::desktop

