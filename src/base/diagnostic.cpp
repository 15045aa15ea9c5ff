// Findings: code lookup, canonical order and the finding a component raises.
#include "base/diagnostic.hpp"

#include <algorithm>
#include <cstring>

namespace orvel::base {

// Turns text into registered codes, builds findings from them and puts findings into one
// comparable form. A code taken from run-time text points at the register's own entry, so it can
// be copied into diagnostics freely. Findings are built as errors or milder, then sorted by the
// two canonicalize overloads, the list one relying on the single one.
std::string_view severity_word(Severity severity) noexcept {
  switch (severity) {
    case Severity::note:
      return "note";
    case Severity::warning:
      return "warning";
    case Severity::error:
      return "error";
  }
  return "unknown";
}

std::optional<Code> Code::listed(std::string_view text) noexcept {
  const std::size_t position = detail::listed_position(text);
  if (position == detail::listed_codes.size()) return std::nullopt;
  // The code views the register entry, not the caller's text, so it stays valid after that text is
  // gone.
  const std::string_view entry = detail::listed_codes[position];
  return Code(entry.data(), entry.size());
}

bool operator==(const Code& code, const char* text) noexcept {
  // Building a string_view from a null pointer is undefined, so null compares unequal first.
  if (text == nullptr) return false;
  return code.text() == std::string_view(text);
}

std::string operator+(const char* prefix, const Code& code) {
  std::string result(prefix == nullptr ? "" : prefix);
  result.append(code.text());
  return result;
}

std::string operator+(const std::string& prefix, const Code& code) {
  std::string result;
  result.reserve(prefix.size() + code.text().size());
  result.append(prefix);
  result.append(code.text());
  return result;
}

Diagnostic raised(std::string_view component, std::string_view component_version, Code code,
                  std::string_view subject, Severity severity) {
  Diagnostic diagnostic{.code = code};
  diagnostic.severity = severity;
  diagnostic.message_key.reserve(component.size() + 1 + code.text().size());
  diagnostic.message_key.append(component).append(".").append(code.text());
  diagnostic.subject = std::string(subject);
  diagnostic.component_version = std::string(component_version);
  return diagnostic;
}

const Diagnostic* find_diagnostic(std::span<const Diagnostic> diagnostics,
                                  std::string_view code_text) noexcept {
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.code.text() == code_text) return &diagnostic;
  }
  return nullptr;
}

void canonicalize(Diagnostic& diagnostic) {
  std::stable_sort(diagnostic.parameters.begin(), diagnostic.parameters.end());
  auto& ids = diagnostic.related_semantic_ids;
  // Sorting must come first, because unique drops only neighbouring equals.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void canonicalize(std::vector<Diagnostic>& diagnostics) {
  // Ordering compares parameters and identities too, so each finding must be in canonical form
  // before the list is sorted.
  for (Diagnostic& diagnostic : diagnostics) canonicalize(diagnostic);
  std::stable_sort(diagnostics.begin(), diagnostics.end());
}

}  // namespace orvel::base
