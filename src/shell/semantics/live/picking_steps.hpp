#pragma once

// How meet picking and adding a meet end: leaving the adding, returning
// the focus after picking, and ending picking because another command ran.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct PickingSteps {
  WorkstationModel& model;

  // Stops adding a meet and forgets the picked edge.
  void leave_adding();
  // Leaves picking and gives the focus back.
  void return_from_picking();
  // Leaves picking because another command ran, and says so.
  void end_picking(std::string_view command);
};

}  // namespace orvel::shell
