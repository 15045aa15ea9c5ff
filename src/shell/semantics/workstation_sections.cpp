// The window's panels in their fixed places. Each section is a panel the
// desktop docks; what each shows inside is built section by section.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

Node WorkstationModel::viewport_section() const {
  return detail::panel_node("viewport", "Gemstone viewport", Role::viewport);
}

Node WorkstationModel::inspector_section() const {
  return detail::panel_node("inspector", "Inspector", Role::inspector);
}

}  // namespace orvel::shell
