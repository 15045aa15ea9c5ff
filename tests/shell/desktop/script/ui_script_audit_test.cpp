// The screen audit over small synthetic frames: a tree, a ledger, items,
// wraps and tooltips made by hand, one change from a frame that passes per
// case, so each answer is known exactly.
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop/script/audit_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The base for the other cases: they make one change to this frame, so their answers mean
// something just as long as the untouched frame passes. If this test fails, look here before the
// tables.
TEST(ScreenAudit, AFrameDrawnAsItsTreeSaysPasses) { EXPECT_EQ(Frame().audit(), ""); }

TEST(ScreenAudit, WithoutATreeNothingIsAudited) {
  // A default view has no tree to compare the screen with. The audit answers with nothing, the
  // same as for a passing frame, so a caller cannot tell the two apart by the answer.
  AuditView view;
  EXPECT_EQ(audit_screen(view), "");
}

// Like PanelCase in its use, but the change gets the Frame alone. The name is more than a label
// for failures: the test of the audit's order finds cases by it, so names must stay unique.
struct Case {
  const char* name;
  std::function<void(Frame&)> change;
  std::string expected;
};

LedgerEntry invalid_quote() {
  // The literal is split after \x9C on purpose: a hex escape takes in as many hex digits as
  // follow, so the 4 of "4x" would become part of it. The second escape is followed by a blank and
  // needs no split.
  LedgerEntry quote = make_entry("inspector.angle", "\xE2\x80\x9C" "4x\xE2\x80\x9D is not an angle", 2, 62.0f);
  // The quote is a part of the field's entry and shares its item id 2, so it is not taken for a
  // second field. Its action, set_value, is one that the numeric field offers; a part with an
  // action foreign to its node is a fault.
  quote.part = true;
  quote.action = ActionKind::set_value;
  quote.mark = "invalid";
  return quote;
}

// Leaves a refused value in tree and ledger alike: the node has the invalid state and the draft,
// and the field is marked and shows the same 4x. The quote beneath is not added, so a frame with
// this change alone is reported as unquoted. Cases add the quote or spoil one more detail.
void refused(Frame& f) {
  Node& angle = f.node("inspector.angle");
  angle.states.push_back(State::invalid);
  angle.draft = "4x";
  LedgerEntry& field = f.entry("inspector.angle");
  field.text = "Angle: 4x";
  field.mark = "invalid";
  field.shown = "4x";
}

void viewport_with_banner(Frame& f, float banner_y) {
  f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
  f.tree.root.children.push_back(make_node("viewport.banner", Role::status, "", "Preview"));
  // The stone's region spans y 200 to 500, so the banner's y decides the outcome: at 480 it
  // reaches 20 px into the stone and is reported, at 500 it just touches the edge and passes.
  LedgerEntry stone = make_entry("viewport", "", 20, 200.0f);
  stone.marker = true;
  stone.h = 300.0f;
  LedgerEntry banner = make_entry("viewport.banner", "", 21, banner_y);
  banner.marker = true;
  f.ledger.push_back(stone);
  f.ledger.push_back(banner);
}

// "alpha beta" wrapped into two lines and drawn as the runs given, with
// 16 px lines in window 7.
WrapEntry drawn_wrap(std::vector<WrapPiece> pieces) {
  // A line is a range of bytes with its end left out: 0 to 5 is "alpha", 6 to 10 is "beta", and
  // the blank at 5 belongs to neither. At 7 px a byte they are 35 and 28 px wide, well inside the
  // 100 px limit, so the breaking is in order and the runs decide the answer.
  WrapEntry wrap{"alpha beta", {{0, 5}, {6, 10}}, {100.0f, 100.0f}};
  wrap.pieces = std::move(pieces);
  wrap.line_height = 16.0f;
  wrap.window = 7;
  return wrap;
}

// One case per answer, in the order the audit asks.
const std::vector<Case>& cases() {
  // The expected answers mostly come from finding_text, so a change of wording in a pattern does
  // not break the table. Where the words are written out, they pin the pattern itself. The table
  // is static because the order test keeps references into it.
  static const std::vector<Case> table{
      {"not_in_tree", [](Frame& f) { f.ledger.push_back(make_entry("ghost", "Ghost", 9, 130.0f)); },
       finding_text(Finding::not_in_tree, {"ghost"})},
      {"cut_at_edge", [](Frame& f) { f.entry("inspector.angle").cut_h = true; },
       finding_text(Finding::cut_at_edge, {"inspector.angle"})},
      {"covered", [](Frame& f) { f.entry("inspector.angle").covered_by = "Covering probe"; },
       "inspector.angle (covered by Covering probe)"},
      {"whole_text_cut",
       [](Frame& f) {
         // The fractions are there to show how the measures are printed: 130.7 and 100.2 appear in
         // the answer as 130 and 100, cut and not rounded.
         f.entry("strip.undo").text_width = 130.7f;
         f.entry("strip.undo").room_width = 100.2f;
       },
       finding_text(Finding::whole_text_cut, {"strip.undo", "130", "100"})},
      {"ellipsis_alone",
       [](Frame& f) {
         f.node("status").text_fit = TextFit::ellipsis;
         f.entry("status").text = "Rea\xE2\x80\xA6";
       },
       finding_text(Finding::ellipsis_alone, {"status"})},
      {"part_action",
       [](Frame& f) {
         // The added part belongs to the Undo button but claims to set a value, which a button
         // that offers invoke does not do. The button's own entry is left as it was.
         LedgerEntry part = make_entry("strip.undo", "", 3, 70.0f);
         part.part = true;
         part.action = ActionKind::set_value;
         f.ledger.push_back(part);
       },
       finding_text(Finding::part_action, {"strip.undo"})},
      {"cut_top_bottom", [](Frame& f) { f.entry("status").cut_v = true; },
       finding_text(Finding::cut_top_bottom, {"status"})},
      {"shows_code", [](Frame& f) { f.entry("status").text = "state read_only"; },
       finding_text(Finding::shows_code, {"status", "state read_only"})},
      {"too_narrow", [](Frame& f) { f.entry("inspector.angle").w = 41.4f; },
       finding_text(Finding::too_narrow, {"inspector.angle", "41"})},
      {"off_screen", [](Frame& f) { f.entry("strip.undo").x = 1280.0f; },
       finding_text(Finding::off_screen, {"strip.undo"})},
      {"tree_labels",
       [](Frame& f) {
         // The tier's value, "pavilion tier, cut away", has to show up in its row as "Mains
         // (pavilion; cut away)". The row drawn here reads just "Mains", so the answer gives both
         // the text found and the one expected.
         f.tree.root.children.push_back(
             make_node("tier.mains", Role::tree_item, "Mains", "pavilion tier, cut away", {ActionKind::select}));
         LedgerEntry row = make_entry("tier.mains", "Mains", 30, 130.0f);
         row.names_node = true;
         f.ledger.push_back(row);
       },
       finding_text(Finding::tree_labels, {"tier.mains", "Mains", "Mains (pavilion; cut away)"})},
      {"tree_names",
       [](Frame& f) {
         LedgerEntry label = make_entry("inspector", "Panel", 1, 10.0f);
         label.names_node = true;
         // Replaces the Inspector's own entry, the first in the ledger, instead of adding another.
         // With names_node set the drawn text is compared with the node's name, "Inspector".
         f.ledger[0] = label;
       },
       finding_text(Finding::tree_names, {"inspector", "Panel", "Inspector"})},
      {"enabled_on_screen", [](Frame& f) { f.node("inspector.angle").states.push_back(State::read_only); },
       finding_text(Finding::enabled_on_screen, {"inspector.angle"})},
      {"disabled_on_screen", [](Frame& f) { f.entry("strip.undo").enabled = false; },
       finding_text(Finding::disabled_on_screen, {"strip.undo"})},
      {"tree_says", [](Frame& f) { f.entry("strip.undo").text = "Redo"; },
       finding_text(Finding::tree_says, {"strip.undo", "Redo", "Undo"})},
      {"wrapped_wider",
       [](Frame& f) { f.wraps.push_back(WrapEntry{"alpha beta", {{0, 5}, {6, 10}}, {30.0f, 30.0f}}); },
       finding_text(Finding::wrapped_wider, {"alpha", "30"})},
      {"broken_mid_word",
       [](Frame& f) { f.wraps.push_back(WrapEntry{"alpha beta", {{0, 3}, {3, 10}}, {100.0f, 100.0f}}); },
       finding_text(Finding::broken_mid_word, {"alpha", "alpha beta"})},
      {"wrap_broken_again",
       [](Frame& f) { f.wraps.push_back(drawn_wrap({WrapPiece{0, 2, 10.0f, 300.0f, 70.0f, 48.0f}})); },
       finding_text(Finding::wrap_broken_again, {"alpha", "3", "2"})},
      {"wrap_left_of_first",
       [](Frame& f) {
         // The second run starts at y = 316, right under the first line's 300 + 16, so its height
         // is in order. Its x of 10 is left of the first line's 60, which happens when a
         // continuation line falls back to the window's edge.
         f.wraps.push_back(drawn_wrap({WrapPiece{0, 1, 60.0f, 300.0f, 35.0f, 16.0f},
                                       WrapPiece{1, 1, 10.0f, 316.0f, 28.0f, 16.0f}}));
       },
       finding_text(Finding::wrap_left_of_first, {"beta"})},
      {"wrap_drawn_over",
       [](Frame& f) {
         // Here the x agrees and the y is wrong: the second run starts at 310 while the first
         // reaches down to 316, so they overlap by 6 px.
         f.wraps.push_back(drawn_wrap({WrapPiece{0, 1, 60.0f, 300.0f, 35.0f, 16.0f},
                                       WrapPiece{1, 1, 60.0f, 310.0f, 28.0f, 16.0f}}));
       },
       finding_text(Finding::wrap_drawn_over, {"beta", "alpha"})},
      {"wrap_drawn_over_another",
       [](Frame& f) {
         f.wraps.push_back(drawn_wrap({WrapPiece{0, 2, 60.0f, 300.0f, 35.0f, 32.0f}}));
         // Two separate texts in the same window. The first covers 60,300 to 95,332 and the second
         // 80,320 to 115,352, so they share 15 by 12 px. The second gets its own words and line
         // ranges so that the answer can tell which text lies over which.
         WrapEntry other = drawn_wrap({WrapPiece{0, 2, 80.0f, 320.0f, 35.0f, 32.0f}});
         other.text = "gamma delta";
         other.lines = {{0, 5}, {6, 11}};
         f.wraps.push_back(other);
       },
       finding_text(Finding::wrap_drawn_over, {"gamma", "alpha"})},
      {"wrapped_by_hand", [](Frame& f) { f.entry("status").h = 32.0f; },
       finding_text(Finding::wrapped_by_hand, {"status"})},
      {"tooltip_wide", [](Frame& f) { f.tooltips.push_back(TooltipEntry{"strip.undo", "", 10.0f, 0.0f, 402.0f, 0.0f, 10.0f}); },
       finding_text(Finding::tooltip_wide, {"strip.undo", "402"})},
      {"tooltip_past_edge",
       [](Frame& f) { f.tooltips.push_back(TooltipEntry{"strip.undo", "", 1000.0f, 0.0f, 281.0f, 0.0f, 10.0f}); },
       finding_text(Finding::tooltip_past_edge, {"strip.undo"})},
      {"focus_differs",
       [](Frame& f) {
         // The model's focus gets its ring, so the check for a missing ring stays quiet. ImGui's
         // focus is then set to item 3, the Undo button, and the two disagree.
         f.tree.focus = "inspector.angle";
         f.ring_on("inspector.angle");
         f.nav_focus = 3;
       },
       "strip.undo (ImGui's focus) vs inspector.angle (the model's)"},
      {"focus_without_node",
       [](Frame& f) {
         // Item 77 has no ledger entry, so it would also count as drawn without a node. The
         // question about the focus comes earlier in the audit and gives the answer.
         f.items.push_back(DrawnItem{77, "Stray", "Inspector"});
         f.nav_focus = 77;
       },
       finding_text(Finding::focus_without_node, {"Stray"})},
      {"caret_read_only",
       [](Frame& f) {
         f.node("inspector.angle").states.push_back(State::read_only);
         // A read-only field must be drawn disabled, or the audit would stop at "enabled on
         // screen". With that in order, the remaining fault is that item 2, the field, is still
         // active and holds the caret.
         f.entry("inspector.angle").enabled = false;
         f.active_item = 2;
       },
       finding_text(Finding::caret_read_only, {"inspector.angle"})},
      {"invalid_unmarked",
       [](Frame& f) {
         refused(f);
         // The mark is taken off the field while the quote is missing as well. The answer speaks
         // of the mark, so that is asked before the quote.
         f.entry("inspector.angle").mark.clear();
       },
       finding_text(Finding::invalid_unmarked, {"inspector.angle"})},
      {"invalid_unquoted", [](Frame& f) { refused(f); },
       "inspector.angle (invalid, the typed value not quoted beneath it)"},
      {"invalid_not_shown",
       [](Frame& f) {
         refused(f);
         // The quote is added so that the check for it passes. The field then shows 41.00 instead
         // of the draft 4x, and the user could not see what was refused.
         f.ledger.push_back(invalid_quote());
         f.entry("inspector.angle").shown = "41.00";
       },
       "inspector.angle (invalid, the field does not show the value typed)"},
      {"covered_by_tooltip",
       [](Frame& f) {
         f.node("status").warning = true;
         // ImRect takes two corners, so the tooltip covers 100,110 to 300,150, which lies over the
         // status line. The node is flagged as a warning first; hiding a warning is what this
         // check is about.
         f.tooltip_windows.push_back(ImRect(100.0f, 110.0f, 300.0f, 150.0f));
       },
       finding_text(Finding::covered_by_tooltip, {"status"})},
      {"covers_stone", [](Frame& f) { viewport_with_banner(f, 480.0f); },
       finding_text(Finding::covers_stone, {"viewport.banner"})},
      {"drawn_without_node", [](Frame& f) { f.items.push_back(DrawnItem{90, "Off-tree probe", "Inspector"}); },
       "\"Off-tree probe\" in Inspector (drawn without a semantic node)"},
      {"scrolled_without_node",
       [](Frame& f) {
         // With no label the item is named by its id, padded to eight hex digits. Its place is
         // rounded here, 12.6 to 13 and 300.4 to 300, unlike the measures in other answers, which
         // drop the fraction.
         DrawnItem item{0xABu, "", "Facets"};
         item.clipped = true;
         item.x = 12.6f;
         item.y = 300.4f;
         f.items.push_back(item);
       },
       "item 0x000000ab at (13, 300) in Facets, scrolled out of view (drawn without a semantic node)"},
      {"offered_not_drawn",
       [](Frame& f) {
         f.node("inspector").children.push_back(
             make_node("inspector.depth", Role::numeric_field, "Depth", "1.00", {ActionKind::set_value}));
       },
       finding_text(Finding::offered_not_drawn, {"inspector.depth"})},
      // The Inspector scrolled as a whole: its header drawn at y = 20, over
      // the strip, while the tree still has the pane at y = 64.
      {"pane_parted",
       [](Frame& f) {
         // The tree's pane starts at 64, but the drawing was noted at 20.4 with a padding of 8.
         // The gap of more than 43 px cannot come from the padding, and the answer prints both
         // tops as whole pixels.
         f.node("inspector").bounds = {900.0, 64.0, 370.0, 600.0};
         f.panes.push_back({"inspector", 20.4f, 8.0f});
       },
       finding_text(Finding::pane_parted, {"inspector", "20", "64"})},
  };
  return table;
}

TEST(ScreenAudit, EachDisagreementGivesItsOwnWords) {
  for (const Case& c : cases()) {
    // A fresh frame for each case keeps the changes apart; two faults in one frame would be
    // settled by the audit's order and not by the case.
    Frame frame;
    c.change(frame);
    EXPECT_EQ(frame.audit(), c.expected) << c.name;
  }
}

// Beneath the chosen studio the viewport's pane draws nothing but notes the
// viewport's place, which offers nothing on screen: its buttons are not
// asked for. The same place noted as a drawn region asks for them.
TEST(ScreenAudit, APlaceBeneathTheStudioAsksNothingOfItsChildren) {
  for (const bool beneath : {true, false}) {
    Frame frame;
    Node viewport = make_node("viewport", Role::viewport, "Gem view");
    // The button offers invoke and has no entry, which is a fault wherever the viewport counts as
    // drawn. The loop gives both runs the same tree and place, so the mark and the covering window
    // make the whole difference.
    viewport.children.push_back(make_node("viewport.view.crown", Role::button, "Crown", "", {ActionKind::invoke}));
    frame.tree.root.children.push_back(std::move(viewport));
    LedgerEntry place = make_entry("viewport", "Gem view", 0, 300.0f);
    place.marker = true;
    if (beneath) {
      place.mark = beneath_studio_mark;
      place.covered_by = "Cut Studio";
    }
    frame.ledger.push_back(place);
    EXPECT_EQ(frame.audit(), beneath ? "" : finding_text(Finding::offered_not_drawn, {"viewport.view.crown"}))
        << (beneath ? "beneath the studio" : "drawn");
  }
}

// A docked pane at rest draws from its top, its region a padding below;
// a pane whose node was never drawn is not judged.
TEST(ScreenAudit, APaneDrawnAtItsDockPasses) {
  Frame frame;
  // The noted top of 60 is 4 px above the node's 64, within the padding of 8, so the pane counts
  // as being in its place. The second pane lies far off at -300 but has no node in this frame to
  // compare with.
  frame.node("inspector").bounds = {900.0, 64.0, 370.0, 600.0};
  frame.panes.push_back({"inspector", 60.0f, 8.0f});
  frame.panes.push_back({"project.tree", -300.0f, 8.0f});
  EXPECT_EQ(frame.audit(), "");
}

TEST(ScreenAudit, FindingsAreWrittenAsTheirPatternsSay) {
  // The arguments fill the pattern in the order given. The quotation marks around "alpha" in the
  // second pattern are its own, so callers pass the bare text.
  EXPECT_EQ(finding_text(Finding::covered, {"a.b", "Covering probe"}), "a.b (covered by Covering probe)");
  EXPECT_EQ(finding_text(Finding::wrapped_wider, {"alpha", "30"}), "\"alpha\" (a wrapped line wider than its 30 px)");
}

TEST(ScreenAudit, MeasuresPrintWithTheirFractionDropped) {
  // The fraction is cut towards zero, so -12.9 gives -12, and -0.7 gives 0 without a sign. Values
  // too large for an int stop at its limits, and not-a-number gives 0; converting such floats
  // directly would be undefined in C++.
  const std::vector<std::pair<float, std::string>> table{
      {12.9f, "12"}, {-0.7f, "0"}, {-12.9f, "-12"}, {0.0f, "0"}, {1e12f, "2147483647"}, {-1e12f, "-2147483648"},
      {std::numeric_limits<float>::quiet_NaN(), "0"}};
  for (const auto& [value, text] : table) EXPECT_EQ(whole_pixels(value), text) << value;
}

// Pairs of faults: the one the audit meets first is the answer.
TEST(ScreenAudit, TheFirstDisagreementWins) {
  struct Order {
    const char* first;
    const char* later;
  };
  // Each pair lists two case names, the one to be reported first. In the first pair both are
  // faults of ledger entries: the ghost entry is appended at the end, so the cut field stands
  // before it and wins.
  const std::vector<Order> orders{
      {"cut_at_edge", "not_in_tree"},      {"cut_at_edge", "wrapped_wider"},    {"tree_says", "tooltip_wide"},
      {"wrapped_wider", "tooltip_wide"},   {"tooltip_wide", "focus_differs"},   {"focus_without_node", "drawn_without_node"},
      {"invalid_unmarked", "covers_stone"}, {"covers_stone", "offered_not_drawn"},
      {"drawn_without_node", "offered_not_drawn"}};
  const auto find = [](std::string_view name) -> const Case& {
    for (const Case& c : cases()) {
      if (c.name == name) return c;
    }
    // A misspelt name stops the test here instead of comparing with some other case. The
    // references returned stay good because the table is static.
    throw std::logic_error("no case");
  };
  for (const Order& order : orders) {
    Frame frame;
    // The later fault is put in first, so the answer cannot come from the order in which the frame
    // was changed. Both changes have to work on the same frame without undoing each other; check
    // that when adding a pair.
    find(order.later).change(frame);
    find(order.first).change(frame);
    EXPECT_EQ(frame.audit(), find(order.first).expected) << order.first << " before " << order.later;
  }
  // Within the ledger, entry order decides: a node gone from the tree
  // first in the ledger outranks a later entry's worse fault.
  Frame frame;
  frame.entry("status").cut_h = true;
  frame.ledger.insert(frame.ledger.begin(), make_entry("gone", "Gone", 8, 0.0f));
  EXPECT_EQ(frame.audit(), "gone (not in the tree)");
}

// Runs drawn where their lines belong pass: one run of its own lines,
// continuation lines under the first line, and runs in two windows that
// lie over each other (a child window over its parent).
TEST(ScreenAudit, WrappedRunsDrawnAsTheyWereBrokenPass) {
  struct Row {
    const char* what;
    std::vector<WrapEntry> wraps;
  };
  // The same rectangle as the first run but in window 8. Within one window such an overlap would
  // be reported; across windows one may lie over the other, so it passes.
  WrapEntry elsewhere = drawn_wrap({WrapPiece{0, 2, 60.0f, 300.0f, 35.0f, 32.0f}});
  elsewhere.window = 8;
  // The second row has a run 32.5 px high where two lines of 16 make 32: half a pixel more is
  // still read as two lines. A run of 48 px would be read as three.
  const std::vector<Row> table{
      {"one run", {drawn_wrap({WrapPiece{0, 2, 60.0f, 300.0f, 35.0f, 32.0f}})}},
      {"one run, half a pixel taller", {drawn_wrap({WrapPiece{0, 2, 60.0f, 300.0f, 35.0f, 32.5f}})}},
      {"two runs, one below the other",
       {drawn_wrap({WrapPiece{0, 1, 60.0f, 300.0f, 35.0f, 16.0f}, WrapPiece{1, 1, 60.0f, 316.0f, 28.0f, 16.0f}})}},
      {"runs in two windows", {drawn_wrap({WrapPiece{0, 2, 60.0f, 300.0f, 35.0f, 32.0f}}), elsewhere}},
  };
  for (const Row& row : table) {
    Frame frame;
    frame.wraps = row.wraps;
    EXPECT_EQ(frame.audit(), "") << row.what;
  }
}

TEST(ScreenAudit, TooltipsUpToFortyEmPlusOnePixelPass) {
  // The last field passed to TooltipEntry is the em, here 10 px, so forty em are 400 px and one
  // more pixel is allowed: 401 passes and 401.5 does not. Starting at x = 10 the widest one ends
  // at 412, far from the window's edge, so the other tooltip check stays out of it.
  const std::vector<std::pair<float, bool>> table{{400.0f, true}, {401.0f, true}, {401.5f, false}, {402.0f, false}};
  for (const auto& [width, passes] : table) {
    Frame frame;
    frame.tooltips.push_back(TooltipEntry{"strip.undo", "", 10.0f, 0.0f, width, 0.0f, 10.0f});
    EXPECT_EQ(frame.audit().empty(), passes) << width;
  }
}

TEST(ScreenAudit, AnEllipsisNeedsTheWholeTextInTheDescription) {
  struct Row {
    std::string text;
    std::string description;
    bool passes;
  };
  // What stands before the ellipsis is looked for in the description: "Rea" begins "Ready to cut"
  // and passes, while "Waiting" does not contain it. A lone ellipsis and a text without one have
  // nothing to be completed and pass with an empty description.
  const std::vector<Row> table{{"Rea\xE2\x80\xA6", "Ready to cut", true},
                               {"Rea\xE2\x80\xA6", "Waiting", false},
                               {"\xE2\x80\xA6", "", true},
                               {"Ready", "", true}};
  for (const Row& row : table) {
    Frame frame;
    frame.node("status").text_fit = TextFit::ellipsis;
    frame.node("status").description = row.description;
    // Value and entry get the same text, so the check of what the tree says cannot answer in place
    // of the one about the ellipsis.
    frame.node("status").value = row.text;
    frame.entry("status").text = row.text;
    const std::string answer = frame.audit();
    EXPECT_EQ(answer.empty(), row.passes) << row.text << " / " << row.description << ": " << answer;
    if (!row.passes) EXPECT_EQ(answer, finding_text(Finding::ellipsis_alone, {"status"}));
  }
}

TEST(ScreenAudit, LinesBreakAtBlanksAndWordBreaksOrAnywhereInAWordTooLongForALine) {
  struct Row {
    std::string text;
    std::vector<TextLine> lines;
    float width;
    std::string expected;
  };
  // Widths follow from 7 px a byte. The first text has 16 bytes, 112 px, more than the 60 px
  // limit, so it may break at 8; "alpha" has 35 px and fits in 100, so a break at 3 is a fault. In
  // "alpha_beta_gamma" the whole is too wide for 80, but the piece with "beta" fits and may not be
  // split at 8.
  const std::vector<Row> table{
      // A word wider than every line may break anywhere.
      {"abcdefghijklmnop", {{0, 8}, {8, 16}}, 60.0f, ""},
      // A word that fits a line may not break inside.
      {"alpha beta", {{0, 3}, {3, 10}}, 100.0f, finding_text(Finding::broken_mid_word, {"alpha", "alpha beta"})},
      // A long name may break just after "_" or "-".
      {"alpha_beta_gamma", {{0, 6}, {6, 16}}, 80.0f, ""},
      {"alpha-beta-gamma", {{0, 6}, {6, 16}}, 80.0f, ""},
      // ... but not inside a piece between them that fits.
      {"alpha_beta_gamma", {{0, 8}, {8, 16}}, 80.0f,
       finding_text(Finding::broken_mid_word, {"alpha_beta_gamma", "alpha_beta_gamma"})},
      // After "/" a path may break anywhere.
      {"a/bc", {{0, 2}, {2, 4}}, 20.0f, ""},
      // A blank between the lines or at the next line's start is a break.
      {"alpha beta", {{0, 5}, {6, 10}}, 40.0f, ""},
      {"alpha beta", {{0, 5}, {5, 10}}, 40.0f, ""},
      // The quoted text is the whole text's first 60 bytes.
      {"ab " + std::string(70, 'x'), {{0, 1}, {1, 73}}, 600.0f,
       finding_text(Finding::broken_mid_word, {"ab", "ab " + std::string(57, 'x')})},
  };
  for (const Row& row : table) {
    Frame frame;
    // The parentheses matter: they make as many limits as there are lines, all of the row's width.
    // Braces would be read as a list of two numbers.
    frame.wraps.push_back(WrapEntry{row.text, row.lines, std::vector<float>(row.lines.size(), row.width)});
    EXPECT_EQ(frame.audit(), row.expected) << row.text;
  }
}

TEST(ScreenAudit, AShortLineMayRunAsWideAsOneW) {
  Frame frame;
  // One-byte lines of 7 px, the width of "W", in a 5 px limit pass, and a
  // word wider than the limit may break anywhere.
  frame.wraps.push_back(WrapEntry{"ab", {{0, 1}, {1, 2}}, {5.0f, 5.0f}});
  EXPECT_EQ(frame.audit(), "");
  // Five bytes are 35 px on a single line with a limit of 5. The allowance for the width of one
  // "W" is 7 px, so it does not cover this line, although the word could have been broken.
  frame.wraps[0] = WrapEntry{"abcde", {{0, 5}}, {5.0f}};
  EXPECT_EQ(frame.audit(), finding_text(Finding::wrapped_wider, {"abcde", "5"}));
}

// A caption drawn in a smaller face is broken by that face's widths: judged
// in the frame's own face its lines would look too wide, and a line too wide
// in its own face is still found.
TEST(ScreenAudit, AWrappedTextIsJudgedInTheFaceItWasDrawnIn) {
  struct Row {
    float font_size;  // 0: the frame's own face, 7 px a byte
    float limit;
    std::string expected;
  };
  // The text has ten bytes, 70 px in the frame's own face, too wide for 60. At size 10 it passes
  // at 60 and fails at 45, so its width there lies between the two; the last row shows that a
  // smaller face does not switch the check off.
  const std::vector<Row> table{
      {0.0f, 60.0f, finding_text(Finding::wrapped_wider, {"alpha beta", "60"})},
      {10.0f, 60.0f, ""},
      {10.0f, 45.0f, finding_text(Finding::wrapped_wider, {"alpha beta", "45"})},
  };
  for (const Row& row : table) {
    Frame frame;
    WrapEntry wrap{"alpha beta", {{0, 10}}, {row.limit}};
    wrap.font_size = row.font_size;
    frame.wraps.push_back(wrap);
    EXPECT_EQ(frame.audit(), row.expected) << row.font_size << " " << row.limit;
  }
}

TEST(ScreenAudit, ALineStartingPastItsTextIsLeftAlone) {
  Frame frame;
  // The second line claims bytes 9 to 12 of a text that has two. There is nothing to measure or
  // quote at that place, so the audit passes over the line instead of reporting it.
  frame.wraps.push_back(WrapEntry{"ab", {{0, 2}, {9, 12}}, {100.0f, 100.0f}});
  EXPECT_EQ(frame.audit(), "");
}

TEST(ScreenAudit, TooNarrowMeansNarrowerThanTheTextOrSixEm) {
  struct Row {
    std::string text;
    float w;
    float h;
    bool passes;
  };
  // "Angle: 41.00" is 84 px, past 6 em (42 px): 6 em decides.
  const std::vector<Row> table{{"Angle: 41.00", 41.5f, 20.0f, true},
                               {"Angle: 41.00", 41.4f, 20.0f, false},
                               {"Angle: 41.00", 200.0f, 0.0f, false},
                               {"Undo", 27.5f, 20.0f, true},
                               {"Undo", 27.4f, 20.0f, false}};
  for (const Row& row : table) {
    Frame frame;
    // The text also picks the entry to resize. Both are texts that the standard frame draws
    // already, so no node has to be changed to match.
    LedgerEntry& entry = row.text == "Undo" ? frame.entry("strip.undo") : frame.entry("inspector.angle");
    entry.w = row.w;
    entry.h = row.h;
    EXPECT_EQ(frame.audit().empty(), row.passes) << row.text << " " << row.w << "x" << row.h;
  }
}

TEST(ScreenAudit, ACodeShapedWordIsForTechnicalNodesOnly) {
  struct Row {
    Role role;
    std::string text;
    bool passes;
  };
  // The rows mark out the shape: small letters joined by "_" or "." count as code, even inside a
  // sentence. A capital, as in "Crown_Main", or a "_" at the end takes a word out of it. A
  // technical node may show such words, so the role alone turns the answer round.
  const std::vector<Row> table{{Role::technical, "plan.tier_name", true},
                               {Role::status, "plan.tier_name", false},
                               {Role::technical, "read_only", true},
                               {Role::status, "read_only", false},
                               {Role::status, "see file_name here", false},
                               {Role::status, "Crown_Main", true},
                               {Role::status, "snake_case_", true},
                               {Role::status, "Two words", true}};
  for (const Row& row : table) {
    Frame frame;
    frame.node("status").role = row.role;
    // The tree's value follows the drawn text, so the two agree and the audit gets as far as
    // judging the shape of the words.
    frame.node("status").value = row.text;
    frame.entry("status").text = row.text;
    const std::string answer = frame.audit();
    EXPECT_EQ(answer.empty(), row.passes) << row.text << ": " << answer;
    if (!row.passes) EXPECT_EQ(answer, finding_text(Finding::shows_code, {"status", row.text}));
  }
}

TEST(ScreenAudit, PanesBeneathTheChosenStudioAreHiddenOnPurposeOtherWindowsCover) {
  struct Covering {
    const char* window;
    bool finding;
  };
  // A longer title after "Optical Lab" is still recognised, but "##RoughLive3DViewport" with one
  // more letter is not, so these names are not all matched in the same way. "Optics" shows that a
  // similar beginning is not enough. Add a row here when a studio's window gets a new title.
  const Covering table[] = {{"Optical Lab  \xE2\x80\x94  Judges & Angle Optimizer", false},
                            {"Cut Studio", false},
                            {"Bench Mode", false},
                            {"Rough Studio", false},
                            {"Pattern Library", false},
                            {"##RoughLive3DViewport", false},
                            {"##RoughLive3DViewportX", true},
                            {"Covering probe", true},
                            {"##WelcomeHub", true},
                            {"##CommandPalette", true},
                            {"Optics", true}};
  for (const Covering& c : table) {
    Frame f;
    f.entry("inspector.angle").covered_by = c.window;
    const std::string expected = c.finding ? "inspector.angle (covered by " + std::string(c.window) + ")" : "";
    EXPECT_EQ(f.audit(), expected) << c.window;
  }
}

TEST(ScreenAudit, ACutAtTheBottomPassesOnlyInAPanelThatScrolls) {
  Frame frame;
  frame.entry("status").cut_v = true;
  // The same cut is judged twice and just this flag changes. In a panel that scrolls, the rest of
  // the line can be reached; in one that does not, the text is lost.
  frame.entry("status").window_scrolls = true;
  EXPECT_EQ(frame.audit(), "");
  frame.entry("status").window_scrolls = false;
  EXPECT_EQ(frame.audit(), "status (cut off at the panel's top or bottom)");
}

TEST(ScreenAudit, ADisabledButtonThatOffersInvokeIsAFault) {
  // Undo offering nothing is drawn disabled; drawn enabled it is a fault.
  Frame frame;
  // Without an action the button has nothing to offer, so the ledger must say disabled to match.
  // The drawn state is then switched back on while the tree stays the same, and the disagreement
  // is reported.
  frame.node("strip.undo").actions.clear();
  frame.entry("strip.undo").enabled = false;
  EXPECT_EQ(frame.audit(), "");
  frame.entry("strip.undo").enabled = true;
  EXPECT_EQ(frame.audit(), "strip.undo (enabled on screen)");
}

TEST(ScreenAudit, ARefusedValueQuotedBeneathAndShownPasses) {
  Frame frame;
  refused(frame);
  // The quote's y of 62 places it beneath the field. Moved up to 40 it still exists and still has
  // the right text, but it no longer counts, and the answer is the same as if it were missing.
  frame.ledger.push_back(invalid_quote());
  EXPECT_EQ(frame.audit(), "");
  // A quote above the field's bottom is not beneath it.
  frame.ledger.back().y = 40.0f;
  EXPECT_EQ(frame.audit(), finding_text(Finding::invalid_unquoted, {"inspector.angle"}));
}

TEST(ScreenAudit, MenuItemsOutsideTheStripKeepTheirOwnFocus) {
  Frame frame;
  frame.tree.root.children.push_back(make_node("menu.file.open", Role::menu_item, "Open", "", {ActionKind::invoke}));
  frame.ledger.push_back(make_entry("menu.file.open", "Open", 40, 130.0f));
  frame.tree.focus = "inspector.angle";
  frame.ring_on("inspector.angle");
  // ImGui's focus is on the menu item and the model's is on the field, which elsewhere is a fault.
  // The item lies outside the strip, so its focus is its own affair. The ring on the field is
  // needed because the model's focus is still checked.
  frame.nav_focus = 40;
  EXPECT_EQ(frame.audit(), "");
  // With no model focus there is nothing to disagree with.
  frame.nav_focus = 3;
  // Item 3 is the Undo button, whose focus would be compared with the model's. Clearing the
  // model's focus leaves nothing to compare it with.
  frame.tree.focus.clear();
  EXPECT_EQ(frame.audit(), "");
}

TEST(ScreenAudit, TheOfferedWalkSkipsCollapsedNodesAndMenus) {
  for (const bool collapsed : {true, false}) {
    Frame frame;
    // The new field offers an action and has no entry, so it is reported as offered but not drawn.
    // Collapsing its parent hides it rightly, and the same tree then passes.
    frame.node("inspector").children.push_back(
        make_node("inspector.depth", Role::numeric_field, "Depth", "1.00", {ActionKind::set_value}));
    if (collapsed) frame.node("inspector").states.push_back(State::collapsed);
    EXPECT_EQ(frame.audit().empty(), collapsed);
  }
}

TEST(ScreenAudit, BannerClearOfTheStonePasses) {
  Frame frame;
  viewport_with_banner(frame, 500.0f);  // its top at the stone's bottom
  EXPECT_EQ(frame.audit(), "");
}

TEST(ItemWithoutNode, ItemsTheLedgerKnowsOrThatAreExemptPass) {
  // The first argument of the function tested holds the ids that the ledger knows, here just 5.
  // Item 6 passes as an entry of a drop-down, and item 7 passes while it is in view and has no
  // label.
  std::vector<DrawnItem> items{{5, "Known", "Inspector"}, {6, "Combo", "Inspector"}, {7, "", "Inspector"}};
  items[1].in_combo = true;  // a drop-down's own entries
  EXPECT_EQ(item_without_node({5}, items), "");
  // Clipping alone would make the unlabelled item reportable, as the scrolled_without_node case
  // shows. Being not navigable as well, it cannot be reached by keyboard and stays exempt.
  items[2].clipped = true;
  items[2].navigable = false;
  EXPECT_EQ(item_without_node({5}, items), "");
  // Once it no longer belongs to a drop-down, item 6 is an ordinary labelled item with an id that
  // is not in the set, so it is reported with its label and window.
  items[1].in_combo = false;
  EXPECT_EQ(item_without_node({5}, items), "\"Combo\" in Inspector (drawn without a semantic node)");
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
