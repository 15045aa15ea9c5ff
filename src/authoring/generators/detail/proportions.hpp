#pragma once

// The small arithmetic of the generators' proportions.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/base.hpp"


namespace orvel::authoring::detail {

// Below `low` the value becomes `low_value`, above `high` it becomes `high`;
// anything else, a NaN included, is kept.
inline double clamped(double value, double low, double low_value, double high) {
  if (value < low) return low_value;
  if (value > high) return high;
  return value;
}

using base::radians;

// The corner girdle radius of a rectangular outline of length ratio R: the
// doubled bevel is 0.16 below a bevel of 0.08, else twice the bevel (at
// most 0.44); at least 0.55.
inline double corner_radius(double R, double bevel) {
  const double doubled = bevel < 0.08 ? 0.16 : 2.0 * std::min(bevel, 0.44);
  return std::max((R + 1.0 - doubled) * std::sqrt(0.5), 0.55);
}

}  // namespace orvel::authoring::detail
