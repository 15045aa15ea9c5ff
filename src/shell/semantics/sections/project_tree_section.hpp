#pragma once

// The project tree of designs and tiers and the facet table of the shown
// design, in cutting order.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct ProjectTreeSection {
  const WorkstationModel& model;

  // The window's sections, each in its fixed place.
  Node project_tree_section() const;
  Node facet_table_section() const;
};

}  // namespace orvel::shell
