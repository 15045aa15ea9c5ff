// The transform commands reaching the open transform session.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

base::Expected<void> WorkstationModel::dispatch_transform(std::string_view, std::string) { return {}; }

}  // namespace orvel::shell
