// The new-design dialog and the copy-name dialog: what their fields accept,
// the designs they make, and their nodes in the window's tree.

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Gives the code of the first error, or an empty string on success, so a table row with an empty
// code can be compared without a separate branch for acceptance.
std::string dialog_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// Gives what the first error names: for a refused value the text as typed, for a command that is
// not known the command itself. On success it is empty, so tests read it after a refusal.
std::string dialog_subject(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().subject;
}

// The dialog's field as the tree shows it this frame.
const Node* dialog_field(WorkstationModel& model, std::string_view id) {
  // The returned node lies inside this snapshot, so the static keeps it alive after the function
  // returns. The next call replaces the snapshot, and a node from an earlier call must not be read
  // after that.
  static std::shared_ptr<const TreeSnapshot> kept;
  kept = testing::expect_sound_tree(model);
  return kept ? testing::find_node(kept->root, id) : nullptr;
}

// Reads a field's value through dialog_field, so it too replaces the kept snapshot. A missing node
// is recorded as a failure and gives a text no field is expected to show, so the caller's
// comparison fails instead of reading through null.
std::string dialog_value(WorkstationModel& model, std::string_view id) {
  const Node* node = dialog_field(model, id);
  EXPECT_NE(node, nullptr) << id;
  return node != nullptr ? node->value : std::string("<missing>");
}

// Finds a design by its stable key, or gives null when there is none. The pointer leads into the
// project's own list, so look the design up again after a command that adds or removes designs.
const domain::Design* design_keyed(const application::Application& application,
                                   std::string_view key) {
  for (const domain::Design& design : application.project().designs) {
    if (design.stable_key == key) return &design;
  }
  return nullptr;
}

// One step on a freshly opened dialog: an optional first gear, then the command under test, then
// what it returns and what the field shows afterwards.
struct GearRow {
  std::string command;  // the dialog command after "dialog.newDesign."
  std::string start;    // the gear typed first, or empty for the opening 96
  std::string typed;
  std::string code;  // empty: accepted
  std::string shown;
};

TEST(WorkstationNewDesignDialog, TheGearFieldAndItsSteps) {
  // The accepted gears are positive multiples of 4, and a step moves by 4: 96 goes to 100 or 92.
  // Stepping down from 4 stays at 4 rather than reaching 0. 4294967292 is the largest multiple of
  // 4 that fits 32 bits; cut to 32 bits, 4294967296 would read as 0 and 4294967300 as 4, a gear
  // that is otherwise accepted.
  const std::vector<GearRow> rows{
      {"gear", "", "0", "invalid_new_design_value", "96"},
      {"gear", "", "2", "invalid_new_design_value", "96"},
      {"gear", "", "6", "invalid_new_design_value", "96"},
      {"gear", "", "97", "invalid_new_design_value", "96"},
      {"gear", "", "100", "", "100"},
      {"gear", "", "008", "", "8"},
      {"gear", "", " 12 ", "", "12"},
      {"gear", "", "", "invalid_new_design_value", "96"},
      {"gear", "", "+8", "invalid_new_design_value", "96"},
      {"gear", "", "-8", "invalid_new_design_value", "96"},
      {"gear", "", "8.0", "invalid_new_design_value", "96"},
      {"gear", "", "8 notches", "invalid_new_design_value", "96"},
      {"gear", "", "4294967292", "", "4294967292"},
      // One past 32 bits must not read as a small gear.
      {"gear", "", "4294967296", "invalid_new_design_value", "96"},
      {"gear", "", "4294967300", "invalid_new_design_value", "96"},
      {"gearUp", "", "", "", "100"},
      {"gearDown", "", "", "", "92"},
      {"gearDown", "4", "", "", "4"},
      {"gearUp", "4", "", "", "8"},
      {"gearDown", "8", "", "", "4"},
      // The top gear stays on top instead of wrapping round to 0.
      {"gearUp", "4294967292", "", "", "4294967292"},
      {"gearDown", "4294967292", "", "", "4294967288"},
  };
  for (const GearRow& row : rows) {
    SCOPED_TRACE(row.command + " '" + row.typed + "' from '" + row.start + "'");
    // A new application for each row, so the field opens at 96 whatever the row before it did.
    Workstation work;
    ASSERT_TRUE(work.model.dispatch("design.new", ""));
    if (!row.start.empty()) {
      // The first gear goes in through the same typed command and must be accepted, otherwise the
      // step below would start from 96 and prove nothing about the row's start.
      ASSERT_TRUE(work.model.dispatch("dialog.newDesign.gear", row.start));
    }
    const base::Expected<void> result =
        work.model.dispatch("dialog.newDesign." + row.command, row.typed);
    EXPECT_EQ(dialog_code(result), row.code);
    if (!row.code.empty()) {
      // The refusal names the raw text with its blanks and signs, not a number parsed from it.
      EXPECT_EQ(dialog_subject(result), row.typed);
    }
    // An accepted text is shown as the number it was read as, so "008" becomes "8" and " 12 "
    // becomes "12". A refused one leaves the former gear in place.
    EXPECT_EQ(dialog_value(work.model, "modal.new-design.gear"), row.shown);
  }
}

TEST(WorkstationNewDesignDialog, SizesInBothLocalesAndTheDesignMade) {
  Workstation work;
  // With no argument, design.new has two meanings: it opens the dialog when none is open, and with
  // the dialog open it creates the design from the fields. The order of the dispatches in this
  // test depends on that.
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  EXPECT_EQ(work.model.focus().focused(), "modal.new-design.length");
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.width"), "2.0000");
  ASSERT_TRUE(work.model.dispatch("dialog.newDesign.length", "3.25"));
  // An accepted size is rewritten with four decimals, so the field shows 3.2500 and not the text
  // typed.
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.length"), "3.2500");
  // A refused size keeps the text shown.
  for (const std::string_view typed : {"0", "-1", "wide", "2,5"}) {
    const base::Expected<void> refused =
        work.model.dispatch("dialog.newDesign.width", std::string(typed));
    // "2,5" is refused here because the comma is no decimal mark in the locale the test starts
    // with; zero and negative sizes are refused as well as plain words.
    EXPECT_EQ(dialog_code(refused), "invalid_new_design_value") << typed;
    EXPECT_EQ(dialog_subject(refused), typed);
    EXPECT_EQ(dialog_value(work.model, "modal.new-design.width"), "2.0000");
  }
  // The dialog has to be closed first, because another design.new without an argument would create
  // a design instead of opening the dialog again.
  ASSERT_TRUE(work.model.dispatch("dialog.dismiss", ""));

  // In de-DE the dialog opens with decimal commas and reads them back.
  work.model.set_numeric_locale(NumericLocale::de_de);
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.width"), "2,0000");
  // The mirror of the "2,5" case above: with the comma as decimal mark, a point is refused rather
  // than taken as a thousands separator, which would turn 3.25 into 325.
  EXPECT_EQ(dialog_code(work.model.dispatch("dialog.newDesign.length", "3.25")),
            "invalid_new_design_value");
  ASSERT_TRUE(work.model.dispatch("dialog.newDesign.length", "3,25"));
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.length"), "3,2500");
  ASSERT_TRUE(work.model.dispatch("dialog.newDesign.height", "1,5"));
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.height"), "1,5000");
  ASSERT_TRUE(work.model.dispatch("dialog.newDesign.gear", "64"));
  // The dialog is open, but it has no depth field, so the name is refused as an unknown command
  // and not as a bad value.
  EXPECT_EQ(dialog_code(work.model.dispatch("dialog.newDesign.depth", "1")),
            "unknown_shell_command");

  // Create joins the texts with ";" even where "," is the decimal mark.
  const base::Expected<void> created = work.model.dispatch("design.new", "");
  ASSERT_TRUE(created) << dialog_code(created) << " " << dialog_subject(created);
  // Success closes the dialog; a refused creation leaves it open, as
  // AFailedCreationReopensTheDialogAsTyped checks.
  EXPECT_FALSE(work.model.modal_open());
  const domain::Design* made = work.application.current_design();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->stable_key, "new-design");
  EXPECT_EQ(made->name, "New design");
  EXPECT_EQ(made->gear.count, 64u);
  // The block's half extents are the offsets of its faces.
  std::map<std::string, double> offsets;
  // Keyed by tier name, so of several tiers with one name the last offset stays.
  for (const domain::Tier& tier : made->tiers) offsets[tier.name] = tier.generator.offset;
  // Length 3.25, the untouched width 2 and height 1.5 halve to 1.625, 1 and 0.75. These are exact
  // in binary, so plain equality is enough here.
  EXPECT_EQ(offsets["Blank ends"], 3.25 / 2.0);
  EXPECT_EQ(offsets["Blank sides"], 1.0);
  EXPECT_EQ(offsets["Blank top"], 0.75);
  // Undo takes it away as one step.
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  // The design is looked up by key again, since the pointer taken before the undo may no longer
  // lead to a design.
  EXPECT_EQ(design_keyed(work.application, "new-design"), nullptr);
}

TEST(WorkstationNewDesignDialog, DialogCommandsNeedTheDialogOpen) {
  Workstation work;
  const base::Expected<void> closed = work.model.dispatch("dialog.newDesign.gear", "8");
  EXPECT_EQ(dialog_code(closed), "unknown_shell_command");
  // Here the subject is the command and not its argument "8", unlike the refusals of a value.
  EXPECT_EQ(dialog_subject(closed), "dialog.newDesign.gear");
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  ASSERT_TRUE(work.model.dispatch("dialog.dismiss", ""));
  EXPECT_FALSE(work.model.modal_open());
  // Having been open once is not enough: after the dismissal the dialog's commands are unknown
  // again.
  EXPECT_EQ(dialog_code(work.model.dispatch("dialog.newDesign.gearUp", "")),
            "unknown_shell_command");
}

TEST(WorkstationNewDesignDialog, AFailedCreationReopensTheDialogAsTyped) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  ASSERT_TRUE(work.model.dispatch("dialog.newDesign.gear", "48"));
  const std::size_t designs = work.application.project().designs.size();
  // The argument has three parts where four are needed, so creation fails although the open dialog
  // itself holds valid fields. That separates the failure from what was typed into the dialog.
  const base::Expected<void> result = work.model.dispatch("design.new", "2;2;2");
  EXPECT_EQ(dialog_code(result), "invalid_new_design_value");
  EXPECT_EQ(dialog_subject(result), "2;2;2");
  EXPECT_TRUE(work.model.modal_open());
  // 48 differs from the opening 96, so this tells a dialog that kept its fields from one opened
  // afresh.
  EXPECT_EQ(dialog_value(work.model, "modal.new-design.gear"), "48");
  // The focus returns to the Create button, not to the length field where a newly opened dialog
  // puts it.
  EXPECT_EQ(work.model.focus().focused(), "modal.new-design.create");
  EXPECT_EQ(work.application.project().designs.size(), designs);
}

// With an argument, design.new makes the design at once: three sizes and then the gear, joined by
// ";". The rows cover too few and too many parts, an empty part, sizes that are not positive, and
// the gear limits the dialog's own field has.
TEST(WorkstationNewDesign, SizesAndGearTypedOrScripted) {
  struct Row {
    std::string typed;
    std::string code;
  };
  const std::vector<Row> rows{
      {"3;2;1;8", ""},
      {"2;2;2", "invalid_new_design_value"},
      {"2;2;2;8;9", "invalid_new_design_value"},
      {"2;;2;8", "invalid_new_design_value"},
      {"2;2;0;8", "invalid_new_design_value"},
      {"2;2;-1;8", "invalid_new_design_value"},
      {"2;2;2;6", "invalid_new_design_value"},
      {"2;2;2;0", "invalid_new_design_value"},
      {"2;2;2;4294967296", "invalid_new_design_value"},
      {"2;2;2;x", "invalid_new_design_value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.typed + "'");
    Workstation work;
    const std::size_t designs = work.application.project().designs.size();
    const base::Expected<void> result = work.model.dispatch("design.new", row.typed);
    EXPECT_EQ(dialog_code(result), row.code);
    // Neither outcome opens the dialog, so a script that passes a bad argument is not left with a
    // modal to close.
    EXPECT_FALSE(work.model.modal_open());
    if (!row.code.empty()) {
      // The whole argument is named, not the one part that was wrong.
      EXPECT_EQ(dialog_subject(result), row.typed);
      EXPECT_EQ(work.application.project().designs.size(), designs);
    } else {
      EXPECT_NE(design_keyed(work.application, "new-design"), nullptr);
    }
  }
}

TEST(WorkstationNewDesign, KeysNumberOnAndAFreedNumberIsReused) {
  Workstation work;
  // The first design gets the plain key "new-design"; the numbers start with the second, at 2.
  ASSERT_TRUE(work.model.dispatch("design.new", "2;2;2;96"));
  ASSERT_TRUE(work.model.dispatch("design.new", "2;2;2;96"));
  ASSERT_TRUE(work.model.dispatch("design.new", "2;2;2;96"));
  const domain::Design* third = design_keyed(work.application, "new-design-3");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->name, "New design 3");
  ASSERT_NE(design_keyed(work.application, "new-design-2"), nullptr);
  EXPECT_EQ(design_keyed(work.application, "new-design-2")->name, "New design 2");

  // Remove the second; the next new design takes its number again.
  work.application.set_selection(design_keyed(work.application, "new-design-2")->id,
                                 application::SelectionSource::tree, false);
  ASSERT_TRUE(work.model.dispatch("design.remove", ""));
  // The key must be gone before the next creation, or the lookup after it could find the old
  // design and pass. With "new-design" and "new-design-3" left, the lowest free number is 2, not
  // 4.
  ASSERT_EQ(design_keyed(work.application, "new-design-2"), nullptr);
  ASSERT_TRUE(work.model.dispatch("design.new", "2;2;2;96"));
  const domain::Design* again = design_keyed(work.application, "new-design-2");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name, "New design 2");
  // Compares addresses, not values: the new design is itself the current one, not merely equal to
  // it.
  EXPECT_EQ(work.application.current_design(), again);
}

TEST(WorkstationNewDesignDialog, TheDialogsNodes) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("design.new", ""));
  // Held for the whole test, because the nodes and bindings read below are pointers and references
  // into this snapshot.
  const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* dialog = testing::find_node(snapshot->root, "modal.new-design");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role, Role::dialog);
  EXPECT_EQ(dialog->name, "New design");
  std::vector<std::string> ids;
  for (const Node& child : dialog->children) ids.push_back(child.id);
  // The order counts as well as the ids: the checks below pick the length, gear, create and cancel
  // nodes by position.
  EXPECT_EQ(ids, (std::vector<std::string>{"modal.new-design.length", "modal.new-design.width",
                                           "modal.new-design.height", "modal.new-design.gear",
                                           "modal.new-design.units", "modal.new-design.create",
                                           "modal.new-design.cancel"}));
  const Node& length = dialog->children[0];
  EXPECT_EQ(length.role, Role::numeric_field);
  EXPECT_EQ(length.name, "Length");
  EXPECT_EQ(length.description, "The virtual blank's length, in design units.");
  const Node& gear = dialog->children[3];
  EXPECT_EQ(gear.value, "96");
  EXPECT_EQ(gear.actions, (std::vector<ActionKind>{ActionKind::focus, ActionKind::set_value,
                                                   ActionKind::increment, ActionKind::decrement}));
  // One binding takes the entered text, and the two steps take none, which matches the empty
  // argument the gear rows above dispatch them with.
  ASSERT_EQ(gear.bindings.size(), 3u);
  EXPECT_EQ(gear.bindings[0].command, "dialog.newDesign.gear");
  EXPECT_TRUE(gear.bindings[0].typed);
  EXPECT_EQ(gear.bindings[1].command, "dialog.newDesign.gearUp");
  EXPECT_EQ(gear.bindings[1].kind, ActionKind::increment);
  EXPECT_FALSE(gear.bindings[1].typed);
  EXPECT_EQ(gear.bindings[2].command, "dialog.newDesign.gearDown");
  const Node& create = dialog->children[5];
  const Binding* made = detail::act_binding(create, ActionKind::invoke);
  ASSERT_NE(made, nullptr);
  // The button runs the same command that opened the dialog; with the dialog open it creates the
  // design.
  EXPECT_EQ(made->command, "design.new");
  const Node& cancel = dialog->children[6];
  ASSERT_EQ(cancel.bindings.size(), 3u);
  EXPECT_EQ(cancel.bindings[1].kind, ActionKind::dismiss);
  EXPECT_EQ(cancel.bindings[1].command, "dialog.dismiss");
  // Escape closes the dialog from Cancel only: no other node binds dismiss.
  for (const Node& child : dialog->children) {
    // Cancel is left out here because its dismiss binding was checked just above.
    if (child.id == cancel.id) continue;
    for (const Binding& binding : child.bindings) {
      EXPECT_NE(binding.kind, ActionKind::dismiss) << child.id;
    }
  }
}

TEST(WorkstationCopyNameDialog, TheNodesNameTheDesign) {
  Workstation work;
  ASSERT_TRUE(work.model.dispatch("design.fork", ""));
  const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* dialog = testing::find_node(snapshot->root, "modal.copy-name");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "Make a copy");
  EXPECT_EQ(dialog->description,
            "A copy of \u201cReference Cut\u201d, kept beside it in the Work; the design itself is "
            "unchanged. Give the copy its name.");
  // Stops the test unless there are exactly three children, which the indexing below relies on.
  ASSERT_EQ(dialog->children.size(), 3u);
  EXPECT_EQ(dialog->children[0].id, "modal.copy-name.name");
  EXPECT_EQ(dialog->children[0].role, Role::text_field);
  // The name field opens with a suggestion, so the copy can be made without typing one.
  EXPECT_FALSE(dialog->children[0].value.empty());
  // As with design.new, one command both opens this dialog and, while it is open, carries out the
  // work.
  EXPECT_EQ(dialog->children[1].bindings.at(0).command, "design.fork");
  EXPECT_EQ(dialog->children[2].bindings.at(1).kind, ActionKind::dismiss);
  EXPECT_EQ(work.model.focus().focused(), "modal.copy-name.name");
}

TEST(WorkstationCopyNameDialog, NamesAtTheLimitAndNamesTaken) {
  struct Row {
    std::string name;
    std::string code;
  };
  const std::string e_acute = "\u00e9";  // two bytes
  std::string seventy_six_bytes;
  // The limit is 77 bytes, not characters. 38 two-byte letters make 76 bytes: one "a" more gives
  // 77 and passes, one more two-byte letter gives 78 and is refused, though that is only 39
  // characters. The row with 77 letters inside blanks is 80 bytes long and still passes, so the
  // blanks are cut off before the length is measured.
  for (int i = 0; i < 38; ++i) seventy_six_bytes += e_acute;
  const std::vector<Row> rows{
      {std::string(77, 'a'), ""},
      {std::string(78, 'a'), "fork_name_invalid"},
      {seventy_six_bytes + "a", ""},
      {seventy_six_bytes + e_acute, "fork_name_invalid"},
      {"  " + std::string(77, 'b') + "\t", ""},
      {"", "fork_name_invalid"},
      {"line\nbreak", "fork_name_invalid"},
      {"Reference Cut", "fork_name_taken"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.name + "'");
    Workstation work;
    ASSERT_TRUE(work.model.dispatch("design.fork", ""));
    const base::Expected<void> typed = work.model.dispatch("dialog.setCopyName", row.name);
    // The name is judged as soon as it is typed, before the copy is asked for.
    EXPECT_EQ(dialog_code(typed), row.code);
    const Node* field = dialog_field(work.model, "modal.copy-name.name");
    ASSERT_NE(field, nullptr);
    // Unlike the gear and size fields, which go back to the last good value, this one shows the
    // refused text just as typed.
    if (!row.code.empty()) {
      // The refused text stays in the field, marked.
      EXPECT_EQ(field->value, row.name);
      EXPECT_NE(std::find(field->states.begin(), field->states.end(), State::invalid),
                field->states.end());
      // No name is in place until the copy is made: the words ask for one
      // and say nothing stays, least of all the refused text.
      const std::string words = dialog_value(work.model, "inspector.refusal");
      // Reading the refusal text replaced the snapshot that the field pointer leads into, so the
      // field must not be read from here on.
      EXPECT_TRUE(words.starts_with("Copy's name refused: ")) << words;
      EXPECT_EQ(words.find(" stays "), std::string::npos) << words;
      continue;
    }
    // Make forks under the cleaned name and closes the dialog.
    const std::size_t designs = work.application.project().designs.size();
    // The second design.fork finds the dialog open with an accepted name and makes the copy.
    ASSERT_TRUE(work.model.dispatch("design.fork", ""));
    EXPECT_FALSE(work.model.modal_open());
    ASSERT_EQ(work.application.project().designs.size(), designs + 1);
    // The field still holds the name shown before the dialog closed: its snapshot is kept by
    // dialog_field, which has not been called since.
    EXPECT_EQ(work.application.current_design()->name, field->value);
    // None of the accepted names has a blank inside it, so a space or tab found here would be one
    // that was not trimmed from the ends.
    EXPECT_EQ(field->value.find_first_of(" \t"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvel::shell
