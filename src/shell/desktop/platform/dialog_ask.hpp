#pragma once

// The native file dialogs the workstation and its studios ask the frame for.

#include <functional>
#include <string>

namespace orvel::shell::desktop::detail {

// A native file dialog the workstation asks for: the command the chosen
// path goes to, open or save, the folder it starts in (empty: none), and
// whether a folder rather than a file is chosen.
struct DialogAsk {
  std::string command;
  bool save = false;
  std::string start_folder;
  bool folder = false;

  friend bool operator==(const DialogAsk&, const DialogAsk&) = default;
};
using AskDialog = std::function<void(const DialogAsk&)>;

}  // namespace orvel::shell::desktop::detail
