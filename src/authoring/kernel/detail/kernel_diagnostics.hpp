#pragma once

// How the construction kernel words its findings: message key "authoring."
// and the code, the kernel's versioned tag, the tier's stable key as subject,
// numbers through the stable text form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"

namespace orvel::authoring {

inline constexpr std::string_view kernel_version = "orvel-construction-kernel-v1";

base::Diagnostic diagnostic(base::Code code, base::Severity severity, std::string subject,
                            std::vector<base::DiagnosticParameter> parameters = {});

// A diagnostic of severity error.
base::Diagnostic error(base::Code code, std::string subject,
                       std::vector<base::DiagnosticParameter> parameters = {});

// An ordinal in plain decimal.
std::string ordinal_text(std::uint64_t value);

// A number in the stable text form (17 significant digits). A value that is
// not finite, which no finding should carry, reads "inf", "-inf" or "nan"
// instead of stopping the kernel.
std::string number_text(double value);

}  // namespace orvel::authoring
