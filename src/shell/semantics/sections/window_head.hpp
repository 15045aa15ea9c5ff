#pragma once

// The head of the window: its description, the menu bar with its items,
// the command strip, the presentation view's children and the validation
// modal.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct WindowHead {
  const WorkstationModel& model;

  // Steps of the tree builder.
  Node menu_bar_node() const;
  Node command_strip_node() const;
  Node command_item(std::string id, std::string command, std::string argument, std::string name,
                    std::string description) const;
  std::string window_description() const;
  std::vector<Node> presentation_children() const;
  Node validation_modal_node() const;
};

}  // namespace orvel::shell
