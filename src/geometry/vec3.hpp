#pragma once

// Points and vectors of the stone's frame: right-handed x, y, z in the
// design's length unit, z along the stone's axis towards the crown, x the
// index-zero direction of the gear and y at azimuth 90 degrees.

#include <compare>

namespace orvel::geometry {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A point of a 2-D projection. Points sort by x, then y, with plain
// floating-point comparison; two points are equal only when both coordinates
// are.
struct Point2 {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point2&, const Point2&) = default;
  friend std::partial_ordering operator<=>(const Point2&, const Point2&) = default;
};

}  // namespace orvel::geometry
