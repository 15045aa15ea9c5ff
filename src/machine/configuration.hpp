#pragma once

// A faceting machine's configuration: the tokens of every machine
// enumeration, the configuration's validation and its fingerprint, the
// SHA-256 of its canonical JSON text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/base.hpp"

namespace orvel::machine {

// Version carried by the findings of the machine model and the preparation
// session.
inline constexpr std::string_view component_version = "orvel-machine-v1";
// The one fingerprint scheme this version knows.
inline constexpr std::string_view configuration_hash_schema = "machine-configuration-v1";

enum class CheaterControlClass : std::int32_t {
  none = 0,
  mechanical_vernier = 1,
  digital_offset = 2
};
enum class ExactSetPolicy : std::int32_t { show_both = 0 };
enum class IndexZeroIdentity : std::int32_t { zero_marked = 0, gear_count_marked = 1 };
enum class ProtractorDisplayRounding : std::int32_t {
  nearest_tenth_degree = 0,
  nearest_quarter_degree = 1,
  nearest_half_degree = 2,
  whole_degree = 3,
};
enum class WindingExportPolicy : std::int32_t { canonical_clockwise = 0 };
enum class AlignmentOutcome : std::int32_t { pass = 0, fail = 1 };
enum class ProvenanceKind : std::int32_t { create = 0, import = 1, import_as_new = 2, export_ = 3 };
enum class SourceIdKind : std::int32_t {
  machine = 0,
  configuration_revision = 1,
  alignment_event = 2,
  provenance = 3,
};
// Where a pinned machine stands in the store, as the store's resolve answers.
enum class LinkState : std::int32_t {
  present_matching = 0,
  newer_available = 1,
  absent = 2,
  unreadable = 3,
  detached = 4,
  hash_mismatch = 5,
  tombstoned = 6,
};
enum class ProjectionState : std::int32_t { fresh = 0, stale = 1 };

// Token texts; a value outside its table gives the empty text.
std::string_view token(CheaterControlClass value) noexcept;
std::string_view token(ExactSetPolicy value) noexcept;
std::string_view token(IndexZeroIdentity value) noexcept;
std::string_view token(ProtractorDisplayRounding value) noexcept;
std::string_view token(WindingExportPolicy value) noexcept;
std::string_view token(AlignmentOutcome value) noexcept;
std::string_view token(ProvenanceKind value) noexcept;
std::string_view token(SourceIdKind value) noexcept;
std::string_view token(LinkState value) noexcept;
std::string_view token(ProjectionState value) noexcept;

// The value whose token is exactly `text` (case-sensitive, whole text).
std::optional<CheaterControlClass> parse_cheater_control_class(std::string_view text) noexcept;
std::optional<ExactSetPolicy> parse_exact_set_policy(std::string_view text) noexcept;
std::optional<IndexZeroIdentity> parse_index_zero_identity(std::string_view text) noexcept;
std::optional<ProtractorDisplayRounding> parse_protractor_display_rounding(
    std::string_view text) noexcept;
std::optional<WindingExportPolicy> parse_winding_export_policy(std::string_view text) noexcept;
std::optional<AlignmentOutcome> parse_alignment_outcome(std::string_view text) noexcept;
std::optional<ProvenanceKind> parse_provenance_kind(std::string_view text) noexcept;
std::optional<SourceIdKind> parse_source_id_kind(std::string_view text) noexcept;

struct Configuration {
  std::string hash_schema{configuration_hash_schema};
  CheaterControlClass cheater_control_class = CheaterControlClass::none;
  ExactSetPolicy exact_set_policy = ExactSetPolicy::show_both;
  std::uint32_t gear_count = 96;
  IndexZeroIdentity index_zero_identity = IndexZeroIdentity::zero_marked;
  ProtractorDisplayRounding protractor_display_rounding =
      ProtractorDisplayRounding::nearest_tenth_degree;
  WindingExportPolicy winding_export_policy = WindingExportPolicy::canonical_clockwise;

  friend bool operator==(const Configuration&, const Configuration&) = default;
};

// A configuration this version cannot read (another schema, an unknown
// member or token), kept as read so that it is written back unchanged.
struct PreservedConfiguration {
  std::string hash_schema;
  std::string json_text;  // the configuration object as compact JSON

  friend bool operator==(const PreservedConfiguration&, const PreservedConfiguration&) = default;
};

// How a configuration is stored: known (alternative 0) or preserved (1).
using StoredConfiguration = std::variant<Configuration, PreservedConfiguration>;

// The hash schema must be the known one, then the gear must have notches.
base::Expected<void> validate(const Configuration& configuration);

// The configuration's canonical JSON text, after `validate`.
base::Expected<std::string> canonical_configuration(const Configuration& configuration);

// "sha256:" and the 64 lowercase hexadecimal digits of the canonical text.
base::Expected<std::string> configuration_hash(const Configuration& configuration);

}  // namespace orvel::machine
