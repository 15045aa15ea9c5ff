#pragma once

// The one record of every finding (refusal, failure, warning, note), the
// register of code names it may carry, and the expected-or-diagnostics
// convention of every fallible operation.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/listed_codes.hpp"

namespace orvel::base {

// Stored as its number; failures are raised as `error`, findings beside a
// successful result as `warning` or `note`.
enum class Severity : std::int32_t {
  note = 0,
  warning = 1,
  error = 2,
};

// "note", "warning" or "error"; "unknown" for a value outside the scale.
std::string_view severity_word(Severity severity) noexcept;

namespace detail {

// Position of `text` in the register, or listed_codes.size() when absent.
// Lengths are compared before bytes: most names differ in length.
constexpr std::size_t listed_position(std::string_view text) noexcept {
  for (std::size_t i = 0; i < listed_codes.size(); ++i) {
    const std::string_view entry = listed_codes[i];
    if (entry.size() == text.size() && entry == text) return i;
  }
  return listed_codes.size();
}

}  // namespace detail

// A registered diagnostic code: a view of one name of the register, never an
// owner of text. A literal in source is checked against the register while
// compiling, so an unregistered name cannot be raised; text met at run time
// becomes a code only through `listed`.
class Code {
 public:
  template <std::size_t N>
  consteval Code(const char (&text)[N])  // implicit: a registered literal is a code
      : Code(registered(std::string_view{text, N - 1})) {}

  // The registered code named exactly `text` (case-sensitive, no trimming).
  static std::optional<Code> listed(std::string_view text) noexcept;

  constexpr std::string_view text() const noexcept { return {data_, size_}; }
  std::string string() const { return std::string(text()); }

  friend constexpr bool operator==(const Code& a, const Code& b) noexcept {
    return a.text() == b.text();
  }
  // Bytewise, unsigned; a proper prefix orders before the longer name.
  friend constexpr std::strong_ordering operator<=>(const Code& a, const Code& b) noexcept {
    return a.text() <=> b.text();
  }
  // Equal only when the zero-terminated text has the same length and bytes.
  friend bool operator==(const Code& code, const char* text) noexcept;

 private:
  constexpr Code(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}

  static consteval Code registered(std::string_view text) {
    const std::size_t position = detail::listed_position(text);
    if (position == detail::listed_codes.size()) {
      throw "diagnostic code is not in the register";
    }
    return Code(detail::listed_codes[position].data(), detail::listed_codes[position].size());
  }

  const char* data_;
  std::size_t size_;
};

std::string operator+(const char* prefix, const Code& code);
std::string operator+(const std::string& prefix, const Code& code);

// One named fact of a finding; ordered by name, then value (bytewise).
struct DiagnosticParameter {
  std::string name{};
  std::string value{};

  friend bool operator==(const DiagnosticParameter&, const DiagnosticParameter&) = default;
  friend std::strong_ordering operator<=>(const DiagnosticParameter&,
                                          const DiagnosticParameter&) = default;
};

// One finding. It carries no sentence: the words shown to a user are looked
// up by code. Compared and ordered field by field in declaration order.
struct Diagnostic {
  Code code;
  Severity severity = Severity::error;
  std::string message_key{};  // component name, ".", code text
  std::vector<DiagnosticParameter> parameters{};
  std::vector<std::string> related_semantic_ids{};
  std::string subject{};
  std::string component_version{};
  std::uint64_t source_line = 0;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
  friend std::strong_ordering operator<=>(const Diagnostic&, const Diagnostic&) = default;
};

using Diagnostics = std::vector<Diagnostic>;

// The result of every fallible operation: its value, or the findings that
// stopped it. Warnings of a success travel inside the value.
template <class T>
using Expected = std::expected<T, Diagnostics>;

// The finding a component raises: its message key is the component name, a
// full stop and the code; `component_version` is the component's versioned
// tag. Each module wraps this in a small function of its own.
Diagnostic raised(std::string_view component, std::string_view component_version, Code code,
                  std::string_view subject = {}, Severity severity = Severity::error);

// The first diagnostic whose code text equals `code_text` exactly, or null.
const Diagnostic* find_diagnostic(std::span<const Diagnostic> diagnostics,
                                  std::string_view code_text) noexcept;

// Sorts the parameters (equal ones kept) and sorts and de-duplicates the
// related semantic identities, so equal findings compare equal.
void canonicalize(Diagnostic& diagnostic);

// Canonicalizes each diagnostic, then stable-sorts the list; duplicates stay.
void canonicalize(std::vector<Diagnostic>& diagnostics);

// The failure of a result of value type T holding `diagnostic` alone, in
// canonical form.
template <class T>
Expected<T> failure(Diagnostic diagnostic) {
  Diagnostics diagnostics;
  diagnostics.push_back(std::move(diagnostic));
  canonicalize(diagnostics);
  return Expected<T>(std::unexpect, std::move(diagnostics));
}

}  // namespace orvel::base
