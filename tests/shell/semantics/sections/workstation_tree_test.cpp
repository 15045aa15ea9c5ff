// The window's tree: its skeleton as reviewed text, the window node's words,
// the menus and the command strip as they follow the application and the
// model, and the modal members the builders share.

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Binary mode keeps the line endings as stored, so the comparison is byte for byte. A file that
// cannot be opened yields an empty string, which shows up in the skeleton test as a difference in
// the text and not as an error about the file.
std::string read_data(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The window is taken to be the root's first child. The root must have one, since front() on an
// empty list is undefined, so call this after the snapshot has been checked.
const Node& window_of(const TreeSnapshot& snapshot) { return snapshot.root.children.front(); }

// Finds one state wherever it stands in the list and says nothing about the others. Tests that
// care about the exact states compare the whole list instead.
bool has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

TEST(WorkstationTree, TheStarterSkeletonReadsAsReviewed) {
  Workstation work;
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // The whole tree is compared as one text, so a deliberate change to a node that shows in the
  // text form needs the data file changed with it.
  EXPECT_EQ(normalize(*snapshot), read_data("workstation_skeleton.txt"));
}

// Walks depth first and records menus and items. Nodes of other roles are not recorded but are
// still descended into, so an item grouped below one of them is found too.
void collect_access_keys(const Node& node, std::vector<std::pair<std::string, char>>& out) {
  if (node.role == Role::menu || node.role == Role::menu_item) out.emplace_back(node.id, node.access_key);
  for (const Node& child : node.children) collect_access_keys(child, out);
}

// The text form leaves access keys out, so they are checked on the nodes:
// every menu and item of the design workspace has one, unique among its
// siblings, and it is a letter of the name the user reads.
TEST(WorkstationTree, EveryMenuAndItemCarriesItsAccessKey) {
  Workstation work;
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* bar = testing::find_node(snapshot->root, "menu");
  ASSERT_NE(bar, nullptr);
  std::vector<std::pair<std::string, char>> keys;
  collect_access_keys(*bar, keys);
  // Guards the loop below, which would pass without checking anything if the walk had found no
  // nodes.
  ASSERT_GT(keys.size(), 40u);
  for (const auto& [id, key] : keys) {
    EXPECT_NE(key, 0) << id;
    const Node* node = testing::find_node(*bar, id);
    // Keys are held as capitals, such as 'S' for Save, so the name is raised to capitals before
    // the search. The cast to unsigned char is needed because toupper is undefined for negative
    // values, which the bytes of non-ASCII characters can be where char is signed.
    std::string upper = node->name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(upper.find(key), std::string::npos) << id << " " << key;
  }
  const Node* file = testing::find_node(*bar, "menu.file");
  std::set<char> seen;
  // insert reports false in second when the key is already in the set, which marks a clash. The
  // set covers the File menu's direct children. The items of a submenu are not compared with them,
  // as they form a level of their own.
  for (const Node& item : file->children) EXPECT_TRUE(seen.insert(item.access_key).second) << item.id;
  EXPECT_EQ(testing::find_node(*bar, "command.project.save")->access_key, 'S');
  EXPECT_EQ(testing::find_node(*bar, "menu.design.new-tier.table")->access_key, 'B');
  // Strip buttons have none.
  EXPECT_EQ(testing::find_node(snapshot->root, "strip.command.project.save")->access_key, 0);
}

TEST(WorkstationTree, WindowWordsFollowSavingAndChanges) {
  Workstation work;
  auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(window_of(*snapshot).name, "Korvand — Reference Cut");
  EXPECT_EQ(window_of(*snapshot).value, "saved");
  EXPECT_EQ(window_of(*snapshot).description, "Every change is saved.");
  EXPECT_FALSE(has_state(window_of(*snapshot), State::dirty));

  // A change made on the application directly: the model has no words for
  // it, so it says only that something is unsaved.
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  // The result is asserted because a refused change would leave the project saved and make the
  // checks below meaningless. A snapshot describes the moment it was built, so a new one is taken
  // after the change.
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(window_of(*snapshot).name, "Korvand — Reference Cut — unsaved changes");
  EXPECT_EQ(window_of(*snapshot).value, "modified");
  EXPECT_EQ(window_of(*snapshot).description, "Changes not saved yet.");
  EXPECT_TRUE(has_state(window_of(*snapshot), State::dirty));
}

TEST(WorkstationTree, UndoItemsNameTheChangeAndDisabledItemsSayWhy) {
  Workstation work;
  auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* undo = testing::find_node(snapshot->root, "command.edit.undo");
  // One command appears twice in the tree, as a menu item and, with the "strip." prefix, as a
  // button. Both follow the same undo state but word it differently.
  const Node* strip_undo = testing::find_node(snapshot->root, "strip.command.edit.undo");
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(strip_undo, nullptr);
  EXPECT_TRUE(has_state(*undo, State::disabled));
  EXPECT_TRUE(has_state(*undo, State::focusable));
  // A disabled item loses invoke but keeps focus, so the keyboard can still reach it and the
  // reason at the end of its description can be read.
  EXPECT_EQ(undo->actions, std::vector<ActionKind>{ActionKind::focus});
  ASSERT_EQ(undo->bindings.size(), 1u);
  EXPECT_EQ(undo->bindings[0].command, "edit.undo");
  EXPECT_TRUE(undo->description.ends_with("Nothing to undo.")) << undo->description;
  EXPECT_EQ(undo->value, "Ctrl+Z");
  EXPECT_EQ(strip_undo->name, "Undo");
  // The two nodes put the shortcut in different places: the menu item carries it as its value,
  // while the button leaves the value empty and names the shortcut in its description.
  EXPECT_EQ(strip_undo->value, "");
  EXPECT_TRUE(strip_undo->description.starts_with("Undoes the last change (Ctrl+Z).")) << strip_undo->description;

  const domain::Tier& tier = work.application.current_design()->tiers.front();
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  const std::string label = work.application.undo_label();
  // The label must not be empty, or the name checks below would pass on a bare "Undo " with no
  // change named.
  ASSERT_FALSE(label.empty());
  snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // Both pointers are fetched again because they pointed into the snapshot that was just replaced.
  undo = testing::find_node(snapshot->root, "command.edit.undo");
  strip_undo = testing::find_node(snapshot->root, "strip.command.edit.undo");
  EXPECT_TRUE(has_state(*undo, State::enabled));
  EXPECT_EQ(undo->actions, (std::vector<ActionKind>{ActionKind::invoke, ActionKind::focus}));
  EXPECT_EQ(strip_undo->name, "Undo " + terms::action_name(label));
  // The menu item's name is checked at its end alone, unlike the button's, which is compared
  // whole. What comes before the change's name is left open here.
  EXPECT_TRUE(undo->name.ends_with(" " + terms::action_name(label))) << undo->name;
}

TEST(WorkstationTree, MenusOpenAsTheDesktopAndTheKeyboardSay) {
  Workstation work;
  // The focus is given the id of an item two levels down. The model has to open the whole chain
  // above it, File and then Export, and leave the menus beside that chain closed.
  work.model.focus().enter_menu("command.report.exportAsc");
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* file = testing::find_node(snapshot->root, "menu.file");
  const Node* exports = testing::find_node(snapshot->root, "menu.file.export");
  const Node* design = testing::find_node(snapshot->root, "menu.design");
  ASSERT_TRUE(file && exports && design);
  EXPECT_TRUE(has_state(*file, State::expanded));
  EXPECT_TRUE(has_state(*exports, State::expanded));
  EXPECT_TRUE(has_state(*design, State::collapsed));
  EXPECT_EQ(file->access_key, 'F');
  // The submenu holds its items; the File menu holds the submenu.
  EXPECT_NE(testing::find_node(*exports, "command.report.exportAsc"), nullptr);
  // The search starts at the submenu, not at the root, so it proves where the item hangs and not
  // merely that it exists.
  const Node* asc = testing::find_node(*exports, "command.report.exportAsc");
  EXPECT_EQ(asc->access_key, 'A');
  EXPECT_EQ(asc->description,
            "Writes “Reference Cut” as cut to a GemCad ASC file; what the file cannot hold is said beside it.");
  // The item itself holds the focus. The menus above it are checked for being expanded, which is a
  // separate state.
  EXPECT_TRUE(has_state(*testing::find_node(snapshot->root, "command.report.exportAsc"), State::focused));
}

TEST(WorkstationTree, ExplainTermsTogglesItsArgumentButNotItsKey) {
  Workstation work;
  for (const bool explain : {true, false}) {
    // Each round starts from the plan layout and changes one setting. That is why the last check
    // expects the plan layout to stay selected: explaining terms does not count as leaving it.
    WorkstationLayout layout = plan_layout();
    layout.explain_terms = explain;
    work.model.set_layout(layout);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* item = testing::find_node(snapshot->root, "command.view.explainTerms");
    ASSERT_NE(item, nullptr);
    // The value tells the present state and the binding's argument the state a click would switch
    // to, so the two are opposites: with terms explained the value is "on" and the argument "off".
    EXPECT_EQ(item->value, explain ? "on" : "off");
    ASSERT_EQ(item->bindings.size(), 1u);
    EXPECT_EQ(item->bindings[0].argument, explain ? "off" : "on");
    // The expected key is looked up with an empty argument. The letter must not depend on whether
    // the item would next send "on" or "off".
    EXPECT_EQ(item->access_key, access_key("menu.view", "view.explainTerms", ""));
    EXPECT_TRUE(has_state(*testing::find_node(snapshot->root, "command.view.planLayout"), State::selected));
  }
}

TEST(WorkstationTree, DrawnFactsApplyOnlyOnceTheDesktopDrew) {
  Workstation work;
  // The bounds are x, y, width and height, keyed by node id, so y is 2 and the width 30 below.
  // These facts reach the tree through the model and show in the next snapshot built.
  work.model.set_drawn_bounds({{"menu.file", {1.0, 2.0, 30.0, 20.0}}});
  work.model.set_drawn_reasons({"command.edit.undo"});
  work.model.set_offscreen({"command.edit.redo"});
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* file = testing::find_node(snapshot->root, "menu.file");
  EXPECT_EQ(file->bounds.w, 30.0);
  EXPECT_EQ(file->bounds.y, 2.0);
  EXPECT_TRUE(testing::find_node(snapshot->root, "command.edit.undo")->reason_drawn);
  EXPECT_TRUE(has_state(*testing::find_node(snapshot->root, "command.edit.redo"), State::offscreen));
  // A node that the desktop reported nothing for keeps a width of zero, which tells "not drawn
  // yet" apart from a real place on the screen.
  EXPECT_EQ(testing::find_node(snapshot->root, "menu.design")->bounds.w, 0.0);
}

TEST(WorkstationModals, WhatEachModalLetsThrough) {
  Workstation work;
  EXPECT_FALSE(work.model.modal_open());
  // With no modal open, cancelling a job and closing the window already count as let through,
  // while dismissing a dialog does not, as there is none to dismiss.
  EXPECT_TRUE(work.model.modal_owns("job.cancel"));
  EXPECT_TRUE(work.model.modal_owns("window.close"));
  EXPECT_FALSE(work.model.modal_owns("dialog.dismiss"));
  // The same command may or may not open a modal. Without an argument the copy's name has to be
  // asked for, and with "My copy" given there is nothing to ask.
  EXPECT_TRUE(work.model.opens_modal("design.fork", ""));
  EXPECT_FALSE(work.model.opens_modal("design.fork", "My copy"));
  EXPECT_TRUE(work.model.opens_modal("design.new", ""));
  EXPECT_FALSE(work.model.opens_modal("project.save", ""));

  work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
  EXPECT_TRUE(work.model.modal_open());
  // An open modal holds back ordinary commands and also those of other dialogs. It lets through
  // its own dismissal, the general one and the job's cancel.
  EXPECT_FALSE(work.model.modal_owns("edit.undo"));
  EXPECT_FALSE(work.model.modal_owns("dialog.newDesign.gear"));
  for (std::string_view owned : {"modal.validation.dismiss", "dialog.dismiss", "job.cancel"}) {
    EXPECT_TRUE(work.model.modal_owns(owned)) << owned;
  }
  // Showing the modal moves the keyboard focus into the modal domain, and closing it must move the
  // focus out again, or keys would go on being handled as if the modal were there.
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::modal);
  work.model.close_modal();
  EXPECT_FALSE(work.model.modal_open());
  EXPECT_NE(work.model.focus().domain(), FocusDomain::modal);
}

TEST(WorkstationModals, RefusalNodeAndFieldsWithoutARefusal) {
  Workstation work;
  // The node exists even when nothing was refused. It then has an empty value but keeps its
  // description and its warning mark, so the empty value is what tells that there is no refusal.
  const Node refusal = work.model.refusal_node("inspector.refusal");
  EXPECT_EQ(refusal.role, Role::status);
  EXPECT_EQ(refusal.value, "");
  EXPECT_EQ(refusal.description, "Why the last action was not applied.");
  EXPECT_TRUE(refusal.warning);
  EXPECT_FALSE(refusal.code);
  EXPECT_TRUE(refusal.children.empty());
  EXPECT_EQ(work.model.refused_field(), "");
  EXPECT_TRUE(work.model.refused_paths().empty());

  const Node field = work.model.value_field("dialog.setCopyName", "modal.copy-name.name", "Name", "Copy", "The name.");
  EXPECT_EQ(field.role, Role::text_field);
  EXPECT_EQ(field.actions, (std::vector<ActionKind>{ActionKind::focus, ActionKind::set_value}));
  // The field lists two actions but has one binding: focus needs no command, while setting a value
  // does. The typed mark belongs to that binding.
  ASSERT_EQ(field.bindings.size(), 1u);
  EXPECT_EQ(field.bindings[0].kind, ActionKind::set_value);
  EXPECT_TRUE(field.bindings[0].typed);
  EXPECT_FALSE(has_state(field, State::invalid));
}

TEST(WorkstationModals, PathButtonsWordOneOrMoreFiles) {
  Workstation work;
  Node notice;
  // The id is set before the call because the buttons build theirs from it: "inspector.export"
  // gives "inspector.export.copy-path".
  notice.id = "inspector.export";
  work.model.path_buttons(notice, {}, "notice", true);
  EXPECT_TRUE(notice.children.empty());

  // Two files share one button, whose description speaks of each file and a line each. The third
  // argument comes back as the binding's argument and is also the first part of its command.
  work.model.path_buttons(notice, {"/tmp/a.svg", "/tmp/b.svg"}, "notice", true);
  // No opener is set, so no folder can be opened; nothing was copied yet.
  ASSERT_EQ(notice.children.size(), 1u);
  const Node& copy = notice.children[0];
  EXPECT_EQ(copy.id, "inspector.export.copy-path");
  EXPECT_EQ(copy.name, "Copy path");
  EXPECT_EQ(copy.description, "Puts each file's whole path on the clipboard, a line each, to find the files again.");
  ASSERT_EQ(copy.bindings.size(), 1u);
  EXPECT_EQ(copy.bindings[0].command, "notice.copyPath");
  EXPECT_EQ(copy.bindings[0].argument, "notice");
}

TEST(WorkstationModals, RendererAndViewFacts) {
  Workstation work;
  EXPECT_EQ(work.model.stone_view_gear(), 96);
  EXPECT_EQ(work.model.copy_name_field(), "");
  Workstation empty(testing::project_with({}));
  // Without a design the view falls back to a gear of 96, so callers always get a number, while
  // the caption is left empty because it has nothing to name.
  EXPECT_EQ(empty.model.stone_view_gear(), 96);
  EXPECT_EQ(empty.model.presentation_caption(), "");

  const std::string caption = work.model.presentation_caption();
  // The caption starts with the design's name and ends with how the stone is drawn, with " · "
  // between its parts. Whatever stands in the middle is not pinned here.
  EXPECT_TRUE(caption.starts_with("Reference Cut · ")) << caption;
  EXPECT_TRUE(caption.ends_with(" · Reference view: no material drawn")) << caption;
  renderer::RenderStatus gpu;
  // Setting the backend alone is enough to move the caption from the reference view to the preview
  // material. The status says nothing else, and its state stays at the default.
  gpu.backend = renderer::BackendKind::vulkan;
  work.model.set_renderer_status(gpu);
  EXPECT_TRUE(work.model.presentation_caption().ends_with(" · Preview: RI 1.54 (default)"))
      << work.model.presentation_caption();
}

TEST(WorkstationTreeBuilders, SmallWordings) {
  EXPECT_EQ(detail::phase_name(application::JobPhase::queued), "Queued");
  EXPECT_EQ(detail::phase_name(application::JobPhase::failed), "Failed");
  // The cast makes a value that no named phase has, to reach the fallback word. The envelope check
  // below does the same with 3. A new enumerator that took either number would need these lines
  // changed.
  EXPECT_EQ(detail::phase_name(static_cast<application::JobPhase>(9)), "Unknown");
  EXPECT_EQ(detail::envelope_token(project::EnvelopeKind::none), "none");
  EXPECT_EQ(detail::envelope_token(static_cast<project::EnvelopeKind>(3)), "unknown");
  EXPECT_EQ(detail::degrees_text(0.7853981633974483), "45");
  const Node status = detail::status_line("transform.status", "Status", "Nothing staged.");
  EXPECT_EQ(status.role, Role::status);
  EXPECT_EQ(status.states, std::vector<State>{State::read_only});
  EXPECT_TRUE(status.actions.empty());
}

TEST(WorkstationTreeBuilders, PreviewMaterialWords) {
  // A default-made value stands for "nothing chosen", and the words then name the default index
  // and say that it is one.
  application::WorkingRi none;
  EXPECT_EQ(detail::preview_material_words(none, NumericLocale::en_us, ""), "RI 1.54 (default)");
  application::WorkingRi typed;
  typed.source = application::WorkingRi::named;
  typed.material = domain::WorkingMaterial{"", 1.76, std::nullopt};
  // The suffix goes inside the brackets straight after the word, so it must bring its own leading
  // space. The German locale turns 1.76 into "1,76" while the words stay English.
  EXPECT_EQ(detail::preview_material_words(typed, NumericLocale::de_de, " after Apply; not applied yet"),
            "RI 1,76 (working after Apply; not applied yet)");
  application::WorkingRi designed;
  designed.source = application::WorkingRi::designed;
  // The number equals the default of the first case on purpose for the check: both read "RI 1.54",
  // and the words in brackets are what tell the source apart.
  designed.material = domain::WorkingMaterial{"", 1.54, std::nullopt};
  EXPECT_EQ(detail::preview_material_words(designed, NumericLocale::en_us, ""), "RI 1.54 (the design's)");
}

}  // namespace
}  // namespace orvel::shell
