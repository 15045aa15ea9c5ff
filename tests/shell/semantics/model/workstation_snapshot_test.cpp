// Snapshots are numbered and checked every frame; taking one journals what
// the user was newly told and the focus the model asked for.

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Builds a flat tree with one child for each pair of id and value. Ids ending in ".notice" get no
// warning flag, so the journal can only recognise those nodes by their id.
Node warning_root(std::vector<std::pair<std::string, std::string>> warnings) {
  Node root;
  root.id = "application";
  for (auto& [id, value] : warnings) {
    Node node;
    node.id = id;
    node.value = value;
    node.warning = !id.ends_with(".notice");
    root.children.push_back(std::move(node));
  }
  return root;
}

std::vector<JournalEntry> entries_of_kind(const std::vector<JournalEntry>& entries, JournalEntry::Kind kind) {
  std::vector<JournalEntry> found;
  for (const JournalEntry& entry : entries) {
    if (entry.kind == kind) found.push_back(entry);
  }
  return found;
}

// The generation counts calls and not changes: nothing happens between the two snapshots, yet the
// second is numbered 2.
TEST(WorkstationSnapshot, EveryCallConsumesOneGeneration) {
  Workstation work;
  const auto first = testing::expect_sound_tree(work.model);
  const auto second = testing::expect_sound_tree(work.model);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->generation, 1u);
  EXPECT_EQ(second->generation, 2u);
  EXPECT_EQ(first->root.children.size(), 1u);
  EXPECT_EQ(first->root.children.front().id, "window.project");
}

TEST(WorkstationSnapshot, AFocusTheTreeNoLongerHoldsFallsBackToTheProjectTree) {
  Workstation work;
  // The focused tier is removed behind the model's back.
  const base::TierId removed = work.application.current_design()->tiers.front().id;
  ASSERT_TRUE(work.model.focus().activate(FocusDomain::panels, "tier." + removed.to_string()));
  // Removing the tier through the application leaves the model's focus on a node that the next
  // tree will not contain. The snapshot has to repair this itself, since a focus without a node
  // would not pass the checks on the tree.
  ASSERT_TRUE(work.application.remove_tier({removed}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->focus, "project.tree");
}

// Each block uses a workstation of its own, so a modal or a layout from one state cannot leak into
// the next. The states are the starter with and without a modal, a project without designs, one
// without a title as well, and the bench.
TEST(WorkstationSnapshot, TheTreeIsSoundInEveryStateThisModelReaches) {
  {
    Workstation work;
    testing::expect_sound_tree(work.model);
    work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    // An open modal takes the focus, so the snapshot names its dismiss button and not a node of
    // the panels behind it.
    EXPECT_EQ(snapshot->focus, "modal.validation.dismiss");
    const Node* modal = testing::find_node(snapshot->root, "modal.validation");
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->description, "Angle refused: type degrees from 0 to 90.");
    work.model.close_modal();
    EXPECT_EQ(testing::find_node(testing::expect_sound_tree(work.model)->root, "modal.validation"), nullptr);
  }
  {
    Workstation empty(testing::project_with({}));
    testing::expect_sound_tree(empty.model);
  }
  {
    project::Project untitled = testing::project_with({});
    untitled.title.clear();
    Workstation bare(std::move(untitled));
    testing::expect_sound_tree(bare.model);
  }
  {
    Workstation work;
    WorkstationLayout bench = plan_layout();
    bench.workspace = Workspace::bench;
    work.model.set_layout(bench);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_NE(testing::find_node(snapshot->root, "job"), nullptr);
  }
}

// An act on the window's tree runs the node's binding of its kind: an
// enabled node offering an act it has no binding for is refused, a disabled
// one or a focus act is not. The same tree passes the gate every tree
// passes.
TEST(WorkstationSnapshot, TheWindowsGateRefusesAnEnabledActWithoutItsBinding) {
  struct Case {
    const char* name;
    std::vector<State> states;
    std::vector<ActionKind> actions;
    std::vector<Binding> bindings;
    // Whether freeze_window must refuse the tree. The general gate, freeze, has to accept the tree
    // in either case.
    bool refused;
  };
  const Binding invoke{ActionKind::invoke, "project.open", "", false};
  const Binding typed{ActionKind::set_value, "tier.setAngle", "", true};
  // Differs from invoke only in its route. A binding reached by the activation key alone does not
  // serve an invoke act, so the case that uses it is refused.
  const Binding key{ActionKind::invoke, "project.open", "", false, false, BindingRoute::activation_key};
  const std::vector<Case> cases{
      {"invoke without binding", {State::enabled}, {ActionKind::focus, ActionKind::invoke}, {}, true},
      {"no state, select without binding", {}, {ActionKind::select}, {}, true},
      {"a binding of another kind", {State::enabled}, {ActionKind::set_value}, {invoke}, true},
      {"one of two acts unbound", {State::enabled}, {ActionKind::invoke, ActionKind::set_value}, {invoke}, true},
      {"only the activation key bound", {State::enabled}, {ActionKind::invoke}, {key}, true},
      {"bound", {State::enabled}, {ActionKind::focus, ActionKind::invoke}, {invoke}, false},
      {"both bound", {State::enabled}, {ActionKind::invoke, ActionKind::set_value}, {typed, invoke}, false},
      {"disabled", {State::disabled, State::focusable}, {ActionKind::invoke}, {}, false},
      {"focus only", {State::enabled}, {ActionKind::focus}, {}, false},
      {"a binding without its act", {State::enabled}, {}, {invoke}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeSnapshot snapshot;
    snapshot.root.id = "application";
    Node panel;
    panel.id = "panel";
    Node button;
    button.id = "panel.button";
    button.role = Role::button;
    button.states = c.states;
    button.actions = c.actions;
    button.bindings = c.bindings;
    panel.children.push_back(button);
    snapshot.root.children.push_back(panel);
    // The general gate passes first, so a refusal in the next step can only come from the extra
    // check on bindings.
    EXPECT_TRUE(freeze(snapshot).has_value());
    auto frozen = WorkstationModel::freeze_window(snapshot);
    ASSERT_EQ(!frozen.has_value(), c.refused);
    if (!c.refused) continue;
    // Reported once for the node, however many of its acts are unbound.
    ASSERT_EQ(frozen.error().size(), 1u);
    EXPECT_EQ(frozen.error()[0].code.text(), "unsupported_semantic_action");
    EXPECT_EQ(frozen.error()[0].subject, "panel.button");
  }
  // With the gate's own faults, all of them come back, the gate's first.
  TreeSnapshot both;
  both.root.id = "application";
  // No node has this id, which is a fault of the general gate. The unbound button below adds the
  // window's own fault, so the list shows both kinds and their order.
  both.focus = "nowhere";
  Node button;
  button.id = "panel.button";
  button.states = {State::enabled};
  button.actions = {ActionKind::invoke};
  both.root.children.push_back(button);
  auto frozen = WorkstationModel::freeze_window(both);
  ASSERT_FALSE(frozen.has_value());
  ASSERT_EQ(frozen.error().size(), 2u);
  EXPECT_EQ(frozen.error()[0].code.text(), "semantic_focus_target_missing");
  EXPECT_EQ(frozen.error()[1].code.text(), "unsupported_semantic_action");
}

TEST(WorkstationJournal, AShownMessageIsJournaledOnceUntilItReturns) {
  Journal journal;
  const auto shown = [&](std::vector<std::pair<std::string, std::string>> nodes) {
    // One call stands for one frame: the journal compares the nodes of this tree with what it saw
    // shown before.
    journal.sync_shown(warning_root(std::move(nodes)));
  };
  shown({{"inspector.refusal", "x"}, {"live-facet.notice", "Locked."}});
  shown({{"inspector.refusal", "x"}, {"live-facet.notice", "Locked."}});
  std::vector<JournalEntry> entries = journal.since(0);
  std::vector<JournalEntry> messages = entries_of_kind(entries, JournalEntry::Kind::message);
  std::vector<JournalEntry> notices = entries_of_kind(entries, JournalEntry::Kind::notice);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].subject, "inspector.refusal");
  EXPECT_EQ(messages[0].words, "x");
  ASSERT_EQ(notices.size(), 1u);  // a ".notice" id counts without the warning flag
  EXPECT_EQ(notices[0].words, "Locked.");

  // Marks the end of the journal so far, so the counts below cover only what the following frames
  // add.
  const std::uint64_t seen = journal.last_sequence();
  // A frame without the nodes makes the journal forget them. When the refusal comes back with the
  // same words, it is news again.
  shown({});
  shown({{"inspector.refusal", "x"}});
  entries = journal.since(seen);
  messages = entries_of_kind(entries, JournalEntry::Kind::message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].subject, "inspector.refusal");
  // Another value of the same node is another message.
  shown({{"inspector.refusal", "y"}});
  // The two messages since the mark are the "x" that came back and the "y" that replaced it.
  EXPECT_EQ(entries_of_kind(journal.since(seen), JournalEntry::Kind::message).size(), 2u);
}

TEST(WorkstationJournal, KeepsTheNewest512) {
  Workstation work;
  // Setting up the workstation may already have journaled something, so the expected numbers are
  // counted from here and not from zero.
  const std::uint64_t start = work.model.journal_sequence();
  for (int i = 0; i < 600; ++i) work.model.journal(JournalEntry::Kind::refusal, "edit.undo", std::to_string(i));
  const std::vector<JournalEntry> kept = work.model.journal_since(0);
  ASSERT_EQ(kept.size(), 512u);
  // The 600 entries get the numbers start + 1 to start + 600. The newest 512 of them begin at
  // start + 89, which is the entry with the words "88".
  EXPECT_EQ(kept.front().sequence, start + 600 - 511);
  EXPECT_EQ(kept.back().sequence, start + 600);
  EXPECT_EQ(kept.back().words, "599");
  // Dropping old entries must not renumber the others or leave gaps, because readers ask for what
  // came after a number they have seen.
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i].sequence, kept[i - 1].sequence + 1);
}

// A focus the model sets itself becomes a request to the desktop, identified by its journal
// number. The desktop answers with that number when it could not follow, and the answer is
// journaled under the same kind with the word "dropped".
TEST(WorkstationJournal, FocusRequestsAndDrops) {
  Workstation work;
  const std::string tier = "tier." + work.application.current_design()->tiers.front().id.to_string();
  ASSERT_TRUE(work.model.focus().activate(FocusDomain::panels, tier));
  const std::optional<JournalEntry> request = work.model.focus_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, JournalEntry::Kind::focus);
  EXPECT_EQ(request->subject, tier);
  EXPECT_EQ(request->words, "");

  // A stale sequence does nothing; the pending one journals a drop, and
  // again when dropped again, since the request stays.
  work.model.focus_dropped(request->sequence + 100);
  // No request has this number, so nothing may be journaled. Otherwise a late answer could be
  // taken for one about the pending request.
  EXPECT_EQ(entries_of_kind(work.model.journal_since(request->sequence), JournalEntry::Kind::focus).size(), 0u);
  work.model.focus_dropped(request->sequence);
  work.model.focus_dropped(request->sequence);
  const std::vector<JournalEntry> drops =
      entries_of_kind(work.model.journal_since(request->sequence), JournalEntry::Kind::focus);
  ASSERT_EQ(drops.size(), 2u);
  for (const JournalEntry& drop : drops) {
    EXPECT_EQ(drop.subject, tier);
    EXPECT_EQ(drop.words, "dropped");
  }
  // A drop is only recorded and does not use up the request, so the same one is still pending.
  EXPECT_EQ(work.model.focus_request()->sequence, request->sequence);
}

TEST(WorkstationJournal, FocusObservedFollowsTheDesktopOutsideMenus) {
  Workstation work;
  work.model.focus_observed("facet.table");
  EXPECT_EQ(work.model.focus().focused(), "facet.table");
  work.model.focus().enter_menu("menu.file");
  // While a menu is open it holds the focus, so what the desktop reports about a panel must not
  // pull the focus out of it.
  work.model.focus_observed("inspector");
  EXPECT_EQ(work.model.focus().focused(), "menu.file");
}

TEST(WorkstationStones, TheCacheFollowsTheRevision) {
  Workstation work;
  const base::DesignId design = test_support::starter_design_id;
  const WorkstationModel::StoneSeen& seen = work.model.stone_seen(design);
  // The revision kept with the measured stone says which state it belongs to, and it is what shows
  // below that the stone was measured again.
  EXPECT_EQ(seen.revision, work.application.revision());
  EXPECT_EQ(seen.faces.size(), 12u);
  ASSERT_TRUE(seen.outline);
  EXPECT_GT(seen.outline->length(), 0.0);

  const domain::Tier& tier = work.application.current_design()->tiers.front();
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.5, std::nullopt, true));
  // The edit moved the application to a new revision. Asking again must give a stone of that
  // revision and not the one measured above.
  EXPECT_EQ(work.model.stone_seen(design).revision, work.application.revision());

  Workstation open(testing::project_with({test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40), 1.0, 96, 8)})}));
  // A design that does not close has no stone to draw, so the outline is empty instead of being
  // made from partial faces.
  EXPECT_FALSE(open.model.stone_seen(open.application.project().designs.front().id).outline);
}

TEST(WorkstationNotices, NoPathsBeforeAnyCommand) {
  Workstation work;
  EXPECT_TRUE(work.model.notice_paths().empty());
  // With no notice there is still a path to return, and it is the empty one.
  EXPECT_EQ(work.model.notice_path(), std::filesystem::path{});
}

}  // namespace
}  // namespace orvel::shell
