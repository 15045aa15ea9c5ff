// A design's precision and the decimal places a GemCad file is written with:
// the reader takes the precision from the places, the writer gives the
// places back, so that what is written reads back at the same precision.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compatibility/asc/asc.hpp"

namespace orvel::compatibility::asc {

namespace {

// The last written place of each kind of number, in radians or design units.
constexpr double degree = 0.017453292519943295;

double index_unit(unsigned gear) noexcept { return 2.0 * std::numbers::pi / gear; }

// Past twenty places no written number has a decimal the reader counts.
constexpr std::int32_t most_places = 20;

// The tolerance of comparing a last place with the precision: both are
// made by the same products of a power of ten and a unit.
constexpr double near = 1e-9;

KeptPlaces::Kind kind_places(double precision, double unit) noexcept {
  const auto last = [unit](std::int32_t places) {
    return std::pow(10.0, -static_cast<double>(places)) * unit;
  };
  std::int32_t places = 0;
  while (places < most_places && last(places) > precision * (1.0 + near)) ++places;
  return {places, places > 0 && last(places) >= precision * (1.0 - near)};
}

}  // namespace

double written_precision(const WrittenPlaces& places, unsigned gear) noexcept {
  const double angle = places.angle.last_place() * degree;
  const double distance = places.distance.last_place();
  const double index = gear == 0 ? 0.0 : places.index.last_place() * 2.0 * std::numbers::pi / gear;
  return std::max({angle, distance, index, 1e-12});
}

KeptPlaces kept_places(double precision, unsigned gear) noexcept {
  if (!(std::isfinite(precision) && precision > 0.0)) precision = 1e-12;
  KeptPlaces kept;
  kept.angle = kind_places(precision, degree);
  kept.distance = kind_places(precision, 1.0);
  // Without a gear no index is written; its places do not matter.
  if (gear != 0) kept.index = kind_places(precision, index_unit(gear));
  return kept;
}

}  // namespace orvel::compatibility::asc
