#pragma once

// The requests of the machine, instruction, bench, replay and frost commands
// as the workstation builds them from one typed argument: identifiers,
// strict whole numbers and exact words, each refused with the command's own
// code when it does not read.

#include <optional>
#include <string_view>

#include "application/application.hpp"
#include "base/base.hpp"

namespace orvel::shell::detail {

// Nothing when the command is not one of these; else the payload that goes
// to the application with the command id, or the shell's refusal.
std::optional<base::Expected<application::CommandPayload>> output_payload(std::string_view command,
                                                                           std::string_view argument);

}  // namespace orvel::shell::detail
