// The refractive index, material and planning size commands.

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell::detail {

// Both commands answer with a single unknown_shell_command diagnostic and leave the application
// untouched; this one puts the caller's command in it.
base::Expected<void> ri_command(application::Application&, NumericLocale, std::string_view command, std::string) {
  return std::unexpected(std::vector<base::Diagnostic>{shell_error("unknown_shell_command", std::string(command))});
}

// The diagnostic names design.setDimensions whatever command was passed in.
base::Expected<void> size_command(application::Application&, NumericLocale, std::string_view, std::string) {
  return std::unexpected(std::vector<base::Diagnostic>{shell_error("unknown_shell_command", "design.setDimensions")});
}

}  // namespace orvel::shell::detail
