// The new-design and copy-name dialogs as nodes.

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

Node WorkstationModel::copy_name_dialog_node() const { return dialog("modal.copy-name"); }

Node WorkstationModel::new_design_dialog_node() const { return dialog("modal.new-design"); }

}  // namespace orvel::shell
