// The design model's token names and its index gear.
#include "domain/model.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "base/base.hpp"
#include "domain/finding.hpp"

namespace orvel::domain {

namespace {

// The position of each word is the number of its enumerator, for writing and for parsing.
// Reordering a table, or inserting a word without the matching enumerator, changes what stored
// tokens mean.
constexpr std::array<std::string_view, 6> side_tokens{"crown", "pavilion", "girdle",
                                                      "table", "culet",    "temporary"};
constexpr std::array<std::string_view, 3> tier_kind_tokens{"meet", "float", "preform"};
constexpr std::array<std::string_view, 4> construction_kind_tokens{
    "angle_index_point", "index_two_points", "angle_two_points", "three_points"};
constexpr std::array<std::string_view, 3> lineage_relation_tokens{"original", "based_on",
                                                                  "reangled"};
// Follows the numbering of `LineageStage::Kind`, from stretched at 0 to ri_restated at 10.
constexpr std::array<std::string_view, 11> stage_kind_tokens{
    "stretched",  "regeared",      "rotated",        "centered", "reflected",  "flipped",
    "depth_kept", "tangent_ratio", "angles_rounded", "forked",   "ri_restated"};

// This word is in none of the tables, so parsing it gives no value: an invalid value written out
// does not read back as a valid one.
constexpr std::string_view unknown_token = "unknown";

template <class Enum, std::size_t N>
std::string_view token_of(Enum value, const std::array<std::string_view, N>& tokens) noexcept {
  const auto number = static_cast<std::uint32_t>(value);
  // The bound matters because an enum can hold a number without an enumerator, for example after a
  // cast; indexing with it would read past the table.
  return number < N ? tokens[number] : unknown_token;
}

template <class Enum, std::size_t N>
std::optional<Enum> parse_of(std::string_view text,
                             const std::array<std::string_view, N>& tokens) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    // The cast is right only while the enumerators run from 0 without gaps. The match is exact, so
    // "Crown" is refused.
    if (tokens[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}


}  // namespace

// The parameter is signed and wider than the count, so negative and oversized values arrive intact
// and are refused, not wrapped. On a gear of 96, 0 and 96 both give 96, while -1 and 97 fail.
base::Expected<std::uint32_t> IndexGear::canonical_index(std::int64_t index) const {
  // This test must precede the one for index 0, which would otherwise return a count of 0 as a
  // valid index.
  if (count == 0) return base::failure<std::uint32_t>(finding("invalid_gear_count", "0"));
  if (index == 0) return count;
  if (index >= 1 && index <= static_cast<std::int64_t>(count)) {
    return static_cast<std::uint32_t>(index);
  }
  base::Diagnostic refused = finding("index_out_of_range", base::signed_decimal(index));
  refused.parameters = {{"gear", base::decimal(count)}, {"value", base::signed_decimal(index)}};
  return base::failure<std::uint32_t>(std::move(refused));
}

base::Expected<double> IndexGear::azimuth_radians(std::int64_t index) const {
  auto canonical = canonical_index(index);
  // A gear of 0 leaves here as a failure, so the division below never has a zero divisor.
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // The count notch is a full turn and is given as 0, not 2 pi, so indexes 0 and 96 on a gear of
  // 96 agree. Index 24 there gives pi/2.
  if (*canonical == count) return 0.0;
  return static_cast<double>(*canonical) * (2 * std::numbers::pi) / static_cast<double>(count);
}

std::string_view side_name(FacetSide side) noexcept { return token_of(side, side_tokens); }
std::string_view token(FacetSide side) noexcept { return side_name(side); }
std::optional<FacetSide> parse_facet_side(std::string_view text) noexcept {
  return parse_of<FacetSide>(text, side_tokens);
}

std::string_view token(TierKind kind) noexcept { return token_of(kind, tier_kind_tokens); }
std::optional<TierKind> parse_tier_kind(std::string_view text) noexcept {
  return parse_of<TierKind>(text, tier_kind_tokens);
}

std::string_view token(ConstructionKind kind) noexcept {
  return token_of(kind, construction_kind_tokens);
}
std::optional<ConstructionKind> parse_construction_kind(std::string_view text) noexcept {
  return parse_of<ConstructionKind>(text, construction_kind_tokens);
}

std::string_view token(LineageRelation relation) noexcept {
  return token_of(relation, lineage_relation_tokens);
}
std::optional<LineageRelation> parse_lineage_relation(std::string_view text) noexcept {
  return parse_of<LineageRelation>(text, lineage_relation_tokens);
}

// A kind outside the enumeration reads "unknown" like every other token, so a
// corrupt stage is never written back as a real change.
std::string_view token(LineageStage::Kind kind) noexcept {
  return token_of(kind, stage_kind_tokens);
}
std::optional<LineageStage::Kind> parse_lineage_stage_kind(std::string_view text) noexcept {
  return parse_of<LineageStage::Kind>(text, stage_kind_tokens);
}

std::uint32_t required_points(ConstructionKind kind) noexcept {
  switch (kind) {
    case ConstructionKind::angle_index_point:
      return 1;
    case ConstructionKind::index_two_points:
      return 2;
    case ConstructionKind::angle_two_points:
      return 2;
    case ConstructionKind::three_points:
      return 3;
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new kind is not handled.
  return 0;
}

double stage_value(const LineageStage& stage, std::string_view name, double fallback) noexcept {
  for (const auto& [value_name, value] : stage.values) {
    // The search runs in stored order, so of two pairs with the same name the later one is
    // ignored.
    if (value_name == name) return value;
  }
  return fallback;
}

bool usable_refractive_index(double value) noexcept {
  // The finite test is there for infinity, which would pass the comparison; NaN fails both.
  // Exactly 1.0 is refused.
  return std::isfinite(value) && value > 1.0;
}

}  // namespace orvel::domain
