// Tests of putting points in order of position.
#include "geometry/detail/position_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace orvel::geometry::detail {
namespace {

// The order by plain comparison: x, y, z, then index.
std::vector<std::uint32_t> compared_order(const std::vector<Vec3>& points) {
  std::vector<std::uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Vec3& pa = points[a];
    const Vec3& pb = points[b];
    if (pa.x != pb.x) return pa.x < pb.x;
    if (pa.y != pb.y) return pa.y < pb.y;
    if (pa.z != pb.z) return pa.z < pb.z;
    return a < b;
  });
  return order;
}

// Points drawn from a few values only, so that x often ties (and with it
// the leading bits the radix sort looks at), y and z sometimes too, and
// whole points repeat; zeros of both signs among them.
std::vector<Vec3> crowded(std::mt19937_64& random, std::size_t count) {
  const double values[] = {-1.5, -0.0, 0.0, 1e-300, 0.25, 0.25 + 1e-12, 3.0,
                           std::numeric_limits<double>::infinity()};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  std::vector<Vec3> points(count);
  for (Vec3& p : points) {
    p = {random() % 3 == 0 ? spread(random) : values[pick(random)], values[pick(random)],
         values[pick(random)]};
  }
  return points;
}

TEST(PositionOrder, AgreesWithComparingPositions) {
  std::mt19937_64 random(5);
  // Sizes either side of where the radix sort takes over.
  for (const std::size_t count : {0u, 1u, 7u, 300u, 511u, 512u, 2000u, 5000u}) {
    for (const bool nearly_sorted : {false, true}) {
      const std::vector<Vec3> points = crowded(random, count);
      const auto order = position_order(points, nearly_sorted);
      ASSERT_TRUE(order.has_value());
      EXPECT_EQ(*order, compared_order(points))
          << count << " points, nearly sorted " << nearly_sorted;
    }
  }
}

TEST(PositionOrder, NearlySortedPointsAndPointsFarFromOrder) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> jitter(-1e-6, 1e-6);
  for (const std::size_t count : {50u, 3000u}) {
    std::vector<Vec3> near(count);
    for (std::size_t i = 0; i < count; ++i) {
      near[i] = {static_cast<double>(i) * 1e-6 + jitter(random), jitter(random), 0.0};
    }
    // Reversed, every point is far from its place: insertion gives up and
    // the full sort decides.
    std::vector<Vec3> reversed(near.rbegin(), near.rend());
    for (const auto* points : {&near, &reversed}) {
      const auto order = position_order(*points, true);
      ASSERT_TRUE(order.has_value());
      EXPECT_EQ(*order, compared_order(*points)) << count << " points";
    }
  }
}

TEST(PositionOrder, NoOrderWithNaN) {
  std::vector<Vec3> points(600, Vec3{1.0, 2.0, 3.0});
  points[17].y = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(position_order(points, false).has_value());
  EXPECT_FALSE(position_order(std::vector<Vec3>{{std::nan(""), 0, 0}}, true).has_value());
}

}  // namespace
}  // namespace orvel::geometry::detail
