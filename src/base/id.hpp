#pragma once

// Tagged 128-bit identifiers: one distinct type per kind of thing, so an
// identifier of one kind can never stand where another kind is expected.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orvel::base {

namespace detail {

struct IdWords {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// 32 lower-case hexadecimal digits, high word first.
std::string id_text(std::uint64_t high, std::uint64_t low);

// Hyphens anywhere are skipped; exactly 32 hexadecimal digits (either case)
// must remain. Fails with "identifier must contain 32 hexadecimal digits".
std::expected<IdWords, std::string> parse_id_words(std::string_view text);

// Two FNV-style lanes over namespace, a zero byte and name; never all zero.
constexpr IdWords stable_name_words(std::string_view name_space, std::string_view name) noexcept {
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  std::uint64_t a = 0xcbf29ce484222325ULL;
  std::uint64_t b = 0x55c5e55dfb685f30ULL;
  const auto mix = [&](unsigned char c) {
    a = (a ^ c) * prime;
    b = ((b ^ static_cast<unsigned char>(c + 91)) * prime) ^ (a >> 29);
  };
  for (const char c : name_space) mix(static_cast<unsigned char>(c));
  // The separator keeps namespace "ab" + name "c" apart from "a" + "bc".
  mix(0);
  for (const char c : name) mix(static_cast<unsigned char>(c));
  IdWords words;
  words.high = a ^ (b >> 31);
  words.low = b ^ (words.high << 17);
  if (words.high == 0 && words.low == 0) words.low = 1;
  return words;
}

// The same two lanes started from given values instead of a name space: the
// identifiers an import derives from a design key and the file's content.
constexpr IdWords seeded_name_words(std::uint64_t a, std::uint64_t b,
                                    std::string_view name) noexcept {
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    a = (a ^ c) * prime;
    b = ((b ^ static_cast<unsigned char>(c + 91)) * prime) ^ (a >> 29);
  }
  IdWords words;
  words.high = a ^ (b >> 31);
  words.low = b ^ (words.high << 17);
  if (words.high == 0 && words.low == 0) words.low = 1;
  return words;
}

}  // namespace detail

template <class Tag>
struct Id128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  std::string to_string() const { return detail::id_text(high, low); }

  static std::expected<Id128, std::string> parse(std::string_view text) {
    auto words = detail::parse_id_words(text);
    if (!words) return std::unexpected(std::move(words.error()));
    return Id128{words->high, words->low};
  }

  static constexpr Id128 from_stable_name(std::string_view name_space,
                                          std::string_view name) noexcept {
    const detail::IdWords words = detail::stable_name_words(name_space, name);
    return Id128{words.high, words.low};
  }

  static constexpr Id128 from_seeded_name(std::uint64_t lane_a, std::uint64_t lane_b,
                                          std::string_view name) noexcept {
    const detail::IdWords words = detail::seeded_name_words(lane_a, lane_b, name);
    return Id128{words.high, words.low};
  }

  // High word first, then low word, both unsigned.
  friend constexpr bool operator==(const Id128&, const Id128&) = default;
  friend constexpr std::strong_ordering operator<=>(const Id128&, const Id128&) = default;
};

struct TierIdTag {};
struct DesignIdTag {};
struct FacetGeneratorIdTag {};
struct SequenceEntryIdTag {};
struct ProjectIdTag {};
struct MachineIdTag {};
struct MachineConfigurationRevisionIdTag {};
struct MachineAlignmentEventIdTag {};
struct ProvenanceIdTag {};
struct InstructionPackageIdTag {};
struct RoughIdTag {};
struct PlacementIdTag {};

using TierId = Id128<TierIdTag>;
using DesignId = Id128<DesignIdTag>;
using FacetGeneratorId = Id128<FacetGeneratorIdTag>;
using SequenceEntryId = Id128<SequenceEntryIdTag>;
using ProjectId = Id128<ProjectIdTag>;
using MachineId = Id128<MachineIdTag>;
using MachineConfigurationRevisionId = Id128<MachineConfigurationRevisionIdTag>;
using MachineAlignmentEventId = Id128<MachineAlignmentEventIdTag>;
using ProvenanceId = Id128<ProvenanceIdTag>;
using InstructionPackageId = Id128<InstructionPackageIdTag>;
using RoughId = Id128<RoughIdTag>;
using PlacementId = Id128<PlacementIdTag>;

// Two words of entropy: the first and the second word of a fresh identifier
// before it is stamped.
using EntropyWords = std::array<std::uint64_t, 2>;
using EntropySource = std::function<EntropyWords()>;

// 16 bytes from the operating system's cryptographic random source, read as
// two little-endian words. Safe to call from any thread.
EntropyWords system_entropy();

// Mints fresh identifiers stamped as random UUIDs (version 4, RFC 4122
// variant). Holds no lock: as thread-safe as its source.
class IdGenerator {
 public:
  IdGenerator() : source_(system_entropy) {}
  // An empty callable falls back to the operating system source.
  explicit IdGenerator(EntropySource source)
      : source_(source ? std::move(source) : EntropySource(system_entropy)) {}

  template <class Tag>
  Id128<Tag> generate() {
    const EntropyWords words = source_();
    return Id128<Tag>{(words[0] & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000},
                      (words[1] & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL};
  }

 private:
  EntropySource source_;
};

}  // namespace orvel::base
