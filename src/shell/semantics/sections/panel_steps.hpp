#pragma once

// The steps the panel keys and focus following take: which panel holds a
// node, the inspector's own stops, placing the focus on a node in the first
// panel that lists it, remaking the angle field, and the checks on a replay
// return.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct PanelSteps {
  WorkstationModel& model;

  // The panel that holds a node ("project-tree", "inspector", "facet-table",
  // "viewport"), or empty for the command strip, diagnostics, menus and
  // modals.
  static std::string_view panel_of(std::string_view id);
  // The inspector's own stops for the panel keys, in its order.
  static std::vector<std::string> inspector_stops(const Node& inspector);
  // Focuses `id` in the first of the panels, the field and the viewport
  // that lists it.
  bool place(std::string_view id);
  void remake_angle_field(const domain::Tier& tier);
  // The Work and the design a replay return was recorded in are still open.
  bool replay_still_bound(const ReplayReturn& kept) const;
};

}  // namespace orvel::shell
