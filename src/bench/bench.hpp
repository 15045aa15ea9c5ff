#pragma once

// The bench: the Work's record of a cutting session (which package and row
// it stands on, the half on the dop, the place, transfers and check-offs),
// the words of its enumerations, and the facts of the current row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "instruction/instruction.hpp"

namespace orvel::bench {

inline constexpr std::string_view component_version = "bench-current-row-v2";
// The tag of the project's bench document.
inline constexpr std::string_view document_schema = "bench-v1.1";

enum class HalfOnDop : std::uint32_t { unknown = 0, none = 1, crown = 2, pavilion = 3 };
// Where the faceter keeps the place.
enum class PlaceChannel : std::uint32_t { software = 0, paper = 1 };

std::string_view token(HalfOnDop value) noexcept;
// The empty text reads as none.
std::optional<HalfOnDop> parse_half_on_dop(std::string_view text) noexcept;
std::string_view token(PlaceChannel value) noexcept;
// The empty text reads as software.
std::optional<PlaceChannel> parse_place_channel(std::string_view text) noexcept;

// The package and row the bench stands on.
struct PackagePin {
  base::InstructionPackageId package_id;
  std::uint32_t package_version = 1;
  std::string package_hash;  // the package's fingerprint
  base::SequenceEntryId row_id;

  friend bool operator==(const PackagePin&, const PackagePin&) = default;
};

struct TransferEvent {
  std::string kind = "physical_transfer";
  HalfOnDop from_half_on_dop = HalfOnDop::unknown;
  HalfOnDop to_half_on_dop = HalfOnDop::unknown;

  friend bool operator==(const TransferEvent&, const TransferEvent&) = default;
};

struct CheckoffRecord {
  base::SequenceEntryId row_id;
  bool complete = false;

  friend bool operator==(const CheckoffRecord&, const CheckoffRecord&) = default;
};

// Where, and for which package version and row, the place is recorded.
struct PlaceKeeper {
  PlaceChannel channel = PlaceChannel::software;
  std::uint32_t package_version = 1;
  base::SequenceEntryId row_id;
  std::string artifact_id;

  friend bool operator==(const PlaceKeeper&, const PlaceKeeper&) = default;
};

// What an older bench record knew about the dop, kept after migrating it.
struct LegacyTransferState {
  HalfOnDop half_on_dop = HalfOnDop::unknown;
  bool projection_stale = false;

  friend bool operator==(const LegacyTransferState&, const LegacyTransferState&) = default;
};

struct BenchDocument {
  std::string schema{document_schema};
  bool started = false;
  std::optional<PackagePin> current;
  HalfOnDop half_on_dop = HalfOnDop::unknown;
  std::string session_cheater;
  std::string session_grit;
  PlaceKeeper place_keeper;
  std::vector<TransferEvent> transfers;
  std::vector<CheckoffRecord> checkoffs;
  std::optional<LegacyTransferState> legacy_transfer_state;

  friend bool operator==(const BenchDocument&, const BenchDocument&) = default;
};

// Everything shown about the current row.
struct CurrentRowFacts {
  std::string row_id;
  std::string tier_name;
  std::string side;  // "girdle", "pavilion", or "crown" for every other side
  std::string kind;  // "preform", "float" or "meet"
  std::string half_on_dop;
  double exact_angle_degrees = 0.0;
  double set_angle_degrees = 0.0;
  std::vector<std::uint32_t> published_indexes;
  std::string session_cheater;
  std::string session_grit;
  std::string package_id;
  std::uint32_t package_version = 0;
  std::string package_hash;
  // "complete" at the last row, else "advance_to_sequence:" and the next
  // row's tier name in lower case (its id when the name is empty).
  std::string next_action;
  PlaceKeeper place_keeper;

  friend bool operator==(const CurrentRowFacts&, const CurrentRowFacts&) = default;
};

// Id, version, fingerprint (byte for byte) and row all equal.
bool pins_match(const PackagePin& a, const PackagePin& b) noexcept;

// Row navigation, always from the first row with the id.
const instruction::InstructionRow* find_row(const instruction::InstructionPackage& package,
                                            const base::SequenceEntryId& row_id) noexcept;
std::optional<base::SequenceEntryId> next_row_id(const instruction::InstructionPackage& package,
                                                 const base::SequenceEntryId& row_id) noexcept;
std::optional<base::SequenceEntryId> previous_row_id(const instruction::InstructionPackage& package,
                                                     const base::SequenceEntryId& row_id) noexcept;

// The facts of the document's current row in `package`. Refuses a document
// that has not started, and a package or row other than the one pinned: the
// bench never guesses the same place in another package by position.
base::Expected<CurrentRowFacts> current_row_facts(const BenchDocument& document,
                                                  const instruction::InstructionPackage& package);

}  // namespace orvel::bench
