// The lane-parallel entry and exit searches against the plain scans, plane
// after plane: on both widths, over thousands of rays inside and outside a
// brilliant, and on a cube where rays run along planes or leave through an
// edge or a corner, so that several planes tie and the first must win.
#include "optics/detail/exit_search.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics::detail {
namespace {

using Width = ExitSearch::Width;

// Bit for bit: the same plane and the same distance, the sign of a zero
// included.
::testing::AssertionResult same_exit(const std::optional<PlaneHit>& fast,
                                    const std::optional<PlaneHit>& plain) {
  if (fast.has_value() != plain.has_value()) {
    return ::testing::AssertionFailure() << "one search found a plane, the other none";
  }
  if (!fast) return ::testing::AssertionSuccess();
  if (fast->plane != plain->plane ||
      std::bit_cast<std::uint64_t>(fast->t) != std::bit_cast<std::uint64_t>(plain->t)) {
    return ::testing::AssertionFailure() << "plane " << fast->plane << " at " << fast->t
                                         << " against plane " << plain->plane << " at " << plain->t;
  }
  return ::testing::AssertionSuccess();
}

Vec3 random_unit(std::mt19937_64& random) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  return normalized({gauss(random), gauss(random), gauss(random)});
}

bool inside(const std::vector<Plane>& planes, Vec3 p) {
  for (const Plane& plane : planes) {
    if (dot(plane.normal, p) > plane.offset) return false;
  }
  return true;
}

class BothWidths : public ::testing::TestWithParam<Width> {};

TEST_P(BothWidths, BrilliantRaysFindThePlainScansPlanes) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const std::vector<Plane>& planes = stone.planes;
  ASSERT_EQ(planes.size(), 57u);  // not a whole number of lanes: padding is searched too
  const ExitSearch search(planes, GetParam());
  std::mt19937_64 random(20261213);
  std::uniform_real_distribution<double> spread(-1.2, 1.2);
  std::size_t exits = 0;
  std::size_t entries = 0;
  while (exits < 4000) {
    const Vec3 p{spread(random), spread(random), spread(random)};
    const Vec3 d = random_unit(random);
    if (inside(planes, p)) {
      // From inside, never leaving through each plane in turn as the one
      // just left, and through none skipped.
      const std::size_t skip = exits % (planes.size() + 1);
      EXPECT_TRUE(same_exit(search(p, d, skip), exit(planes, p, d, skip))) << exits;
      ++exits;
    } else {
      EXPECT_TRUE(same_exit(search.entry(p, d), enter(planes, p, d))) << entries;
      // Aimed at the middle, so that most of these rays go in.
      const Vec3 towards = normalized(scale(p, -1.0));
      EXPECT_TRUE(same_exit(search.entry(p, towards), enter(planes, p, towards))) << entries;
      entries += 2;
    }
  }
  EXPECT_GT(entries, 1000u);
}

TEST_P(BothWidths, TiesAndRaysAlongPlanesOnACube) {
  const std::vector<Plane> cube{{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                                {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
  const ExitSearch search(cube, GetParam());
  const double r = 1.0 / std::sqrt(3.0);
  const double h = 1.0 / std::sqrt(2.0);
  struct Case {
    Vec3 origin;
    Vec3 direction;
    std::size_t skip;
  };
  const std::vector<Case> exits{
      {{0, 0, 0}, {r, r, r}, 6},     // a corner: planes 0, 2 and 4 tie
      {{0, 0, 0}, {-r, -r, -r}, 6},  // the opposite corner: 1, 3, 5
      {{0, 0, 0}, {h, 0, -h}, 6},    // an edge: 0 and 5
      {{0, 0, 0}, {r, r, r}, 0},     // the first of the tied planes skipped
      {{1, 0, 0}, {-1, 0, 0}, 0},    // across the cube from a face
      {{0, 0, 0}, {0, 0, 1}, 4},     // only the plane it moves towards is skipped
      {{1, 1, 1}, {r, r, r}, 6},     // on the corner already: distance 0
  };
  for (std::size_t i = 0; i < exits.size(); ++i) {
    const Case& c = exits[i];
    EXPECT_TRUE(
        same_exit(search(c.origin, c.direction, c.skip), exit(cube, c.origin, c.direction, c.skip)))
        << "exit " << i;
  }
  const std::vector<Case> entries{
      {{3, 3, 3}, {-r, -r, -r}, 0},  // in through a corner: three planes tie
      {{0, 0, 5}, {0, 0, -1}, 0},    // along four planes, inside them
      {{0, 2, 5}, {0, 0, -1}, 0},    // along a plane it is outside of: a miss
      {{0, 1, 5}, {0, 0, -1}, 0},    // along a plane it lies in
      // Nearly along a plane it lies in, moving out of it by 1e-13 per unit:
      // still counted as running along it, not as leaving at distance 0.
      {{0, 1, 5}, normalized({0, 1e-13, -1}), 0},
      {{0, -1, 5}, normalized({0, 1e-13, -1}), 0},
      {{0, 0, -5}, {0, 0, -1}, 0},  // the stone behind it
      {{0, 0, 0}, {0, 0, 1}, 0},    // starting inside
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Case& c = entries[i];
    EXPECT_TRUE(same_exit(search.entry(c.origin, c.direction), enter(cube, c.origin, c.direction)))
        << "entry " << i;
  }
  // The corner tie is settled for the first plane, as the plain scan does.
  ASSERT_TRUE(search({0, 0, 0}, {r, r, r}, 6).has_value());
  EXPECT_EQ(search({0, 0, 0}, {r, r, r}, 6)->plane, 0u);
  EXPECT_EQ(search({0, 0, 0}, {r, r, r}, 0)->plane, 2u);
}

TEST(ExitSearch, NoPlanesFindNothing) {
  const ExitSearch search({});
  EXPECT_FALSE(search({0, 0, 0}, {0, 0, 1}, 0).has_value());
  EXPECT_FALSE(search.entry({0, 0, 5}, {0, 0, -1}).has_value());
}

INSTANTIATE_TEST_SUITE_P(Widths, BothWidths, ::testing::Values(Width::widest, Width::two_lanes),
                         [](const auto& info) {
                           return std::string(info.param == Width::widest ? "Widest" : "TwoLanes");
                         });

}  // namespace
}  // namespace orvel::optics::detail
