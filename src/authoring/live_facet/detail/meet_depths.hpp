#pragma once

// The depths at which a tier's facet, moving inwards, first reaches each
// meet of a stone, by which copies of the facet, and the order in which the
// meets are listed. A facet at depth d keeps the points p with n·p <= d, so
// a meet at p is reached by a copy at depth n·p and cut away by a facet at
// any smaller depth.

#include <cstdint>
#include <optional>
#include <vector>

#include "authoring/meets/meets.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One copy of a tier's first facet: its index on the tier's gear and its
// outward unit normal.
struct CopyNormal {
  std::uint32_t copy = 0;
  geometry::Vec3 normal{};

  friend bool operator==(const CopyNormal&, const CopyNormal&) = default;
};

// A meet the facet reaches, and the copy that reaches it.
struct MeetTarget {
  std::uint64_t meet = 0;  // index into the stone's meets
  std::uint32_t copy = 0;

  friend bool operator==(const MeetTarget&, const MeetTarget&) = default;
};

class MeetDepths {
 public:
  // `normals` in copy order, the first being the base facet.
  MeetDepths(const std::vector<StoneMeet>& meets, const std::vector<CopyNormal>& normals,
             double tolerance);

  // The largest meet depth (the first of equals): where the facet first
  // touches the stone. 0 without meets.
  double touch() const;

  // Outward: the smallest meet depth above depth + tolerance. Inward: the
  // largest meet depth below depth − tolerance that is itself above the
  // tolerance, so a facet never jumps onto the stone's centre.
  std::optional<double> next(double depth, bool outward) const;

  // The meets at `depth` within the tolerance: those reached by the base
  // copy first, then the others, each group in stone order, a meet's copies
  // in copy order.
  std::vector<MeetTarget> targets(double depth) const;

  // Whether a facet at `depth` cuts something off the stone.
  bool removes_material(double depth) const;

  // These three throw std::out_of_range for an index outside the meets.
  double depth_of(std::uint64_t meet) const;
  bool on(std::uint64_t meet, std::uint32_t copy) const;
  const std::vector<std::uint32_t>& copies(std::uint64_t meet) const;

  std::uint32_t base() const noexcept { return base_; }

 private:
  std::vector<double> depths_;
  std::vector<std::vector<std::uint32_t>> copies_;
  std::vector<std::uint64_t> ranks_;
  std::uint32_t base_ = 0;
  double tolerance_ = 0.0;
};

// The meets by x, then y, then z, values within the tolerance counting as
// equal, and meets equal on all three by their facet id lists: the order in
// which the meets of a stone are listed. Returns the meet indexes in order.
std::vector<std::uint64_t> stone_order(const std::vector<StoneMeet>& meets, double tolerance);

}  // namespace orvel::authoring
