// The new-design and copy-name dialogs and the export question as nodes.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

namespace {

Node dialog(std::string id) {
  Node node;
  node.id = std::move(id);
  node.role = Role::dialog;
  node.states = {State::enabled, State::modal};
  return node;
}

}  // namespace

Node WorkstationModel::export_question_node() const { return dialog("modal.export-replace"); }

std::string WorkstationModel::export_words() const { return {}; }

}  // namespace orvel::shell
