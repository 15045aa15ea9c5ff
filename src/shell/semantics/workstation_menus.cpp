// The menu bar walked by keyboard alone: the model owns the walk, the
// focus graph holds where it is, and the clipboard hand-over.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

base::Expected<void> WorkstationModel::menu_command(std::string_view, std::string_view) { return {}; }

void WorkstationModel::leave_menu() {
  focus_graph.leave_menu();
  menu_focus.clear();
}

std::optional<std::string> WorkstationModel::take_clipboard() { return std::exchange(clipboard, std::nullopt); }

}  // namespace orvel::shell
