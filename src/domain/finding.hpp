#pragma once

// How the design model raises its findings: message key "domain.<code>" and
// the domain's rule version, no parameters unless the finding has facts.

#include <string>
#include <string_view>

#include "base/base.hpp"

namespace orvel::domain {

inline constexpr std::string_view domain_version = "orvel-domain-v1";

// A finding of the design model about `subject`.
base::Diagnostic finding(base::Code code, std::string subject,
                         base::Severity severity = base::Severity::error);

}  // namespace orvel::domain
