#pragma once

// The searches for where a ray enters a convex stone and where a ray inside
// it leaves it, over a column-wise copy of the stone's planes. They are where
// an analysis spends its time, so they run several planes at a time (four on
// processors with 256-bit vector registers, two on any other), and they pick
// exactly the plane and distance that `enter` and `exit` pick, bit for bit.
// One search per analysis; it holds no state that changes after
// construction, so it may be shared by threads.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "optics/optics.hpp"

namespace orvel::optics::detail {

class ExitSearch {
 public:
  enum class Width { widest, four_lanes, two_lanes };

  // `two_lanes` forces the narrow path, so both paths can be compared with
  // `exit` on any machine. `four_lanes` is `widest` here; the walk has a
  // wider choice.
  explicit ExitSearch(std::span<const Plane> planes, Width width = Width::widest);

  // As `enter(planes, origin, direction)`.
  std::optional<PlaneHit> entry(Vec3 origin, Vec3 direction) const;

  // As `exit(planes, origin, direction, skip)`.
  std::optional<PlaneHit> operator()(Vec3 origin, Vec3 direction, std::size_t skip) const;

  // Planes searched at a time.
  std::size_t lanes() const { return wide_ ? 4 : 2; }

 private:
  std::size_t size_ = 0;
  std::size_t padded_ = 0;  // the plane count rounded up to whole steps of four
  bool wide_ = false;
  // nx, ny, nz, offset, each `padded_` long; padding planes have a zero
  // normal, so a ray never moves towards them.
  std::vector<double> columns_;
};

}  // namespace orvel::optics::detail
