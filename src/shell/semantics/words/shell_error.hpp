#pragma once

// The one maker of the shell's error findings, so that every refusal of the
// workstation model carries the same component, severity and version.

#include <string>

#include "base/base.hpp"

namespace orvel::shell::detail {

// The versioned tag every finding of the shell carries.
inline constexpr std::string_view shell_component_version = "orvel-shell-semantics-v1";

// Severity error, message key "shell." and the code, the subject unchanged,
// no parameters and no related ids, source line 0.
base::Diagnostic shell_error(base::Code code, std::string subject);

// `shell_error` as the failure of a result of value type T.
template <class T>
base::Expected<T> shell_failure(base::Code code, std::string subject) {
  return base::failure<T>(shell_error(code, std::move(subject)));
}

}  // namespace orvel::shell::detail
