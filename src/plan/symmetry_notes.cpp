// The symmetry notes of a cutting plan.
#include "plan/symmetry_notes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "plan/detail/wording.hpp"

namespace orvel::plan {

namespace {

using wording::concat;
using Key = detail::PrintedFacets::Key;

constexpr std::int64_t steps_per_index = 100000;

// x rounded half away from zero to a whole number; values beyond the range
// (and NaN) become fixed extremes, so a stray number still gives a key.
std::int64_t whole(double x) noexcept {
  const double r = std::round(x);
  if (std::isnan(r)) return std::numeric_limits<std::int64_t>::min();
  if (r >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::int64_t reduced(std::int64_t p, std::int64_t modulus) noexcept {
  const std::int64_t r = p % modulus;
  return r < 0 ? r + modulus : r;
}

// True when every key with its position mapped by `map` is again a key.
template <class Map>
bool maps_onto_itself(const std::set<Key>& keys, Map map) {
  return std::all_of(keys.begin(), keys.end(), [&](const Key& key) {
    const std::int64_t position = std::get<3>(key);
    if (position == -1) return true;  // square to the axis: every turn keeps it
    Key image = key;
    std::get<3>(image) = map(position);
    return keys.contains(image);
  });
}

}  // namespace

namespace detail {

PrintedFacets::PrintedFacets(const CutPlan& plan)
    : g(std::max<std::uint32_t>(plan.gear, 1)),
      modulus(static_cast<std::int64_t>(g) * steps_per_index) {
  for (const CutStep& step : plan.steps) {
    const std::int64_t angle = whole(step.mast_angle * 1e9);
    const std::int64_t offset = whole(step.offset * 1e9);
    const bool square = std::abs(std::sin(step.mast_angle)) < 1e-12;
    for (const StepFacet& facet : step.facets) {
      std::int64_t position = -1;
      if (!square) {
        const double place =
            facet.position.fraction + static_cast<double>(facet.position.index % g);
        position = reduced(whole(place * steps_per_index), modulus);
      }
      keys.emplace(static_cast<std::int32_t>(step.side), angle, offset, position);
    }
  }
}

std::uint32_t PrintedFacets::fold() const {
  if (keys.empty() || g < 2) return 1;
  // Only divisors of the gear can turn the facets onto themselves; the
  // largest that does is the fold. Each divisor n pairs with g / n, so a
  // walk up to the square root finds them all.
  std::vector<std::uint32_t> divisors;
  for (std::uint64_t d = 1; d * d <= g; ++d) {
    if (g % d != 0) continue;
    divisors.push_back(static_cast<std::uint32_t>(d));
    divisors.push_back(static_cast<std::uint32_t>(g / d));
  }
  std::sort(divisors.begin(), divisors.end(), std::greater<>());
  divisors.erase(std::unique(divisors.begin(), divisors.end()), divisors.end());
  for (const std::uint32_t n : divisors) {
    if (n < 2) break;
    const std::int64_t shift = static_cast<std::int64_t>(g / n) * steps_per_index;
    if (maps_onto_itself(keys, [&](std::int64_t p) { return (p + shift) % modulus; })) return n;
  }
  return 1;
}

std::string line_words(double line, std::uint32_t gear, char separator) {
  const double g = std::max<std::uint32_t>(gear, 1);
  const auto end_text = [separator](double end) {
    const double rounded = std::round(end * 100000) / 100000;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    std::string text(buffer, result.ptr);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
  };
  // A line at 0 is named by the count notch, as the gear is marked.
  return concat(wording::line_opening, end_text(line == 0 ? g : line), wording::en_dash,
                end_text(g / 2 + line), wording::line_closing);
}

}  // namespace detail

StoneSymmetry stone_symmetry(const CutPlan& plan) {
  const detail::PrintedFacets printed(plan);
  StoneSymmetry symmetry;
  symmetry.fold = printed.fold();
  if (printed.keys.empty()) return symmetry;

  const auto first = std::find_if(printed.keys.begin(), printed.keys.end(),
                                  [](const Key& key) { return std::get<3>(key) != -1; });
  if (first == printed.keys.end()) {
    // Only facets square to the axis: any line is a mirror line.
    symmetry.mirror = true;
    symmetry.mirror_line = 0.0;
    return symmetry;
  }

  // A mirror maps the first facet onto a facet of its own ring; each such
  // partner proposes a line, and the smallest line that maps every facet
  // onto a facet wins.
  const std::int64_t modulus = printed.modulus;
  std::optional<std::int64_t> found;
  for (const Key& partner : printed.keys) {
    if (std::get<0>(partner) != std::get<0>(*first) ||
        std::get<1>(partner) != std::get<1>(*first) ||
        std::get<2>(partner) != std::get<2>(*first) || std::get<3>(partner) == -1) {
      continue;
    }
    const std::int64_t c = (std::get<3>(*first) + std::get<3>(partner)) % modulus;
    if (found && c >= *found) continue;
    if (maps_onto_itself(printed.keys, [&](std::int64_t p) { return reduced(c - p, modulus); })) {
      found = c;
    }
  }
  if (found) {
    symmetry.mirror = true;
    symmetry.mirror_line = static_cast<double>(*found) / 200000;
  }
  return symmetry;
}

FileSymmetry file_symmetry(const CutPlan& plan) {
  const detail::PrintedFacets printed(plan);
  FileSymmetry symmetry;
  symmetry.fold = printed.fold();
  symmetry.mirror = !printed.keys.empty() && maps_onto_itself(printed.keys, [&](std::int64_t p) {
    return reduced(-p, printed.modulus);
  });
  return symmetry;
}

std::string symmetry_description(const DesignHeader& header, char separator) {
  std::string text(wording::symmetry_kinds);
  const StoneSymmetry& stone = header.stone_symmetry;
  if (stone.mirror && stone.mirror_line) {
    text.append(concat(wording::stone_mirror_about,
                       detail::line_words(*stone.mirror_line, header.gear, separator),
                       wording::full_stop));
  }
  return text;
}

std::string file_symmetry_note(const CutPlan& plan, char separator) {
  const StoneSymmetry& stone = plan.header.stone_symmetry;
  if (plan.radial_fold == stone.fold && plan.bilateral_mirror == stone.mirror) return {};

  const std::string saying =
      concat(wording::file_says, wording::decimal(plan.radial_fold), wording::fold,
             plan.bilateral_mirror ? wording::with_mirror : wording::with_no_mirror);
  const std::string gemcad_line = detail::line_words(0, plan.gear, separator);
  if (stone.mirror && stone.mirror_line && !plan.bilateral_mirror) {
    if (*stone.mirror_line != 0) {
      return concat(
          saying, wording::gemcad_mirrors_about, gemcad_line, wording::and_stone_mirror_about,
          detail::line_words(*stone.mirror_line, plan.gear, separator), wording::full_stop);
    }
    std::string note =
        concat(saying, wording::as_file_wrote, gemcad_line, wording::line_gemcad_mirrors);
    if (stone.fold == plan.radial_fold) {
      note.append(wording::full_stop);
    } else {
      note.append(
          concat(wording::header_reads, wording::decimal(stone.fold), wording::fold_with_a_mirror));
    }
    return note;
  }
  return concat(saying, wording::header_reads, wording::decimal(stone.fold), wording::fold,
                stone.mirror ? concat(wording::with_mirror, wording::full_stop)
                             : concat(wording::with_no_mirror, wording::full_stop));
}

}  // namespace orvel::plan
