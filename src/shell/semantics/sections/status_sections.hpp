#pragma once

// The status sections below the panels: the work status with the words of
// the last export and of replay, the diagnostics and the background job.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct StatusSections {
  const WorkstationModel& model;

  Node work_status_section() const;
  Node diagnostics_section() const;
  Node job_section() const;
  std::string export_line(std::string words) const;
  // Where Replay stands on the current design, as the work status says it.
  std::string replay_words() const;
};

}  // namespace orvel::shell
