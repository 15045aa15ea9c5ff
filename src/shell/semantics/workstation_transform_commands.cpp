// The transform commands reaching the open transform session.

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

// Until the transform commands are carried out, none claims to have been.
base::Expected<void> WorkstationModel::dispatch_transform(std::string_view command, std::string) {
  return std::unexpected(
      std::vector<base::Diagnostic>{detail::shell_error("unknown_shell_command", std::string(command))});
}

}  // namespace orvel::shell
