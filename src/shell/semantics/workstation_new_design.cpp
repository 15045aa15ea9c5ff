// A new design made from the new-design dialog's sizes and gear.

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

base::Expected<void> WorkstationModel::new_design(std::string) {
  return std::unexpected(std::vector<base::Diagnostic>{detail::shell_error("unknown_shell_command", "design.new")});
}

base::Expected<void> WorkstationModel::new_design_dialog_command(std::string_view command, std::string) {
  return std::unexpected(
      std::vector<base::Diagnostic>{detail::shell_error("unknown_shell_command", std::string(command))});
}

}  // namespace orvel::shell
