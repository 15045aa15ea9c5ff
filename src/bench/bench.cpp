// Bench tokens, pins, row navigation and the facts of the current row.

#include "bench/bench.hpp"

namespace orvel::bench {

namespace {

// Turns the bench's enumerations to and from their stored words and moves between the rows of an
// instruction package by row id. The row lookups share one linear search that yields the row count
// when nothing matches, so callers test for that value before indexing. The facts of the current
// row are built only after the document's pin has been checked against the package; they then
// combine row data from the package with session data from the document. Refusals come back as
// diagnostics in the result.
base::Diagnostic error(base::Code code) { return base::raised("bench", component_version, code); }

// 180 divided by pi: a row angle of 0.733038 radians is shown as about 42 degrees.
constexpr double degrees_per_radian = 57.29577951308232;

// Takes its own copy, so the tier name in the package keeps its case. Bytes outside A to Z pass
// through, which leaves multi-byte UTF-8 characters intact.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::size_t first_row(const instruction::InstructionPackage& package,
                      const base::SequenceEntryId& row_id) noexcept {
  for (std::size_t i = 0; i < package.rows.size(); ++i) {
    if (package.rows[i].sequence_entry_id == row_id) return i;
  }
  return package.rows.size();
}

}  // namespace

std::string_view token(HalfOnDop value) noexcept {
  switch (value) {
    case HalfOnDop::none:
      return "none";
    case HalfOnDop::crown:
      return "crown";
    case HalfOnDop::pavilion:
      return "pavilion";
    // Takes in unknown itself and any number outside the enumeration, so a word is always
    // returned.
    default:
      return "unknown";
  }
}

// Matching is exact and case-sensitive: "Crown" gives nullopt, whereas the word "unknown" is a
// valid value.
std::optional<HalfOnDop> parse_half_on_dop(std::string_view text) noexcept {
  if (text.empty() || text == "none") return HalfOnDop::none;
  if (text == "crown") return HalfOnDop::crown;
  if (text == "pavilion") return HalfOnDop::pavilion;
  if (text == "unknown") return HalfOnDop::unknown;
  return std::nullopt;
}

std::string_view token(PlaceChannel value) noexcept {
  return value == PlaceChannel::paper ? "paper" : "software";
}

std::optional<PlaceChannel> parse_place_channel(std::string_view text) noexcept {
  if (text.empty() || text == "software") return PlaceChannel::software;
  if (text == "paper") return PlaceChannel::paper;
  return std::nullopt;
}

bool pins_match(const PackagePin& a, const PackagePin& b) noexcept { return a == b; }

const instruction::InstructionRow* find_row(const instruction::InstructionPackage& package,
                                            const base::SequenceEntryId& row_id) noexcept {
  const std::size_t i = first_row(package, row_id);
  // The pointer refers into the package's own rows and must not outlive them or a change to that
  // vector.
  return i < package.rows.size() ? &package.rows[i] : nullptr;
}

std::optional<base::SequenceEntryId> next_row_id(const instruction::InstructionPackage& package,
                                                 const base::SequenceEntryId& row_id) noexcept {
  const std::size_t i = first_row(package, row_id);
  // One test covers both the last row and a missing id: with 3 rows, the last gives 2 + 1 and a
  // missing id 3 + 1, both at least 3.
  if (i + 1 >= package.rows.size()) return std::nullopt;
  return package.rows[i + 1].sequence_entry_id;
}

std::optional<base::SequenceEntryId> previous_row_id(const instruction::InstructionPackage& package,
                                                     const base::SequenceEntryId& row_id) noexcept {
  const std::size_t i = first_row(package, row_id);
  // Index 0 is the first row, or the not-found result of an empty package; the second test catches
  // a missing id otherwise.
  if (i == 0 || i >= package.rows.size()) return std::nullopt;
  return package.rows[i - 1].sequence_entry_id;
}

base::Expected<CurrentRowFacts> current_row_facts(const BenchDocument& document,
                                                  const instruction::InstructionPackage& package) {
  // Must come before the pin is dereferenced below, since a started document may still hold no
  // pin.
  if (!document.started || !document.current) {
    return base::failure<CurrentRowFacts>(error("bench_not_started"));
  }
  const PackagePin& pin = *document.current;
  // All three must agree, so a package with the same id but a changed version or fingerprint is
  // refused.
  if (pin.package_id != package.id || pin.package_version != package.version ||
      pin.package_hash != package.fingerprint) {
    return base::failure<CurrentRowFacts>(error("package_mismatch_refuse_without_ordinal_guess"));
  }
  const instruction::InstructionRow* row = find_row(package, pin.row_id);
  if (row == nullptr) {
    return base::failure<CurrentRowFacts>(error("package_mismatch_refuse_without_ordinal_guess"));
  }

  CurrentRowFacts facts;
  // The row after the current one by position: its id may repeat an earlier
  // row's, so it is not looked up again by id.
  const std::size_t current = first_row(package, pin.row_id);
  if (current + 1 < package.rows.size()) {
    const instruction::InstructionRow& following = package.rows[current + 1];
    // A tier named "Main 1" gives "advance_to_sequence:main 1"; an id used in its place keeps its
    // case.
    facts.next_action = "advance_to_sequence:" + (following.tier_name.empty()
                                                      ? following.sequence_entry_id.to_string()
                                                      : lower_ascii(following.tier_name));
  } else {
    facts.next_action = "complete";
  }
  facts.row_id = row->sequence_entry_id.to_string();
  facts.tier_name = row->tier_name;
  switch (row->side) {
    case domain::FacetSide::girdle:
      facts.side = "girdle";
      break;
    case domain::FacetSide::pavilion:
      facts.side = "pavilion";
      break;
    default:
      facts.side = "crown";
      break;
  }
  switch (row->kind) {
    case domain::TierKind::preform:
      facts.kind = "preform";
      break;
    case domain::TierKind::float_:
      facts.kind = "float";
      break;
    default:
      facts.kind = "meet";
      break;
  }
  facts.half_on_dop = std::string(token(document.half_on_dop));
  facts.exact_angle_degrees = row->exact_angle_radians * degrees_per_radian;
  facts.set_angle_degrees = row->set_angle_radians * degrees_per_radian;
  facts.published_indexes = row->published_indexes;
  facts.session_cheater = document.session_cheater;
  facts.session_grit = document.session_grit;
  facts.package_id = package.id.to_string();
  facts.package_version = package.version;
  facts.package_hash = package.fingerprint;
  facts.place_keeper = document.place_keeper;
  return facts;
}

}  // namespace orvel::bench
