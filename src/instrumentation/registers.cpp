// The registers of scopes and metrics, their names, and the allow-listed
// metadata that may travel with a measurement.
#include "instrumentation/instrumentation.hpp"
#include "instrumentation/detail/counting.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace orvel::instrumentation {

using detail::saturating_add;

namespace {

// Writes the two words as 32 lowercase hex digits, high word first, with leading zeros kept so the
// length is fixed. Nibble i counts from the least significant bit, so each half is filled from its
// right end: with low = 0xab, i = 0 puts 'b' at index 31 and i = 1 puts 'a' at index 30.
std::string words_text(std::uint64_t high, std::uint64_t low) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[15 - i] = digits[(high >> (4 * i)) & 0xf];
    text[31 - i] = digits[(low >> (4 * i)) & 0xf];
  }
  return text;
}

// Position carries the meaning: name(MetadataKey) indexes this table by the enumerator's integer
// value, and approved_metadata casts an index back to a key. The order must match the enumerators,
// or names and keys would drift apart.
constexpr std::array<std::string_view, 4> key_names{"subsystem", "operation", "outcome",
                                                    "build_configuration"};
// Bound to MetadataValue by position in the same way. One flat list serves every key, so finding a
// name here does not show that it suits a given key; is_approved decides that.
constexpr std::array<std::string_view, 11> value_names{
    "instrumentation", "benchmark", "span",      "counter", "gauge",  "benchmark_iteration",
    "success",         "failure",   "cancelled", "debug",   "release"};

}  // namespace

// ---------------------------------------------------------------------------
// Identifiers and registers

std::string ScopeId::to_string() const { return words_text(high, low); }
std::string MetricId::to_string() const { return words_text(high, low); }

std::span<ScopeDescriptor const> scope_descriptors() noexcept { return registered_scopes; }
std::span<MetricDescriptor const> metric_descriptors() noexcept { return registered_metrics; }

// Scans the register linearly, comparing both words of the id, and returns a copy of the entry. An
// unregistered id gives an empty optional, which name(ScopeId) passes on.
std::optional<ScopeDescriptor> descriptor(ScopeId id) noexcept {
  for (auto const& entry : registered_scopes) {
    if (entry.id.high == id.high && entry.id.low == id.low) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<MetricDescriptor> descriptor(MetricId id) noexcept {
  for (auto const& entry : registered_metrics) {
    if (entry.id.high == id.high && entry.id.low == id.low) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> name(ScopeId id) noexcept {
  if (auto const found = descriptor(id)) {
    return found->name;
  }
  return std::nullopt;
}

std::optional<std::string_view> name(MetricId id) noexcept {
  if (auto const found = descriptor(id)) {
    return found->name;
  }
  return std::nullopt;
}

std::string_view name(ContractAuthority value) noexcept {
  return value == ContractAuthority::observational ? "observational" : "unknown";
}

// The switch has no default label, so a value cast from an integer outside the listed units drops
// out of it and reads as "unknown".
std::string_view name(MetricUnit value) noexcept {
  switch (value) {
    case MetricUnit::count:
      return "count";
    case MetricUnit::items:
      return "items";
    case MetricUnit::bytes:
      return "bytes";
  }
  return "unknown";
}

std::string_view name(MetricKind value) noexcept {
  switch (value) {
    case MetricKind::counter:
      return "counter";
    case MetricKind::gauge:
      return "gauge";
  }
  return "unknown";
}

std::string_view name(MetricTemporality value) noexcept {
  switch (value) {
    case MetricTemporality::delta:
      return "delta";
    case MetricTemporality::current:
      return "current";
  }
  return "unknown";
}

std::string_view name(MetadataKey value) noexcept {
  // An enum can hold an integer that has no enumerator, so the index is tested against the table
  // size before it is used.
  auto const index = static_cast<std::size_t>(value);
  return index < key_names.size() ? key_names[index] : "unknown";
}

std::string_view name(MetadataValue value) noexcept {
  auto const index = static_cast<std::size_t>(value);
  return index < value_names.size() ? value_names[index] : "unknown";
}

// ---------------------------------------------------------------------------
// Metadata

bool is_approved(Metadata pair) noexcept {
  using enum MetadataValue;
  // Each key accepts only its own few values, and the list methods and approved_metadata all defer
  // to this switch. A new value needs a case here as well as a row in value_names, or they will
  // refuse it.
  switch (pair.key) {
    case MetadataKey::subsystem:
      return pair.value == instrumentation || pair.value == benchmark;
    case MetadataKey::operation:
      return pair.value == span || pair.value == counter || pair.value == gauge ||
             pair.value == benchmark_iteration;
    case MetadataKey::outcome:
      return pair.value == success || pair.value == failure || pair.value == cancelled;
    case MetadataKey::build_configuration:
      return pair.value == debug || pair.value == release;
  }
  return false;
}

std::expected<Metadata, std::string_view> approved_metadata(std::string_view key,
                                                            std::string_view value) {
  // An unknown key, an unknown value and a known but mismatched pair all get this one message. The
  // view points at a string literal, so it stays valid after the return.
  constexpr std::string_view refusal = "metadata key/value pair is not allowlisted";
  for (std::size_t k = 0; k < key_names.size(); ++k) {
    if (key_names[k] != key) {
      continue;
    }
    for (std::size_t v = 0; v < value_names.size(); ++v) {
      if (value_names[v] != value) {
        continue;
      }
      // The table indexes become the enumerators. "outcome" with "success" gives k = 2 and v = 6
      // and is approved; "outcome" with "debug" also finds both names, but is_approved turns the
      // pair down and the search ends in the refusal.
      Metadata const pair{static_cast<MetadataKey>(k), static_cast<MetadataValue>(v)};
      if (is_approved(pair)) {
        return pair;
      }
    }
  }
  return std::unexpected(refusal);
}

std::expected<MetadataList, std::string_view> MetadataList::create(
    std::span<Metadata const> pairs) {
  // The input is counted before any pair is looked at, so an oversized span is refused for its
  // size even if it also repeats keys.
  if (pairs.size() > max_entries) {
    return std::unexpected(std::string_view{"metadata exceeds fixed entry limit"});
  }
  MetadataList list;
  for (auto const pair : pairs) {
    if (!is_approved(pair)) {
      return std::unexpected(std::string_view{"metadata is not allowlisted"});
    }
    for (std::uint8_t i = 0; i < list.count; ++i) {
      if (list.entries[i].key == pair.key) {
        return std::unexpected(std::string_view{"metadata contains a duplicate key"});
      }
    }
    list.entries[list.count++] = pair;
  }
  return list;
}

// The lenient counterpart of create: it drops what it cannot take and reports the number through
// rejected, which is reset first, so a caller's earlier total is lost.
MetadataList MetadataList::approved_only(std::span<Metadata const> pairs, std::uint64_t& rejected) {
  rejected = 0;
  MetadataList list;
  for (auto const pair : pairs) {
    if (!is_approved(pair)) {
      rejected = saturating_add(rejected, 1);
      continue;
    }
    bool present = false;
    for (std::uint8_t i = 0; i < list.count; ++i) {
      if (list.entries[i].key == pair.key) {
        // The last value of a repeated key wins, yet the repeat is
        // still reported as a pair that was not taken.
        list.entries[i].value = pair.value;
        present = true;
        break;
      }
    }
    // A repeat arrives here after its value was already replaced, a new key when the list is full.
    // Given outcome success and then outcome failure, the list ends with the single entry failure
    // and rejected is 1.
    if (present || list.count >= max_entries) {
      rejected = saturating_add(rejected, 1);
      continue;
    }
    list.entries[list.count++] = pair;
  }
  return list;
}

bool MetadataList::insert_or_assign(Metadata pair) noexcept {
  if (!is_approved(pair) || count > max_entries) {
    return false;
  }
  for (std::uint8_t i = 0; i < count; ++i) {
    if (entries[i].key == pair.key) {
      entries[i].value = pair.value;
      return true;
    }
  }
  // Room is tested only after the search, so a full list can still replace the value of a key it
  // already holds.
  if (count == max_entries) {
    return false;
  }
  entries[count++] = pair;
  return true;
}

bool MetadataList::valid() const noexcept {
  if (count > max_entries) {
    return false;
  }
  for (std::uint8_t i = 0; i < count; ++i) {
    if (!is_approved(entries[i])) {
      return false;
    }
    // Looking only at earlier entries compares each pair of slots once. An empty list skips both
    // loops and is valid.
    for (std::uint8_t j = 0; j < i; ++j) {
      if (entries[j].key == entries[i].key) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace orvel::instrumentation
