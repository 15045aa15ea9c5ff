#pragma once

// The id rules of an act on a node without bindings; each gives nothing for
// a request it does not take, so the next rule may.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct ActRules {
  WorkstationModel& model;

  // The id rules of an act on a node without bindings; each gives nothing
  // for a request it does not take, so the next rule may.
  std::optional<base::Expected<void>> invoke_rule(std::string_view id, const std::string& value);
  std::optional<base::Expected<void>> diagnostic_rule(std::string_view id);
  std::optional<base::Expected<void>> select_rule(std::string_view id);
  std::optional<base::Expected<void>> live_facet_rule(std::string_view id, ActionKind kind, const std::string& value);
  std::optional<base::Expected<void>> live_facet_invoke(LiveFacetSession& live, std::string_view id);
  std::optional<base::Expected<void>> angle_field_rule(std::string_view id, ActionKind kind, const std::string& value);
};

}  // namespace orvel::shell
