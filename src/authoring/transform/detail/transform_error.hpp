#pragma once

// The one way the whole-design transforms raise a finding.

#include <string_view>

#include "base/base.hpp"

namespace orvel::authoring::detail {

inline constexpr std::string_view kernel_component = "authoring";
inline constexpr std::string_view kernel_version = "orvel-construction-kernel-v1";

// An error with the key "authoring." and the code, no parameters.
inline base::Diagnostic transform_error(base::Code code, std::string_view subject) {
  return base::raised(kernel_component, kernel_version, code, subject, base::Severity::error);
}

}  // namespace orvel::authoring::detail
