// Every command the user gives goes through `dispatch`: the gate, the
// routing into the application, the sessions, the viewport or the model,
// and the bookkeeping of refusals, notices and focus.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

base::Expected<void> WorkstationModel::dispatch(std::string_view command, std::string argument) {
  return dispatch_command(command, std::move(argument));
}

base::Expected<void> WorkstationModel::dispatch_command(std::string_view, std::string) { return {}; }

std::string WorkstationModel::refusal_label(std::string_view command, std::string_view argument) const {
  return command_name(command, argument);
}

base::Expected<void> WorkstationModel::refuse_on(base::Diagnostic diagnostic, std::string, std::string) {
  return std::unexpected(std::vector<base::Diagnostic>{std::move(diagnostic)});
}

std::string WorkstationModel::acting_words(std::string_view) const { return {}; }

base::Expected<void> WorkstationModel::start_with_material(std::string_view) { return {}; }

}  // namespace orvel::shell
