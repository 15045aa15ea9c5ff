#pragma once

// What the machine archive's writer, reader and file operations share: their
// finding, their labels for the foundation services, the reading of a
// configuration object and the document limits.

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "document/json.hpp"
#include "machine/detail/machine_archive.hpp"
#include "machine/configuration.hpp"

namespace orvel::machine::archive_detail {

using document::Json;

inline constexpr const char* manifest_member = "manifest.json";
inline constexpr const char* machine_member = "documents/machine.json";
inline constexpr const char* revisions_member = "documents/configuration_revisions.json";
inline constexpr const char* events_member = "documents/alignment_events.json";
inline constexpr const char* provenance_member = "documents/provenance.json";

inline constexpr std::string_view machine_schema = "machine-v1.0";
inline constexpr std::string_view revisions_schema = "machine-configuration-revisions-v1.0";
inline constexpr std::string_view events_schema = "machine-alignment-events-v1.0";
inline constexpr std::string_view provenance_schema = "machine-provenance-v1.0";

// Severity error, message key "machine.<code>", the archive's version.
base::Diagnostic error(base::Code code, std::string subject = {});

template <class T = void>
base::Expected<T> refuse(base::Code code, std::string subject = {}) {
  return base::failure<T>(error(code, std::move(subject)));
}

archive::DiagnosticContext archive_context();
document::DiagnosticContext json_context();

// An unsigned integer member (`fallback` when absent) that fits `Unsigned`.
// Anything else raises the JSON library's type error: a negative, fractional
// or oversized number would otherwise be wrapped into another value.
std::uint64_t read_unsigned(const Json& object, const char* key, std::uint64_t fallback,
                            std::uint64_t max = UINT64_MAX);

// A known configuration, or the object kept whole when this version cannot
// read it; "invalid_machine_configuration" when it is not an object.
base::Expected<StoredConfiguration> parse_configuration(const Json& value);

base::Expected<void> check_string(std::string_view text, std::uint64_t limit,
                                  std::string_view name);
base::Expected<void> validate_limits(const SavedMachine& machine, const DocumentLimits& limits);

}  // namespace orvel::machine::archive_detail
