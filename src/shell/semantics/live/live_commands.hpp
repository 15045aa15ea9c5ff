#pragma once

// One live facet command carried out once the slot and lifecycle checks are
// made, and its families of verbs.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct LiveCommands {
  WorkstationModel& model;

  // Carries out one live facet command once the slot and lifecycle checks
  // are made.
  base::Expected<void> run_live(std::string_view command, std::string argument);
  // Its families of verbs; each gives nothing for a verb it does not take.
  base::Expected<void> open_live(std::string_view verb, const std::string& value);
  base::Expected<void> commit_live();
  std::optional<base::Expected<void>> mast_verb(std::string_view verb, const std::string& value);
  std::optional<base::Expected<void>> lock_verb(std::string_view verb, const std::string& value);
  std::optional<base::Expected<void>> picking_verb(std::string_view verb, const std::string& value);
  // Hands the mast to the session, which evaluates it; a failed evaluation
  // shows in the session, so this always succeeds.
  base::Expected<void> apply_mast(authoring::Mast mast);
  // Typed indexes drop the points after the first when the locks let them.
  void apply_index_change(authoring::Mast mast, authoring::Hold index_hold);
};

}  // namespace orvel::shell
