// The construction kernel's findings and the text of their numbers.
#include "authoring/kernel/detail/kernel_diagnostics.hpp"

#include <cmath>
#include <utility>

#include "base/base.hpp"

namespace orvel::authoring {

// The kernel's namespace and version tag are applied here, so every finding built through this
// function or error carries the same ones. Parameters keep the order given.
base::Diagnostic diagnostic(base::Code code, base::Severity severity, std::string subject,
                            std::vector<base::DiagnosticParameter> parameters) {
  base::Diagnostic finding = base::raised("authoring", kernel_version, code, subject, severity);
  finding.parameters = std::move(parameters);
  return finding;
}

base::Diagnostic error(base::Code code, std::string subject,
                       std::vector<base::DiagnosticParameter> parameters) {
  return diagnostic(code, base::Severity::error, std::move(subject), std::move(parameters));
}

std::string ordinal_text(std::uint64_t value) { return base::decimal(value); }

// NaN and the infinities are caught first, so only finite values reach base::stable_double.
std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return base::stable_double(value);
}

}  // namespace orvel::authoring
