#pragma once

// The export question made from an export's refusal, and the words of the
// last export or printout: what was written where, and for a GemCad file
// everything it cannot hold or holds differently.

#include <optional>
#include <string>

#include "application/application.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell::detail {

// The question an export refused with "export_overwrite_confirmation_required"
// asks: the files its "replaces" and "removes" parameters name, each list
// shortest file name first (so page 2 comes before page 10), and the Work
// revision of its first "revision" parameter (0 without one). Nothing when
// it names no file.
std::optional<WorkstationModel::ExportQuestion> export_question_for(std::string command, std::string path,
                                                                   const base::Diagnostic& asked);

// The notice sentence of an export; `current` when the Work has not changed
// since it was written.
std::string export_notice(const application::ExportOutcome& outcome, bool current, NumericLocale locale);

// The names a GemCad file wrote differently; empty when none.
std::string export_renamed(const application::ExportOutcome& outcome);

}  // namespace orvel::shell::detail
