// Index positions on the gear as the workstation shows them.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell::quantities {

namespace {

// Writes gear positions as text, bringing each number into the range above zero up to the gear's
// count before it is formatted. The note about standing between notches comes once, at the end of
// a single index or of a whole list. The list for a tier orders the whole indexes first, puts
// their fractions back and hands the result to the list of positions.
constexpr std::string_view between_words = " (between notches)";

void append_separator(std::string& out, NumericLocale locale) {
  out += list_separator(locale);
  out += ' ';
}

}  // namespace

Shown show_index(std::uint32_t index, double fraction, std::uint32_t gear, NumericLocale locale) {
  // A NaN or infinite fraction has no place on the gear, so it goes to `show` without being
  // wrapped.
  if (!std::isfinite(fraction)) return show(Quantity::notches, fraction, locale);
  // A gear below 2 counts as one notch per turn, which also keeps a zero divisor out of `fmod`.
  const double g = gear >= 2 ? static_cast<double>(gear) : 1.0;
  // Into (0, g]: the remainder is exact, so this is the value that adding
  // or taking away whole turns one at a time would reach, in bounded time.
  double value = std::fmod(static_cast<double>(index) + fraction, g);
  // `fmod` keeps the sign of its first argument. On a gear of 96, index 96 leaves 0 and shows as
  // 96, while index 0 with fraction -0.5 leaves -0.5 and shows as 95.5.
  if (value <= 0.0) value += g;
  return show(Quantity::notches, value, locale);
}

std::string index_text(const domain::IndexPosition& position, NumericLocale locale) {
  std::string text = show_index(position.index, position.fraction, position.gear, locale).text;
  if (between_notches(position.fraction)) text += between_words;
  return text;
}

std::string index_list(const std::vector<std::uint32_t>& indexes, std::uint32_t gear,
                       NumericLocale locale) {
  // Needed before `indexes.front()` is read below.
  if (indexes.empty()) return {};
  const std::vector<std::uint32_t> ordered =
      domain::ordered_indexes(indexes, indexes.front(), gear);
  std::string out;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (i > 0) append_separator(out, locale);
    out += show_index(ordered[i], 0.0, gear, locale).text;
  }
  return out;
}

// Keeps the order given, and wraps each position on its own gear.
std::string index_list(const std::vector<domain::IndexPosition>& positions,
                       NumericLocale locale) {
  std::string out;
  bool between = false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) append_separator(out, locale);
    const domain::IndexPosition& p = positions[i];
    out += show_index(p.index, p.fraction, p.gear, locale).text;
    between = between || between_notches(p.fraction);
  }
  if (between) out += between_words;
  return out;
}

std::string index_list(const domain::Tier& tier, NumericLocale locale) {
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(tier);
  if (laid.empty()) return {};
  std::vector<std::uint32_t> indexes;
  indexes.reserve(laid.size());
  for (const domain::LaidFacet& facet : laid) indexes.push_back(facet.index);
  const std::uint32_t gear = tier.gear.count;
  // The start index is read from `laid`, not from `indexes`, which is moved away in this same
  // call.
  const std::vector<std::uint32_t> ordered =
      domain::ordered_indexes(std::move(indexes), laid.front().index, gear);
  std::vector<domain::IndexPosition> positions;
  positions.reserve(ordered.size());
  for (const std::uint32_t index : ordered) {
    double fraction = 0.0;
    // Ordering worked on whole indexes only, so the fraction is looked up again by index. If two
    // laid facets share an index, the first one's fraction is used.
    for (const domain::LaidFacet& facet : laid) {
      if (facet.index == index) {
        fraction = facet.fraction;
        break;
      }
    }
    positions.push_back({index, fraction, gear});
  }
  return index_list(positions, locale);
}

bool between_notches(const domain::Tier& tier) {
  for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
    if (between_notches(facet.fraction)) return true;
  }
  return false;
}

}  // namespace orvel::shell::quantities
