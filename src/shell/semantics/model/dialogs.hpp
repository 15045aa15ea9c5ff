#pragma once

// The dialogs and questions the window may have open: the new-design
// dialog, the name of a copy a session applies to, the question before an
// export replaces files, the question before closing with a session open,
// the validation message, and whether a file dialog of the system is up.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvel::shell {

// The new-design dialog's texts as shown, in the numeric locale.
struct NewDesignDialog {
  std::array<std::string, 3> sizes;  // length, width, height
  std::string gear;
};

// An export that would replace or remove files, waiting for an answer.
struct ExportQuestion {
  std::string command;
  std::string path;
  std::vector<std::filesystem::path> replaces;
  std::vector<std::filesystem::path> removes;
  std::uint64_t revision = 0;
};

struct Dialogs {
  std::optional<NewDesignDialog> new_design_dialog;
  std::optional<std::string> copy_name_for_session;
  bool copy_name_open = false;
  std::string copy_name;
  std::optional<ExportQuestion> export_question;
  bool close_question_open = false;
  bool may_close = false;
  bool dialog_pending = false;  // a native file dialog is open
  std::string validation_message;
};

}  // namespace orvel::shell
