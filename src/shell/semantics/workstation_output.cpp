// The output, machine, instruction, bench, replay and job commands.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

std::optional<base::Expected<void>> WorkstationModel::output_command(std::string_view, const std::string&) {
  return std::nullopt;
}

}  // namespace orvel::shell
