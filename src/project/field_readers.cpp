// The project file's findings, its JSON reader and its identifier and side readers.

#include "project/detail/field_readers.hpp"

namespace orvel::project {

// Puts the project module's name and schema version on its findings, on what the archive services
// raise and on what the JSON reader raises, so they share one label. Reading JSON text and side
// tokens is passed on to the document and domain modules.
base::Diagnostic error(base::Code code, std::string subject) {
  return base::raised(component_name, component_version, code, subject, base::Severity::error);
}

base::Diagnostic warning(base::Code code, std::string subject) {
  return base::raised(component_name, component_version, code, subject, base::Severity::warning);
}

archive::DiagnosticContext archive_context() {
  return archive::DiagnosticContext{std::string(component_name), std::string(component_version)};
}

document::DiagnosticContext json_context() {
  return document::DiagnosticContext{std::string(component_name), std::string(component_version),
                                     "non_finite_project_value"};
}

// The nesting limit comes from the archive limits, so whoever opens the file sets how deep a
// document may go.
base::Expected<document::Json> parse_json(std::string_view text, const archive::Limits& limits,
                                          std::string_view document_name) {
  return document::parse_json(text, limits.max_json_depth, document_name, json_context());
}

std::optional<domain::FacetSide> parse_side(std::string_view text) noexcept {
  return domain::parse_facet_side(text);
}

}  // namespace orvel::project
