#pragma once

// Which final points a meeting merges with. Every meeting the pruned search
// keeps is first looked for among the points kept before it, so the lookup
// is inline.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/detail/vertex_planes.hpp"

namespace orvel::geometry::detail::vertex_search {

// The points kept so far, found again by slabs of x: two points that merge
// differ in x by at most the merge distance, an eighth of a slab, so they
// lie in the same or neighbouring slabs. Slabs are hashed into a table that
// doubles as it fills, each holding a chain of its points.
class KeptPoints {
 public:
  explicit KeptPoints(const Planes& set) : set_(set) {
    // Any width serves when nothing closer than 0 merges; a slab number
    // beyond ±2^62 is clamped, which keeps neighbours neighbours.
    const double merge = set.merge;
    width_ = merge > 0.0 && std::isfinite(8.0 * merge) ? 8.0 * merge : 1.0;
    // A solid of n faces has at most 2n − 4 corners, so room for 2n points
    // rarely needs to grow.
    const std::size_t expected = 2 * set.size();
    points_.reserve(expected);
    next_.reserve(expected);
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(2 * expected)), Slot{});
  }

  // The points kept, in the order they came; the set is left empty.
  std::vector<Vec3> take_points() { return std::move(points_); }

  const Vec3& point(std::uint32_t v) const { return points_[v]; }

  // Whether the point that merged last lies within the merge distance of p:
  // many planes through one corner (a culet) meet there in every triple.
  bool merges_last(const Vec3& p) const {
    return last_merged_ != none && set_.merges(points_[last_merged_], p);
  }

  // Whether a kept point lies within the merge distance of p.
  bool merges(const Vec3& p) {
    const double place = p.x / width_;
    const std::int64_t slab = slab_of(p.x);
    // A point within the merge distance lies in this slab or in the one on
    // the nearer side: between the two, x / width moves by at most an
    // eighth, and rounding moves it by at most a sixteenth wherever two
    // values of x can differ by no more than the merge distance at all
    // (farther out, such points have the same x).
    const std::int64_t beside = place - std::floor(place) < 0.5 ? slab - 1 : slab + 1;
    for (const std::int64_t s : {slab, beside}) {
      for (std::uint32_t v = head(s); v != none; v = next_[v]) {
        if (set_.merges(points_[v], p)) {
          last_merged_ = v;
          return true;
        }
      }
    }
    return false;
  }

  void add(const Vec3& p) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const auto v = static_cast<std::uint32_t>(points_.size());
    points_.push_back(p);
    Slot& slot = find(slab_of(p.x));
    if (slot.head == none) {
      slot.slab = slab_of(p.x);
      ++used_;
    }
    next_.push_back(slot.head);
    slot.head = v;
  }

 private:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::int64_t slab = 0;
    std::uint32_t head = none;
  };

  std::int64_t slab_of(double x) const {
    constexpr double limit = 4611686018427387904.0;  // 2^62
    const double slab = std::floor(x / width_);
    if (!(slab > -limit)) return -static_cast<std::int64_t>(limit);
    if (!(slab < limit)) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(slab);
  }

  std::size_t start(std::int64_t slab) const {
    const auto h = static_cast<std::uint64_t>(slab) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
  }

  std::uint32_t head(std::int64_t slab) const {
    for (std::size_t at = start(slab);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.head == none) return none;
      if (slot.slab == slab) return slot.head;
    }
  }

  Slot& find(std::int64_t slab) {
    for (std::size_t at = start(slab);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.head == none || slot.slab == slab) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.head != none) find(slot.slab) = slot;
    }
  }

  const Planes& set_;
  double width_ = 1.0;
  std::vector<Vec3> points_;
  std::vector<std::uint32_t> next_;  // the next point in the same slab
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::uint32_t last_merged_ = none;
};

}  // namespace orvel::geometry::detail::vertex_search
