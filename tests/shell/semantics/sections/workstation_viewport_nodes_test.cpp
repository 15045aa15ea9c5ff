// The viewport's own nodes: the marked selection, Replay, the standard
// views and their commands, projection, display mode, labels and the
// toolbar's overflow, with a reviewed text form on the starter project.

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/semantics/model/workstation_model.hpp"
#include "live_facet_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Checks the nodes the model places under the viewport panel: each test builds a Workstation,
// reports what the viewport is showing, and reads the resulting tree. The snapshot lands in the
// caller's `keep`, and the nodes under inspection live inside it, so they are good only until
// `keep` is filled again. Small helpers compare states, child ids and bindings, while two reviewed
// text files cover the panel as a whole. Tests that run a command dispatch it with the kept
// snapshot's generation and then take the queued viewport requests to see what it asked for.
ViewportState vpn_state(bool gem_available, bool gem_mode) {
  return testing::reported_viewport(gem_available, gem_mode);
}

// The viewport panel of a sound frame; the snapshot is kept alive in `keep`.
const Node& vpn_panel(WorkstationModel& model, std::shared_ptr<const TreeSnapshot>& keep) {
  keep = testing::expect_sound_tree(model);
  // Returned when there is no panel, so that callers still get a valid reference and go on to
  // their own assertions. It is static because the reference outlives the call.
  static const Node none;
  if (keep == nullptr) return none;
  const Node* panel = testing::find_node(keep->root, "viewport");
  EXPECT_NE(panel, nullptr);
  return panel == nullptr ? none : *panel;
}

bool vpn_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// Copies the ids of the direct children in tree order. The copies stay usable after the snapshot
// is replaced, and deeper nodes, such as items moved under More, do not appear.
std::vector<std::string> vpn_child_ids(const Node& node) {
  std::vector<std::string> ids;
  for (const Node& child : node.children) ids.push_back(child.id);
  return ids;
}

// True when at least one binding matches on all three values and is not typed. A typed binding is
// passed over even if its kind, command and argument agree, so this helper suits buttons with a
// fixed argument.
bool vpn_bound(const Node& node, ActionKind kind, std::string_view command, std::string_view argument) {
  return std::any_of(node.bindings.begin(), node.bindings.end(), [&](const Binding& binding) {
    return binding.kind == kind && binding.command == command && binding.argument == argument && !binding.typed;
  });
}

// The lines of the frame's text form from the viewport panel to its last
// descendant.
std::string vpn_viewport_text(const TreeSnapshot& snapshot) {
  std::istringstream lines(normalize(snapshot));
  std::string out;
  // npos means the panel's line has not been reached yet; afterwards this holds the panel's
  // indentation.
  std::size_t depth = std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (depth == std::string::npos) {
      // The nine characters include the bar that ends the id, so a line for "viewport.view.crown"
      // or another longer id is not mistaken for the panel.
      if (line.compare(indent, 9, "viewport|") == 0) depth = indent;
      else continue;
    } else if (indent <= depth) {
      // A line indented no deeper than the panel is outside its subtree. With the panel at indent
      // 4, lines at 6 or 8 are copied and the next one at 4 or less ends the text.
      break;
    }
    out += line + "\n";
  }
  return out;
}

// Reads a golden file byte for byte, without line ending translation. A file that cannot be opened
// gives an empty string, which then fails the comparison with the panel's text.
std::string vpn_read(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ViewportNodes, TheStarterViewportReadsAsReviewed) {
  struct Row {
    bool gem;
    std::string golden;
  };
  // The gem preview is available in both rows; only the mode differs. Any change to the wording,
  // order or nesting of the panel's nodes therefore needs both golden files looked at.
  for (const Row& row : {Row{false, "viewport_nodes_engineering.txt"}, Row{true, "viewport_nodes_gem.txt"}}) {
    SCOPED_TRACE(row.golden);
    Workstation work;
    work.model.set_viewport_state(vpn_state(true, row.gem));
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(vpn_viewport_text(*snapshot), vpn_read(row.golden));
  }
}

TEST(ViewportNodes, InvokingAViewButtonQueuesThatView) {
  Workstation work;
  work.model.set_viewport_state(vpn_state(true, false));
  std::shared_ptr<const TreeSnapshot> keep;
  const Node& panel = vpn_panel(work.model, keep);
  const Node* crown = testing::find_node(panel, "viewport.view.crown");
  ASSERT_NE(crown, nullptr);
  // The button carries the view's name as a fixed argument, while its value says whether that view
  // is the one on screen. The fixture's state shows the three-quarter view, so crown's value is
  // empty and three-quarter's is "shown".
  EXPECT_TRUE(vpn_bound(*crown, ActionKind::invoke, "viewport.view", "Crown"));
  EXPECT_EQ(crown->value, "");
  const Node* three_quarter = testing::find_node(panel, "viewport.view.three-quarter");
  ASSERT_NE(three_quarter, nullptr);
  EXPECT_EQ(three_quarter->value, "shown");

  // Empties the queue first, so that the exact comparison below sees only what the dispatched
  // action added.
  work.model.take_viewport_requests();
  ASSERT_TRUE(work.model.dispatch_action({keep->generation, "viewport.view.crown", ActionKind::invoke, ""}));
  EXPECT_EQ(work.model.take_viewport_requests(), (std::vector<ViewportRequest>{{"view", "Crown"}}));
}

TEST(ViewportNodes, AHandTurnedCameraShowsNoView) {
  Workstation work;
  ViewportState state = vpn_state(true, false);
  // An empty view name stands for a camera that matches none of the standard views, so none of the
  // buttons may claim to be shown.
  state.view.clear();
  work.model.set_viewport_state(state);
  std::shared_ptr<const TreeSnapshot> keep;
  const Node& panel = vpn_panel(work.model, keep);
  for (const Node& child : panel.children) {
    if (child.id.starts_with("viewport.view.")) EXPECT_EQ(child.value, "") << child.id;
  }
}

TEST(ViewportNodes, WithoutDesignsViewsAndModesAreDisabled) {
  Workstation work(testing::project_with({}));
  work.model.set_viewport_state(vpn_state(true, false));
  std::shared_ptr<const TreeSnapshot> keep;
  const Node& panel = vpn_panel(work.model, keep);
  // With no design these choices lose their bindings as well as being disabled, and neither mode
  // counts as selected. This differs from a missing GPU, where the gem mode keeps its binding.
  for (const std::string_view id :
       {"viewport.view.three-quarter", "viewport.view.crown", "viewport.view.pavilion", "viewport.view.profile",
        "viewport.view.side", "viewport.mode.gem", "viewport.mode.engineering"}) {
    const Node* node = testing::find_node(panel, id);
    ASSERT_NE(node, nullptr) << id;
    EXPECT_TRUE(vpn_has(*node, State::disabled)) << id;
    EXPECT_FALSE(vpn_has(*node, State::selected)) << id;
    EXPECT_TRUE(node->bindings.empty()) << id;
    EXPECT_TRUE(node->description.ends_with(" Unavailable: No design.")) << node->description;
  }
  // These two nodes stay enabled without a design, even though both choices of the mode are
  // disabled.
  for (const std::string_view id : {"viewport.projection", "viewport.mode"}) {
    const Node* node = testing::find_node(panel, id);
    ASSERT_NE(node, nullptr) << id;
    EXPECT_TRUE(vpn_has(*node, State::enabled)) << id;
  }
  EXPECT_EQ(testing::find_node(panel, "viewport.selection"), nullptr);
}

TEST(ViewportNodes, WithoutTheGpuTheGemModeIsDisabledButStillBound) {
  Workstation work;
  work.model.set_viewport_state(vpn_state(false, false));
  std::shared_ptr<const TreeSnapshot> keep;
  const Node& panel = vpn_panel(work.model, keep);
  const Node* gem = testing::find_node(panel, "viewport.mode.gem");
  const Node* engineering = testing::find_node(panel, "viewport.mode.engineering");
  ASSERT_NE(gem, nullptr);
  ASSERT_NE(engineering, nullptr);
  EXPECT_TRUE(vpn_has(*gem, State::disabled));
  EXPECT_TRUE(gem->description.ends_with("Unavailable: The gem preview needs the GPU renderer."))
      << gem->description;
  // The code gives the refusal a fixed identifier beside the worded reason. The assertion has to
  // come first, since the next line reads through the optional.
  ASSERT_TRUE(gem->code.has_value());
  EXPECT_EQ(gem->code->text(), "gem_preview_unavailable");
  EXPECT_TRUE(vpn_bound(*gem, ActionKind::invoke, "viewport.mode", "gem"));
  EXPECT_TRUE(vpn_has(*engineering, State::selected));
  EXPECT_FALSE(vpn_has(*gem, State::selected));
  // The refusal comes from the command, not from a missing binding.
  EXPECT_FALSE(work.model.dispatch_action({keep->generation, "viewport.mode.gem", ActionKind::invoke, ""}));
  // The refused action must leave no request behind. The queue is not emptied earlier in this
  // test, so reporting the viewport state must not have queued one either.
  EXPECT_TRUE(work.model.take_viewport_requests().empty());
}

TEST(ViewportNodes, ProjectionOffersTheOtherOne) {
  for (const bool orthographic : {false, true}) {
    Workstation work;
    ViewportState state = vpn_state(true, false);
    state.orthographic = orthographic;
    work.model.set_viewport_state(state);
    std::shared_ptr<const TreeSnapshot> keep;
    const Node* projection = testing::find_node(vpn_panel(work.model, keep), "viewport.projection");
    ASSERT_NE(projection, nullptr);
    // The value names the projection in use and the binding names the one to switch to: a
    // perspective view reads "Perspective" and its button asks for "orthographic".
    EXPECT_EQ(projection->value, orthographic ? "Orthographic" : "Perspective");
    EXPECT_TRUE(vpn_bound(*projection, ActionKind::invoke, "viewport.projection",
                          orthographic ? "perspective" : "orthographic"));
  }
}

TEST(ViewportNodes, TheSelectionIsWordedByFacetTierOrCount) {
  Workstation work(testing::project_with({test_support::round_design()}));
  const domain::Design& design = *work.application.current_design();
  const domain::Expansion expansion = domain::expand_facets(design);
  std::map<base::TierId, std::size_t> counts;
  // Counts facets per tier from the expanded design, because one tier stands for several facets.
  // Indexing the map creates a zero for a tier not seen before.
  for (const domain::FacetInstance& facet : expansion.facets) ++counts[facet.semantic_id.tier_id];
  // A tier of 16 facets, and another tier.
  const auto sixteen = std::find_if(design.tiers.begin(), design.tiers.end(),
                                    [&](const domain::Tier& tier) { return counts[tier.id] == 16; });
  ASSERT_NE(sixteen, design.tiers.end());
  const domain::Tier& first = *sixteen;
  // Picks a second tier distinct from the first: the last one, or the front one when the last is
  // already taken. This relies on the design having at least two tiers.
  const domain::Tier& last = &design.tiers.back() == &first ? design.tiers.front() : design.tiers.back();
  const std::size_t first_count = counts[first.id];
  const std::size_t last_count = counts[last.id];
  ASSERT_GT(last_count, 0u);
  // The search cannot come up empty, as the tier was chosen for having 16 facets in this same
  // expansion.
  const auto a_facet = std::find_if(expansion.facets.begin(), expansion.facets.end(),
                                    [&](const domain::FacetInstance& facet) { return facet.semantic_id.tier_id == first.id; });

  work.model.set_viewport_state(vpn_state(true, false));
  std::shared_ptr<const TreeSnapshot> keep;
  EXPECT_EQ(testing::find_node(vpn_panel(work.model, keep), "viewport.selection"), nullptr);

  work.application.set_selection(a_facet->semantic_id, application::SelectionSource::viewport, false);
  // Each call to vpn_panel refills `keep`, which can free the snapshot behind an earlier pointer.
  // That is why each node is checked in full before the next selection is made.
  const Node* one = testing::find_node(vpn_panel(work.model, keep), "viewport.selection");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->value, terms::facet_label(design, *a_facet));
  EXPECT_EQ(one->name, "Marked on the stone");
  EXPECT_TRUE(vpn_has(*one, State::read_only));

  work.application.set_selection(first.id, application::SelectionSource::tree, false);
  const Node* tier = testing::find_node(vpn_panel(work.model, keep), "viewport.selection");
  ASSERT_NE(tier, nullptr);
  EXPECT_EQ(tier->value, domain::tier_label(first) + ", 16 facets");

  // Passing true adds this tier to the selected one instead of replacing it. With two tiers the
  // label gives way to a plain total: 16 facets and, say, 8 more read "24 facets".
  work.application.set_selection(last.id, application::SelectionSource::tree, true);
  const Node* two = testing::find_node(vpn_panel(work.model, keep), "viewport.selection");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->value, base::decimal(first_count + last_count) + " facets");
}

// A tier edited on the mast is what the viewport marks, whatever is
// selected; the replay's position is not shown over the session.
TEST(ViewportNodes, AnEditedTierIsMarkedAndReplayGivesWay) {
  Workstation work(testing::project_with({test_support::round_design()}));
  // Steps Replay forward once so that its note exists before the session opens; otherwise its
  // absence later would prove nothing.
  ASSERT_TRUE(work.application.replay_step({1}));
  work.model.set_viewport_state(vpn_state(true, false));
  std::shared_ptr<const TreeSnapshot> keep;
  EXPECT_NE(testing::find_node(vpn_panel(work.model, keep), "viewport.replay"), nullptr);

  const base::TierId edited = test_support::tier_id_for("crown-mains");
  work.model.open_session(testing::opened(LiveFacetSession::begin_edit(work.application, edited, 0)));
  // The expected label and count come from the design the model shows during the session, not from
  // the application's current design. No selection is made in this test, so the mark can only come
  // from the edit.
  const domain::Design* shown = work.model.shown_design();
  ASSERT_NE(shown, nullptr);
  const auto tier = std::find_if(shown->tiers.begin(), shown->tiers.end(),
                                 [&](const domain::Tier& t) { return t.id == edited; });
  ASSERT_NE(tier, shown->tiers.end());
  std::size_t count = 0;
  for (const domain::FacetInstance& facet : domain::expand_facets(*shown).facets) {
    count += facet.semantic_id.tier_id == edited ? 1 : 0;
  }
  const Node& panel = vpn_panel(work.model, keep);
  EXPECT_EQ(testing::find_node(panel, "viewport.replay"), nullptr);
  const Node* marked = testing::find_node(panel, "viewport.selection");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->value, domain::tier_label(*tier) + ", " + base::decimal(count) + " facets");
}

TEST(ViewportNodes, TheReplayNoteShowsOnlyBeforeTheLastEntry) {
  Workstation work;
  work.model.set_viewport_state(vpn_state(true, false));
  std::shared_ptr<const TreeSnapshot> keep;
  EXPECT_EQ(testing::find_node(vpn_panel(work.model, keep), "viewport.replay"), nullptr);

  const domain::Design& design = *work.application.current_design();
  const std::size_t entries = design.cutting_sequence.entries.size();
  // Two entries are the least that exercise both wordings, one before the last entry and one at
  // it.
  ASSERT_GE(entries, 2u);
  const std::uint64_t steps = work.application.replay_facts(design.id).step_count;
  // The note is present at each cursor from 1 to the last entry; what disappears at the end is the
  // remark about the display blank. With three entries, cursors 1 and 2 carry the remark and 3
  // does not. The step number is read from the replay facts, not assumed to equal the cursor.
  for (std::size_t cursor = 1; cursor <= entries; ++cursor) {
    SCOPED_TRACE(cursor);
    ASSERT_TRUE(work.application.replay_step({1}));
    const Node* replay = testing::find_node(vpn_panel(work.model, keep), "viewport.replay");
    ASSERT_NE(replay, nullptr);
    const application::ReplayFacts facts = work.application.replay_facts(design.id);
    std::string expected = "step " + base::decimal(facts.steps_done) + " of " + base::decimal(steps);
    if (cursor < entries) expected += "; the outer box is a display blank, not rough";
    EXPECT_EQ(replay->value, expected);
    EXPECT_EQ(replay->description, "Where Replay is in the design's cutting steps.");
  }
}

TEST(ViewportNodes, OverflowMovesToolbarItemsUnderMore) {
  Workstation work;
  work.model.set_viewport_state(vpn_state(true, false));
  // Reports which toolbar items did not fit. They must leave the panel's direct children and
  // reappear under More, in the order expected below.
  work.model.toolbar_overflow_observed({"viewport.projection", "viewport.labels"});
  std::shared_ptr<const TreeSnapshot> keep;
  const Node& panel = vpn_panel(work.model, keep);
  const std::vector<std::string> top = vpn_child_ids(panel);
  EXPECT_EQ(std::count(top.begin(), top.end(), "viewport.projection"), 0);
  EXPECT_EQ(std::count(top.begin(), top.end(), "viewport.labels"), 0);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.back(), "viewport.more");
  const Node& more = panel.children.back();
  EXPECT_EQ(vpn_child_ids(more), (std::vector<std::string>{"viewport.projection", "viewport.labels"}));
  EXPECT_TRUE(vpn_has(more, State::collapsed));
  work.model.take_viewport_requests();
  ASSERT_TRUE(work.model.dispatch_action({keep->generation, "viewport.more", ActionKind::invoke, ""}));
  EXPECT_EQ(work.model.take_viewport_requests(), (std::vector<ViewportRequest>{{"more", ""}}));

  // A new report replaces the previous one, so projection returns to the toolbar. Neither of these
  // ids moves anything, and More is left out when it would have nothing to hold. The earlier
  // `panel` and `more` references must not be used after the next line refills `keep`.
  work.model.toolbar_overflow_observed({"inspector.design", "viewport.view"});
  const std::vector<std::string> none = vpn_child_ids(vpn_panel(work.model, keep));
  EXPECT_EQ(std::count(none.begin(), none.end(), "viewport.more"), 0);
  EXPECT_EQ(std::count(none.begin(), none.end(), "viewport.projection"), 1);
}

TEST(ViewportNodes, TheNoLabelNoteNeedsLabelsOnCandidatesAndNoneDrawn) {
  struct Row {
    bool gem;
    bool labels;
    std::size_t seen;
    std::size_t drawn;
    bool note;
  };
  // Only the first row meets all the conditions: engineering mode, labels switched on, at least
  // one candidate seen and none drawn. Each other row breaks one of them, for instance a single
  // label drawn out of four.
  const Row rows[] = {
      {false, true, 4, 0, true},  {false, true, 4, 1, false}, {false, true, 0, 0, false},
      {false, false, 4, 0, false}, {true, true, 4, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.gem << row.labels << row.seen << row.drawn);
    Workstation work;
    ViewportState state = vpn_state(true, row.gem);
    state.labels_visible = row.labels;
    work.model.set_viewport_state(state);
    work.model.labels_drawn_observed(row.seen, row.drawn);
    std::shared_ptr<const TreeSnapshot> keep;
    const std::vector<std::string> ids = vpn_child_ids(vpn_panel(work.model, keep));
    const auto labels = std::find(ids.begin(), ids.end(), "viewport.labels");
    // The labels switch itself is missing in gem mode, so its absence must match the row's mode
    // exactly.
    EXPECT_EQ(labels == ids.end(), row.gem);
    const auto none = std::find(ids.begin(), ids.end(), "viewport.labels.none");
    EXPECT_EQ(none != ids.end(), row.note);
    // The note belongs directly after the switch it explains, not merely somewhere in the panel.
    if (row.note && labels != ids.end()) EXPECT_EQ(none, labels + 1);
  }
}

}  // namespace
}  // namespace orvel::shell
