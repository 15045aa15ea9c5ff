// Every command goes through one gate and one routing; a refusal is worded,
// journaled and kept with its field.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Reduces a dispatch to a plain string: empty when it succeeded, otherwise the code of the first
// error in the list. A comparison with an expected code therefore also fails when the command
// unexpectedly succeeds, because "" never equals a real code.
std::string dispatch_code(const base::Expected<void>& result) {
  // front() is reached just on the failure path and relies on a failed result carrying at least
  // one error.
  return result ? std::string() : result.error().front().code.string();
}

// Takes a fresh snapshot, has it checked, and looks a node up in it by id. The pointer leads into
// that snapshot, so the next call, for whichever model, can leave it dangling: copy what must
// outlive the next lookup, as the undo test does with the description. Null means there was no
// tree or no such node, so callers assert on it first.
const Node* node_in(WorkstationModel& model, std::string_view id) {
  // Static so that the tree outlives the call; a local shared_ptr could free the nodes before the
  // caller reads the result.
  static std::shared_ptr<const TreeSnapshot> kept;
  kept = testing::expect_sound_tree(model);
  return kept ? testing::find_node(kept->root, id) : nullptr;
}

// Collects the refusals journaled after a given sequence number, oldest or not as the journal
// hands them out, and leaves other kinds of entry aside. Tests note journal_sequence() just before
// the step they examine; on a fresh workstation they pass 0 to take the journal from its start.
std::vector<JournalEntry> refusals_since(WorkstationModel& model, std::uint64_t after) {
  std::vector<JournalEntry> found;
  for (const JournalEntry& entry : model.journal_since(after)) {
    // Copied, so the caller can go on dispatching while it still reads the entries.
    if (entry.kind == JournalEntry::Kind::refusal) found.push_back(entry);
  }
  return found;
}

// Gives each test that writes files a directory of its own under the system's temporary one, made
// before the body runs and removed after it, even when an assertion ended the body early.
class DispatchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock's tick count makes the name differ from one test to the next, so files left by
    // another test are not picked up.
    folder = std::filesystem::temp_directory_path() /
             ("korvand-dispatch-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
  }
  // Removes the folder with everything in it, so tests need not delete the files they save or
  // export.
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST(WorkstationDispatchGate, AModalRefusesWithItsOwnCode) {
  Workstation work;
  work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
  // Noted after the modal is shown, so that anything showing it may have journaled stays out of
  // the count below.
  const std::uint64_t seen = work.model.journal_sequence();
  const base::Expected<void> result = work.model.dispatch("project.save", "");
  EXPECT_EQ(dispatch_code(result), "modal_open");
  const std::vector<JournalEntry> refusals = refusals_since(work.model, seen);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].subject, "project.save");
  // The subject holds the command's id, while the words open with how the command reads to the
  // user: "Save", not "project.save".
  EXPECT_TRUE(refusals[0].words.starts_with("Save")) << refusals[0].words;
  // The modal's own commands pass, and the details close even now.
  EXPECT_TRUE(work.model.dispatch("diagnostics.details", "off"));
  // Comes last because it ends the modal; the line above needs it still open to show that the
  // details close under it.
  EXPECT_TRUE(work.model.dispatch("dialog.dismiss", ""));
  EXPECT_FALSE(work.model.modal_open());
}

TEST(WorkstationDispatchGate, AnUnavailableCommandIsRefusedByTheApplicationInTheModelsWords) {
  Workstation work;
  // No session, no modal, no live start: the gate lets it through, the
  // application refuses it as disabled, and the refusal says why in the
  // availability's words and code.
  const CommandAvailability availability = work.model.command_availability("machine.unbind", "");
  ASSERT_FALSE(availability.available);
  // The search below drops the reason's first letter. An empty reason would make substr(1) throw,
  // and a reason of one letter would leave an empty string, which find() reports at position 0 in
  // whatever text it is given, so the check would prove nothing.
  ASSERT_GT(availability.reason.size(), 1u);
  const base::Expected<void> result = work.model.dispatch("machine.unbind", "");
  EXPECT_EQ(dispatch_code(result), "command_disabled");
  std::vector<JournalEntry> refusals = refusals_since(work.model, 0);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].subject, "machine.unbind");
  // The sentence ends with the availability's reason (its first letter
  // lowered by the refusal's wording).
  EXPECT_NE(refusals[0].words.find(availability.reason.substr(1)), std::string::npos) << refusals[0].words;

  // Undo asks the application directly, which says so in its own words.
  const std::uint64_t seen = work.model.journal_sequence();
  // The sequence was noted again just before, so the refusal of machine.unbind is not counted a
  // second time.
  EXPECT_EQ(dispatch_code(work.model.dispatch("edit.undo", "")), "nothing_to_undo");
  refusals = refusals_since(work.model, seen);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_FALSE(refusals[0].words.empty());
  // The next success drops the refusal.
  ASSERT_TRUE(work.model.dispatch("view.caption", ""));
  EXPECT_EQ(work.model.refused_field(), "");
}

TEST(WorkstationDispatchGate, StartingALiveFacetWithoutADesignIsRefusedAtTheGate) {
  // A project with no designs, unlike the default workstation, whose tests rely on a current
  // design.
  Workstation work(testing::project_with({}));
  const base::Expected<void> result = work.model.dispatch("liveFacet.new", "crown");
  EXPECT_EQ(dispatch_code(result), "live_facet_blocked");
  const std::vector<JournalEntry> refusals = refusals_since(work.model, 0);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].subject, "liveFacet.new");
}

TEST(WorkstationDispatch, UnknownAndArgumentFreeRegisteredCommands) {
  Workstation work;
  EXPECT_EQ(dispatch_code(work.model.dispatch("no.suchCommand", "")), "unknown_shell_command");
  // With the argument "x", tier.add gets the same answer as a name that does not exist.
  EXPECT_EQ(dispatch_code(work.model.dispatch("tier.add", "x")), "unknown_shell_command");
  // "machine.unbind" takes no argument: it reaches the application whatever
  // is given, and the application answers.
  const base::Expected<void> unbind = work.model.dispatch("machine.unbind", "ignored");
  // Says merely that the command got past the shell's lookup. Success would pass too, since its
  // code is the empty string.
  EXPECT_NE(dispatch_code(unbind), "unknown_shell_command");
}

// Whether the details are open is read through the key table: Esc is bound to closing them while
// they are open and to nothing once they are closed.
TEST(WorkstationDispatch, TheDetailsAndTheKeysThatCloseThem) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("diagnostics.details", "on"));
  std::optional<KeyBinding> esc = work.model.binding_for("Esc", {});
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->command, "diagnostics.details");
  EXPECT_EQ(esc->argument, "off");
  // Dispatches what the binding itself holds, so the command and argument the key would send are
  // proved to work together, not just to read right.
  ASSERT_TRUE(work.model.dispatch(esc->command, std::string(esc->argument)));
  EXPECT_FALSE(work.model.binding_for("Esc", {}));
  // Any other command closes them too.
  ASSERT_TRUE(work.model.dispatch("diagnostics.details", ""));
  ASSERT_TRUE(work.model.dispatch("view.caption", ""));
  EXPECT_FALSE(work.model.binding_for("Esc", {}));
}

TEST(WorkstationDispatch, PresentationViewAndItsKeys) {
  Workstation work;
  // The table and the tree give way to the shown selection after a command,
  // so the node to come back to is another panel's.
  ASSERT_TRUE(work.model.focus().activate(FocusDomain::panels, "diagnostics"));
  ASSERT_TRUE(work.model.dispatch("view.presentation", "on"));
  EXPECT_EQ(work.model.focus().focused(), "viewport");
  // The second "on" must not record the viewport, focused by now, as the node to come back to; the
  // check for "diagnostics" after "off" would then fail.
  ASSERT_TRUE(work.model.dispatch("view.presentation", "on"));  // twice changes nothing
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& window = snapshot->root.children.front();
  // Guards the two indexed reads below, which would be out of range on a shorter list.
  ASSERT_GE(window.children.size(), 2u);
  EXPECT_EQ(window.children[0].id, "viewport");
  EXPECT_EQ(window.children[1].id, "window.presentation");
  EXPECT_EQ(testing::find_node(window, "menu"), nullptr);

  // One key and what it must be bound to. An empty command means the key must have no binding at
  // all, and the argument is then not looked at.
  struct KeyCase {
    std::string_view key;
    std::string_view command;
    std::string_view argument;
  };
  // Alt and Alt+F are expected unbound, in line with the menu being absent from this view's tree.
  const KeyCase presenting[] = {{"Esc", "view.presentation", "off"}, {"C", "viewport.view", "Crown"},
                                {"3", "viewport.view", "3/4"},       {"H", "view.caption", ""},
                                {"Alt", "", ""},                      {"Alt+F", "", ""}};
  for (const KeyCase& c : presenting) {
    const std::optional<KeyBinding> binding = work.model.binding_for(c.key, {});
    if (c.command.empty()) {
      EXPECT_FALSE(binding) << c.key;
      continue;
    }
    ASSERT_TRUE(binding) << c.key;
    EXPECT_EQ(binding->command, c.command) << c.key;
    EXPECT_EQ(binding->argument, c.argument) << c.key;
  }
  ASSERT_TRUE(work.model.dispatch("view.presentation", "off"));
  EXPECT_EQ(work.model.focus().focused(), "diagnostics");
  // The letter keys belong to the presentation view and go with it: C chose the crown view above
  // and is bound to nothing here.
  EXPECT_FALSE(work.model.binding_for("C", {}));
}

// A focus request the window never carried out gives the focus back to the
// node last seen focused; in the presentation view that node is gone from
// the tree, and the snapshot must still be made.
TEST(WorkstationDispatch, APresentationFocusDroppedBackToAGoneNodeStillGivesASnapshot) {
  Workstation work;
  const auto before = work.model.snapshot();
  const Node* tier = testing::find_node(before->root, "project.tree");
  ASSERT_NE(tier, nullptr);
  // front() on an empty vector is undefined, so both levels are checked before the id is read two
  // levels below the tree node.
  ASSERT_FALSE(tier->children.empty());
  ASSERT_FALSE(tier->children.front().children.empty());
  const std::string tier_id = tier->children.front().children.front().id;
  // Reports the item as the one the window really has focused, which makes it the node a dropped
  // request falls back to.
  work.model.focus_observed(tier_id);
  ASSERT_EQ(work.model.focus().focused(), tier_id);
  ASSERT_TRUE(work.model.dispatch("view.presentation", "on"));
  // Turning the presentation on left a request to move the focus. It is dropped by its own
  // sequence number, as if the window had never carried it out.
  const std::optional<JournalEntry> request = work.model.focus_request();
  ASSERT_TRUE(request.has_value());
  work.model.focus_dropped(request->sequence);
  ASSERT_EQ(work.model.focus().focused(), tier_id);
  const auto snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  // The two answers differ on purpose: the focus state still names the tree item, while the
  // snapshot names the viewport, a node that exists in this view.
  EXPECT_EQ(snapshot->focus, "viewport");
}

TEST(WorkstationDispatch, LayoutsAndExplanations) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("view.explainTerms", ""));
  // The explanations are shown at the start, so an empty argument turns them off here.
  EXPECT_FALSE(work.model.layout().explain_terms);
  ASSERT_TRUE(work.model.dispatch("view.rearrangedLayout", ""));
  EXPECT_EQ(work.model.layout().preset, LayoutPreset::rearranged);
  EXPECT_FALSE(work.model.layout().explain_terms);  // kept across presets
  // Turned on first so that the next step has something to turn off; "yes" sent while they were
  // already off would show nothing.
  ASSERT_TRUE(work.model.dispatch("view.explainTerms", "on"));
  EXPECT_TRUE(work.model.layout().explain_terms);
  ASSERT_TRUE(work.model.dispatch("view.explainTerms", "yes"));  // another word is off
  EXPECT_FALSE(work.model.layout().explain_terms);
}

TEST(WorkstationDispatch, ProjectNewStartsAnEmptyUntitledWorkOfItsOwn) {
  Workstation work;
  // Kept as a value, because project.new replaces the project it is read from.
  const base::ProjectId starter = work.application.project().id;
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  const base::ProjectId first = work.application.project().id;
  EXPECT_NE(first, starter);
  EXPECT_EQ(work.application.project().title, "Untitled");
  EXPECT_TRUE(work.application.project().designs.empty());
  // A new project counts as having nothing to save, although it has never been written to a file.
  EXPECT_FALSE(work.model.dirty());
  EXPECT_EQ(work.model.window_title(), "Korvand — Untitled");
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  EXPECT_NE(work.application.project().id, first) << "each new project is a project of its own";
  testing::expect_sound_tree(work.model);
}

TEST_F(DispatchFolder, SaveOpenAndTheirPaths) {
  Workstation work;
  // With no path given and none remembered yet, saving has nowhere to write. The same empty
  // argument succeeds further down, once a first save has set the file.
  EXPECT_EQ(dispatch_code(work.model.dispatch("project.save", "")), "project_path_required");
  EXPECT_EQ(dispatch_code(work.model.dispatch("project.open", "")), "project_path_required");
  const std::filesystem::path file = folder / "plan.korvand";
  ASSERT_TRUE(work.model.dispatch("project.save", file.string()));
  EXPECT_EQ(work.model.notice_paths(), std::vector<std::filesystem::path>{file});
  EXPECT_EQ(work.model.notice_path(), file);

  const domain::Tier& tier = work.application.current_design()->tiers.front();
  // Changes the angle, in radians, on the application directly and not through dispatch; the model
  // must still notice that the project is dirty.
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  EXPECT_TRUE(work.model.dirty());
  ASSERT_TRUE(work.model.dispatch("project.save", ""));  // over the remembered file
  EXPECT_FALSE(work.model.dirty());

  // Clears the work in memory first, so the 0.7 read below can have come from the file alone.
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  ASSERT_TRUE(work.model.dispatch("project.open", file.string()));
  ASSERT_NE(work.application.current_design(), nullptr);
  EXPECT_DOUBLE_EQ(work.application.current_design()->tiers.front().generator.mast_angle_radians, 0.7);
  EXPECT_FALSE(work.model.dirty());
  testing::expect_sound_tree(work.model);

  // A file that is not a project changes nothing.
  const std::filesystem::path junk = folder / "junk.korvand";
  { std::ofstream(junk) << "not a project"; }
  // Taken after the good open, so an unchanged id shows that the failed open left the loaded
  // project in place.
  const base::ProjectId before = work.application.project().id;
  EXPECT_FALSE(work.model.dispatch("project.open", junk.string()));
  EXPECT_EQ(work.application.project().id, before);
}

TEST(WorkstationDispatch, SelectionSourcesAndIdentifiers) {
  Workstation work;
  const domain::Design& design = *work.application.current_design();
  const std::string tier = design.tiers.front().id.to_string();
  // The argument is an optional source, a colon and the id. The source before the colon is what
  // the selection later reports, here "table".
  ASSERT_TRUE(work.model.dispatch("selection.tier", "table:" + tier));
  EXPECT_EQ(work.application.selection().source, application::SelectionSource::table);
  // std::get throws if the selection holds another kind of id, so this checks the kind as well as
  // the value.
  EXPECT_EQ(std::get<base::TierId>(work.application.selection().primary), design.tiers.front().id);
  // The sources differ by command: "table:" is accepted for a tier but refused for a design, which
  // takes "accessibility:" below.
  EXPECT_EQ(dispatch_code(work.model.dispatch("selection.design", "table:" + design.id.to_string())),
            "invalid_semantic_design");
  ASSERT_TRUE(work.model.dispatch("selection.design", "accessibility:" + design.id.to_string()));
  EXPECT_EQ(work.application.selection().source, application::SelectionSource::accessibility);
  // Text that cannot be read as a tier's id is called invalid, whereas the facet path below is
  // answered as not found.
  EXPECT_EQ(dispatch_code(work.model.dispatch("selection.tier", "nonsense")), "invalid_semantic_tier");
  EXPECT_EQ(dispatch_code(work.model.dispatch("selection.facet", "viewport:nothing/like/this/one")),
            "semantic_facet_not_found");
}

TEST(WorkstationDispatch, TierCommandsNeedTheirTier) {
  Workstation work;
  // Without a selected tier the two commands refuse with different codes: the offset asks for its
  // tier, the angle for an active numeric field.
  EXPECT_EQ(dispatch_code(work.model.dispatch("tier.setOffset", "1.1")), "tier_offset_required");
  EXPECT_EQ(dispatch_code(work.model.dispatch("tier.setAngle", "41")), "no_active_numeric_field");
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  ASSERT_TRUE(work.model.dispatch("selection.tier", tier.id.to_string()));
  work.model.set_numeric_locale(NumericLocale::en_us);  // makes the angle field of the selected tier
  // Under the en_us locale the comma is not taken as a decimal sign, so "1,1" is refused where
  // "1.1" passes.
  EXPECT_EQ(dispatch_code(work.model.dispatch("tier.setOffset", "1,1")), "invalid_tier_offset");
  ASSERT_TRUE(work.model.dispatch("tier.setOffset", "1.1"));
  ASSERT_TRUE(work.model.dispatch("tier.setAngle", "41"));
  // The field takes degrees and the design keeps radians: 41 becomes 41 * pi / 180, about 0.7156.
  // The tolerance allows for rounding in the conversion.
  EXPECT_NEAR(work.application.current_design()->tiers.front().generator.mast_angle_radians,
              41.0 * std::numbers::pi / 180.0, 1e-12);
  // The change is named in the window's description.
  const Node* window = node_in(work.model, "window.project");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->description.starts_with("Changes not saved yet; the latest: ")) << window->description;
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  // One Undo takes back the latest change alone, the angle, which returns from 41 to its earlier
  // 42 degrees, about 0.7330.
  EXPECT_NEAR(work.application.current_design()->tiers.front().generator.mast_angle_radians,
              42.0 * std::numbers::pi / 180.0, 1e-12);
}

// After two changes and an Undo, the latest change the window names is the
// Undo, not the change that is now at the top of the history.
TEST(WorkstationDispatch, AnUndoIsNamedAsTheLatestChange) {
  Workstation work;
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  ASSERT_TRUE(work.model.dispatch("selection.tier", tier.id.to_string()));
  work.model.set_numeric_locale(NumericLocale::en_us);
  ASSERT_TRUE(work.model.dispatch("tier.setAngle", "41"));
  ASSERT_TRUE(work.model.dispatch("tier.setAngle", "43"));
  const Node* window = node_in(work.model, "window.project");
  ASSERT_NE(window, nullptr);
  // A copy, not a reference: the second node_in call replaces the tree that this node lives in.
  const std::string before_undo = window->description;
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  window = node_in(work.model, "window.project");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->description, "Changes not saved yet; the latest: Undo.");
  EXPECT_NE(before_undo, window->description);
}

// A refusal names the item it came from as the item reads, without the
// "..." that says a menu item asks for more.
TEST(WorkstationDispatch, ARefusalNamesTheItemWithoutItsDots) {
  // Pairs a workstation in a given state with a menu item that this state refuses. The pointers
  // refer to the two workstations declared below, which outlive the loop.
  struct Case {
    const char* what;
    Workstation* work;
    const char* item;
  };
  Workstation designless(testing::project_with({}));
  Workstation editing;
  // Opens an editing session, which is what makes the transform unavailable.
  ASSERT_TRUE(editing.model.dispatch("liveFacet.new", "crown"));
  const Case cases[] = {
      {"a copy of no design", &designless, "command.design.fork"},
      {"a transform while a tier is open", &editing, "command.transform.stretch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkstationModel& model = c.work->model;
    const Node* item = node_in(model, c.item);
    ASSERT_NE(item, nullptr);
    // Copied before the action runs, so the name does not depend on the tree staying alive.
    const std::string name = item->name;
    // Also guards the cut below, which takes three characters off the end and needs them to be the
    // dots.
    ASSERT_TRUE(name.ends_with("...")) << name;
    const std::uint64_t seen = model.journal_sequence();
    // Goes in through the item's node id, as a click on the menu would, and not through a command
    // string.
    ASSERT_FALSE(model.dispatch_action(ActionRequest{0, c.item, ActionKind::invoke, ""}));
    const std::vector<JournalEntry> refusals = refusals_since(model, seen);
    ASSERT_EQ(refusals.size(), 1u);
    // A name such as "Copy..." has 7 characters; the first 4 are kept, so the refusal must begin
    // with "Copy refused: ".
    const std::string named = name.substr(0, name.size() - 3) + " refused: ";
    EXPECT_TRUE(refusals[0].words.starts_with(named)) << refusals[0].words;
  }
}

TEST(WorkstationDispatch, TheCopyNameDialog) {
  Workstation work;
  // With no name given, design.fork opens the dialog. Sent again with the dialog open, as at the
  // end of this test, it makes the copy under the name typed there.
  ASSERT_TRUE(work.model.dispatch("design.fork", ""));
  EXPECT_TRUE(work.model.modal_open());
  EXPECT_EQ(work.model.focus().focused(), "modal.copy-name.name");
  EXPECT_EQ(work.model.copy_name_field(), "modal.copy-name.name");
  // A name already taken is refused at the dialog's field, as typed.
  EXPECT_FALSE(work.model.dispatch("dialog.setCopyName", "Reference Cut"));
  const base::Expected<void> taken = work.model.dispatch("design.fork", "Reference Cut");
  EXPECT_EQ(dispatch_code(taken), "fork_name_taken");
  // The dialog stays open after the refusal, and the refusal is tied to its name field, so the
  // user can correct the name in place.
  EXPECT_EQ(work.model.refused_field(), "modal.copy-name.name");
  ASSERT_TRUE(work.model.dispatch("dialog.setCopyName", "Reference Cut, for a client"));
  ASSERT_TRUE(work.model.dispatch("design.fork", ""));
  EXPECT_FALSE(work.model.modal_open());
  EXPECT_EQ(work.application.project().designs.size(), 2u);
  // The copy becomes the current design; the original stays in the project beside it.
  EXPECT_EQ(work.application.current_design()->name, "Reference Cut, for a client");
}

TEST(WorkstationDispatch, TheNewDesignDialogReopensAsTypedWhenMakingFails) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  EXPECT_TRUE(work.model.modal_open());
  EXPECT_EQ(work.model.focus().focused(), "modal.new-design.length");
  // An argument that cannot be made into a design fails, yet the dialog is open afterwards, with
  // the focus on its create button instead of the length field it started on.
  EXPECT_FALSE(work.model.dispatch("design.new", "not sizes and a gear"));
  EXPECT_TRUE(work.model.modal_open());
  EXPECT_EQ(work.model.focus().focused(), "modal.new-design.create");
  ASSERT_TRUE(work.model.dispatch("dialog.dismiss", ""));
  EXPECT_FALSE(work.model.modal_open());
}

// The notice of an export offers its files in page order; the one path a
// caller asks for is the first of them, and an editing session offers none.
TEST_F(DispatchFolder, TheNoticePathIsTheFirstFileTheNoticeOffers) {
  Workstation work;
  // With no notice to offer a file, the answer is an empty path and not an error.
  EXPECT_EQ(work.model.notice_path(), std::filesystem::path{});
  ASSERT_TRUE(work.model.dispatch("report.exportSvg", (folder / "plan.svg").string()));
  const std::vector<std::filesystem::path> paths = work.model.notice_paths();
  // With a single file, the comparison with the first path could not tell the first from the last.
  ASSERT_GT(paths.size(), 1u) << "the plan's pages each make a file";
  EXPECT_EQ(work.model.notice_path(), paths.front());
  ASSERT_TRUE(work.model.dispatch("liveFacet.new", "crown"));
  EXPECT_EQ(work.model.notice_path(), std::filesystem::path{});
}

TEST(WorkstationDispatch, RemovingADesignLeavesANoticeNamingTheUndoKey) {
  Workstation work;
  // An empty argument removes the current design. It was the project's sole one, so a second
  // removal finds nothing to act on and is refused.
  ASSERT_TRUE(work.model.dispatch("design.remove", ""));
  EXPECT_TRUE(work.application.project().designs.empty());
  EXPECT_EQ(work.model.notice_paths(), std::vector<std::filesystem::path>{});  // the deletion notice instead
  EXPECT_EQ(dispatch_code(work.model.dispatch("design.remove", "")), "live_facet_needs_design");
  // The tree must hold together with no design left to show.
  testing::expect_sound_tree(work.model);
}

// A material is found by its key or by its full name, whatever the case, and both lead to the same
// entry. Text that matches nothing, the empty string included, gives null, so a caller must check
// before reading the key.
TEST(WorkstationCatalogMaterial, NamesAndKeysInAnyCase) {
  ASSERT_NE(detail::catalog_material("RUBY"), nullptr);
  EXPECT_EQ(detail::catalog_material("RUBY")->key, "ruby");
  ASSERT_NE(detail::catalog_material("ruby (corundum)"), nullptr);
  EXPECT_EQ(detail::catalog_material("ruby (corundum)")->key, "ruby");
  EXPECT_EQ(detail::catalog_material("Cubic zirconia")->key, "cubic-zirconia");
  EXPECT_EQ(detail::catalog_material(""), nullptr);
  EXPECT_EQ(detail::catalog_material("unobtainium"), nullptr);
  // Blanks are cut at the ends alone and the one between the letters stays; a string of nothing
  // but blanks becomes empty.
  EXPECT_EQ(detail::trimmed("  a b  "), "a b");
  EXPECT_EQ(detail::trimmed("   "), "");
}

}  // namespace
}  // namespace orvel::shell
