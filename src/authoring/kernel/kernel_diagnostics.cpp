#include "authoring/kernel/kernel_diagnostics.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/stable.hpp"

namespace orvel::authoring {

base::Diagnostic diagnostic(base::Code code, base::Severity severity, std::string subject,
                            std::vector<base::DiagnosticParameter> parameters) {
  base::Diagnostic finding{code};
  finding.severity = severity;
  finding.message_key = "authoring." + code;
  finding.parameters = std::move(parameters);
  finding.subject = std::move(subject);
  finding.component_version = std::string(kernel_version);
  return finding;
}

base::Diagnostic error(base::Code code, std::string subject,
                       std::vector<base::DiagnosticParameter> parameters) {
  return diagnostic(code, base::Severity::error, std::move(subject), std::move(parameters));
}

std::string ordinal_text(std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return base::stable_double(value);
}

}  // namespace orvel::authoring
