// The transform panel drawn headless over a real model with an open
// session: the header card, the body's rows below the clip, the scroll
// request, the header buttons acting on the model and the copy-name modal.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/panes/wrap_audit_fixture.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

using testing::ProbeGuard;

// The scan returns the first entry that stands for the node itself and passes over parts and
// markers with the same id. The pointer goes into the ledger and is no copy, so look the entry up
// again after each frame and copy out the numbers that must outlive it.
const detail::LedgerEntry* panel_entry(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part && !entry.marker) return &entry;
  }
  return nullptr;
}

// A wider net than panel_entry: parts and markers count too, and so does every id that begins with
// "transform", so a false answer means that the panel recorded nothing at all.
bool any_panel_entry() {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id.rfind("transform", 0) == 0) return true;
  }
  return false;
}

// The whole panel as the inspector draws it, in a window of `size`.
void draw_panel(WidgetsHarness& ui, ImVec2 size) {
  // Draws exactly one frame. What panel_entry and the ledger loops find afterwards belongs to that
  // frame, so a test that needs the layout to settle calls this several times.
  ui.frame([&] { detail::draw_transform_inspector(ui.station.model); }, size);
}

// The colours of the vertices the window drew inside the rectangle.
std::set<ImU32> colours_in(const detail::LedgerEntry& entry) {
  std::set<ImU32> found;
  // Only the draw list of this one window is read. An ImGui child window has a draw list of its
  // own, so this finds the colours of the header, drawn straight into the window, but not those of
  // rows in the scrolling body.
  const ImGuiWindow* window = ImGui::FindWindowByName("Workstation");
  if (window == nullptr) return found;
  for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
    // The edges count as inside, since glyph and rectangle vertices may lie exactly on the border
    // of the entry.
    if (vertex.pos.x >= entry.x && vertex.pos.x <= entry.x + entry.w && vertex.pos.y >= entry.y &&
        vertex.pos.y <= entry.y + entry.h) {
      found.insert(vertex.col);
    }
  }
  return found;
}

// How many ranking rows the model was told lie below, from the footer's words.
std::size_t gears_below(WidgetsHarness& ui) {
  const auto now = ui.station.model.snapshot();
  // The number comes from the snapshot and not from the screen, so it shows what the body reported
  // to the model, even in a frame that drew no footer.
  const Node* below = shell::testing::find_node(now->root, "transform.below");
  if (below == nullptr) return 0;
  // The search stops before any plural ending, so "1 more gear" and "12 more gears" are both
  // found. Without the node or the words the answer is 0.
  const std::size_t at = below->value.find(" more gear");
  if (at == std::string::npos) return 0;
  // Walks back over the digits in front of the words. In "Further down: 12 more gears" the words
  // begin at 16, start moves from 16 to 14, and the two characters from there give 12. At least
  // one digit must stand there, as stoul throws on an empty string.
  std::size_t start = at;
  while (start > 0 && below->value[start - 1] >= '0' && below->value[start - 1] <= '9') --start;
  return static_cast<std::size_t>(std::stoul(below->value.substr(start, at - start)));
}

project::Project brilliant_project() { return shell::testing::project_with({test_support::brilliant_193()}); }

// A stretch of the 193-facet brilliant, whose staging ranks the gears.
void open_ranked_stretch(WidgetsHarness& ui) {
  // A failed ASSERT leaves only this helper and not the test that called it. The stretch must be
  // open before its ratio can be set, and the last check makes sure that the ranking the callers
  // measure is there.
  ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(ui.station.model.dispatch("transform.setRatio", "1.3"));
  ASSERT_NE(shell::testing::find_node(ui.station.model.snapshot()->root, "transform.ranking"), nullptr);
}

TEST(TransformPanel, NothingIsDrawnWithoutASessionOrWithoutItsNode) {
  struct Case {
    const char* what;
    bool open_before_frame;
    bool open_in_frame;  // after the frame's snapshot was taken: the snapshot lacks "transform"
  };
  const Case cases[] = {
      {"no session", false, false},
      {"a session the snapshot does not show", false, true},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    if (c.open_before_frame) ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    // Start values that no correct outcome leaves in doubt: the footer must come back as 0, which
    // -1 would not show if the call never ran, and the body must leave the 7 as it is, since it
    // carried out no scroll request.
    float footer = -1.0f;
    std::uint64_t revealed = 7;
    ui.frame([&] {
      // Dispatched inside the frame, so the model already has a session while the frame still
      // draws from a snapshot without the node. Every draw function must cope with that state by
      // drawing nothing.
      if (c.open_in_frame) ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
      detail::draw_transform_header(ui.station.model);
      footer = detail::transform_footer_height(ui.station.model);
      detail::draw_transform_body(ui.station.model, revealed);
      detail::draw_transform_footer(ui.station.model);
      detail::draw_transform_inspector(ui.station.model);
    });
    EXPECT_FALSE(any_panel_entry()) << c.what;
    EXPECT_EQ(footer, 0.0f) << c.what;
    EXPECT_EQ(revealed, 7u) << c.what;
  }
}

TEST(TransformPanel, TheHeaderShowsTitleButtonsAndStatusOnItsCard) {
  WidgetsHarness ui;
  ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(ui.station.model.dispatch("transform.setRatio", "1.5"));
  draw_panel(ui, ImVec2(600.0f, 700.0f));
  const Node panel = ui.node("transform");
  const detail::LedgerEntry* title = panel_entry("transform");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, panel.name);
  const detail::LedgerEntry* status = panel_entry("transform.status");
  ASSERT_NE(status, nullptr);
  // The ratio was given as "1.5"; the status writes it with three decimals.
  EXPECT_NE(status->text.find("L/W 1.500"), std::string::npos) << status->text;
  // The three comparisons fix the order on the card from top to bottom: title, buttons, status.
  // The sideways test only keeps the buttons from starting left of the title.
  for (const char* id : {"transform.apply", "transform.apply-copy", "transform.cancel"}) {
    const detail::LedgerEntry* button = panel_entry(id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_GT(button->y, title->y) << id;
    EXPECT_LT(button->y, status->y) << id << " comes before the status";
    EXPECT_GE(button->x, title->x) << id;
  }
  // The body lies below the card, inside its own scrolling child.
  const detail::LedgerEntry* ratio = panel_entry("transform.ratio");
  ASSERT_NE(ratio, nullptr);
  EXPECT_GT(ratio->y, status->y + status->h);
}

TEST(TransformPanel, TheHeaderCardStaysInViewWhileTheBodyScrolls) {
  WidgetsHarness ui(brilliant_project());
  open_ranked_stretch(ui);
  const ImVec2 size(600.0f, 360.0f);
  // The ranking's scroll request taken as done and the first field's focus
  // landed, so that only the user's scrolling moves the body.
  detail::transform_revealed() = ui.station.model.scroll_requested()->sequence;
  ui.frame([&] { detail::act(ui.station.model, "transform.apply", ActionKind::focus, ""); });
  // Several frames let the focus asked for above land. While it is pending, it could still scroll
  // the body and be mistaken for the scrolling this test makes.
  for (int i = 0; i < 5; ++i) draw_panel(ui, size);
  ASSERT_FALSE(detail::focus_pending());
  const std::vector<std::string> pinned{"transform", "transform.apply", "transform.apply-copy", "transform.cancel",
                                        "transform.status"};
  // The heights are copied as numbers because the entries belong to the frame that recorded them,
  // and the comparison comes two frames later.
  std::vector<float> before;
  for (const std::string& id : pinned) {
    const detail::LedgerEntry* entry = panel_entry(id);
    ASSERT_NE(entry, nullptr) << id;
    before.push_back(entry->y);
  }
  ImGuiWindow* body = nullptr;
  for (ImGuiWindow* window : GImGui->Windows) {
    // ImGui builds the name of a child window from its parent's name, the given label and an id,
    // so the label is looked for inside the name and not compared with the whole of it.
    if (std::string_view(window->Name).find("##inspector.body") != std::string_view::npos) body = window;
  }
  ASSERT_NE(body, nullptr);
  // Without a good stretch to scroll, the checks below would pass on a body that never moved.
  ASSERT_GT(body->ScrollMax.y, 100.0f) << "the body must be longer than its room";
  // ImGui only notes the target here and applies it when the window next begins, so frames must be
  // drawn before the positions are read.
  ImGui::SetScrollY(body, body->ScrollMax.y);
  draw_panel(ui, size);
  draw_panel(ui, size);
  EXPECT_GT(body->Scroll.y, 100.0f);
  for (std::size_t i = 0; i < pinned.size(); ++i) {
    const detail::LedgerEntry* entry = panel_entry(pinned[i]);
    ASSERT_NE(entry, nullptr) << pinned[i];
    // Exact equality is meant: the card is drawn outside the scrolling child, so the scroll offset
    // never enters its position.
    EXPECT_EQ(entry->y, before[i]) << pinned[i] << " moved with the body";
    EXPECT_FALSE(entry->clipped) << pinned[i];
    EXPECT_GE(entry->visible_fraction, 0.99f) << pinned[i];
  }
}

TEST(TransformPanel, HeaderButtonsShareALineOnlyWhenTheyFit) {
  struct Case {
    const char* what;
    float width;
    bool one_line;
  };
  const Case cases[] = {{"narrow inspector", 190.0f, false}, {"wide inspector", 900.0f, true}};
  for (const Case& c : cases) {
    WidgetsHarness ui;
    ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    draw_panel(ui, ImVec2(c.width, 700.0f));
    const detail::LedgerEntry* apply = panel_entry("transform.apply");
    const detail::LedgerEntry* copy = panel_entry("transform.apply-copy");
    const detail::LedgerEntry* cancel = panel_entry("transform.cancel");
    ASSERT_TRUE(apply != nullptr && copy != nullptr && cancel != nullptr) << c.what;
    // On one line the buttons share their y and advance in x; stacked, they share their x and
    // advance in y. Checking both axes keeps a half-wrapped row, with two buttons on a line and
    // one below, from passing either case.
    if (c.one_line) {
      EXPECT_EQ(apply->y, copy->y) << c.what;
      EXPECT_EQ(copy->y, cancel->y) << c.what;
      EXPECT_LT(apply->x, copy->x) << c.what;
      EXPECT_LT(copy->x, cancel->x) << c.what;
    } else {
      EXPECT_LT(apply->y, copy->y) << c.what;
      EXPECT_LT(copy->y, cancel->y) << c.what;
      EXPECT_EQ(apply->x, copy->x) << c.what;
      EXPECT_EQ(copy->x, cancel->x) << c.what;
    }
  }
}

TEST(TransformPanel, TheReorderingProbeSwapsTheLastTwoHeaderButtonsOnAnExactMatch) {
  struct Case {
    const char* probe;
    std::vector<std::string> order;
  };
  // The third case adds a trailing space and the fourth is only the beginning of the probe's name.
  // Both must leave the usual order, which rules out matching by prefix or after trimming.
  const Case cases[] = {
      {nullptr, {"transform.apply", "transform.apply-copy", "transform.cancel"}},
      {"header-reordered", {"transform.apply", "transform.cancel", "transform.apply-copy"}},
      {"header-reordered ", {"transform.apply", "transform.apply-copy", "transform.cancel"}},
      {"header", {"transform.apply", "transform.apply-copy", "transform.cancel"}},
  };
  for (const Case& c : cases) {
    // The guard lives for one turn of the loop, so each probe ends before the next case sets its
    // own. It is made before the harness, so that everything drawn in this turn sees it.
    const ProbeGuard probe(c.probe);
    WidgetsHarness ui;
    ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    draw_panel(ui, ImVec2(900.0f, 700.0f));
    std::vector<std::string> drawn;
    // The ledger is walked directly because the order of its entries is what is tested; looking up
    // each id on its own would lose it.
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      const bool header_button =
          entry.id == "transform.apply" || entry.id == "transform.apply-copy" || entry.id == "transform.cancel";
      if (header_button && !entry.part) drawn.push_back(entry.id);
    }
    EXPECT_EQ(drawn, c.order) << (c.probe != nullptr ? c.probe : "no probe");
  }
}

TEST(TransformPanel, AStatusWithoutAStatusCodeIsDrawnInTheRefusalColour) {
  // Both colours are packed with ImGui's own conversion, so they can be compared bit for bit with
  // the colours stored in the vertices.
  const ImU32 plain = ImGui::ColorConvertFloat4ToU32(ImVec4(0.86f, 0.89f, 0.93f, 1.0f));
  const ImU32 refusal = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.66f, 0.52f, 1.0f));
  struct Case {
    // Sent to transform.setNotches below, so here it is a number of notches: one whole notch in
    // the accepted case, half a notch in the refused one.
    const char* ratio;
    bool refused;
  };
  // A turn of half a notch that keeps the outline is refused by the staging.
  for (const Case& c : {Case{"1", false}, Case{"0.5", true}}) {
    WidgetsHarness ui;
    ASSERT_TRUE(ui.station.model.dispatch("transform.rotate", ""));
    ASSERT_TRUE(ui.station.model.dispatch("transform.setHalf", "crown"));
    // The refusal needs both conditions, half a notch and a kept outline, so the accepted case
    // changes both.
    ASSERT_TRUE(ui.station.model.dispatch("transform.keepOutline", c.refused ? "on" : "off"));
    ASSERT_TRUE(ui.station.model.dispatch("transform.setNotches", c.ratio));
    const Node status = ui.node("transform.status");
    ASSERT_TRUE(status.code.has_value());
    // rfind with position 0 tests only the beginning of the string. A code that does not begin
    // with "status." is what the panel takes for a refusal, and this check makes sure the model
    // gave the kind of code the case expects before any colour is judged.
    EXPECT_EQ(status.code->string().rfind("status.", 0) != 0, c.refused) << c.ratio;
    draw_panel(ui, ImVec2(600.0f, 700.0f));
    const detail::LedgerEntry* drawn = panel_entry("transform.status");
    ASSERT_NE(drawn, nullptr);
    const std::set<ImU32> colours = colours_in(*drawn);
    // A set holds a colour once however many vertices carry it, so the counts are 0 or 1. Checking
    // both colours also rules out a status drawn partly in each.
    EXPECT_EQ(colours.count(refusal), c.refused ? 1u : 0u) << c.ratio;
    EXPECT_EQ(colours.count(plain), c.refused ? 0u : 1u) << c.ratio;
  }
}

// The long status of a stretch wraps under its own first line, broken by
// the one rule alone and over nothing else, at every panel width.
TEST(TransformPanel, TheWrappedStatusLiesWhereItsLinesWereBrokenAtEveryWidth) {
  WidgetsHarness ui;
  ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
  ASSERT_TRUE(ui.station.model.dispatch("transform.setRatio", "1.5"));
  const std::vector<float> widths{240.0f, 280.0f, 320.0f, 360.0f, 420.0f, 500.0f, 640.0f};
  // The headless font atlas holds the status's signs (°, →, ≈) at their
  // widths only once a text with them was measured outside a frame; until
  // then the frame measures them narrower. A first round of audits does so.
  for (const float width : widths) {
    draw_panel(ui, ImVec2(width, 700.0f));
    (void)testing::wrapped_text_audit();
  }
  for (const float width : widths) {
    // The audit looks at the last of four frames at this width, so a layout still carrying
    // something from the width before is not what gets judged.
    for (int frame = 0; frame < 4; ++frame) draw_panel(ui, ImVec2(width, 700.0f));
    const detail::LedgerEntry* status = panel_entry("transform.status");
    ASSERT_NE(status, nullptr) << width;
    // The audit returns its findings as text, so an empty string is the pass and anything else is
    // printed with the width that caused it.
    EXPECT_EQ(testing::wrapped_text_audit(), "") << width;
  }
}

TEST(TransformPanel, ARefusalIsShownUnderTheHeaderUnlessItsFieldShowsIt) {
  struct Case {
    const char* what;
    const char* command;
    const char* argument;
    // Chooses the route: through the field's own action, as typing does, or straight to the model
    // as a command. The same words "abc" take both routes in the first two cases and must end up
    // shown in different places.
    bool through_field;
    bool under_header;
  };
  const Case cases[] = {
      {"an unreadable ratio, shown by the ratio field", "transform.ratio", "abc", true, false},
      {"an unreadable ratio sent as a command", "transform.setRatio", "abc", false, true},
      {"a starter while the session is open", "transform.roundAngles", "", false, true},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    if (c.through_field) {
      // Typed into the field: the field keeps the words and shows the refusal.
      ui.frame([&] { detail::act(ui.station.model, c.command, ActionKind::set_value, c.argument); });
      // The model remembers which field was refused. This is what tells the first case from the
      // second, where the same ratio is refused with no field to blame.
      EXPECT_EQ(ui.station.model.refused_field(), c.command) << c.what;
    } else {
      EXPECT_FALSE(ui.station.model.dispatch(c.command, c.argument)) << c.what;
    }
    // The refusal is in the snapshot on either route, so the count below tests only where the
    // panel draws it and not whether there is one.
    ASSERT_NE(shell::testing::find_node(ui.station.model.snapshot()->root, "transform.refusal"), nullptr) << c.what;
    draw_panel(ui, ImVec2(600.0f, 700.0f));
    // The field shows its own refusal beside itself, in the body; the
    // header's copy is the one above the body.
    const detail::LedgerEntry* ratio = panel_entry("transform.ratio");
    ASSERT_NE(ratio, nullptr);
    std::size_t in_header = 0;
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "transform.refusal" && !entry.part && entry.y < ratio->y) ++in_header;
    }
    EXPECT_EQ(in_header, c.under_header ? 1u : 0u) << c.what;
  }
}

// The body in a child of `height` px, below a spacer of `offset` px.
struct BodyFrame {
  // Stays 0, like the scroll, when BeginChild reports that nothing of the child would be visible.
  float clip_bottom = 0.0f;
  float scroll = 0.0f;
};

// Draws the body alone, without header or footer, in one frame. The caller keeps `revealed`
// between calls: it holds the serial of the last scroll request carried out. Passing the current
// serial means no request is open; passing 0 makes the current one look new.
BodyFrame draw_body(WidgetsHarness& ui, float height, std::uint64_t& revealed,
                    std::optional<float> scroll_to = std::nullopt, float font_size = 15.0f) {
  BodyFrame out;
  ui.frame(
      [&] {
        // Must come before BeginChild, as it applies to the next window begun. Without a value the
        // child keeps the scroll it had, which lets a test see whether the body moves by itself.
        if (scroll_to) ImGui::SetNextWindowScroll(ImVec2(0.0f, *scroll_to));
        if (ImGui::BeginChild("##body", ImVec2(0.0f, height))) {
          // A size whose line height is no whole number of pixels, as on
          // a scaled display, so that rows end between pixels.
          ImGui::PushFont(nullptr, font_size);
          detail::draw_transform_body(ui.station.model, revealed);
          ImGui::PopFont();
          // Read between BeginChild and EndChild, while the child is still the current window;
          // after that the same calls would describe the window around it.
          out.clip_bottom = ImGui::GetCurrentWindow()->ClipRect.Max.y;
          out.scroll = ImGui::GetScrollY();
        }
        // ImGui wants EndChild after every BeginChild, whatever that returned, so it stands
        // outside the if.
        ImGui::EndChild();
      },
      ImVec2(700.0f, 900.0f));
  return out;
}

// Ranking rows as the body recorded them: the entries that name their row.
std::vector<detail::LedgerEntry> ranking_rows() {
  // The rows are copied, so they stay usable after later frames have been drawn.
  std::vector<detail::LedgerEntry> rows;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    constexpr std::string_view prefix = "transform.ranking.";
    if (entry.id.rfind(prefix, 0) != 0 || !entry.names_node) continue;
    const std::string_view gear = std::string_view(entry.id).substr(prefix.size());
    // What follows the prefix must be digits only. "transform.ranking.96" is a row, while an id
    // such as "transform.ranking.96.use" belongs to something within a row and would be counted
    // twice.
    if (!gear.empty() && gear.find_first_not_of("0123456789") == std::string_view::npos) rows.push_back(entry);
  }
  return rows;
}

// Works out from the drawn rows what the body should have reported. With the clip at 250 and a
// tolerance of 0.5, a row ending at 250.3 is not counted and one ending at 250.7 is.
std::size_t beyond(const std::vector<detail::LedgerEntry>& rows, float clip, float tolerance) {
  std::size_t n = 0;
  for (const detail::LedgerEntry& row : rows) {
    if (row.y + row.h > clip + tolerance) ++n;
  }
  return n;
}

TEST(TransformPanel, RowsBelowTheClipAreReportedInTheSameFrameWithHalfAPixelOfGrace) {
  WidgetsHarness ui(brilliant_project());
  open_ranked_stretch(ui);
  // The ranking's own scroll request is taken as done, so the rows stay put.
  std::uint64_t revealed = ui.station.model.scroll_requested()->sequence;

  BodyFrame frame = draw_body(ui, 250.0f, revealed);
  std::vector<detail::LedgerEntry> rows = ranking_rows();
  ASSERT_GT(rows.size(), 3u);
  const std::size_t counted = beyond(rows, frame.clip_bottom, 0.5f);
  ASSERT_GT(counted, 0u) << "the body must be short enough to hide rows";
  // Some rows must be hidden and some not; if all were hidden, a body that reported every row
  // would pass unnoticed.
  ASSERT_LT(counted, rows.size());
  EXPECT_EQ(gears_below(ui), counted) << "not reported in the frame that drew them";

  // A clip that ends between pixels, as on a scaled display: a row that
  // pokes out by less than half a pixel is not counted, by more it is.
  const detail::LedgerEntry& row = rows[1];
  // The clip is placed relative to the bottom of the second row, so that a row lies above the cut
  // and others below it.
  const float bottom = row.y + row.h;
  struct Case {
    float poke;
    bool counted_row;
  };
  for (const Case c : {Case{0.3f, false}, Case{0.7f, true}, Case{0.0f, false}}) {
    std::size_t drawn_below = 0;
    ui.frame(
        [&] {
          // The child is made far taller than the rows, so that its own edge hides none and the
          // clip rectangle pushed below is the only thing that cuts.
          if (ImGui::BeginChild("##body", ImVec2(0.0f, 2000.0f))) {
            const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
            // The new rectangle ends `poke` pixels above the row's bottom. For 0.3 the row sticks
            // out by less than half a pixel and is let off, for 0.7 it is counted, and for 0 it
            // ends exactly at the clip.
            ImGui::PushClipRect(clip.Min, ImVec2(clip.Max.x, bottom - c.poke), true);
            detail::draw_transform_body(ui.station.model, revealed);
            ImGui::PopClipRect();
          }
          ImGui::EndChild();
        },
        ImVec2(700.0f, 2100.0f));
    for (const detail::LedgerEntry& drawn : ranking_rows()) {
      // The row under test is left out here and added back from the case's own expectation, so
      // that the half pixel is not judged by the same arithmetic that is being tested.
      if (drawn.id == row.id) continue;
      drawn_below += drawn.y + drawn.h > bottom - c.poke ? 1 : 0;
    }
    EXPECT_EQ(gears_below(ui), drawn_below + (c.counted_row ? 1 : 0)) << c.poke;
  }
}

TEST(TransformPanel, TheFooterCountsWhatTheBodyHides) {
  WidgetsHarness ui(brilliant_project());
  open_ranked_stretch(ui);
  draw_panel(ui, ImVec2(600.0f, 420.0f));
  // The body reports its count while it is drawn, so a second frame gives the footer a count that
  // was known before the frame began.
  draw_panel(ui, ImVec2(600.0f, 420.0f));
  const Node below = ui.node("transform.below");
  EXPECT_EQ(below.value.rfind("Further down: ", 0), 0u) << below.value;
  float footer = 0.0f;
  ui.frame([&] { footer = detail::transform_footer_height(ui.station.model); });
  EXPECT_GT(footer, 0.0f);
  // The frame just before only asked for the height and drew no panel, so the panel is drawn once
  // more to put the footer back into the ledger.
  draw_panel(ui, ImVec2(600.0f, 420.0f));
  const detail::LedgerEntry* drawn = panel_entry("transform.below");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->text, detail::display(below));
  EXPECT_LE(drawn->y + drawn->h, 420.0f) << "the footer stays inside the inspector";
}

TEST(TransformPanel, AScrollRequestRunsOnceAndAFailedOneIsRetried) {
  WidgetsHarness ui(brilliant_project());
  open_ranked_stretch(ui);
  const std::uint64_t serial = ui.station.model.scroll_requested()->sequence;
  // The session's first field takes the focus first; the request waits
  // for that, so it is held back until the focus has landed.
  std::uint64_t revealed = serial;
  for (int i = 0; i < 4; ++i) draw_body(ui, 100.0f, revealed);
  ASSERT_FALSE(detail::focus_pending());

  // Makes the request look new again, now that no focus is waiting.
  revealed = 0;
  BodyFrame frame = draw_body(ui, 100.0f, revealed);
  EXPECT_EQ(revealed, 0u) << "the scroll has not landed in the frame that asked for it";
  // The body sets `revealed` only when the scroll has landed, so the loop stops at the first frame
  // that reports it and gives up after four.
  for (int i = 0; i < 4 && revealed != serial; ++i) frame = draw_body(ui, 100.0f, revealed);
  ASSERT_EQ(revealed, serial) << "a request that did not land was not tried again";
  EXPECT_GT(frame.scroll, 0.0f) << "the ranking was scrolled into view";

  // Carried out once: scrolled back by the user, the body stays there.
  draw_body(ui, 100.0f, revealed, 0.0f);
  // No scroll is forced here, so any movement in these frames could only come from the request
  // being carried out a second time.
  for (int i = 0; i < 3; ++i) frame = draw_body(ui, 100.0f, revealed);
  EXPECT_EQ(frame.scroll, 0.0f) << "a used serial scrolled again";
  EXPECT_EQ(revealed, serial);
}

// Clicks the centre of a drawn header button. The session opens with the
// focus in its first field, which holds the keyboard; the user's click
// first takes the focus to the button.
void click(WidgetsHarness& ui, std::string_view id) {
  ui.frame([&] { detail::act(ui.station.model, id, ActionKind::focus, ""); });
  draw_panel(ui, ImVec2(900.0f, 700.0f));
  const detail::LedgerEntry* button = panel_entry(id);
  ASSERT_NE(button, nullptr) << id;
  // Move, press and release each get a frame. ImGui must find the pointer over the button before
  // the press, and its buttons normally fire on the release. The position is used before the next
  // frame replaces the ledger.
  ui.io().AddMousePosEvent(button->x + button->w / 2, button->y + button->h / 2);
  draw_panel(ui, ImVec2(900.0f, 700.0f));
  ui.io().AddMouseButtonEvent(0, true);
  draw_panel(ui, ImVec2(900.0f, 700.0f));
  ui.io().AddMouseButtonEvent(0, false);
  draw_panel(ui, ImVec2(900.0f, 700.0f));
}

TEST(TransformPanel, TheHeaderButtonsActOnTheModel) {
  struct Case {
    const char* button;
    std::size_t designs;
    // How far the revision moves from before the session was opened. Opening the stretch and
    // setting its ratio therefore must not add steps, and applying as a copy is one step although
    // it adds a design.
    std::uint64_t steps;
  };
  const Case cases[] = {
      {"transform.apply", 1, 1},
      {"transform.apply-copy", 2, 1},
      {"transform.cancel", 1, 0},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    const std::uint64_t revision = ui.station.application.revision();
    const document::Json before = project::design_json(ui.station.application.project().designs.front());
    ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    ASSERT_TRUE(ui.station.model.dispatch("transform.setRatio", "1.5"));
    click(ui, c.button);
    EXPECT_EQ(ui.station.model.transform_session(), nullptr) << c.button;
    EXPECT_EQ(ui.station.application.project().designs.size(), c.designs) << c.button;
    EXPECT_EQ(ui.station.application.revision(), revision + c.steps) << c.button;
    const document::Json after = project::design_json(ui.station.application.project().designs.front());
    // Only applying in place changes the first design; the copy leaves it as it was. The
    // string_view makes this a comparison of characters and not of pointers.
    EXPECT_EQ(after != before, c.button == std::string_view("transform.apply")) << c.button;
  }
}

TEST(TransformPanel, TheRankingRowsCarryTheirVerticesAndHeight) {
  struct Case {
    const char* probe;
    bool one_line;
  };
  // The same checks run with and without the probe that makes the rows one line high, which shows
  // that the height check can tell the two apart.
  for (const Case c : {Case{nullptr, false}, Case{"ranking-row-height", true}}) {
    const ProbeGuard probe(c.probe);
    WidgetsHarness ui(brilliant_project());
    open_ranked_stretch(ui);
    std::uint64_t revealed = 0;
    draw_body(ui, 2000.0f, revealed);
    const std::vector<detail::LedgerEntry> rows = ranking_rows();
    ASSERT_FALSE(rows.empty());
    const float line = ImGui::GetTextLineHeight();
    bool taller = false;
    for (const detail::LedgerEntry& row : rows) {
      // An empty range of vertices would mean that the row was recorded but drew nothing.
      EXPECT_LT(row.first_vertex, row.end_vertex) << row.id;
      // A row offers no action, so an entry of it recorded as a part would
      // stand for an action the row lacks.
      ASSERT_TRUE(ui.node(row.id).actions.empty()) << row.id;
      EXPECT_FALSE(row.part) << row.id;
      if (c.one_line) EXPECT_EQ(row.h, line) << row.id;
      taller = taller || row.h > line + 1.0f;
    }
    // One row taller than a line is enough without the probe; with it there must be none.
    EXPECT_EQ(taller, !c.one_line) << "rows with buttons or a second line are taller than a line";
  }
}

TEST(TransformPanel, CountingRankingRowsByTheirTopCountsFewerThanByTheirBottom) {
  std::size_t counts[2] = {0, 0};
  const char* probes[2] = {nullptr, "more-below-by-top"};
  for (int i = 0; i < 2; ++i) {
    const ProbeGuard probe(probes[i]);
    WidgetsHarness ui(brilliant_project());
    open_ranked_stretch(ui);
    // With the request taken as done, both turns draw the rows at the same place and only the way
    // of counting differs.
    std::uint64_t revealed = ui.station.model.scroll_requested()->sequence;
    const BodyFrame frame = draw_body(ui, 250.0f, revealed);
    counts[i] = gears_below(ui);
    const std::vector<detail::LedgerEntry> rows = ranking_rows();
    if (i == 0) EXPECT_EQ(counts[i], beyond(rows, frame.clip_bottom, 0.5f));
  }
  // With a clip at 250, a row from 240 to 270 is counted by its bottom but not by its top. Such a
  // cut row makes the first count the larger.
  EXPECT_GT(counts[0], counts[1]) << "a row cut by the body's bottom edge counts only by its bottom";
}

TEST(TransformPanel, EscapeDismissesTheCopyNameModal) {
  WidgetsHarness ui;
  ASSERT_TRUE(ui.station.model.dispatch("design.fork", ""));
  ASSERT_NE(shell::testing::find_node(ui.station.model.snapshot()->root, "modal.copy-name"), nullptr);
  // The frame itself is empty; the dialog is drawn by the `after` hook set on the next line, which
  // must be in place before the first call.
  const auto modal = [&] { ui.frame([&] {}, ImVec2(600.0f, 700.0f)); };
  ui.after = [&] { detail::draw_copy_name_dialog(ui.station.model); };
  modal();
  modal();
  const detail::LedgerEntry* dialog = panel_entry("modal.copy-name");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(panel_entry("modal.copy-name.name"), nullptr);
  ui.io().AddKeyEvent(ImGuiKey_Escape, true);
  modal();
  ui.io().AddKeyEvent(ImGuiKey_Escape, false);
  modal();
  EXPECT_EQ(shell::testing::find_node(ui.station.model.snapshot()->root, "modal.copy-name"), nullptr);
  // Asking for the fork only opens the question for a name, so no design may have been added by
  // then or by the dismissal.
  EXPECT_EQ(ui.station.application.project().designs.size(), 1u) << "dismissing made a copy";
}

TEST(TransformPanel, TheCopyNameModalKeepsWithinTheDisplay) {
  struct Case {
    float display;
    float least;
    float most;
  };
  // The narrow displays leave 48 px free: 400 - 48 = 352 and 300 - 48 = 252, where least and most
  // are the same. On the wide one the width only has to lie between 420 and 560.
  const Case cases[] = {{1280.0f, 420.0f, 560.0f}, {400.0f, 352.0f, 352.0f}, {300.0f, 252.0f, 252.0f}};
  for (const Case& c : cases) {
    WidgetsHarness ui(ImVec2(c.display, 700.0f));
    ASSERT_TRUE(ui.station.model.dispatch("design.fork", ""));
    ui.after = [&] { detail::draw_copy_name_dialog(ui.station.model); };
    // Stays zero if no modal ever shows, which then fails the check for the least width.
    ImVec2 size(0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
      ui.frame([] {}, ImVec2(200.0f, 200.0f));
      const ImGuiWindow* popup = GImGui->NavWindow;
      // An opened modal takes ImGui's focus, so it is found as the focused window. The flag keeps
      // the window behind it from being measured in its place, and the last frame that shows the
      // modal wins.
      if (popup != nullptr && (popup->Flags & ImGuiWindowFlags_Modal) != 0) size = popup->Size;
    }
    EXPECT_GE(size.x, c.least) << c.display;
    EXPECT_LE(size.x, c.most) << c.display;
    EXPECT_LE(size.x, c.display - 48.0f) << c.display;
  }
}

TEST(TransformPanel, TheInspectorDrawsThePanelInPlaceOfTheNode) {
  WidgetsHarness ui;
  ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
  const Node panel = ui.node("transform");
  ui.frame([&] { detail::draw_node(ui.station.model, panel); }, ImVec2(600.0f, 700.0f));
  // The title is the header's, drawn once, and the footer height gives the
  // body a child of its own.
  std::size_t titles = 0;
  // Parts and markers count as well here, so a second title drawn in any form would be noticed.
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) titles += entry.id == "transform" ? 1 : 0;
  EXPECT_EQ(titles, 1u);
  EXPECT_NE(ImGui::FindWindowByName("Workstation"), nullptr);
  bool body_child = false;
  for (const ImGuiWindow* window : GImGui->Windows) {
    body_child = body_child || std::string_view(window->Name).find("##inspector.body") != std::string_view::npos;
  }
  EXPECT_TRUE(body_child);
}


// Whether the window drew a vertex of this colour within the rectangle.
bool drew_colour(ImU32 colour, ImVec2 min, ImVec2 max) {
  // Looks through every window, unlike colours_in, because the rounding rows are drawn in the
  // body's child, whose vertices are in its own draw list.
  for (const ImGuiWindow* window : GImGui->Windows) {
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
      if (vertex.col == colour && vertex.pos.x >= min.x && vertex.pos.x <= max.x && vertex.pos.y >= min.y &&
          vertex.pos.y <= max.y) {
        return true;
      }
    }
  }
  return false;
}

TEST(TransformPanel, TheLargestRoundingIsMarkedAndTheProbePushesItDownByAWindow) {
  float tops[2] = {0.0f, 0.0f};
  const char* probes[2] = {nullptr, "rounding-pushed-down"};
  constexpr float body_height = 300.0f;
  for (int i = 0; i < 2; ++i) {
    const ProbeGuard probe(probes[i]);
    WidgetsHarness ui(shell::testing::project_with({test_support::brilliant_design()}));
    ASSERT_TRUE(ui.station.model.dispatch("transform.roundAngles", ""));
    ASSERT_TRUE(ui.station.model.dispatch("transform.setStep", "0.5"));
    ASSERT_NE(shell::testing::find_node(ui.station.model.snapshot()->root, "transform.rounding.0"), nullptr)
        << "the brilliant's 40.75 degree pavilion is off the half-degree step: "
        << ui.node("transform.status").value;
    // A session without a scroll request has no serial to mark as done, so 0 is used and nothing
    // is pending either way.
    std::uint64_t revealed = ui.station.model.scroll_requested() ? ui.station.model.scroll_requested()->sequence : 0;
    draw_body(ui, body_height, revealed);
    const detail::LedgerEntry* largest = panel_entry("transform.rounding.0");
    ASSERT_NE(largest, nullptr);
    tops[i] = largest->y;
    // The bar is looked for in a strip beside the row, from 7 to 4 px left of it, so the row's own
    // text cannot be taken for it.
    EXPECT_TRUE(drew_colour(0xff66d6ffu, ImVec2(largest->x - 7.0f, largest->y), ImVec2(largest->x - 4.0f, largest->y + largest->h)))
        << "the largest rounding has no bar";
    // There may be only one rounding; then there is no second row to check.
    if (const detail::LedgerEntry* next = panel_entry("transform.rounding.1")) {
      EXPECT_FALSE(drew_colour(0xff66d6ffu, ImVec2(next->x - 7.0f, next->y), ImVec2(next->x - 4.0f, next->y + next->h)))
          << "only the largest rounding is marked";
    }
  }
  // The push must be at least the height of the body, which moves the largest rounding a whole
  // window down.
  EXPECT_GE(tops[1] - tops[0], body_height);
}


TEST(TransformPanel, AChoiceGroupSitsBesideItsNameOnlyWhenItFits) {
  struct Case {
    const char* what;
    float width;
    bool beside;
  };
  const Case cases[] = {{"wide inspector", 900.0f, true}, {"narrow inspector", 190.0f, false}};
  for (const Case& c : cases) {
    WidgetsHarness ui;
    ASSERT_TRUE(ui.station.model.dispatch("transform.stretch", ""));
    ASSERT_EQ(ui.node("transform.policy").role, Role::choice_group);
    draw_panel(ui, ImVec2(c.width, 700.0f));
    const detail::LedgerEntry* name = nullptr;
    const detail::LedgerEntry* first_choice = nullptr;
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "transform.policy" && name == nullptr) name = &entry;
      // The dot at the end of the prefix keeps the group's own entry out, so the first hit is the
      // first choice in drawing order.
      if (entry.id.rfind("transform.policy.", 0) == 0 && first_choice == nullptr) first_choice = &entry;
    }
    ASSERT_TRUE(name != nullptr && first_choice != nullptr) << c.what;
    // Beside means that the choice starts above the bottom of the name and also right of its end.
    // In the narrow case both must fail: the choice lies lower and does not start beyond the name.
    EXPECT_EQ(first_choice->y < name->y + name->h, c.beside) << c.what;
    EXPECT_EQ(first_choice->x > name->x + name->w, c.beside) << c.what;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop
