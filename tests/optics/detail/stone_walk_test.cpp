// The walking entry and exit searches against the plain scans, plane after
// plane, which stay the reference: the same plane and the same distance, bit
// for bit, on the brilliant, on seeded random stones of 20 to 505 planes
// (some planes touching the stone only at a point, some not at all), on
// stones where many planes meet in one corner, and on plane sets a walk must
// refuse. Rays come from inside the stone at random, along chains of
// reflections as a trace makes them, straight at corners and edges where
// planes tie, and from outside as grids that sweep across the stone's
// outline, so that misses are shown as often as entries are found.
#include "optics/detail/stone_walk.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics::detail {
namespace {

::testing::AssertionResult same_hit(const std::optional<PlaneHit>& walked,
                                    const std::optional<PlaneHit>& plain) {
  if (walked.has_value() != plain.has_value()) {
    return ::testing::AssertionFailure()
           << (walked ? "the walk found a plane, the scan none" : "the scan found a plane, the walk none");
  }
  if (!walked) return ::testing::AssertionSuccess();
  if (walked->plane != plain->plane ||
      std::bit_cast<std::uint64_t>(walked->t) != std::bit_cast<std::uint64_t>(plain->t)) {
    return ::testing::AssertionFailure() << "plane " << walked->plane << " at " << walked->t
                                         << " against plane " << plain->plane << " at " << plain->t;
  }
  return ::testing::AssertionSuccess();
}

Vec3 unit(std::mt19937_64& random) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  return normalized({gauss(random), gauss(random), gauss(random)});
}

bool inside(std::span<const Plane> planes, Vec3 p) {
  for (const Plane& plane : planes) {
    if (dot(plane.normal, p) > plane.offset) return false;
  }
  return true;
}

// Planes tangent to an ellipsoid with half-axes `axes` at random normals;
// with `loose` above 0 some are pushed out so they touch nothing.
std::vector<Plane> random_stone(std::uint64_t seed, std::size_t count, Vec3 axes, double loose) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> push(0.0, 1.0);
  std::vector<Plane> planes;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3 n = unit(random);
    const double support = std::sqrt(axes.x * axes.x * n.x * n.x + axes.y * axes.y * n.y * n.y +
                                     axes.z * axes.z * n.z * n.z);
    const double out = push(random) < 0.2 ? loose * push(random) : 0.0;
    planes.push_back({n, support * (1.0 + out)});
  }
  return planes;
}

// A pyramid of `sides` planes meeting in one apex at (0, 0, 1), over a
// floor: every ray at the apex ties all the sides.
std::vector<Plane> pyramid(std::size_t sides) {
  std::vector<Plane> planes;
  for (std::size_t i = 0; i < sides; ++i) {
    const double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(sides);
    const Vec3 n = normalized({std::cos(a), std::sin(a), 0.7});
    planes.push_back({n, dot(n, {0.0, 0.0, 1.0})});
  }
  planes.push_back({{0.0, 0.0, -1.0}, 0.5});
  return planes;
}

struct Tally {
  std::size_t exits = 0;
  std::size_t entries = 0;
  std::size_t misses = 0;
};

// Every search of the walk against the plain scan over rays of all the
// kinds above; `corners` are points to aim at (may be empty).
Tally compare_with_scan(std::span<const Plane> planes, std::span<const Vec3> corners,
                        std::uint64_t seed, std::size_t rays,
                        StoneWalk::Width width = StoneWalk::Width::widest) {
  const StoneWalk walk(planes, StoneWalk::Method::walk, width);
  WalkMemory memory(walk);
  // Rays skipping a plane they do not start on are no trace's, and the walk
  // often leaves them to the scan: they keep a memory of their own.
  WalkMemory odd_memory(walk);
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> box(-2.5, 2.5);
  std::uniform_int_distribution<std::size_t> plane_index(0, planes.size());
  Tally tally;
  const auto check_exit = [&](Vec3 p, Vec3 d, std::size_t skip, WalkMemory& with) {
    const std::optional<PlaneHit> plain = exit(planes, p, d, skip);
    EXPECT_TRUE(same_hit(walk.exit(p, d, skip, with), plain))
        << "exit " << tally.exits << " skipping " << skip;
    ++tally.exits;
    return plain;
  };
  const auto check_entry = [&](Vec3 p, Vec3 d) {
    const std::optional<PlaneHit> plain = enter(planes, p, d);
    EXPECT_TRUE(same_hit(walk.entry(p, d, memory), plain)) << "entry " << tally.entries;
    ++tally.entries;
    if (!plain) ++tally.misses;
    return plain;
  };
  for (std::size_t ray = 0; ray < rays; ++ray) {
    // From a random point inside, skipping a random plane or none.
    Vec3 p{box(random), box(random), box(random)};
    if (inside(planes, p)) check_exit(p, unit(random), plane_index(random), odd_memory);
    // A chain of internal reflections from where a ray from outside enters.
    const Vec3 from = scale(unit(random), 6.0);
    const Vec3 towards = normalized(subtract(scale(unit(random), 0.5), from));
    std::optional<PlaneHit> hit = check_entry(from, towards);
    if (!hit) continue;
    // The chain is one ray's trace: its exits are foreseen from the chains
    // that met the same faces before it.
    memory.start_ray(hit->plane);
    // Straight on inside, as through a stone of index 1, then mirrored.
    p = add(from, scale(towards, hit->t));
    Vec3 d = towards;
    std::size_t left = hit->plane;
    for (int bounce = 0; bounce < 12; ++bounce) {
      hit = check_exit(p, d, left, memory);
      if (!hit) break;
      p = add(p, scale(d, hit->t));
      d = normalized(reflect(d, planes[hit->plane].normal));
      left = hit->plane;
    }
  }
  // Straight at corners from inside and from outside: planes tie there.
  Vec3 middle;
  for (const Vec3& c : corners) middle = add(middle, c);
  if (!corners.empty()) middle = scale(middle, 1.0 / static_cast<double>(corners.size()));
  for (const Vec3& c : corners) {
    if (inside(planes, middle)) {
      check_exit(middle, normalized(subtract(c, middle)), planes.size(), memory);
    }
    const Vec3 outside = add(c, scale(normalized(subtract(c, middle)), 3.0));
    check_entry(outside, normalized(subtract(c, outside)));
  }
  // Grids of parallel rays, as an analysis casts them, across the outline.
  for (int view = 0; view < 3; ++view) {
    const Vec3 w = view == 0 ? Vec3{0.0, 0.0, 1.0} : unit(random);
    const Vec3 u = normalized(cross(std::abs(w.z) > 0.9 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}, w));
    const Vec3 v = cross(w, u);
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 24; ++column) {
        const Vec3 start = add(add(scale(u, -2.4 + 0.2 * column), scale(v, 2.4 - 0.2 * row)),
                               scale(w, 8.0));
        check_entry(start, scale(w, -1.0));
      }
    }
  }
  // Most searches must have been walked: a walk that always gives up is
  // exact too, but no faster than the scan.
  if (walk.walks()) {
    EXPECT_LT(static_cast<double>(memory.scans), 0.02 * static_cast<double>(memory.searches))
        << memory.scans << " of " << memory.searches << " searches were scans";
  }
  return tally;
}

class WalkWidths : public ::testing::TestWithParam<StoneWalk::Width> {};

TEST_P(WalkWidths, BrilliantFindsTheScansPlanes) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const StoneWalk walk(stone.planes);
  EXPECT_TRUE(walk.walks());
  EXPECT_EQ(walk.walkable_faces(), 57u);
  const Tally tally = compare_with_scan(stone.planes, stone.vertices, 20261214, 3000, GetParam());
  EXPECT_GT(tally.exits, 10000u);
  EXPECT_GT(tally.misses, 100u);
  EXPECT_LT(tally.misses, tally.entries);
}

TEST_P(WalkWidths, LargeRandomStoneFindsTheScansPlanes) {
  const std::vector<Plane> planes = random_stone(2026, 505, {1.0, 0.9, 0.6}, 0.02);
  compare_with_scan(planes, {}, 11, 600, GetParam());
}

TEST_P(WalkWidths, ExitsFromOriginsOutsideTheStoneFindTheScansPlanes) {
  // Origins just outside the stone, as rounding leaves a traced ray, and
  // farther off: the walk must show every plane it passes over, or leave
  // the search to the scan.
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const StoneWalk walk(stone.planes, StoneWalk::Method::walk, GetParam());
  WalkMemory memory(walk);
  std::mt19937_64 random(61);
  std::uniform_real_distribution<double> box(-1.6, 1.6);
  std::uniform_int_distribution<std::size_t> plane_index(0, stone.planes.size());
  std::size_t outside = 0;
  while (outside < 4000) {
    const Vec3 p{box(random), box(random), box(random)};
    if (inside(stone.planes, p)) continue;
    ++outside;
    const Vec3 d = unit(random);
    const std::size_t skip = plane_index(random);
    ASSERT_TRUE(same_hit(walk.exit(p, d, skip, memory), exit(stone.planes, p, d, skip)))
        << "origin " << p.x << " " << p.y << " " << p.z << " skipping " << skip;
  }
}

TEST(StoneWalk, StoneOfThousandsOfPlanesRemembersByDirectionAlone) {
  // Past 2048 planes the memory keeps no table per face left.
  const std::vector<Plane> planes = random_stone(2027, 2100, {1.0, 1.0, 0.7}, 0.0);
  const StoneWalk walk(planes);
  EXPECT_TRUE(walk.walks());
  compare_with_scan(planes, {}, 12, 150);
}

INSTANTIATE_TEST_SUITE_P(Widths, WalkWidths,
                         ::testing::Values(StoneWalk::Width::widest, StoneWalk::Width::four_lanes,
                                           StoneWalk::Width::two_lanes),
                         [](const auto& info) {
                           switch (info.param) {
                             case StoneWalk::Width::widest: return std::string("Widest");
                             case StoneWalk::Width::four_lanes: return std::string("FourLanes");
                             case StoneWalk::Width::two_lanes: break;
                           }
                           return std::string("TwoLanes");
                         });

TEST(StoneWalk, RandomStonesFindTheScansPlanes) {
  struct Case {
    std::size_t planes;
    Vec3 axes;
    double loose;
  };
  const std::vector<Case> cases{
      {20, {1.0, 1.0, 1.0}, 0.0},   {57, {1.0, 0.8, 0.6}, 0.0},  {60, {1.0, 1.0, 0.5}, 0.3},
      {193, {1.0, 0.9, 0.7}, 0.0},  {300, {1.0, 1.0, 1.0}, 0.05}, {505, {1.0, 0.7, 0.8}, 0.0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("stone " + std::to_string(i));
    const std::vector<Plane> planes = random_stone(1000 + i, cases[i].planes, cases[i].axes,
                                                   cases[i].loose);
    const StoneWalk walk(planes);
    EXPECT_TRUE(walk.walks());
    const Tally tally = compare_with_scan(planes, {}, 77 + i, 600);
    EXPECT_GT(tally.exits, 1000u);
    EXPECT_GT(tally.misses, 0u);
  }
}

TEST(StoneWalk, PlanesMeetingInOneCornerTieAsInTheScan) {
  // Pyramids whose sides all meet in the apex, a cube whose corners join
  // three planes, and a cube with a plane repeated and a plane that only
  // touches one corner: the lower index must win every tie.
  const double r = 1.0 / std::sqrt(3.0);
  std::vector<Plane> cube{{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                          {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
  std::vector<Plane> crowded = cube;
  crowded.push_back(cube[2]);
  crowded.insert(crowded.begin(), {{r, r, r}, std::sqrt(3.0)});
  const std::vector<Vec3> cube_corners{{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                       {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  const std::vector<Vec3> apex{{0, 0, 1}, {0.3, 0.2, 0.8}, {0, 0, -0.5}};
  compare_with_scan(pyramid(8), apex, 5, 400);
  compare_with_scan(pyramid(48), apex, 6, 400);
  compare_with_scan(cube, cube_corners, 7, 400);
  compare_with_scan(crowded, cube_corners, 8, 400);
  // Along the edges and faces of the cube, from its middle and from a face.
  const StoneWalk walk(cube);
  WalkMemory memory(walk);
  const double h = 1.0 / std::sqrt(2.0);
  struct Ray {
    Vec3 origin;
    Vec3 direction;
    std::size_t skip;
  };
  const std::vector<Ray> rays{{{0, 0, 0}, {h, 0, -h}, 6},  {{0, 0, 0}, {r, r, r}, 6},
                              {{0, 0, 0}, {r, r, r}, 0},   {{1, 0, 0}, {-1, 0, 0}, 0},
                              {{0, 0, 0}, {0, 0, 1}, 4},   {{1, 1, 1}, {r, r, r}, 6},
                              {{1, 0.5, 0}, {-h, h, 0}, 0}};
  for (const Ray& ray : rays) {
    EXPECT_TRUE(same_hit(walk.exit(ray.origin, ray.direction, ray.skip, memory),
                         exit(cube, ray.origin, ray.direction, ray.skip)));
  }
}

// Rays leaving from the stone's corners and from the middles of its edges,
// each skipping a plane it lies on, into the stone and nearly along the
// face: the first faces a walk tries tie with their neighbours there, and
// a guess of the next face from rounded quotients may point back and
// forth. A pyramid of 80 sides adds a floor whose near planes are too many
// for one pass of the quickest walk, and rays from its apex.
TEST(StoneWalk, RaysFromCornersAndEdgesFindTheScansPlanes) {
  const auto brilliant = test_support::optic_stone(test_support::brilliant_design());
  std::vector<Vec3> apex{{0, 0, 1}};
  const std::vector<std::pair<std::vector<Plane>, std::vector<Vec3>>> stones{
      {brilliant.planes, brilliant.vertices}, {pyramid(80), apex}};
  for (std::size_t s = 0; s < stones.size(); ++s) {
    SCOPED_TRACE("stone " + std::to_string(s));
    const auto& [planes, corners] = stones[s];
    const StoneWalk walk(planes);
    ASSERT_TRUE(walk.walks());
    WalkMemory memory(walk);
    std::mt19937_64 random(31 + s);
    const auto on = [&](Vec3 p) {
      std::vector<std::size_t> through;
      for (std::size_t k = 0; k < planes.size(); ++k) {
        if (std::abs(dot(planes[k].normal, p) - planes[k].offset) < 1e-9) through.push_back(k);
      }
      return through;
    };
    std::vector<Vec3> starts = corners;
    for (std::size_t a = 0; a < corners.size(); ++a) {
      for (std::size_t b = a + 1; b < corners.size(); ++b) {
        const Vec3 middle = scale(add(corners[a], corners[b]), 0.5);
        if (on(middle).size() >= 2) starts.push_back(middle);
      }
    }
    std::size_t checked = 0;
    for (const Vec3& p : starts) {
      for (const std::size_t skip : on(p)) {
        const Vec3 n = planes[skip].normal;
        for (const double along : {-0.9, -0.3, -1e-3, -1e-9}) {
          for (int k = 0; k < 4; ++k) {
            // A direction into the stone at the given approach to the face.
            const Vec3 r = unit(random);
            const Vec3 flat = normalized(subtract(r, scale(n, dot(r, n))));
            const Vec3 d =
                normalized(add(scale(flat, std::sqrt(1.0 - along * along)), scale(n, along)));
            EXPECT_TRUE(same_hit(walk.exit(p, d, skip, memory), exit(planes, p, d, skip)))
                << "from " << p.x << ", " << p.y << ", " << p.z << " skipping " << skip;
            ++checked;
          }
        }
      }
    }
    EXPECT_GT(checked, 100u);
  }
}

// A trace's exits start from where rays that came to the same face in the
// same direction left; a search that does not go on with the trace (a
// plane skipped that the ray is not on, or none at all) must not take
// that start, nor read past the tables.
TEST(StoneWalk, SearchesBesideATraceFindTheScansPlanes) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const std::span<const Plane> planes = stone.planes;
  const StoneWalk walk(planes);
  WalkMemory memory(walk);
  const Vec3 down = normalized({0.05, 0.02, -1.0});
  std::size_t checked = 0;
  for (int ray = 0; ray < 40; ++ray) {
    const Vec3 from{-0.6 + 0.03 * ray, 0.1, 5.0};
    const std::optional<PlaneHit> entry = walk.entry(from, down, memory);
    ASSERT_TRUE(same_hit(entry, enter(planes, from, down)));
    if (!entry) continue;
    memory.start_ray(entry->plane);
    Vec3 p = add(from, scale(down, entry->t));
    Vec3 d = normalized(*refract(down, planes[entry->plane].normal, 1.0 / 2.4));
    std::size_t left = entry->plane;
    for (int bounce = 0; bounce < 8; ++bounce) {
      if (bounce % 3 == 2) {
        // Beside the trace: the same ray skipping nothing, or a plane past
        // the last; then the trace goes on from its face.
        for (const std::size_t odd : {std::numeric_limits<std::size_t>::max(), planes.size()}) {
          EXPECT_TRUE(same_hit(walk.exit(p, d, odd, memory), exit(planes, p, d, odd)));
          ++checked;
        }
        memory.start_ray(left);
      }
      const std::optional<PlaneHit> hit = walk.exit(p, d, left, memory);
      ASSERT_TRUE(same_hit(hit, exit(planes, p, d, left)));
      if (!hit) break;
      p = add(p, scale(d, hit->t));
      d = normalized(reflect(d, planes[hit->plane].normal));
      left = hit->plane;
    }
  }
  EXPECT_GT(checked, 50u);
}

// Parallel rays as an analysis casts them for one view, swept across the
// stone's corners and the middles of its edges by steps from a thousandth
// of its size down to a few roundings: each ray's entry walk starts on the
// face the last one entered, so the faces it tries tie or nearly tie with
// their neighbours, and on the outline one side of the sweep misses. Then
// rays grazing each face, their approach around the level below which the
// scan takes a plane as run along, from just inside and just outside it.
// Each register width's path is checked.
TEST_P(WalkWidths, EntriesAcrossEdgesAndCornersAndGrazingFindTheScansPlanes) {
  const auto brilliant = test_support::optic_stone(test_support::brilliant_design());
  const std::vector<Plane> cube{{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                                {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
  const std::vector<Vec3> cube_corners{{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                       {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  const std::vector<std::pair<std::vector<Plane>, std::vector<Vec3>>> stones{
      {brilliant.planes, brilliant.vertices}, {cube, cube_corners}, {pyramid(48), {{0, 0, 1}}}};
  const std::vector<double> offsets{-1e-3, -1e-6, -1e-9, -1e-12, -1e-14, -1e-15, 0.0,
                                    1e-15,  1e-14, 1e-12, 1e-9,   1e-6,   1e-3};
  for (std::size_t s = 0; s < stones.size(); ++s) {
    SCOPED_TRACE("stone " + std::to_string(s));
    const auto& [planes, corners] = stones[s];
    const StoneWalk walk(planes, StoneWalk::Method::walk, GetParam());
    ASSERT_TRUE(walk.walks());
    WalkMemory memory(walk);
    std::mt19937_64 random(90 + s);
    std::size_t hits = 0;
    std::size_t misses = 0;
    const auto check = [&](Vec3 origin, Vec3 direction) {
      const std::optional<PlaneHit> plain = enter(planes, origin, direction);
      EXPECT_TRUE(same_hit(walk.entry(origin, direction, memory), plain))
          << "from " << origin.x << ", " << origin.y << ", " << origin.z << " along "
          << direction.x << ", " << direction.y << ", " << direction.z;
      ++(plain ? hits : misses);
    };
    const auto on = [&](Vec3 p) {
      std::vector<std::size_t> through;
      for (std::size_t k = 0; k < planes.size(); ++k) {
        if (std::abs(dot(planes[k].normal, p) - planes[k].offset) < 1e-9) through.push_back(k);
      }
      return through;
    };
    std::vector<Vec3> targets = corners;
    for (std::size_t a = 0; a < corners.size(); ++a) {
      for (std::size_t b = a + 1; b < corners.size(); ++b) {
        const Vec3 middle = scale(add(corners[a], corners[b]), 0.5);
        if (on(middle).size() >= 2) targets.push_back(middle);
      }
    }
    double size = 0.0;
    for (const Vec3& c : corners) size = std::max(size, length(c));
    for (int view = 0; view < 3; ++view) {
      const Vec3 d = view == 0 ? Vec3{0.0, 0.0, -1.0}
                     : view == 1 ? normalized({0.3, -0.2, -1.0})
                                 : unit(random);
      const Vec3 u = normalized(cross(std::abs(d.z) > 0.9 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}, d));
      const Vec3 v = cross(d, u);
      const std::vector<Vec3> across{u, v, normalized(add(u, v)), normalized(subtract(u, v))};
      for (const Vec3& c : targets) {
        const Vec3 before = subtract(c, scale(d, 4.0 * size));
        for (const Vec3& e : across) {
          // Across and back: each ray starts from the face of the last.
          for (std::size_t i = 0; i < 2 * offsets.size(); ++i) {
            const double o = i < offsets.size() ? offsets[i] : offsets[2 * offsets.size() - 1 - i];
            check(add(before, scale(e, o * size)), d);
          }
        }
      }
    }
    // Grazing: along each face through one of its corners, tilted in or
    // out by about the level the scan takes as parallel, from points on
    // the face's plane and a few roundings either side of it.
    for (std::size_t k = 0; k < planes.size(); ++k) {
      const Vec3 n = planes[k].normal;
      for (const Vec3& c : corners) {
        if (std::abs(dot(n, c) - planes[k].offset) > 1e-9) continue;
        const Vec3 r = unit(random);
        const Vec3 flat = normalized(subtract(r, scale(n, dot(r, n))));
        for (const double tilt : {-1e-9, -2e-12, -1e-12, -5e-13, 0.0, 5e-13, 1e-12, 2e-12, 1e-9}) {
          const Vec3 d = normalized(add(flat, scale(n, tilt)));
          for (const double lift : {-1e-12, 0.0, 1e-12}) {
            check(add(subtract(c, scale(d, 3.0 * size)), scale(n, lift * size)), d);
          }
        }
      }
    }
    EXPECT_GT(hits, 200u);
    EXPECT_GT(misses, 100u);
  }
}

TEST(StoneWalk, PlaneSetsAWalkRefusesAreScanned) {
  // An open set (a slab), too few planes, a plane of zero normal, an
  // infinite offset and normals twice unit length: no walk, and every
  // answer still the scan's.
  const std::vector<std::vector<Plane>> sets{
      {{{0, 0, 1}, 1}, {{0, 0, -1}, 1}, {{1, 0, 0}, 1}, {{-1, 0, 0}, 1}},
      {{{0, 0, 1}, 1}, {{0, 0, -1}, 1}},
      {{{0, 0, 1}, 1}, {{0, 0, -1}, 1}, {{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
       {{0, -1, 0}, 1}, {{0, 0, 0}, 1}},
      {{{0, 0, 1}, 1}, {{0, 0, -1}, 1}, {{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
       {{0, -1, 0}, std::numeric_limits<double>::infinity()}},
      {{{0, 0, 2}, 2}, {{0, 0, -2}, 2}, {{2, 0, 0}, 2}, {{-2, 0, 0}, 2}, {{0, 2, 0}, 2},
       {{0, -2, 0}, 2}},
  };
  for (std::size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE("set " + std::to_string(i));
    EXPECT_FALSE(StoneWalk(sets[i]).walks());
    compare_with_scan(sets[i], {}, 40 + i, 200);
  }
  const std::vector<Plane> none;
  const StoneWalk empty(none);
  WalkMemory memory(empty);
  EXPECT_FALSE(empty.exit({0, 0, 0}, {0, 0, 1}, 0, memory).has_value());
  EXPECT_FALSE(empty.entry({0, 0, 5}, {0, 0, -1}, memory).has_value());
}

TEST(StoneWalk, RaysFarOffOrNotANumberAreLeftToTheScan) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const StoneWalk walk(stone.planes);
  WalkMemory memory(walk);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<Vec3, Vec3>> rays{
      {{0, 0, 1e9}, {0, 0, -1}},   {{0, 0, 0}, {nan, 0, -1}}, {{nan, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 5}},      {{0.1, 0.1, 1e6}, normalized({1e-7, 0, -1})},
  };
  for (const auto& [origin, direction] : rays) {
    EXPECT_TRUE(same_hit(walk.entry(origin, direction, memory), enter(stone.planes, origin, direction)));
    EXPECT_TRUE(same_hit(walk.exit(origin, direction, 3, memory),
                         exit(stone.planes, origin, direction, 3)));
  }
}

TEST(StoneWalk, OriginsFarAlongAnyAxisAreScannedNotWalked) {
  // Beyond the walk's reach no quotient is trusted: the search goes to the
  // scan at once and tests each plane once.
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const StoneWalk walk(stone.planes);
  ASSERT_TRUE(walk.walks());
  const std::vector<std::pair<Vec3, Vec3>> rays{
      {{0, 0, 1e9}, {0, 0, -1}}, {{0.1, 0.2, -1e9}, {0, 0, 1}},
      {{1e9, 0, 0.1}, {-1, 0, 0}}, {{0.1, -1e9, 0}, {0, 1, 0}}};
  for (const auto& [origin, direction] : rays) {
    SCOPED_TRACE(origin.x + origin.y + origin.z);
    for (const bool entry : {true, false}) {
      WalkMemory memory(walk);
      if (entry) {
        EXPECT_TRUE(same_hit(walk.entry(origin, direction, memory),
                             enter(stone.planes, origin, direction)));
      } else {
        EXPECT_TRUE(same_hit(walk.exit(origin, direction, stone.planes.size(), memory),
                             exit(stone.planes, origin, direction, stone.planes.size())));
      }
      EXPECT_EQ(memory.searches, 1u);
      EXPECT_EQ(memory.scans, 1u);
      EXPECT_EQ(memory.steps, 0u);
      EXPECT_EQ(memory.plane_tests, stone.planes.size()) << "no walk before the scan";
    }
  }
}

TEST(StoneWalk, TheRememberedStartFaceSavesSteps) {
  // A grid of parallel rays, as a view casts them: with one memory each
  // search starts where the ray beside it ended, with a fresh memory for
  // every ray each starts afresh. The answers are the same either way.
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  const StoneWalk walk(stone.planes);
  ASSERT_TRUE(walk.walks());
  const Vec3 w = normalized({0.3, -0.2, 1.0});
  const Vec3 u = normalized(cross(Vec3{0, 0, 1}, w));
  const Vec3 v = cross(w, u);
  WalkMemory shared(walk);
  std::uint64_t fresh_steps = 0;
  std::uint64_t fresh_searches = 0;
  // Only rays that enter: a miss is shown from a memory of its own.
  for (int row = 0; row < 40; ++row) {
    for (int column = 0; column < 40; ++column) {
      const Vec3 start = add(add(scale(u, -0.6 + 0.03 * column), scale(v, 0.6 - 0.03 * row)),
                             scale(w, 6.0));
      const Vec3 d = scale(w, -1.0);
      WalkMemory fresh(walk);
      const std::optional<PlaneHit> remembered = walk.entry(start, d, shared);
      ASSERT_TRUE(remembered.has_value()) << row << " " << column;
      ASSERT_TRUE(same_hit(walk.entry(start, d, fresh), remembered));
      fresh_steps += fresh.steps;
      fresh_searches += fresh.searches;
    }
  }
  ASSERT_EQ(shared.searches, fresh_searches);
  ASSERT_GT(fresh_steps, 0u);
  EXPECT_LT(2 * shared.steps, fresh_steps)
      << shared.steps << " steps remembered against " << fresh_steps << " afresh";
}

}  // namespace
}  // namespace orvel::optics::detail
