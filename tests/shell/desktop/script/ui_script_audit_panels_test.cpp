// The screen audit's checks of particular panels over small synthetic
// frames: each case adds one panel's nodes and entries to a frame that
// passes, so the answer is known exactly; panels not drawn yet (the live
// facet header, the mast values, the highlighted candidates) are judged here
// alone until they are.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop/script/audit_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Adds `node` under `parent` and, unless `y` is negative, an entry that
// names it, drawn where the generic checks find nothing to say.
LedgerEntry& add(Frame& f, std::string_view parent, Node node, float y = 130.0f) {
  // The id and the name are copied before the node is moved into the tree, because the entry made
  // afterwards still needs both. A node without a name takes its id as its name, and the same
  // string becomes the entry's text, so tree and ledger agree until the case changes one of them.
  // A row made with the name "" and the id split_row(1) therefore carries that id in both places.
  const std::string id = node.id;
  const std::string name = node.name.empty() ? id : node.name;
  node.name = name;
  // The parent is looked up by id, so it has to be in the tree first: cases add a panel before its
  // rows, and the viewport before its status strip.
  f.node(parent).children.push_back(std::move(node));
  LedgerEntry entry = make_entry(id, name, 0, y);
  entry.names_node = true;
  f.ledger.push_back(entry);
  // The reference points into the ledger, and growing a vector can move its elements. The callers
  // here finish with it before they add the next entry; a case that needs two entries should keep
  // that order or look the first one up again.
  return f.ledger.back();
}

// Notes a drawn region instead of a line of text: the entry is a marker with an empty text. No
// node is added, so the caller names one that the tree already holds. make_entry takes just the y,
// which is why x, width and height are set afterwards over its own values.
LedgerEntry& add_region(Frame& f, std::string_view id, float x, float y, float w, float h) {
  LedgerEntry entry = make_entry(std::string(id), "", 0, y);
  entry.marker = true;
  entry.x = x;
  entry.w = w;
  entry.h = h;
  f.ledger.push_back(entry);
  return f.ledger.back();
}

// A split row's id, by a tier id made for the test.
std::string split_row(int n) {
  // The id depends on nothing but the number, so a case can call this again to find a row it added
  // earlier, as the one that empties the vertex range of split_row(1) does.
  return ids::transform_split(base::TierId::from_stable_name("audit", "split-" + std::to_string(n)));
}

// The transform panel: "Further down" states 3 gears, 2 splits and 1 tier
// change, and `gears` gear rows, 2 split rows and 1 change row lie below the
// panel's clip at 500 (no draw data: a row is placed by its own y).
void transform_rows(Frame& f, int gears) {
  // The rows hang under this panel's node, so it is added first. The caller's count changes the
  // gear rows alone and not the sentence: with 3 the two agree, while with 2 the audit reads 3
  // gears from the sentence and finds 2 rows.
  add(f, "window", make_node("transform", Role::panel, "Transform"), 300.0f);
  add(f, "transform", make_node("transform.below", Role::status, "Further down"), 320.0f);
  // The stated counts live in the node's value, and the audit reads the numbers out of this
  // sentence. Its expected answer lists them in the same order: gears, splits, tier changes.
  f.node("transform.below").value = "Further down: 3 more gears, 2 splits and 1 tier change";
  // Each row starts at y = 520, 20 px under the clip at 500, so it lies wholly below. A split or
  // change row also gets the vertex range 0 to 4, which is not empty, and so can stand for a row
  // that drew something; gear rows keep the range make_entry gave them.
  const auto below = [&](std::string id, bool vertices) {
    LedgerEntry& row = add(f, "transform", make_node(std::move(id), Role::row, ""), 520.0f);
    row.clip_bottom = 500.0f;
    if (vertices) {
      row.first_vertex = 0;
      row.end_vertex = 4;
    }
  };
  // Gear ids start at 1 and run up to the count, so the rows have distinct ids. A repeated id
  // would make lookups by id ambiguous.
  for (int i = 1; i <= gears; ++i) below(ids::transform_ranking_row(static_cast<std::uint64_t>(i)), false);
  below(split_row(1), true);
  below(split_row(2), true);
  below(ids::transform_change(1), true);
  // Above the clip: not counted.
  LedgerEntry& shown = add(f, "transform", make_node(split_row(3), Role::row, ""), 400.0f);
  // This third split row spans 400 to 420, above the clip at 500. It has a filled vertex range
  // like the others, so a count that went by drawn vertices instead of by place would give 3
  // splits and break the agreement with the stated 2.
  shown.clip_bottom = 500.0f;
  shown.first_vertex = 0;
  shown.end_vertex = 4;
}

// Builds the button that must stay in view, with the share of it that shows as the one thing that
// varies. The cases fix the limit from both sides: 0.99 passes and 0.98 is reported as out of
// view.
void live_facet_commit(Frame& f, float visible) {
  add(f, "window", make_node("live-facet", Role::panel, "Live facet"), 300.0f);
  Node commit = make_node("live-facet.commit", Role::button, "Cut", "", {ActionKind::invoke});
  add(f, "live-facet", std::move(commit), 330.0f).visible_fraction = visible;
}

// A choice marked as one, drawn at 10,130 200x20.
LedgerEntry& choice(Frame& f, std::vector<State> states) {
  // The states are the caller's to choose, because the checks treat a chosen, a focused and a
  // plain choice differently. Without draw data a chosen one is reported for its missing mark,
  // while one not chosen passes.
  Node node = make_node("viewport.mode.gem", Role::button, "Gem", "", {ActionKind::invoke}, std::move(states));
  LedgerEntry& entry = add(f, "window", std::move(node));
  // This mark is what makes the entry a choice to the audit; the id and the button role are not
  // enough to say so in the ledger.
  entry.mark = "choice";
  return entry;
}

// A focused choice, not chosen, filled green where it is drawn.
void focused_in_stray_fill(Frame& f, DrawFrame& draw) {
  // The green box runs from 10,130 to 210,150, exactly the choice's own rectangle, so the fill
  // belongs to this choice and to nothing beside it. The colour is opaque green in ImGui's default
  // packing, where alpha is the highest byte and red the lowest.
  LedgerEntry& entry = choice(f, {State::focused});
  ImDrawList& list = draw.list();
  DrawFrame::command(list, ImVec4(0.0f, 0.0f, 1280.0f, 800.0f), box(10.0f, 130.0f, 210.0f, 150.0f), 0xFF00FF00u);
  // Entry and frame keep plain pointers into the DrawFrame, so it has to be alive when the audit
  // runs. The tests declare both in the same scope for that reason.
  entry.draw_list = &list;
  f.draw_data = &draw.data;
}

// The presentation view open over a 1280x800 window, its Gem view filling it.
void presentation(Frame& f) {
  // The window node gets no ledger entry, but the Gem view gets a region of the full window size.
  // That region must stay the last thing added: two cases reach it through the end of the ledger,
  // one to remove it and one to narrow it to 1000 px.
  f.tree.root.children.push_back(make_node("window.presentation", Role::window, "Presentation"));
  f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
  add_region(f, "viewport", 0.0f, 0.0f, 1280.0f, 800.0f);
}

void stone(Frame& f, DrawFrame& draw, float left, float bottom) {
  // The stone is one textured box over the right and upper part of the window, from `left` to 1280
  // and from 0 to `bottom`. Its vertex colour is opaque white, which leaves a texture's colours as
  // they are. A left of 10 leaves a bare column 10 px wide; a bottom of 770 leaves a bare band 30
  // px high.
  DrawFrame::command(draw.list(), ImVec4(0.0f, 0.0f, 1280.0f, 800.0f), box(left, 0.0f, 1280.0f, bottom), 0xFFFFFFFFu,
                     ImTextureRef(ImTextureID(7)));
  f.draw_data = &draw.data;
}

void status_strip(Frame& f) {
  // Call this after presentation(), since the strip becomes a child of the viewport node made
  // there. Starting at 770 with a height of 30 it ends at 800, the window's bottom edge, which is
  // why a stone that stops at 770 then passes.
  Node strip = make_node("viewport.status", Role::status, "Status");
  add(f, "viewport", std::move(strip), 770.0f).h = 30.0f;
}

// One change to a passing frame and the exact answer it must give. An empty answer means that the
// audit finds nothing. The change also receives the DrawFrame, because checks of fills, rings and
// marks read drawn vertices and not just the ledger.
struct PanelCase {
  const char* name;
  std::function<void(Frame&, DrawFrame&)> change;
  std::string expected;
};

const std::vector<PanelCase>& panel_cases() {
  // Built on the first call and then shared by the tests that walk it. The cases hold no state of
  // their own and work on the frame passed in, so running the table twice gives the same frames.
  static const std::vector<PanelCase> table{
      {"transform rows agree with their count", [](Frame& f, DrawFrame&) { transform_rows(f, 3); }, ""},
      {"one gear row fewer", [](Frame& f, DrawFrame&) { transform_rows(f, 2); },
       "transform.below (said 3 gears, 2 splits, 1 tier changes; rows below the clip: 2, 2, 1)"},
      // A row wholly below the clip draws nothing; its noted range is empty,
      // and it still counts by where it lies.
      {"split and change rows that drew nothing below the clip",
       [](Frame& f, DrawFrame&) {
         // The counts agree at first; then one of the two split rows and the change row lose their
         // vertex range. The stated 2 splits and 1 change must still be found, so the answer stays
         // empty.
         transform_rows(f, 3);
         for (LedgerEntry& entry : f.ledger) {
           if (entry.id == split_row(1) || entry.id == ids::transform_change(1)) entry.end_vertex = entry.first_vertex;
         }
       },
       ""},
      {"pinned in view", [](Frame& f, DrawFrame&) { live_facet_commit(f, 0.99f); }, ""},
      {"pinned 98 % in view", [](Frame& f, DrawFrame&) { live_facet_commit(f, 0.98f); },
       "live-facet.commit (pinned, out of view)"},
      {"pinned not drawn",
       [](Frame& f, DrawFrame&) {
         // Removes the button's entry, which live_facet_commit added last, and leaves its node.
         // The actions go too, because a node that offers an action but has no entry is a fault of
         // its own (offered, not drawn) and could answer in place of the pinned check.
         live_facet_commit(f, 1.0f);
         f.ledger.pop_back();
         f.node("live-facet.commit").actions.clear();
       },
       "live-facet.commit (pinned, not drawn)"},
      {"a chosen choice without draw data", [](Frame& f, DrawFrame&) { choice(f, {State::selected}); },
       "viewport.mode.gem (a chosen choice drawn without its mark)"},
      {"a choice not chosen without draw data", [](Frame& f, DrawFrame&) { choice(f, {}); }, ""},
      {"a focused choice in a stray fill", [](Frame& f, DrawFrame& draw) { focused_in_stray_fill(f, draw); },
       "viewport.mode.gem (a focused choice drawn in another fill than a choice not chosen)"},
      {"the same under the pointer, on its edge",
       [](Frame& f, DrawFrame& draw) {
         focused_in_stray_fill(f, draw);
         // The pointer sits on the box's far corner, 210,150, so the edge itself counts as under
         // the pointer. A choice may be filled differently while it is pointed at, so the stray
         // fill is excused.
         f.mouse = ImVec2(210.0f, 150.0f);
       },
       ""},
      {"the stone fills the presentation view",
       [](Frame& f, DrawFrame& draw) {
         presentation(f);
         stone(f, draw, 0.0f, 800.0f);
       },
       ""},
      {"the stone 10 px short of the left edge",
       [](Frame& f, DrawFrame& draw) {
         presentation(f);
         stone(f, draw, 10.0f, 800.0f);
       },
       "viewport (the presentation view's stone does not fill the window: drawn 10,0 to 1280,800)"},
      {"a status strip across the bottom: the stone stops above it",
       [](Frame& f, DrawFrame& draw) {
         presentation(f);
         // The strip comes before the stone to show the cause: its top at 770 is where the stone
         // may stop. The next case draws the same stone without the strip and is reported.
         status_strip(f);
         stone(f, draw, 0.0f, 770.0f);
       },
       ""},
      {"a stone reaching the bottom without the strip there",
       [](Frame& f, DrawFrame& draw) {
         presentation(f);
         stone(f, draw, 0.0f, 770.0f);
       },
       "viewport (the presentation view's stone does not fill the window: drawn 0,0 to 1280,770)"},
      {"no Gem view in the presentation view",
       [](Frame& f, DrawFrame&) {
         presentation(f);
         // Takes the viewport's region out of the ledger but leaves its node in the tree, so the
         // audit sees a presentation view that says it has a Gem view and draws none.
         f.ledger.pop_back();
       },
       "viewport (the presentation view, with no Gem view drawn)"},
      {"a Gem view short of the window",
       [](Frame& f, DrawFrame&) {
         presentation(f);
         // Narrows the region made by presentation() to 1000 of 1280 px. No stone is drawn here,
         // so the answer is about the place of the Gem view and not about its picture.
         f.ledger.back().w = 1000.0f;
       },
       "viewport (the presentation view's Gem view does not fill the window: 0,0 1000x800 in 1280x800)"},
      {"a focusable node left behind the presentation view",
       [](Frame& f, DrawFrame&) {
         presentation(f);
         // The status line can still take the focus although its entry is clipped away. Keyboard
         // users could then land on something that cannot be seen, so the node must stop being
         // focusable while the Gem view fills the window.
         f.node("status").states.push_back(State::focusable);
         for (LedgerEntry& entry : f.ledger) {
           if (entry.id == "status") entry.clipped = true;
         }
       },
       "status (focusable, hidden by the presentation view)"},
      {"bare labels on one tier", [](Frame& f, DrawFrame&) { f.bare_label_tiers = {"Crown mains"}; }, ""},
      {"bare labels on two tiers",
       [](Frame& f, DrawFrame&) { f.bare_label_tiers = {"Crown mains", "Pavilion mains"}; },
       "viewport (bare index labels on 2 tiers: Crown mains, Pavilion mains)"},
      {"a row half behind the heading",
       [](Frame& f, DrawFrame&) { add(f, "window", make_node("facet.a", Role::row, "A")).behind_heading = true; },
       "facet.a (half behind the table's heading)"},
      {"a selected row not tinted",
       [](Frame& f, DrawFrame&) { add(f, "window", make_node("facet.a", Role::row, "A", "", {}, {State::selected})); },
       "facet.a (a row of the selected tier, not tinted)"},
      {"a selected row tinted",
       [](Frame& f, DrawFrame&) {
         // The same selected row as in the case before, now with the mark for the selected tier.
         // The mark alone turns the fault into a pass, so the audit goes by what the drawing code
         // noted, not by the state.
         add(f, "window", make_node("facet.a", Role::row, "A", "", {}, {State::selected})).mark = "selected-tier";
       },
       ""},
      {"a row marked by hue alone",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.a", Role::row, "A", "", {}, {State::replay_step})).mark = "hue-only";
       },
       "facet.a (a selected row marked by hue alone)"},
      {"the current design unmarked",
       [](Frame& f, DrawFrame&) {
         // A selected tree item needs a mark and a marked one needs the selection. This case and
         // the next test the two directions apart, because a check of one direction would miss a
         // mark left on the wrong design.
         add(f, "window", make_node("design.a", Role::tree_item, "Round", "", {}, {State::selected}));
       },
       "design.a (the current design, drawn unmarked)"},
      {"a design marked current that is not",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("design.a", Role::tree_item, "Round")).mark = "current-design";
       },
       "design.a (a design marked current that is not)"},
      {"a scrolled-off row with its bounds kept",
       [](Frame& f, DrawFrame&) {
         // A row scrolled out of its table must drop its bounds, or a reader of the tree would
         // take it to be on screen at y = 600. The entry is clipped as well, so state and ledger
         // agree and the bounds are the single fault.
         Node row = make_node("facet.a", Role::row, "A", "", {}, {State::offscreen});
         row.bounds = {10.0, 600.0, 200.0, 20.0};
         add(f, "window", std::move(row)).clipped = true;
       },
       "facet.a (a scrolled-off row with on-screen bounds)"},
      {"a scrolled-off row without bounds",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.a", Role::row, "A", "", {}, {State::offscreen})).clipped = true;
       },
       ""},
      {"a row's mark against its cut step",
       [](Frame& f, DrawFrame& draw) {
         LedgerEntry& cut = add(f, "window", make_node("facet.a.cut", Role::status, "Cut step"));
         ImDrawList& list = draw.list();
         // The mark spans x 5 to 8 and the cut step's entry starts at x = 10, which gives the 2 px
         // in the answer. The box uses row_mark_colour so that the audit can tell it from other
         // drawing.
         DrawFrame::command(list, ImVec4(0.0f, 0.0f, 1280.0f, 800.0f), box(5.0f, 131.0f, 8.0f, 149.0f),
                            row_mark_colour(false));
         cut.draw_list = &list;
         f.draw_data = &draw.data;
       },
       "facet.a.cut (a row's mark 2 px from its cut step)"},
      {"a label outlined though not selected",
       [](Frame& f, DrawFrame& draw) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         // The label's entry is filled in completely and then copied into the ledger; a change to
         // the local after the push would not reach the audit.
         LedgerEntry label = make_entry("viewport", "96", 0, 130.0f);
         label.marker = true;
         label.mark = "label";
         label.facet = "a";
         label.w = 20.0f;
         ImDrawList& list = draw.list();
         // The outline lies 2 px outside the label on each side: the label covers 10,130 to 30,150
         // and the box 8,128 to 32,152. It is drawn in label_outline, the colour by which the
         // audit knows a selected label.
         DrawFrame::command(list, ImVec4(0.0f, 0.0f, 1280.0f, 800.0f), box(8.0f, 128.0f, 32.0f, 152.0f),
                            label_outline);
         label.draw_list = &list;
         f.ledger.push_back(label);
         f.draw_data = &draw.data;
         // The selection is facet "b" while the outlined label belongs to facet "a", so the
         // outline is on the wrong label. The answer quotes the label's text, 96, and not the
         // facet.
         f.selection_expected = std::set<std::string>{"b"};
       },
       "viewport (a facet label whose mark is not the selection: 96)"},
      {"a selection mark the viewport gave up on",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         add_region(f, "viewport", 0.0f, 0.0f, 10.0f, 10.0f).mark = "selection-missing";
       },
       "viewport (a viewport whose selection mark is not the selection)"},
      {"a meet point without a place",
       [](Frame& f, DrawFrame&) { add(f, "window", make_node("transform.meet", Role::status, "Meet")); },
       "transform.meet (picked, with no place on the stone)"},
      {"a meet point without a ring",
       [](Frame& f, DrawFrame&) {
         // The place is noted as a region, which gets past the check for a missing place shown in
         // the case before. With no draw data there is no ring to find there, so that is what is
         // reported.
         add(f, "window", make_node("transform.meet", Role::status, "Meet"));
         add_region(f, "transform.meet", 100.0f, 100.0f, 8.0f, 8.0f).mark = "meet-ring";
       },
       "transform.meet (picked, with no ring on the stone)"},
      {"the focused node not drawn", [](Frame& f, DrawFrame&) { f.tree.focus = "inspector.depth"; },
       "inspector.depth (focused, not drawn)"},
      {"the focused node without a ring (no draw data)", [](Frame& f, DrawFrame&) { f.tree.focus = "strip.undo"; },
       "strip.undo (focused, with no ring on screen)"},
      {"the focused node covered",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         f.entry("strip.undo").covered_by = "Covering probe";
         f.entry("strip.undo").clipped = true;  // not judged as covered by the generic checks
       },
       "strip.undo (focused, not wholly in view: covered by Covering probe)"},
      {"the focused node beneath the chosen studio's window",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         // The same cover as in the case before but by a studio's window. A chosen studio lies
         // over the panes on purpose, so the focused node beneath it is not asked to be in view.
         f.entry("strip.undo").covered_by = "Cut Studio";
         f.entry("strip.undo").clipped = true;
       },
       ""},
      {"the focused node moved into view by a command",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         // A clipped focused node is normally a fault. Here a command has just moved it and it may
         // not have settled, so moved_by_command lets this frame pass.
         f.entry("strip.undo").clipped = true;
         f.entry("strip.undo").moved_by_command = true;
       },
       ""},
      {"the focused node scrolled away by the user's wheel",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         f.entry("strip.undo").clipped = true;
         f.entry("strip.undo").moved_by_wheel = true;
       },
       ""},
      {"the focused node half out of view, its pane scrolled by the wheel",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         // Half out of view is excused by the wheel as well, provided that the node's window can
         // scroll. window_scrolls is set so that the generic check for a cut at the top or bottom
         // lets the entry through too.
         f.entry("strip.undo").cut_v = true;
         f.entry("strip.undo").window_scrolls = true;
         f.entry("strip.undo").moved_by_wheel = true;
       },
       ""},
      // Only its own window's wheel excuses a place: the wheel turned over
      // another pane leaves this one out of view for no reason of the user's.
      {"the focused node out of view while the wheel scrolled another pane",
       [](Frame& f, DrawFrame&) {
         f.tree.focus = "strip.undo";
         f.entry("strip.undo").clipped = true;
         f.entry("inspector.angle").moved_by_wheel = true;
       },
       "strip.undo (focused, not wholly in view)"},
      {"the focused viewport's place beneath the chosen studio, its pane drawing nothing",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         // Three cases use this place with the same mark and differ in what covers it. A studio
         // excuses the missing ring, no cover at all brings the ring check back, and another
         // window is named as the cover. The mark alone therefore excuses nothing; the covering
         // window has to be a studio.
         LedgerEntry& place = add_region(f, "viewport", 300.0f, 64.0f, 600.0f, 400.0f);
         place.mark = beneath_studio_mark;
         place.covered_by = "Optical Lab";
         f.tree.focus = "viewport";
       },
       ""},
      {"the focused viewport's place uncovered, with no ring",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         add_region(f, "viewport", 300.0f, 64.0f, 600.0f, 400.0f).mark = beneath_studio_mark;
         f.tree.focus = "viewport";
       },
       "viewport (focused, with no ring on screen)"},
      {"the focused viewport's place under a window not a studio",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         LedgerEntry& place = add_region(f, "viewport", 300.0f, 64.0f, 600.0f, 400.0f);
         place.mark = beneath_studio_mark;
         place.covered_by = "Covering probe";
         f.tree.focus = "viewport";
       },
       "viewport (focused, not wholly in view: covered by Covering probe)"},
      {"a menu with a node not drawn",
       [](Frame& f, DrawFrame&) {
         // Neither the bar nor its menu has an entry, yet the answer names menu.file: it is the
         // menu that must be drawn with its node.
         f.tree.root.children.push_back(make_node("menu", Role::menu_bar, "Menu"));
         f.node("menu").children.push_back(make_node("menu.file", Role::menu, "File"));
       },
       "menu.file (a menu with a node, drawn without it)"},
      {"a project tree item not drawn",
       [](Frame& f, DrawFrame&) {
         // One child of the tree is drawn and the other has just its node. Both have the status
         // role and offer no action, so the check for offered but undrawn nodes stays quiet and
         // the tree's own check answers.
         add(f, "window", make_node("project.tree", Role::tree, "Project"));
         add(f, "project.tree", make_node("tier.a", Role::status, "Crown"));
         f.node("project.tree").children.push_back(make_node("design.b", Role::status, "Round"));
       },
       "design.b (\"Round\" in the tree, drawn without its node)"},
      {"a title bar that is not the project's",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("window.project", Role::window, "Round - Korvand"));
         f.window_title = "Korvand";
       },
       "window.project (the title bar reads \"Korvand\", the node \"Round - Korvand\")"},
      {"a viewport that scrolls",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("viewport.view", Role::status, "View")).window_scrolls = true;
       },
       "viewport.view (the viewport scrolls)"},
      {"the replay rows out of the table's view",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         // Scrolled off, with their bounds dropped as they should be.
         const std::vector<State> off{State::replay_step, State::offscreen};
         add(f, "facet.table", make_node("facet.b", Role::row, "B", "", {}, off)).clipped = true;
         add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, off)).clipped = true;
         // Marks the last two entries, which are the two rows just added. The answer names facet.a
         // although facet.b comes first in both tree and ledger, so the row named here is not
         // simply the first one added.
         f.ledger.back().mark = f.ledger[f.ledger.size() - 2].mark = "replay";
       },
       "facet.a (a replay row, out of the table's view)"},
      {"the selected rows scrolled out of the table's view by the user's wheel",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         const std::vector<State> off{State::selected, State::offscreen};
         LedgerEntry& row = add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, off));
         row.clipped = true;
         // The wheel flag is on the row itself, so the user scrolled it away and it may stay out
         // of view. The next case sets the same flag on inspector.angle instead, and the row is
         // reported.
         row.moved_by_wheel = true;
         row.mark = "selected-tier";
       },
       ""},
      {"the selected rows out of the table's view, the wheel turned elsewhere",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         const std::vector<State> off{State::selected, State::offscreen};
         LedgerEntry& row = add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, off));
         row.clipped = true;
         row.mark = "selected-tier";
         f.entry("inspector.angle").moved_by_wheel = true;
       },
       "facet.a (a selected row, out of the table's view)"},
      {"the mast's values out of view",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("live-facet", Role::panel, "Live facet"));
         Node commit = make_node("live-facet.lock.1", Role::status, "Lock");
         add(f, "live-facet", std::move(commit));
         add(f, "live-facet", make_node("live-facet.angle", Role::status, "Angle")).clipped = true;
       },
       "live-facet.angle (the mast's values, out of view)"},
      {"a header taking most of the Inspector",
       [](Frame& f, DrawFrame&) {
         // The percentage can be traced: the Inspector is 100 px high, and the header runs from 0
         // to the bottom of its Cancel button at 70 + 20 = 90. That is 90 of 100 px, so too little
         // is left for the rest of the pane.
         add_region(f, "inspector", 0.0f, 0.0f, 400.0f, 100.0f);
         add(f, "window", make_node("live-facet", Role::panel, "Live facet"), 0.0f);
         add(f, "live-facet", make_node("live-facet.cancel", Role::button, "Cancel", "", {ActionKind::invoke}), 70.0f);
       },
       "live-facet (the header takes 90% of the Inspector)"},
      {"the newest notice below the header",
       [](Frame& f, DrawFrame&) {
         add_region(f, "inspector", 0.0f, 0.0f, 400.0f, 400.0f);
         add(f, "window", make_node("live-facet", Role::panel, "Live facet"), 0.0f);
         // The notice lies at 300 to 320, far below the header's panel entry at 0 to 20, though
         // still inside the Inspector's 400 px. Being in view is thus not enough for the newest
         // notice.
         add(f, "live-facet", make_node("live-facet.notice", Role::status, "Notice"), 300.0f);
       },
       "live-facet.notice (the newest notice, not in the header)"},
      {"labels on, none drawn and none said",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         f.node("viewport").children.push_back(make_node("viewport.labels", Role::status, "Labels", "on"));
         // The region says that there were labels to place, yet no entry is marked "label" and no
         // node says that none fits. One of the two has to be there while labels are on.
         add_region(f, "viewport", 0.0f, 0.0f, 10.0f, 10.0f).mark = "label-candidates";
       },
       "viewport.labels (on, but no facet label drawn)"},
      {"a focused chosen choice in a stray fill",
       [](Frame& f, DrawFrame& draw) {
         focused_in_stray_fill(f, draw);
         // The choice becomes chosen after it was drawn. The underline then has to be added, or
         // the answer would be the missing mark of a chosen choice and the fill would not be
         // reached. It goes into the list that already holds the green box, where the entry's
         // pointer leads.
         f.node("viewport.mode.gem").states.push_back(State::selected);
         // Marked as chosen: an underline across the whole choice.
         DrawFrame::command(draw.lists.back().operator*(), ImVec4(0.0f, 0.0f, 1280.0f, 800.0f),
                            box(10.0f, 130.0f, 210.0f, 150.0f), choice_underline_colour());
       },
       "viewport.mode.gem (a focused chosen choice drawn without the chosen fill)"},
      {"the viewport focused in the presentation view without a ring",
       [](Frame& f, DrawFrame&) {
         presentation(f);
         f.tree.focus = "viewport";
       },
       "viewport (focused, but no focus ring drawn)"},
      {"a Gem view filling the window without the presentation view",
       [](Frame& f, DrawFrame&) {
         // There is no window.presentation node here, yet the answer is the same as with one: a
         // Gem view of the full 1280x800 is enough for the audit to treat what lies behind it as
         // hidden.
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         add_region(f, "viewport", 0.0f, 0.0f, 1280.0f, 800.0f);
         f.node("status").states.push_back(State::focusable);
         f.entry("status").clipped = true;
       },
       "status (focusable, hidden by the presentation view)"},
      {"labels drawn while saying none fits",
       [](Frame& f, DrawFrame&) {
         f.tree.root.children.push_back(make_node("viewport", Role::viewport, "Gem view"));
         f.node("viewport").children.push_back(make_node("viewport.labels", Role::status, "Labels", "on"));
         add_region(f, "viewport", 0.0f, 0.0f, 10.0f, 10.0f).mark = "label-candidates";
         // A label is drawn while the node below claims that none fits. The two statements exclude
         // each other, so this is the reverse of the case with neither.
         add_region(f, "viewport", 50.0f, 50.0f, 10.0f, 10.0f).mark = "label";
         add(f, "viewport", make_node("viewport.labels.none", Role::status, "No label fits"));
       },
       "viewport.labels.none (says no label fits, but labels are drawn)"},
      {"a highlighted candidate the notice does not name",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("live-facet.notice", Role::status, "Notice", "Highlighted: Meet A"));
         // The candidate's node is put in the tree directly and not through add(), so it has no
         // entry. The notice names Meet A and the node's value is Meet B; that mismatch is
         // reported before the missing drawing, which the next case brings out by making the names
         // agree.
         f.node("window").children.push_back(
             make_node("live-facet.candidate.1", Role::status, "", "Meet B", {}, {State::selected}));
       },
       "live-facet.candidate.1 (highlighted, but Status names Highlighted: Meet A)"},
      {"a highlighted candidate not drawn",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("live-facet.notice", Role::status, "Notice", "Highlighted: Meet A"));
         f.node("window").children.push_back(
             make_node("live-facet.candidate.1", Role::status, "", "Meet A", {}, {State::selected}));
       },
       "live-facet.candidate.1 (highlighted, not drawn)"},
      {"a candidate under the highlighted ring's label",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("live-facet.notice", Role::status, "Notice", "Highlighted: Meet A"));
         f.node("window").children.push_back(
             make_node("live-facet.candidate.1", Role::status, "", "Meet A", {}, {State::selected}));
         f.node("window").children.push_back(make_node("live-facet.candidate.2", Role::status, "", "Meet B"));
         add_region(f, "live-facet.candidate.1", 100.0f, 400.0f, 10.0f, 10.0f);
         // The highlighted ring's label covers 300,400 to 360,420 and the second candidate 340,405
         // to 350,415, so it lies entirely under the label. The first candidate's own ring is far
         // to the left at 100 and plays no part in this.
         add_region(f, "live-facet.candidate.1", 300.0f, 400.0f, 60.0f, 20.0f).mark = "ring-label";
         add_region(f, "live-facet.candidate.2", 340.0f, 405.0f, 10.0f, 10.0f);
       },
       "live-facet.candidate.2 (under the highlighted label)"},
      {"the selected rows out of the table's view",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         const std::vector<State> off{State::selected, State::offscreen};
         add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, off)).clipped = true;
         f.ledger.back().mark = "selected-tier";
       },
       "facet.a (a selected row, out of the table's view)"},
      {"the selected rows in view beneath the chosen studio's window",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         // The row is in view and marked, so its cover is the one thing left to judge. A studio is
         // excused, while the next case gets the generic answer for a covered entry.
         add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, {State::selected})).covered_by =
             "Cut Studio";
         f.ledger.back().mark = "selected-tier";
       },
       ""},
      {"the selected rows in view beneath another window",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("facet.table", Role::table, "Facets"));
         add(f, "facet.table", make_node("facet.a", Role::row, "A", "", {}, {State::selected})).covered_by =
             "Covering probe";
         f.ledger.back().mark = "selected-tier";
       },
       "facet.a (covered by Covering probe)"},
      {"two candidates highlighted",
       [](Frame& f, DrawFrame&) {
         add(f, "window", make_node("live-facet.notice", Role::status, "Notice", "Highlighted: Meet A"));
         f.node("window").children.push_back(make_node("live-facet.candidate.1", Role::status, "", "Meet A", {}, {State::selected}));
         // Both nodes carry the selected state, so the answer gives their number and the shared id
         // prefix instead of blaming one of them. The count is settled before the audit asks
         // whether they are drawn, as neither has an entry.
         f.node("window").children.push_back(make_node("live-facet.candidate.2", Role::status, "", "Meet B", {}, {State::selected}));
       },
       "live-facet.candidate (2 highlighted, not one)"},
  };
  return table;
}

TEST(ScreenAuditPanels, EachDisagreementGivesItsOwnWords) {
  for (const PanelCase& c : panel_cases()) {
    // Frame and DrawFrame are made anew for each case, so no change leaks into the next. They also
    // share a scope because the frame may point into the DrawFrame until the audit is done.
    Frame frame;
    DrawFrame draw;
    c.change(frame, draw);
    EXPECT_EQ(frame.audit(), c.expected) << c.name;
  }
}

TEST(ScreenAuditPanels, TheListOfHookedItemsNeverChangesTheAnswer) {
  for (const PanelCase& c : panel_cases()) {
    Frame frame;
    DrawFrame draw;
    c.change(frame, draw);
    // The same frame is audited twice, first without and then with a stream to write to. Comparing
    // the two answers also covers the cases that are reported; what was written is left to the
    // next test.
    const std::string quiet = frame.audit();
    std::ostringstream listed;
    frame.ledger_debug = &listed;
    EXPECT_EQ(frame.audit(), quiet) << c.name;
  }
}

TEST(ScreenAuditPanels, TheListOfHookedItemsNamesEachItem) {
  Frame frame;
  // Ids 2 and 3 are those of the Angle field and the Undo button in the standard frame, so both
  // items have entries and the audit still passes. The second item is a copy and keeps the first
  // one's window.
  DrawnItem plain;
  plain.id = 2;
  plain.window = "Workstation";
  plain.label = "Angle";
  DrawnItem undo = plain;
  undo.id = 3;
  undo.label = "Undo";
  frame.items = {plain, undo};
  std::ostringstream listed;
  frame.ledger_debug = &listed;
  EXPECT_EQ(frame.audit(), "");
  // The header counts the four entries of the untouched frame and the two items set here; then one
  // line follows for each item, window before label, in the order of the list.
  EXPECT_EQ(listed.str(), "ledger 4 items 2\n  Workstation | Angle\n  Workstation | Undo\n");
}

TEST(ScreenAuditPanels, TheListIsAskedForByASetNonEmptyVariable) {
  const char* before = std::getenv("ORVEL_UI_LEDGER_DEBUG");
  // The value is copied because setenv may overwrite the memory that getenv pointed to. Afterwards
  // `before` serves just to tell a variable that was unset from one that was empty.
  const std::string kept = before != nullptr ? before : "";
  // "0" asks for the list as well: it counts that the variable has some text, not what the text
  // says. Unset and empty both mean no.
  const std::vector<std::pair<const char*, bool>> table{{nullptr, false}, {"", false}, {"1", true}, {"0", true}};
  for (const auto& [value, asked] : table) {
    if (value == nullptr) unsetenv("ORVEL_UI_LEDGER_DEBUG");
    else setenv("ORVEL_UI_LEDGER_DEBUG", value, 1);
    EXPECT_EQ(ledger_debug_requested(), asked) << (value != nullptr ? value : "(unset)");
  }
  // The environment belongs to the whole process, so the old state is put back for later tests.
  // The checks above are EXPECT and not ASSERT, so a failed one does not skip this step.
  if (before != nullptr) setenv("ORVEL_UI_LEDGER_DEBUG", kept.c_str(), 1);
  else unsetenv("ORVEL_UI_LEDGER_DEBUG");
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
