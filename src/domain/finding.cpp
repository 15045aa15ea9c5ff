// How the design model raises its findings.
#include "domain/finding.hpp"

namespace orvel::domain {

base::Diagnostic finding(base::Code code, std::string subject, base::Severity severity) {
  return base::raised("domain", domain_version, code, subject, severity);
}

}  // namespace orvel::domain
