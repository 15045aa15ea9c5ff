// Arithmetic of the index gear: places, notches, remapping and reference lines.
#include "domain/gear.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvel::domain {

namespace {

// A place this close below a half still counts as the half of the notch
// beneath it, so a half-way place always lists the lower notch with +0.5.
constexpr double lower_half = -0.499999999;

double gear_or_one(std::uint32_t gear) noexcept {
  return static_cast<double>(std::max<std::uint32_t>(gear, 1));
}

// A whole number of notches r (finite, integer-valued) as an index 1..g.
std::uint32_t notch_of(double r, double g) noexcept {
  double m = std::fmod(r, g);  // exact for integer-valued doubles
  // The notch at azimuth 0 is written as g, so a remainder of 0 moves up a full turn: on gear 96,
  // both 0 and 192 give 96, and -1 gives 95.
  if (m <= 0.0) m += g;
  return static_cast<std::uint32_t>(m);
}

// A finite notch position split into its nearest whole notch and the
// signed rest, with a half-way place kept on the lower notch.
struct Split {
  double whole;
  double rest;
};

// std::round takes halves away from zero, so 3.5 first splits into 4 and -0.5, which the
// correction turns into 3 and +0.5. The rest can end a hair above 0.5; listed_index and remap snap
// that to exactly 0.5.
Split split_position(double p) noexcept {
  Split s{std::round(p), 0.0};
  s.rest = p - s.whole;
  if (s.rest <= lower_half) {
    s.rest += 1.0;
    s.whole -= 1.0;
  }
  return s;
}

}  // namespace

double wrapped_place(double x, std::uint32_t gear) noexcept {
  const double g = gear_or_one(gear);
  double r = std::fmod(x, g);
  if (r < 0.0) r += g;
  // Also catches a tiny negative x, for which r + g rounds to g itself and would leave the
  // half-open range. A NaN fails both comparisons and is returned as NaN.
  if (g - r < place_tolerance) r = 0.0;
  return r;
}

double listed_turn(double position, std::uint32_t gear) noexcept {
  return position * 2.0 * std::numbers::pi / gear_or_one(gear);
}

ListedIndex listed_index(double position, std::uint32_t gear) noexcept {
  const double g = gear_or_one(gear);
  // Must come before the split: notch_of casts to an integer, which is undefined for a NaN.
  if (!std::isfinite(position)) {
    return {static_cast<std::uint32_t>(g), position};
  }
  Split s = split_position(position);
  if (std::fabs(s.rest - 0.5) <= place_tolerance) s.rest = 0.5;
  return {notch_of(s.whole, g), s.rest};
}

Remapped remap(const IndexPosition& position, std::uint32_t new_gear) noexcept {
  const std::uint32_t old_count = std::max<std::uint32_t>(position.gear, 1);
  const std::uint32_t new_count = std::max<std::uint32_t>(new_gear, 1);
  const double g_old = static_cast<double>(old_count);
  const double g_new = static_cast<double>(new_count);
  // The modulo reads index 96 of gear 96 as 0. Index 1 on gear 96 moved to gear 64 gives 1 × 64 /
  // 96 = 0.667, which splits into notch 1 with rest -0.333.
  const double p =
      (position.fraction + static_cast<double>(position.index % old_count)) * g_new / g_old;

  Remapped result;
  if (!std::isfinite(p)) {
    // No notch can be named for a non-finite place; keep it visibly so.
    result.position = {new_count, p, new_count};
    result.nearest = {new_count, 0.0, new_count};
    result.between_notches = true;
    return result;
  }
  Split s = split_position(p);
  // Uses the 1e-9 tolerance, so it is far stricter than the function between_notches, which works
  // in hundredths of a notch.
  result.between_notches = std::fabs(s.rest) >= place_tolerance;
  if (std::fabs(s.rest) < place_tolerance) {
    s.rest = 0.0;
  } else if (std::fabs(s.rest - 0.5) <= place_tolerance) {
    s.rest = 0.5;
  }
  const std::uint32_t index = notch_of(s.whole, g_new);
  result.position = {index, s.rest, new_count};
  result.nearest = {index, 0.0, new_count};
  return result;
}

bool between_notches(const IndexPosition& position) noexcept {
  // A fraction of 0.004 rounds to 0 hundredths and gives false; -0.006 rounds to -1 and gives
  // true.
  return std::fabs(std::round(position.fraction * 100.0)) >= 1.0;
}

std::vector<ListedIndex> on_notches(const std::vector<std::uint32_t>& indexes) {
  std::vector<ListedIndex> listing;
  listing.reserve(indexes.size());
  for (const std::uint32_t index : indexes) listing.push_back({index, 0.0});
  return listing;
}

std::vector<std::uint32_t> notches(const std::vector<ListedIndex>& listing) {
  std::vector<std::uint32_t> indexes;
  indexes.reserve(listing.size());
  for (const ListedIndex& entry : listing) indexes.push_back(entry.index);
  return indexes;
}

std::vector<std::uint32_t> nearest_notches(std::uint32_t gear, std::uint32_t start,
                                           std::uint32_t count, bool mirror) {
  const std::uint32_t g_count = std::max<std::uint32_t>(gear, 1);
  const double g = static_cast<double>(g_count);
  // A gear has no more than g_count distinct notches, so a larger count would add only repeats.
  const std::uint32_t n = count == 0 ? 1 : std::min(count, g_count);

  std::vector<std::uint32_t> result;
  const auto add = [&](double v) {
    double m = std::fmod(v, g);
    if (m < 0.0) m += g;
    const std::uint32_t notch = m == 0.0 ? g_count : static_cast<std::uint32_t>(m);
    if (std::find(result.begin(), result.end(), notch) == result.end()) result.push_back(notch);
  };
  for (std::uint32_t k = 0; k < n; ++k) {
    // Rounding comes before the negation, so e and -e are exact mirror notches. Gear 96, start 96
    // and count 5 step by 19.2 and give 96, 19, 38, 58, 77; with mirror the same notches arrive as
    // 96, 19, 77, 38, 58.
    const double e = std::round(static_cast<double>(k) * g / static_cast<double>(n) +
                                static_cast<double>(start));
    add(e);
    if (mirror) add(-e);
  }
  return result;
}

std::vector<std::uint32_t> ordered_indexes(std::vector<std::uint32_t> indexes, std::uint32_t start,
                                           std::uint32_t gear) {
  if (gear == 0) return indexes;
  // Wide arithmetic: the distance must not wrap on gears near 2^32.
  const std::uint64_t g = gear;
  const std::uint64_t from = start % g;
  // Adding g before subtracting keeps the unsigned difference from going below zero. On gear 96
  // from 90, the indexes 3, 80, 96, 90 lie 9, 86, 6 and 0 away and come out as 90, 96, 3, 80.
  const auto distance = [&](std::uint32_t i) { return (i % g + g - from) % g; };
  std::stable_sort(indexes.begin(), indexes.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
  return indexes;
}

std::array<IndexPosition, 2> line_ends(std::uint32_t gear, bool second_line) noexcept {
  const std::uint32_t g_count = std::max<std::uint32_t>(gear, 1);
  const double g = static_cast<double>(g_count);
  const auto place = [&](double q) {
    const double whole = std::floor(q);
    // On very small gears a place can lie below notch 1; its lower notch is then the one at
    // azimuth 0, written as the count. Gear 77 shows the usual case: its half is index 38 with
    // fraction 0.5.
    const std::uint32_t index = whole == 0.0 ? g_count : static_cast<std::uint32_t>(whole);
    return IndexPosition{index, q - whole, g_count};
  };
  if (!second_line) return {IndexPosition{g_count, 0.0, g_count}, place(g * 0.5)};
  return {place(g * 0.25), place(g * 3.0 * 0.25)};
}

FrameAxis frame_axis(Axis axis) noexcept {
  switch (axis) {
    case Axis::y:
      return {false, true, 'Y'};
    case Axis::x:
      return {true, true, 'X'};
    case Axis::z:
      return {false, false, 'Z'};
  }
  // Reached only by a value outside the enumerators; it carries the letter '?'.
  return {};
}

}  // namespace orvel::domain
