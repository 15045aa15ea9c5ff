// The new-design and copy-name dialogs as nodes: plain forms, built anew
// every frame from the dialog's state, so a refused edit shows the held text
// with the refused one as the field's draft.

#include <array>
#include <utility>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/dialog_nodes.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

namespace {

// Builds the frame that both dialogs here share. State::modal is set in this one place, so a
// dialog built without this helper must set it itself. The children are left to the caller, and
// the order in which it adds them is the order of the tree.
Node dialog_root(std::string id, std::string name, std::string description) {
  Node node;
  node.id = std::move(id);
  node.role = Role::dialog;
  node.name = std::move(name);
  node.description = std::move(description);
  node.states = {State::enabled, State::modal};
  return node;
}

// Makes an always enabled dialog button whose click and activation key run the same command with
// an empty argument. A dismissing button also lists the dismiss action and binds it to that
// command; the action and its binding are added together, so neither stands without the other. The
// command is used several times here, so it is moved from only in the return.
Node button(std::string id, std::string name, std::string description, std::string command,
            bool dismisses) {
  Node node = detail::bound(detail::button_node(std::move(id), std::move(name), std::move(description), true, ""),
                            ActionKind::invoke, command, "", false);
  if (dismisses) {
    // Escape on Cancel closes the dialog as its click does.
    node.actions.push_back(ActionKind::dismiss);
    node.bindings.push_back(Binding{ActionKind::dismiss, command, "", false});
  }
  // The activation key on the focused button runs what its click runs.
  return detail::activated(std::move(node), std::move(command), "");
}

}  // namespace

// Builds the form from a copy of the dialog's state. With no dialog open, value_or supplies a
// default NewDesignDialog, so the build needs no open dialog and nothing is dereferenced
// unchecked.
Node DialogNodes::new_design_dialog_node() const {
  const NewDesignDialog shown = model.dialogs.new_design_dialog.value_or(NewDesignDialog{});
  Node root = dialog_root(
      std::string(ids::modal_new_design), "New design",
      "A new design starts from a virtual blank: temporary faces that the design's tiers cut "
      "away.");
  struct Size {
    std::string_view id;
    std::string_view key;
    std::string_view label;
  };
  // The order here must match shown.sizes, which the loop reads by the same position: 0 is the
  // length, 1 the width, 2 the height. The key serves twice, as the end of the edit command and as
  // a word in the description; "width" gives "dialog.newDesign.width" and "The virtual blank's
  // width, in design units."
  static constexpr std::array<Size, 3> sizes{{{ids::modal_new_design_length, "length", "Length"},
                                              {ids::modal_new_design_width, "width", "Width"},
                                              {ids::modal_new_design_height, "height", "Height"}}};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto [id, key, label] = sizes[i];
    Node field =
        model.value_field("dialog.newDesign." + std::string(key), std::string(id),
                    std::string(label), shown.sizes[i],
                    "The virtual blank's " + std::string(key) + ", in design units.");
    // The role is set after value_field returns, so it replaces whatever role that call gave the
    // node. The gear field below does the same.
    field.role = Role::numeric_field;
    root.children.push_back(std::move(field));
  }
  // The rule in the description is arithmetic: a gear of 96 has 24 notches to a quarter turn,
  // while 90 would need 22.5. It is only told here; this builder does not check the held text.
  Node gear = model.value_field(
      "dialog.newDesign.gear", std::string(ids::modal_new_design_gear), "Gear (notches)", shown.gear,
      "The index gear's notches; it must divide by 4, as the blank's sides need quarter turns.");
  gear.role = Role::numeric_field;
  gear.actions.push_back(ActionKind::increment);
  gear.actions.push_back(ActionKind::decrement);
  // Each step action added above needs its binding here. The argument is empty, so the size of a
  // step is left to the command.
  gear.bindings.push_back(Binding{ActionKind::increment, "dialog.newDesign.gearUp", "", false});
  gear.bindings.push_back(Binding{ActionKind::decrement, "dialog.newDesign.gearDown", "", false});
  root.children.push_back(std::move(gear));
  root.children.push_back(detail::status_node(
      std::string(ids::modal_new_design_units), "", "Sizes are in design units; the gear must divide by 4."));
  // The binding carries neither sizes nor gear, only the command "design.new" with an empty
  // argument.
  root.children.push_back(
      button(std::string(ids::modal_new_design_create), "Create",
             "Makes the design from this block and gear and adds it to the Work as the current "
             "design; Undo takes it away.",
             "design.new", false));
  root.children.push_back(button(std::string(ids::modal_new_design_cancel), "Cancel",
                                 "Closes this without making a design.", "dialog.dismiss", true));
  return root;
}

// Names the current design in the description and falls back to "the design" when there is none,
// so a null pointer is never read. The name field shows model.dialogs.copy_name, and Make runs
// "design.fork" without passing that name as an argument.
Node DialogNodes::copy_name_dialog_node() const {
  const domain::Design* design = model.application.current_design();
  const std::string subject = design != nullptr
                                  ? "\u201c" + domain::design_title(*design) + "\u201d"
                                  : std::string("the design");
  Node root = dialog_root(
      std::string(ids::modal_copy_name), "Make a copy",
      "A copy of " + subject +
          ", kept beside it in the Work; the design itself is unchanged. Give the copy its "
          "name.");
  root.children.push_back(model.value_field(
      "dialog.setCopyName", std::string(ids::modal_copy_name_name), "Copy's name", model.dialogs.copy_name,
      "The name and title of the copy: its file's first H line, at most 77 characters."));
  root.children.push_back(
      button(std::string(ids::modal_copy_name_make), "Make",
             "Makes the copy under this name, as one undoable step; this design is unchanged.",
             "design.fork", false));
  root.children.push_back(button(std::string(ids::modal_copy_name_cancel), "Cancel",
                                 "Closes this without making a copy.", "dialog.dismiss", true));
  return root;
}

// Needs model.notices.recovery to be set, as it is dereferenced at once; inspector_section tests
// it before calling. The result is a status node and not a modal dialog, so it can stand as a row
// among the Inspector's others.
Node DialogNodes::recovery_notice_node() const {
  const RecoveryNotice& found = *model.notices.recovery;
  const std::string project = "“" + detail::path_text(found.project.filename()) + "”";
  Node notice;
  notice.id = std::string(ids::recovery_notice);
  notice.role = Role::status;
  notice.states = {State::enabled};
  // A damaged autosave returns early, before the button is added: there is nothing to accept, so
  // the node has only its text. This text gives the autosave's whole path, while the one for a
  // readable autosave gives just the file name.
  if (found.damaged) {
    notice.name = "Damaged autosave";
    notice.value = "damaged";
    notice.description = "The autosave of " + project + " cannot be read, so nothing can be recovered from it: " +
                         detail::path_text(found.autosave) + ". " + project + " is open as it was last saved.";
    return notice;
  }
  notice.name = "Recovery available";
  notice.value = "available";
  notice.description = "The autosave “" + detail::path_text(found.autosave.filename()) +
                       "” holds newer work than " + project +
                       ". Accept recovery opens that work and saves it over " + project +
                       "; saving the work open now keeps it instead.";
  notice.children.push_back(button(std::string(ids::recovery_notice_accept), "Accept recovery",
                                   "Opens the newer work kept in the autosave and saves it over the project "
                                   "file; the undo history starts afresh.",
                                   "recovery.accept", false));
  return notice;
}

}  // namespace orvel::shell
