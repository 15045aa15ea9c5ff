#pragma once

// The report's refusals: message key "report." and the code, severity error,
// component version "report-model-v1".

#include <string_view>

#include "base/base.hpp"

namespace orvel::report::detail {

inline constexpr std::string_view component_version = "report-model-v1";

base::Diagnostic error(base::Code code, std::string_view subject = {});

}  // namespace orvel::report::detail
