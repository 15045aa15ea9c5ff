// The machine archive's shared pieces: findings, configuration objects and
// document limits.

#include "machine/detail/archive_codec.hpp"

#include <set>

namespace orvel::machine::archive_detail {

base::Diagnostic error(base::Code code, std::string subject) {
  return base::raised("machine", schema_component_version, code, subject);
}

archive::DiagnosticContext archive_context() {
  return {"machine", std::string(schema_component_version)};
}

document::DiagnosticContext json_context() {
  return {"machine", std::string(schema_component_version), "non_finite_machine_value"};
}

// Reads a count that may be absent. Absence returns the fallback as given, without testing it
// against max, while a value that is negative, above max or not an integer throws a JSON type
// error, which decode turns into a refusal.
std::uint64_t read_unsigned(const Json& object, const char* key, std::uint64_t fallback,
                            std::uint64_t max) {
  // A lookup with find on a non-object merely reports nothing found, so without this test a
  // malformed parent would pass for a missing member and yield the fallback.
  if (!object.is_object()) {
    throw Json::type_error::create(306, std::string(key) + " is read from a non-object",
                                   static_cast<const Json*>(nullptr));
  }
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  // The sign is tested before the conversion to unsigned, since -1 would otherwise wrap to a huge
  // count. A value written as 96.0 is stored as floating point and is refused too.
  if (found->is_number_unsigned() ||
      (found->is_number_integer() && found->get<std::int64_t>() >= 0)) {
    const auto value = found->get<std::uint64_t>();
    if (value <= max) return value;
  }
  throw Json::type_error::create(302, std::string(key) + " is not a count",
                                 static_cast<const Json*>(nullptr));
}

// There are three outcomes. A configuration understood in full becomes a Configuration; one with
// another schema, an extra member or an unrecognised policy word is kept whole as JSON text in a
// PreservedConfiguration; a non-object, or an understood one that fails validate, is refused.
base::Expected<StoredConfiguration> parse_configuration(const Json& value) {
  using Result = StoredConfiguration;
  static const std::set<std::string> keys{
      "cheater_control_class", "exact_set_policy",    "gear_count",
      "hash_schema",           "index_zero_identity", "protractor_display_rounding",
      "winding_export_policy"};
  if (!value.is_object()) return refuse<Result>("invalid_machine_configuration");
  const std::string schema = value.value("hash_schema", std::string());
  const auto text = [&](const char* key, const char* fallback) {
    return value.value(key, std::string(fallback));
  };
  const auto preserved = [&] { return Result(PreservedConfiguration{schema, value.dump()}); };
  if (schema != configuration_hash_schema) return preserved();
  for (const auto& member : value.items()) {
    if (!keys.contains(member.key())) return preserved();
  }
  // Missing members take the defaults named in these calls. A member that is present but not a
  // string makes value() throw instead of falling back.
  const auto cheater = parse_cheater_control_class(text("cheater_control_class", "none"));
  const auto exact = parse_exact_set_policy(text("exact_set_policy", "show_both"));
  const auto zero = parse_index_zero_identity(text("index_zero_identity", "zero_marked"));
  const auto rounding = parse_protractor_display_rounding(
      text("protractor_display_rounding", "nearest_tenth_degree"));
  const auto winding =
      parse_winding_export_policy(text("winding_export_policy", "canonical_clockwise"));
  if (!cheater || !exact || !zero || !rounding || !winding) return preserved();
  Configuration c;
  c.hash_schema = schema;
  c.cheater_control_class = *cheater;
  c.exact_set_policy = *exact;
  // Read only after the preserved exits, so a bad gear_count matters just for configurations
  // understood in full. The UINT32_MAX cap keeps the cast lossless: 4294967296 throws instead of
  // becoming 0.
  c.gear_count = static_cast<std::uint32_t>(read_unsigned(value, "gear_count", 96, UINT32_MAX));
  c.index_zero_identity = *zero;
  c.protractor_display_rounding = *rounding;
  c.winding_export_policy = *winding;
  if (auto valid = validate(c); !valid) return std::unexpected(std::move(valid.error()));
  return Result(c);
}

base::Expected<void> check_string(std::string_view text, std::uint64_t limit,
                                  std::string_view name) {
  // The length is in bytes, not characters, and text exactly at the limit passes.
  if (text.size() > limit) return refuse("machine_string_limit_exceeded", std::string(name));
  return {};
}

// Stops at the first limit exceeded. The machine's notes and each event's notes are measured
// separately against the same max_notes_bytes, and the name passed to check_string tells them
// apart in the refusal.
base::Expected<void> validate_limits(const SavedMachine& m, const DocumentLimits& limits) {
  if (m.revisions.size() > limits.max_revisions) return refuse("machine_revision_limit_exceeded");
  if (m.alignment_events.size() > limits.max_alignment_events) {
    return refuse("machine_alignment_event_limit_exceeded");
  }
  if (m.provenance.size() > limits.max_provenance_records) {
    return refuse("machine_provenance_limit_exceeded");
  }
  if (auto r = check_string(m.display.display_name, limits.max_display_name_bytes, "display_name");
      !r) {
    return r;
  }
  if (auto r = check_string(m.display.notes, limits.max_notes_bytes, "notes"); !r) return r;
  for (const AlignmentEvent& event : m.alignment_events) {
    if (event.checklist_results.size() > limits.max_checklist_results) {
      return refuse("machine_checklist_limit_exceeded");
    }
    if (auto r = check_string(event.notes, limits.max_notes_bytes, "event.notes"); !r) return r;
    for (const AlignmentChecklistResult& result : event.checklist_results) {
      if (auto r = check_string(result.step, limits.max_checklist_step_bytes, "checklist.step");
          !r) {
        return r;
      }
    }
  }
  return {};
}

}  // namespace orvel::machine::archive_detail
