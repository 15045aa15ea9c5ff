// Points in order of position.
#include "geometry/detail/position_order.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace orvel::geometry::detail {

namespace {

// A double's bits as an unsigned key in the order of the values: the sign
// bit set for positive values, every bit flipped for negative ones. Zero
// of either sign gives the one key, as the two compare equal.
std::uint64_t ordered_bits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> position_order(std::span<const Vec3> points,
                                                         bool nearly_sorted) {
  const std::size_t count = points.size();
  const bool comparable = std::none_of(points.begin(), points.end(), [](const Vec3& p) {
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
  });
  if (!comparable) return std::nullopt;
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    const Vec3& pa = points[a];
    const Vec3& pb = points[b];
    if (pa.x != pb.x) return pa.x < pb.x;
    if (pa.y != pb.y) return pa.y < pb.y;
    if (pa.z != pb.z) return pa.z < pb.z;
    return a < b;
  };
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (nearly_sorted) {
    std::size_t budget = 4 * count;
    bool done = true;
    for (std::size_t x = 1; x < count && done; ++x) {
      const std::uint32_t entry = order[x];
      std::size_t y = x;
      for (; y > 0 && less(entry, order[y - 1]); --y) {
        order[y] = order[y - 1];
        if (budget-- == 0) {
          done = false;
          break;
        }
      }
      order[y] = entry;
    }
    if (done) return order;
    std::iota(order.begin(), order.end(), std::uint32_t{0});
  }
  // The radix sort's passes over its buckets pay only for many points.
  if (count < 512) {
    std::sort(order.begin(), order.end(), less);
    return order;
  }
  struct Entry {
    std::uint32_t key;  // the leading 32 bits of x's ordered bits
    std::uint32_t index;
  };
  std::vector<Entry> from(count);
  std::vector<Entry> to(count);
  constexpr std::array<unsigned, 3> shift{0, 11, 22};
  constexpr std::array<std::uint32_t, 3> mask{0x7ff, 0x7ff, 0x3ff};
  std::array<std::array<std::uint32_t, 2048>, 3> counts{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto key = static_cast<std::uint32_t>(ordered_bits(points[i].x) >> 32);
    from[i] = {key, static_cast<std::uint32_t>(i)};
    for (std::size_t d = 0; d < 3; ++d) ++counts[d][(key >> shift[d]) & mask[d]];
  }
  // Least significant digit first; each pass keeps the order of equal
  // digits, so equal keys stay in index order. A digit all keys share moves
  // nothing.
  for (std::size_t d = 0; d < 3; ++d) {
    std::array<std::uint32_t, 2048>& at = counts[d];
    if (at[(from[0].key >> shift[d]) & mask[d]] == count) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : at) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (const Entry& e : from) to[at[(e.key >> shift[d]) & mask[d]]++] = e;
    from.swap(to);
  }
  for (std::size_t i = 0; i < count; ++i) order[i] = from[i].index;
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && from[last].key == from[first].key) ++last;
    if (last - first > 1) std::sort(order.begin() + first, order.begin() + last, less);
    first = last;
  }
  return order;
}

}  // namespace orvel::geometry::detail
