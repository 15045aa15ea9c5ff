// The shell's error findings.
#include <string>
#include <utility>

#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell::detail {

// Raises the finding with an empty parameter list and moves the subject in afterwards, so callers
// supply only code and subject.
base::Diagnostic shell_error(base::Code code, std::string subject) {
  base::Diagnostic diagnostic =
      base::raised("shell", shell_component_version, code, {}, base::Severity::error);
  diagnostic.subject = std::move(subject);
  return diagnostic;
}

}  // namespace orvel::shell::detail
