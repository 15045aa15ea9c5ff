// The transform session's side of the model: what blocks a transform
// command, the panel's nodes and the name of a copy made by applying.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

std::optional<base::Diagnostic> WorkstationModel::transform_block(std::string_view, std::string_view) const {
  return std::nullopt;
}

Node WorkstationModel::transform_node() const { return detail::panel_node("transform", "", Role::panel); }

std::string WorkstationModel::session_copy_name() const { return copy_name_for_session.value_or(""); }

}  // namespace orvel::shell
