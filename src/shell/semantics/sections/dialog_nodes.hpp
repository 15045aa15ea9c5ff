#pragma once

// The nodes of the open dialogs and questions: the new-design dialog, the
// name of a session's copy, the question before an export replaces files and
// the question before closing with a session open; and the notice of the
// autosave found at start, which the Inspector shows.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct DialogNodes {
  const WorkstationModel& model;

  Node close_question_node() const;
  Node copy_name_dialog_node() const;
  Node new_design_dialog_node() const;
  Node export_question_node() const;
  // Not a dialog: the notice at the top of the Inspector of the recovery
  // the autosave offers, or of a damaged autosave.
  Node recovery_notice_node() const;
};

}  // namespace orvel::shell
