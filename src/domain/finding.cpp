#include "domain/finding.hpp"

#include <utility>

namespace orvel::domain {

base::Diagnostic finding(base::Code code, std::string subject, base::Severity severity) {
  return base::Diagnostic{
      .code = code,
      .severity = severity,
      .message_key = "domain." + code,
      .parameters = {},
      .related_semantic_ids = {},
      .subject = std::move(subject),
      .component_version = std::string(domain_version),
      .source_line = 0,
  };
}

}  // namespace orvel::domain
