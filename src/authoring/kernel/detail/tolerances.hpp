#pragma once

// The numbers every construction-kernel operation decides by, and the one
// rule by which the kernel wraps an angle.

#include <numbers>

namespace orvel::authoring {

inline constexpr double two_pi = 2 * std::numbers::pi;
inline constexpr double pi = std::numbers::pi;

// Passed by constant reference to every kernel operation; callers start from
// these defaults. The relative ones (`degenerate`, `contact`) are multiplied
// by the plane scale of the design, so a stone measures the same at any size.
struct Tolerances {
  // Largest part of a notch by which a solved azimuth is moved onto its notch.
  double notch_fraction = 1e-6;
  // A mast angle at or below this is flat: never snapped parallel, and a
  // solved angle this small becomes exactly 0.
  double flat_angle = 1e-9;
  // Relative size under which a spread of points is degenerate (times the
  // scale, or its square for an area); also the floor of a sine in a
  // condition number.
  double degenerate = 1e-12;
  // Smallest absolute determinant of three facet normals that still meet.
  double meet_determinant = 1e-9;
  // Largest cross product of two unit normals that still counts as parallel.
  double parallel = 1e-9;
  // Above this condition a solution carries "construction_ill_conditioned".
  double condition_limit = 1e4;
  // Relative distance within which a point lies on the stone's surface.
  double contact = 1e-7;

  friend bool operator==(const Tolerances&, const Tolerances&) = default;
};

// The angle wrapped into (−π, π]: the IEEE remainder by 2π (ties to even),
// raised by 2π when it comes out at −π or below.
double wrap_angle(double angle) noexcept;

}  // namespace orvel::authoring
