#pragma once

// The steps of the transform commands once the session's checks let them
// pass: opening a session, changing and filling its settings, and applying
// the staged result to the design or to a copy.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct TransformSteps {
  WorkstationModel& model;

  // Steps of the transform commands, once `transform_block` let them pass.
  base::Expected<void> open_transform(TransformKind kind, std::optional<std::uint32_t> gear);
  void reference_from_argument(std::string_view argument);
  base::Expected<void> change_transform_setting(std::string_view verb, std::string argument);
  base::Expected<void> fill_transform(std::string_view verb);
  base::Expected<void> apply_transform();
  base::Expected<void> apply_transform_to_copy(const std::string& argument);
  base::Expected<void> set_pending_copy_name(const std::string& argument);
};

}  // namespace orvel::shell
