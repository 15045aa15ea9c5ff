// The export question as a dialog node, and the words of the last export
// for the inspector and the work status.

#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/dialog_nodes.hpp"
#include "shell/semantics/sections/export_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

namespace {

// Keeps the order of the paths but only their last part, so two files of the same name in
// different folders read alike in the question.
std::vector<std::string> file_names(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::filesystem::path& path : paths) names.push_back(detail::path_text(path.filename()));
  return names;
}

// Lists the invoke action but binds no command to it. Each caller must set the bindings itself, or
// the button would offer an action with nothing to run.
Node question_button(std::string id, std::string name, std::string description) {
  Node node = detail::panel_node(std::move(id), std::move(name), Role::button);
  node.description = std::move(description);
  node.actions.push_back(ActionKind::invoke);
  return node;
}

}  // namespace

// Needs model.dialogs.export_question to be set, as it is dereferenced without a test.
Node DialogNodes::export_question_node() const {
  const ExportQuestion& question = *model.dialogs.export_question;
  Node node;
  node.id = ids::modal_export_replace;
  node.role = Role::dialog;
  node.name = "Replace files?";
  node.description = terms::export_replace_question(file_names(question.replaces), file_names(question.removes));
  node.states = {State::enabled, State::modal};

  Node replace = question_button(
      std::string(ids::modal_export_replace_replace), "Replace",
      "Writes the export over these files and removes the earlier pages named; nothing else is written over.");
  // Replace runs the command and path kept in the question, so the answer applies to the export
  // that was asked about. The assignment replaces the whole list of bindings, so it stands before
  // activated().
  replace.bindings = {{ActionKind::invoke, question.command, question.path, false}};
  replace = detail::activated(std::move(replace), question.command, question.path);
  Node cancel = question_button(std::string(ids::modal_export_replace_cancel), "Cancel",
                                "Closes this without writing or removing any file.");
  cancel.actions.push_back(ActionKind::dismiss);
  // A click and a dismissal both run "dialog.dismiss", so either way out leaves the files alone.
  cancel.bindings = {{ActionKind::invoke, "dialog.dismiss", "", false},
                     {ActionKind::dismiss, "dialog.dismiss", "", false}};
  cancel = detail::activated(std::move(cancel), "dialog.dismiss", "");
  node.children = {std::move(replace), std::move(cancel)};
  return node;
}

// Empty when nothing has been exported yet. The flag passed on says whether the export still
// matches the application: an export made at revision 7 gives true while the revision is 7 and
// false once it is 8.
std::string WorkstationModel::export_words() const {
  const std::optional<application::ExportOutcome> outcome = application.last_export();
  if (!outcome) return {};
  return detail::export_notice(*outcome, outcome->revision == application.revision(), locale);
}

// Also empty before the first export; export_notice_node uses this text as the description of its
// row.
std::string WorkstationModel::export_renames() const {
  const std::optional<application::ExportOutcome> outcome = application.last_export();
  if (!outcome) return {};
  return detail::export_renamed(*outcome);
}

}  // namespace orvel::shell
