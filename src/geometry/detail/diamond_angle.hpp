#pragma once

// A cheap stand-in for atan2 when only the order of directions matters.

#include <cmath>

namespace orvel::geometry::detail {

// The direction of (x, y), not zero, as a number that rises with its angle
// atan2(y, x): from −2 at −π to 2 at π, at a slope between 1/2 and 1, with
// the same cut along the negative x axis (the sign of y, zero included,
// deciding the side). Opposite directions lie 2 apart.
inline double diamond_angle(double y, double x) {
  const bool below = std::signbit(y);
  const double up = below ? -y : y;
  const double half = x >= 0.0 ? up / (x + up) : 1.0 - x / (-x + up);
  return below ? -half : half;
}

}  // namespace orvel::geometry::detail
