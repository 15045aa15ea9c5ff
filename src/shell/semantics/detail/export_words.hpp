#pragma once

// The words of the last export or printout: what was written where, and for
// a GemCad file everything it cannot hold or holds differently.

#include <string>

#include "application/application.hpp"
#include "shell/semantics/detail/number_text.hpp"

namespace orvel::shell::detail {

// The notice sentence of an export; `current` when the Work has not changed
// since it was written.
std::string export_notice(const application::ExportOutcome& outcome, bool current, NumericLocale locale);

// The names a GemCad file wrote differently; empty when none.
std::string export_renamed(const application::ExportOutcome& outcome);

}  // namespace orvel::shell::detail
