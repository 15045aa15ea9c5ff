// Machine enumeration tokens, configuration validation and fingerprint.

#include "machine/configuration.hpp"

#include <array>

#include "base/base.hpp"
#include "machine/detail/model_checks.hpp"
#include "machine/detail/jcs.hpp"

namespace orvel::machine {

namespace {

// Uses the enumerator's number as the table index. Widening to 64 bits lets negative and too large
// values be tested before the array is touched: with three cheater tokens, 2 gives
// "digital_offset" and 3 gives the empty text. The views point at string literals, so they stay
// valid.
template <class E, std::size_t N>
std::string_view token_of(E value, const std::array<std::string_view, N>& tokens) noexcept {
  const auto index = static_cast<std::int64_t>(value);
  if (index < 0 || index >= static_cast<std::int64_t>(N)) return {};
  return tokens[static_cast<std::size_t>(index)];
}

// The reverse of token_of: the position of the matching text becomes the value, so
// "mechanical_vernier" at index 1 gives 1. No table holds an empty token, so the empty text of an
// out-of-range value does not parse back.
template <class E, std::size_t N>
std::optional<E> parse_of(std::string_view text,
                          const std::array<std::string_view, N>& tokens) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (tokens[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Each table must list its texts in the order of the enumerators, which count up from 0 without
// gaps. The texts of the configuration's own enumerations also enter its canonical text, so
// changing one changes the fingerprint of configurations that use it.
constexpr std::array<std::string_view, 3> cheater_tokens{"none", "mechanical_vernier",
                                                         "digital_offset"};
constexpr std::array<std::string_view, 1> exact_set_tokens{"show_both"};
constexpr std::array<std::string_view, 2> index_zero_tokens{"zero_marked", "gear_count_marked"};
constexpr std::array<std::string_view, 4> rounding_tokens{
    "nearest_tenth_degree", "nearest_quarter_degree", "nearest_half_degree", "whole_degree"};
constexpr std::array<std::string_view, 1> winding_tokens{"canonical_clockwise"};
constexpr std::array<std::string_view, 2> outcome_tokens{"pass", "fail"};
// The last text belongs to the enumerator export_, which has its underscore because export is a
// C++ keyword.
constexpr std::array<std::string_view, 4> provenance_tokens{"create", "import", "import_as_new",
                                                            "export"};
constexpr std::array<std::string_view, 4> source_id_tokens{"machine", "configuration_revision",
                                                           "alignment_event", "provenance"};
constexpr std::array<std::string_view, 7> link_state_tokens{
    "present_matching", "newer_available", "absent",    "unreadable",
    "detached",         "hash_mismatch",   "tombstoned"};
constexpr std::array<std::string_view, 2> projection_tokens{"fresh", "stale"};

}  // namespace

std::string_view token(CheaterControlClass v) noexcept { return token_of(v, cheater_tokens); }
std::string_view token(ExactSetPolicy v) noexcept { return token_of(v, exact_set_tokens); }
std::string_view token(IndexZeroIdentity v) noexcept { return token_of(v, index_zero_tokens); }
std::string_view token(ProtractorDisplayRounding v) noexcept {
  return token_of(v, rounding_tokens);
}
std::string_view token(WindingExportPolicy v) noexcept { return token_of(v, winding_tokens); }
std::string_view token(AlignmentOutcome v) noexcept { return token_of(v, outcome_tokens); }
std::string_view token(ProvenanceKind v) noexcept { return token_of(v, provenance_tokens); }
std::string_view token(SourceIdKind v) noexcept { return token_of(v, source_id_tokens); }
std::string_view token(LinkState v) noexcept { return token_of(v, link_state_tokens); }
std::string_view token(ProjectionState v) noexcept { return token_of(v, projection_tokens); }

// The parsers have separate names because overloads cannot differ by return type alone, whereas
// the token functions are told apart by their argument.
std::optional<CheaterControlClass> parse_cheater_control_class(std::string_view t) noexcept {
  return parse_of<CheaterControlClass>(t, cheater_tokens);
}
std::optional<ExactSetPolicy> parse_exact_set_policy(std::string_view t) noexcept {
  return parse_of<ExactSetPolicy>(t, exact_set_tokens);
}
std::optional<IndexZeroIdentity> parse_index_zero_identity(std::string_view t) noexcept {
  return parse_of<IndexZeroIdentity>(t, index_zero_tokens);
}
std::optional<ProtractorDisplayRounding> parse_protractor_display_rounding(
    std::string_view t) noexcept {
  return parse_of<ProtractorDisplayRounding>(t, rounding_tokens);
}
std::optional<WindingExportPolicy> parse_winding_export_policy(std::string_view t) noexcept {
  return parse_of<WindingExportPolicy>(t, winding_tokens);
}
std::optional<AlignmentOutcome> parse_alignment_outcome(std::string_view t) noexcept {
  return parse_of<AlignmentOutcome>(t, outcome_tokens);
}
std::optional<ProvenanceKind> parse_provenance_kind(std::string_view t) noexcept {
  return parse_of<ProvenanceKind>(t, provenance_tokens);
}
std::optional<SourceIdKind> parse_source_id_kind(std::string_view t) noexcept {
  return parse_of<SourceIdKind>(t, source_id_tokens);
}

base::Expected<void> validate(const Configuration& configuration) {
  // Tested first, so a configuration of another scheme is reported as such even if its gear count
  // is also zero. The scheme found is passed along as the subject.
  if (configuration.hash_schema != configuration_hash_schema) {
    return detail::refuse("unsupported_machine_hash_schema", configuration.hash_schema);
  }
  // The count is unsigned, so zero is the only value to refuse; 1 passes as well as the default
  // 96.
  if (configuration.gear_count == 0) return detail::refuse("invalid_machine_gear_count");
  return {};
}

// Validation comes first, so no text is made for an unknown scheme or a gear without notches. All
// fields of Configuration are listed; a field added to the struct but not here would leave the
// fingerprint unchanged when it changes.
base::Expected<std::string> canonical_configuration(const Configuration& c) {
  if (auto valid = validate(c); !valid) return std::unexpected(std::move(valid.error()));
  const jcs::Value object = jcs::Object{
      {"cheater_control_class", token(c.cheater_control_class)},
      {"exact_set_policy", token(c.exact_set_policy)},
      {"gear_count", c.gear_count},
      {"hash_schema", c.hash_schema},
      {"index_zero_identity", token(c.index_zero_identity)},
      {"protractor_display_rounding", token(c.protractor_display_rounding)},
      {"winding_export_policy", token(c.winding_export_policy)},
  };
  return jcs::canonicalize(object);
}

base::Expected<std::string> configuration_hash(const Configuration& configuration) {
  auto text = canonical_configuration(configuration);
  // Both functions return the same Expected type, so a validation failure is handed on as it is
  // and nothing is hashed.
  if (!text) return text;
  return base::sha256(std::string_view(*text));
}

}  // namespace orvel::machine
