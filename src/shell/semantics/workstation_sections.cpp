// The window's panels in their fixed places. Each section is a panel the
// desktop docks; what each shows inside is built section by section.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

Node WorkstationModel::project_tree_section() const {
  return detail::panel_node("project.tree", "Project tree", Role::tree);
}

Node WorkstationModel::facet_table_section() const {
  return detail::panel_node("facet.table", "Tier and facet table", Role::table);
}

Node WorkstationModel::work_status_section() const {
  return detail::panel_node("work.status", "Work status", Role::panel);
}

Node WorkstationModel::diagnostics_section() const {
  return detail::panel_node("diagnostics", "Diagnostics", Role::panel);
}

Node WorkstationModel::job_section() const { return detail::panel_node("job", "Background job", Role::panel); }

}  // namespace orvel::shell
