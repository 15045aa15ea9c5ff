#pragma once

// The project file's own findings and the small readers that every project
// document shares: one way to label a failure, to parse a member document,
// to read an identifier and to read a side token. Private to the module.

#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "document/json.hpp"
#include "domain/domain.hpp"

namespace orvel::project {

inline constexpr std::string_view component_name = "project";
inline constexpr std::string_view component_version = "orvel-project-schema-v1.7";

// Severity error, message key "project.<code>", the project schema version.
base::Diagnostic error(base::Code code, std::string subject);
// The same finding with severity warning.
base::Diagnostic warning(base::Code code, std::string subject);

// `error(code, subject)` as the one diagnostic of a failed result.
template <class T = void>
base::Expected<T> failure(base::Code code, std::string subject) {
  return base::failure<T>(error(code, std::move(subject)));
}

// How the archive services label what they raise for the project file.
archive::DiagnosticContext archive_context();
// How the JSON reader labels what it raises for the project file.
document::DiagnosticContext json_context();

// One member document parsed under the limits' nesting depth; its name is
// the subject of every refusal.
base::Expected<document::Json> parse_json(std::string_view text, const archive::Limits& limits,
                                          std::string_view document_name);

// A JSON string that names an identifier (32 hexadecimal digits of either
// case, dashes skipped). Anything else, null and absent members included,
// is "invalid_identifier" with the caller's subject.
template <class Tag>
base::Expected<base::Id128<Tag>> parse_id(const document::Json& value, std::string_view subject) {
  if (value.is_string()) {
    auto parsed = base::Id128<Tag>::parse(value.get_ref<const std::string&>());
    if (parsed) return *parsed;
  }
  return failure<base::Id128<Tag>>("invalid_identifier", std::string(subject));
}

// The side whose token is exactly `text`; no value for anything else.
std::optional<domain::FacetSide> parse_side(std::string_view text) noexcept;

}  // namespace orvel::project
