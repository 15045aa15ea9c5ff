// The live facet panel's tree as a whole: reading order, bindings, the
// root's words, refused fields, a tree built afresh each frame, and the
// reviewed text of the whole panel.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_tree_fixture.hpp"
#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {
namespace {

using namespace live_tree_support;

// A lower rank reads earlier: landing nodes at -1, status lines at 0, cut and cancel at 1,
// numbered locks at 2, and the mast gloss last at 6. The warning flag must not override an id that
// has its own place, so a warning notice stays at 0 while a warning girdle line goes to 3.
TEST(LiveTree, RankFollowsTheIdBeforeTheWarning) {
  struct Row {
    std::string id;
    bool warning;
    int rank;
  };
  const std::vector<Row> rows{
      {"live-facet.landing", false, -1},
      {"live-facet.blank-landing", false, -1},
      {"live-facet.gloss.landing", false, -1},
      {"live-facet.status", false, 0},
      {"live-facet.notice", true, 0},  // a warning notice stays with the status
      {"live-facet.refusal", true, 0},
      {"live-facet.picking-notice", false, 0},
      {"live-facet.commit", false, 1},
      {"live-facet.cancel", false, 1},
      {"live-facet.lock.1", false, 2},
      {"live-facet.lock.12", false, 2},
      {"live-facet.lock.1.x", false, 5},  // not a hand lock row
      {"live-facet.lock", false, 5},
      {"live-facet.lock-edge", false, 5},
      {"live-facet.girdle", true, 3},
      {"live-facet.blank-back", true, 3},
      {"live-facet.cut-away", false, 3},
      {"live-facet.meets-lost", false, 3},
      {"live-facet.note.uneven_fold", true, 3},
      {"live-facet.followers", false, 4},
      {"live-facet.note.live_facet_tier_cut_away", false, 4},
      {"live-facet.gloss.mast", false, 6},
      {"live-facet.more", false, 5},
      {"live-facet.angle", false, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Only the id and the warning are filled in, so an expected rank cannot depend on a name,
    // value, code or child.
    Node node;
    node.id = row.id;
    node.warning = row.warning;
    EXPECT_EQ(LivePanel::panel_rank(node), row.rank);
  }
}

// Every node of the panel carries its bindings as built: the live command
// and the argument an act on it runs, numbers in the model's locale.
TEST(LiveTree, BindingsNameTheLiveCommands) {
  // One expected binding. `typed` marks a binding whose text arrives with the act, which is why
  // its stored argument is empty; the untyped ones carry their argument ready made, or need none.
  struct Row {
    std::string id;
    ActionKind kind;
    std::string command;
    std::string argument;
    bool typed;
  };
  Workstation w;
  ltree_open_new(w);
  w.model.set_numeric_locale(NumericLocale::de_de);
  // The depth step is 0.005 of the stone's scale, so a scale of 2 would step by 0.01. It is worked
  // out here because it varies with the stone, unlike the fixed 0,1 of the angle.
  const std::string step = detail::decimal_text(ltree_live(w).stone().scale() * 0.005, NumericLocale::de_de, 1e-9);
  // A step without a decimal comma would look the same in either locale, and the depth rows would
  // then prove nothing about number formatting.
  ASSERT_NE(step.find(','), std::string::npos) << step;
  // Two locks bring out the lock.2 and unlock.2 rows while the two-point choice is still offered;
  // a third lock removes it. The angle field is expected to keep its set and step bindings in this
  // state.
  ASSERT_TRUE(ltree_lock(w, 2));
  const std::vector<Row> rows{
      {"live-facet.name", ActionKind::set_value, "liveFacet.setName", "", true},
      {"live-facet.side", ActionKind::set_value, "liveFacet.setSide", "", true},
      {"live-facet.side.Pavilion", ActionKind::invoke, "liveFacet.setSide", "Pavilion", false},
      {"live-facet.fold", ActionKind::set_value, "liveFacet.setFold", "", true},
      {"live-facet.mirror", ActionKind::invoke, "liveFacet.setMirror", "true", false},
      {"live-facet.angle", ActionKind::set_value, "liveFacet.setAngle", "", true},
      {"live-facet.angle", ActionKind::increment, "liveFacet.stepAngle", "0,1", false},
      {"live-facet.angle", ActionKind::decrement, "liveFacet.stepAngle", "-0,1", false},
      {"live-facet.index", ActionKind::increment, "liveFacet.stepIndex", "1", false},
      {"live-facet.index", ActionKind::decrement, "liveFacet.stepIndex", "-1", false},
      {"live-facet.depth", ActionKind::set_value, "liveFacet.setDepth", "", true},
      {"live-facet.depth", ActionKind::increment, "liveFacet.stepDepth", step, false},
      {"live-facet.depth", ActionKind::decrement, "liveFacet.stepDepth", "-" + step, false},
      {"live-facet.point", ActionKind::set_value, "liveFacet.lockPoint", "", true},
      {"live-facet.edge-ratio", ActionKind::set_value, "liveFacet.setEdgeRatio", "", true},
      {"live-facet.edge-ratio.preset.1-3", ActionKind::invoke, "liveFacet.setEdgeRatio", "0,333333333", false},
      {"live-facet.edge-ratio.preset.3-4", ActionKind::invoke, "liveFacet.setEdgeRatio", "0,75", false},
      {"live-facet.lock.2", ActionKind::dismiss, "liveFacet.unlock", "2", false},
      {"live-facet.unlock.2", ActionKind::invoke, "liveFacet.unlock", "2", false},
      {"live-facet.two-point", ActionKind::invoke, "liveFacet.setTwoPointSolve", "index", false},
      {"live-facet.lock", ActionKind::invoke, "liveFacet.lockMeet", "", false},
      {"live-facet.commit", ActionKind::invoke, "liveFacet.commit", "", false},
      {"live-facet.cancel", ActionKind::invoke, "liveFacet.cancel", "", false},
  };
  // The tree is kept in a local because find_node returns a pointer into it, which is valid only
  // as long as the tree is.
  const Node panel = w.model.live_facet_node();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id + " " + std::string(name(row.kind)));
    const Node* node = find_node(panel, row.id);
    ASSERT_NE(node, nullptr);
    // The lookup is by kind, so a field with three bindings, such as the angle, takes three rows.
    // The order of bindings and any extra ones go unchecked here.
    const auto found = std::ranges::find(node->bindings, row.kind, &Binding::kind);
    ASSERT_NE(found, node->bindings.end());
    EXPECT_EQ(found->command, row.command);
    EXPECT_EQ(found->argument, row.argument);
    EXPECT_EQ(found->typed, row.typed);
  }
  // The root is only a container: acts belong to the nodes beneath it.
  EXPECT_TRUE(panel.bindings.empty());

  // The landing's buttons, on a tier that landed on a meet.
  Workstation landed;
  ltree_open_new(landed);
  // land() returns a new mast instead of changing the session, so its result has to be staged
  // before the panel can show a landing. No lock was made by hand, so the landing's unlock button
  // names lock 1.
  ltree_stage(landed, ltree_live(landed).stone().land(ltree_live(landed).mast()).mast);
  const Node with_landing = landed.model.live_facet_node();
  const Row landing_rows[] = {
      {"live-facet.landing.unlock", ActionKind::invoke, "liveFacet.unlock", "1", false},
      {"live-facet.landing.keep", ActionKind::invoke, "liveFacet.keepLanding", "", false},
  };
  for (const Row& row : landing_rows) {
    SCOPED_TRACE(row.id);
    const Node* node = find_node(with_landing, row.id);
    ASSERT_NE(node, nullptr);
    // Stricter than the table above: each landing button must have this one binding and no other.
    ASSERT_EQ(node->bindings.size(), 1u);
    EXPECT_EQ(node->bindings[0].kind, row.kind);
    EXPECT_EQ(node->bindings[0].command, row.command);
    EXPECT_EQ(node->bindings[0].argument, row.argument);
  }
}

// The two bindings of a meet row count differently. The row id starts at 1, select takes a
// position starting at 0, and lock takes the meet's own id. Row 1 therefore selects "0" and locks
// targets[0].meet.
TEST(LiveTree, MeetRowsBindTheirOwnTargets) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_live(w).live());
  const std::vector<authoring::MeetTarget> targets = ltree_live(w).live()->assessment.touched;
  ASSERT_GE(targets.size(), 3u);
  const Node panel = w.model.live_facet_node();
  const Node* list = find_node(panel, "live-facet.targets");
  ASSERT_NE(list, nullptr);
  std::size_t rows = 0;
  for (const Node& row : list->children) {
    const std::optional<std::uint64_t> n = ids::parse_live_facet_meet(row.id);
    // Children of the list whose id does not parse as a meet row are passed over, not treated as
    // failures.
    if (!n) continue;
    SCOPED_TRACE(row.id);
    ++rows;
    // These bounds must hold before targets[*n - 1] is read; the number is unsigned, so 0 would
    // wrap to a huge index.
    ASSERT_GE(*n, 1u);
    ASSERT_LE(*n, targets.size());
    ASSERT_EQ(row.bindings.size(), 2u);
    EXPECT_EQ(row.bindings[0].kind, ActionKind::select);
    EXPECT_EQ(row.bindings[0].command, "liveFacet.selectMeet");
    EXPECT_EQ(row.bindings[0].argument, base::decimal(*n - 1));
    EXPECT_EQ(row.bindings[1].kind, ActionKind::invoke);
    EXPECT_EQ(row.bindings[1].command, "liveFacet.lockMeet");
    EXPECT_EQ(row.bindings[1].argument, base::decimal(targets[*n - 1].meet));
  }
  // The list shows at most three meets however many are touched. The count also fails the test if
  // no id parsed, in which case the loop would have checked nothing.
  EXPECT_EQ(rows, std::min<std::size_t>(targets.size(), 3));
}

// A toggle's argument is the state it would switch to, not the one it shows: "on" binds "false",
// and index binds "angle". The bindings test covers the opposite direction.
TEST(LiveTree, MirrorAndTwoPointBindTheOtherChoice) {
  Workstation w;
  ltree_open_new(w);
  authoring::Mast mast = ltree_live(w).mast();
  mast.mirror = true;
  mast.two_point_solve = authoring::TwoPointSolve::index;
  // The mast above is a local copy, so neither change reaches the panel until it is staged.
  ltree_stage(w, mast);
  const Node panel = w.model.live_facet_node();
  const Node* mirror = find_node(panel, "live-facet.mirror");
  const Node* two = find_node(panel, "live-facet.two-point");
  ASSERT_NE(mirror, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(mirror->value, "on");
  EXPECT_TRUE(ltree_has(*mirror, State::selected));
  ASSERT_EQ(mirror->bindings.size(), 1u);
  EXPECT_EQ(mirror->bindings.front().argument, "false");
  EXPECT_EQ(two->value, "index (angle kept)");
  ASSERT_EQ(two->bindings.size(), 1u);
  EXPECT_EQ(two->bindings.front().argument, "angle");
}

TEST(LiveTree, LandingComesFirstAndLocksFollowCutAndCancel) {
  Workstation w;
  ltree_open_new(w);
  const authoring::Landing landed = ltree_live(w).stone().land(ltree_live(w).mast());
  // Without a landing on the mast the panel has no landing nodes, and the order checked below
  // would be meaningless.
  ASSERT_TRUE(authoring::landing(landed.mast).has_value());
  ltree_stage(w, landed.mast);
  std::vector<std::string> ids = ltree_ids(w.model.live_facet_node());
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[0], "live-facet.landing");
  EXPECT_EQ(ids[1], "live-facet.gloss.landing");
  EXPECT_EQ(ids[2], "live-facet.status");
  EXPECT_EQ(ids.back(), "live-facet.gloss.mast");
  testing::expect_sound_tree(w.model);

  Workstation three;
  ltree_open_new(three);
  ASSERT_TRUE(ltree_lock(three, 3));
  ids = ltree_ids(three.model.live_facet_node());
  const std::size_t cancel = ltree_at(ids, "live-facet.cancel");
  // ltree_at gives ids.size() for an id it cannot find, so this bound catches a missing cancel
  // button as well as a list too short for three locks.
  ASSERT_LT(cancel + 3, ids.size());
  EXPECT_EQ(ids[cancel - 1], "live-facet.commit");
  EXPECT_EQ(ids[cancel + 1], "live-facet.lock.1");
  EXPECT_EQ(ids[cancel + 2], "live-facet.lock.2");
  EXPECT_EQ(ids[cancel + 3], "live-facet.lock.3");
  // An index equal to the size means absent: with three locks the two-point choice is no longer
  // offered.
  EXPECT_EQ(ltree_at(ids, "live-facet.two-point"), ids.size());
  EXPECT_LT(ltree_at(ids, "live-facet.status"), ltree_at(ids, "live-facet.commit"));
  testing::expect_sound_tree(three.model);
}

// Other tests find gloss nodes in a workstation with its default layout, so their absence here
// comes from the option. The layout is a copy and takes effect only through set_layout.
TEST(LiveTree, WithoutExplainedTermsNoGlossIsBuilt) {
  Workstation w;
  WorkstationLayout layout = w.model.layout();
  layout.explain_terms = false;
  w.model.set_layout(layout);
  ltree_open_new(w);
  const Node panel = w.model.live_facet_node();
  for (const Node& child : panel.children) EXPECT_FALSE(child.id.starts_with("live-facet.gloss.")) << child.id;
}

// Editing an existing tier words the root, cancel and cut differently from a new tier. Nothing has
// been changed yet, so the cut button carries a no-changes code and the status reads as unchanged.
TEST(LiveTree, RootSaysWhatIsOnTheMast) {
  Workstation w(testing::project_with({test_support::round_design()}));
  ltree_open_edit(w);
  Node panel = w.model.live_facet_node();
  EXPECT_EQ(panel.name, "Editing crown-mains (changes not cut yet)");
  // Only the opening is compared; the general explanation that follows may change without breaking
  // this test.
  EXPECT_TRUE(panel.description.starts_with(
      "An existing tier back on the mast. The design does not change until you cut the changes; Esc twice leaves "
      "crown-mains as it was. A tier on the mast"))
      << panel.description;
  const Node* cancel = find_node(panel, "live-facet.cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->name, "Cancel edit (Esc)");
  EXPECT_EQ(cancel->description, "Discards the edit and leaves crown-mains as it was.");
  const Node* commit = find_node(panel, "live-facet.commit");
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->name, "Cut changes (Ctrl+Enter)");
  EXPECT_EQ(commit->code, std::optional<base::Code>(base::Code("live_facet_no_changes")));
  EXPECT_EQ(ltree_code(panel, "live-facet.status"), "status.unchanged");
  testing::expect_sound_tree(w.model);
}

TEST(LiveTree, HeaderLinesThatDidNotFitGetAButton) {
  Workstation w;
  ltree_open_new(w);
  // The model is told which header lines did not fit. The number of ids gives the count in the
  // button's name, and their order matters because the first becomes the scroll target.
  w.model.header_overflow_observed({"live-facet.notice", "live-facet.status"});
  const Node panel = w.model.live_facet_node();
  const Node* more = find_node(panel, "live-facet.more");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->name, "2 more lines below");
  EXPECT_EQ(more->code, std::optional<base::Code>(base::Code("notice.more_below")));
  // It reads with the fields, ahead of them.
  const std::vector<std::string> ids = ltree_ids(panel);
  // If both ids were missing, the left side would be one more than the right, so the comparison
  // cannot pass on an empty result.
  EXPECT_EQ(ltree_at(ids, "live-facet.more") + 1, ltree_at(ids, "live-facet.name"));
  // Its binding brings the first line that did not fit into view.
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.more", ActionKind::invoke, ""}));
  ASSERT_TRUE(w.model.scroll_requested().has_value());
  EXPECT_EQ(w.model.scroll_requested()->target, "live-facet.notice");
  // A new report replaces the previous one instead of adding to it: the count falls from 2 to 1
  // and the wording turns singular.
  w.model.header_overflow_observed({"live-facet.notice"});
  const Node one_panel = w.model.live_facet_node();
  const Node* one = find_node(one_panel, "live-facet.more");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->name, "1 more line below");
}

TEST(LiveTree, RefusedTypedValuesSayWhatStays) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_lock(w, 1));
  const Node depth_panel = w.model.live_facet_node();
  const Node* depth = find_node(depth_panel, "live-facet.depth");
  ASSERT_NE(depth, nullptr);
  // The text shown before the refused act is saved because the refusal must quote that same value
  // as the one that stays.
  const std::string shown = depth->value;
  EXPECT_FALSE(w.model.dispatch_action({0, "live-facet.depth", ActionKind::set_value, "1.5"}));
  const Node panel = w.model.live_facet_node();
  const Node* refusal = find_node(panel, "live-facet.refusal");
  ASSERT_NE(refusal, nullptr);
  EXPECT_TRUE(refusal->value.ends_with(" The center-to-facet distance stays " + shown + ".")) << refusal->value;
  const Node* refused = find_node(panel, "live-facet.depth");
  ASSERT_NE(refused, nullptr);
  // The refused text is not thrown away: the field is marked invalid and keeps "1.5" as its draft,
  // so the user can correct it while the depth itself is unchanged.
  EXPECT_TRUE(ltree_has(*refused, State::invalid));
  EXPECT_EQ(refused->draft, "1.5");
  testing::expect_sound_tree(w.model);
}

// With two locks the angle is read only, and the model enforces that itself: an act sent straight
// to it comes back as an error with its own code, and the panel then explains the refusal.
TEST(LiveTree, ALockedAngleIsRefusedWithTheAngleKept) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_lock(w, 2));
  const Node angle_panel = w.model.live_facet_node();
  const Node* angle = find_node(angle_panel, "live-facet.angle");
  ASSERT_NE(angle, nullptr);
  ASSERT_TRUE(ltree_has(*angle, State::read_only));
  const std::string shown = angle->value;
  const base::Expected<void> typed = w.model.dispatch_action({0, "live-facet.angle", ActionKind::set_value, "41"});
  ASSERT_FALSE(typed);
  ASSERT_FALSE(typed.error().empty());
  EXPECT_EQ(typed.error().front().code, base::Code("live_facet_angle_locked"));
  const Node refusal_panel = w.model.live_facet_node();
  const Node* refusal = find_node(refusal_panel, "live-facet.refusal");
  ASSERT_NE(refusal, nullptr);
  // The field's value has no degree sign; the refusal sentence adds it.
  EXPECT_TRUE(refusal->value.ends_with(" The angle stays " + shown + "°.")) << refusal->value;
}

TEST(LiveTree, EachFrameWordsWhatCutWouldDoAfresh) {
  Workstation w;
  ltree_open_new(w);
  // Checks the whole tree for soundness on each call and returns the status code. A missing
  // snapshot, node or code gives an empty string, so the comparison fails without a null being
  // read.
  const auto status_code = [&]() -> std::string {
    const auto snapshot = testing::expect_sound_tree(w.model);
    const Node* status = snapshot == nullptr ? nullptr : find_node(snapshot->root, "live-facet.status");
    return status != nullptr && status->code ? status->code->string() : std::string();
  };
  EXPECT_EQ(status_code(), "status.touches");
  authoring::Mast mast = ltree_live(w).mast();
  // Depth is the distance from center to facet, so 0.9 of it moves the facet inward and into the
  // stone.
  mast.depth *= 0.9;
  ltree_stage(w, mast);
  EXPECT_EQ(status_code(), "status.cuts");
  EXPECT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts);
  // This multiplies the already reduced depth, giving 2.7 times the original, far enough out that
  // the facet misses the stone.
  mast.depth *= 3.0;
  ltree_stage(w, mast);
  EXPECT_EQ(w.model.commit_outcome().kind, WorkstationModel::CommitKind::cuts_nothing);
  EXPECT_EQ(status_code(), "status.cuts_nothing");
}

// "Add a meet" names its keys as fixed words; they must stay the keys that
// run those commands, or the description lies.
TEST(LiveTree, TheKeysAddAMeetNamesAreItsBindings) {
  Workstation w;
  ltree_open_new(w);
  EXPECT_EQ(w.model.key_for("liveFacet.nextMeet", ""), "N");
  EXPECT_EQ(w.model.key_for("liveFacet.nextEdge", ""), "E");
  EXPECT_EQ(w.model.key_for("liveFacet.lockMeet", ""), "M");
  EXPECT_EQ(w.model.key_for("liveFacet.pick", ""), "A");
  EXPECT_EQ(w.model.key_for("liveFacet.escape", ""), "Esc");
  const Node panel = w.model.live_facet_node();
  const Node* pick = find_node(panel, "live-facet.pick");
  ASSERT_NE(pick, nullptr);
  // The description is searched for N, A and Esc only; E and M are checked just as key bindings.
  EXPECT_NE(pick->description.find("N steps through them"), std::string::npos);
  EXPECT_NE(pick->description.find("A or Esc stops"), std::string::npos);
}

// Nothing changes between the two calls, so building the panel must leave no trace that alters the
// next one. Both trees are written out as text and compared whole.
TEST(LiveTree, TwoCallsGiveEqualTrees) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_lock(w, 1));
  std::string first;
  std::string second;
  detail::normalize_node(first, w.model.live_facet_node(), 0);
  detail::normalize_node(second, w.model.live_facet_node(), 0);
  EXPECT_EQ(first, second);
}

TEST(LiveTree, PanelReadsAsReviewedAfterANewTierAndAfterALock) {
  Workstation w;
  ltree_open_new(w);
  // The whole panel is compared with a stored text, so any change of wording or order in it means
  // updating that text too.
  EXPECT_EQ(ltree_text(w), ltree_read("live_panel_new_tier.txt"));
  LiveFacetSession& live = ltree_live(w);
  const std::optional<authoring::MeetTarget> target = live.target();
  ASSERT_TRUE(target.has_value());
  // The lock is placed step by step on the session's current target. place_meet only works out the
  // placement; lock_point then applies it and takes it over by move, so `placed` must not be used
  // afterwards.
  base::Expected<authoring::LockPlacement> placed = live.stone().place_meet(live.mast(), target->meet, false);
  ASSERT_TRUE(placed);
  ASSERT_TRUE(w.model.lock_point(std::move(*placed)));
  EXPECT_EQ(ltree_text(w), ltree_read("live_panel_locked.txt"));
}

// Soundness is checked in states the other tests do not combine: an untouched edit, then German
// numbers with two locks while picking.
TEST(LiveTree, EveryStateGivesASoundTree) {
  Workstation edit(testing::project_with({test_support::round_design()}));
  ltree_open_edit(edit);
  testing::expect_sound_tree(edit.model);
  Workstation german;
  german.model.set_numeric_locale(NumericLocale::de_de);
  ltree_open_new(german);
  ASSERT_TRUE(ltree_lock(german, 2));
  // Picking starts from the largest 64-bit value, an extreme that must still leave a sound tree.
  german.model.start_picking(std::numeric_limits<std::uint64_t>::max());
  testing::expect_sound_tree(german.model);
}

}  // namespace
}  // namespace orvel::shell
