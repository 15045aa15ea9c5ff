#pragma once

// Points put in order of position, x then y then z, by a radix sort where
// there are many of them: the solid's corners are kept in that order, and
// planes are put in order of one number (as points on the x axis).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/vec3.hpp"

namespace orvel::geometry::detail {

// The indexes of finite `points` in order of position (x, then y, then z),
// equal positions in index order. This is one total order, so any sort
// gives it. Points near that order already (`nearly_sorted`) are put in
// order by insertion while few move far; otherwise a radix sort on the
// leading 32 bits of x puts them in order with no comparisons, and only runs
// that share those bits are sorted further. Empty when some coordinate is
// NaN, where no order is total.
std::optional<std::vector<std::uint32_t>> position_order(std::span<const Vec3> points,
                                                         bool nearly_sorted);

// Puts a run of integers in ascending order: the runs at a corner or of a
// plane's partners are mostly a handful long, which insertion orders
// faster than a sort; a long run (a culet's) is sorted.
template <class It>
void sort_short_run(It first, It last) {
  if (last - first > 16) {
    std::sort(first, last);
    return;
  }
  for (It it = first; it != last; ++it) {
    const auto value = *it;
    It at = it;
    for (; at != first && value < *(at - 1); --at) *at = *(at - 1);
    *at = value;
  }
}

}  // namespace orvel::geometry::detail
