// The ray-traced analysis: one ray's energy booked by hand, the energy
// balance and determinism on a 57-facet brilliant, sense checks that catch a
// wrong sign or a swapped axis, and the report's fixed shapes.
#include "optics/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics {
namespace {

// The cube from -1 to 1 as half-spaces.
std::vector<Plane> cube_planes() {
  return {{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
          {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
}

AnalysisConfig full_config(double n = 2.417) {
  AnalysisConfig config;
  config.refractive_index = n;
  config.dispersion = 0.044;
  config.head_cone_degrees = 0.0;
  config.grid = 32;
  config.tilt_grid = 16;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = true;
  config.with_fire = true;
  config.with_maps = true;
  return config;
}

const test_support::OpticStone& brilliant() {
  static const test_support::OpticStone stone =
      test_support::optic_stone(test_support::brilliant_design());
  return stone;
}

// A ray straight down through a slab of index 1.5: at normal incidence every
// surface reflects R = 0.04. By hand: 0.04 glare up; 0.96 enters; the floor
// sends 0.96·0.96 = 0.9216 down and reflects 0.0384; the top returns
// 0.0384·0.96 = 0.036864 and reflects 0.001536; the floor leaks
// 0.001536·0.96 = 0.00147456 and keeps 6.144e-5, below the 1e-4 floor.
TEST(TraceRay, SlabAtNormalIncidenceByHand) {
  const std::vector<Plane> planes = cube_planes();
  const RayTraceResult ray = trace_ray(planes, {0.1, 0.2, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0},
                                       1.5, 0.0, 1.0, 16, 1e-4);
  ASSERT_TRUE(ray.entered);
  EXPECT_NEAR(ray.returned, 0.076864, 1e-15);
  EXPECT_NEAR(ray.leaked, 0.92307456, 1e-15);
  EXPECT_NEAR(ray.residual, 6.144e-5, 1e-17);
  EXPECT_EQ(ray.absorbed, 0.0);
  EXPECT_EQ(ray.head_blocked, 0.0);
  EXPECT_NEAR(ray.iso, ray.returned, 1e-17);
  EXPECT_NEAR(ray.cos, ray.returned, 1e-15);  // straight up: z = 1
  EXPECT_NEAR(ray.within_15, ray.returned, 1e-17);
  EXPECT_EQ(ray.from_15_to_45 + ray.beyond_45, 0.0);
  EXPECT_NEAR(ray.direction_sum.z, ray.upward, 1e-17);
}

TEST(TraceRay, FirstHitIsFollowedEvenWithoutBounces) {
  const std::vector<Plane> planes = cube_planes();
  const RayTraceResult ray =
      trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, 1.5, 0.0, 1.0, 0, 1e-4);
  EXPECT_NEAR(ray.returned, 0.04, 1e-15);
  EXPECT_NEAR(ray.leaked, 0.9216, 1e-15);
  EXPECT_NEAR(ray.residual, 0.0384, 1e-15);
}

// A ray entering the cube's top at a slant: inside it only ever meets the
// sides beyond the critical angle (their cosine is at most sin(40°)/1.5 =
// 0.43, below the critical 0.745), so light leaves upwards only through the
// top, always at the angle it came in at. Every returned amount is weighted
// by that exit's z, cos(tilt), so COS is ISO times cos(tilt), below it at
// every slant and equal to it straight down.
TEST(TraceRay, CosWeightsEachReturnedAmountByItsExitDirection) {
  const std::vector<Plane> planes = cube_planes();
  const double pi = 3.14159265358979323846;
  for (const double tilt : {0.0, 20.0, 30.0, 40.0}) {
    SCOPED_TRACE(tilt);
    const double t = tilt * pi / 180.0;
    const Vec3 direction{std::sin(t), 0.0, -std::cos(t)};
    const Vec3 entry{-0.9, 0.1, 1.0};
    const RayTraceResult ray = trace_ray(planes, add(entry, scale(direction, -5.0)), direction,
                                         {0.0, 0.0, 1.0}, 1.5, 0.0, 1.0, 16, 1e-6);
    ASSERT_TRUE(ray.entered);
    EXPECT_GT(ray.iso, 0.04);
    EXPECT_NEAR(ray.cos, std::cos(t) * ray.iso, 1e-14);
    EXPECT_NEAR(ray.direction_sum.z, std::cos(t) * ray.upward, 1e-14);
  }
}

// The slab straight down with no energy floor: hit k (odd on the floor, even
// on the top) lets out 0.96 of the 0.96 * 0.04^(k-1) still inside and keeps
// 0.04 of it. A limit of N stops the ray right after its N-th internal hit
// with 0.96 * 0.04^N left inside; 0 follows the first hit all the same.
TEST(TraceRay, FollowsExactlyMaxBouncesInternalHits) {
  const std::vector<Plane> planes = cube_planes();
  for (const std::size_t limit : {0u, 1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(limit);
    const std::size_t hits = std::max<std::size_t>(limit, 1);
    double returned = 0.04;
    double leaked = 0.0;
    double inside = 0.96;
    for (std::size_t k = 1; k <= hits; ++k) {
      (k % 2 == 1 ? leaked : returned) += inside * 0.96;
      inside *= 0.04;
    }
    const RayTraceResult ray = trace_ray(planes, {0.1, 0.2, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0},
                                         1.5, 0.0, 1.0, limit, 0.0);
    EXPECT_NEAR(ray.returned, returned, 1e-15);
    EXPECT_NEAR(ray.leaked, leaked, 1e-15);
    EXPECT_NEAR(ray.residual, inside, 1e-17 + 1e-12 * inside);
  }
}

TEST(TraceRay, HeadConeBlocksLightSentStraightBack) {
  const std::vector<Plane> planes = cube_planes();
  const double head = std::cos(20.0 * 3.14159265358979323846 / 180.0);
  const RayTraceResult ray = trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0},
                                       1.5, 0.0, head, 16, 1e-4);
  EXPECT_EQ(ray.returned, 0.0);
  EXPECT_EQ(ray.iso, 0.0);
  EXPECT_NEAR(ray.head_blocked, 0.076864, 1e-15);
  EXPECT_NEAR(ray.upward, 0.076864, 1e-15);  // the bins still see blocked light
  EXPECT_NEAR(ray.within_15, 0.076864, 1e-15);
}

TEST(TraceRay, AbsorptionTakesItsShareAlongThePath) {
  const std::vector<Plane> planes = cube_planes();
  const RayTraceResult ray =
      trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, 1.5, 0.5, 1.0, 0, 1e-4);
  // One crossing of length 2 keeps exp(-1) of the 0.96 that entered.
  EXPECT_NEAR(ray.absorbed, 0.96 * (1.0 - std::exp(-1.0)), 1e-15);
  EXPECT_NEAR(ray.leaked, 0.96 * std::exp(-1.0) * 0.96, 1e-15);
  EXPECT_NEAR(ray.returned + ray.leaked + ray.absorbed + ray.residual, 1.0, 1e-15);
}

TEST(TraceRay, NothingHappensWithoutAStoneOrAnIndex) {
  const std::vector<Plane> planes = cube_planes();
  for (const double n : {1.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
    const RayTraceResult ray = trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0},
                                         n, 0.0, 1.0, 16, 1e-4);
    EXPECT_FALSE(ray.entered) << n;
    EXPECT_EQ(ray.residual + ray.returned + ray.leaked, 0.0);
  }
  EXPECT_FALSE(
      trace_ray({}, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, 1.5, 0.0, 1.0, 16, 1e-4)
          .entered);
}

TEST(Brilliant, HasFiftySevenFacets) {
  EXPECT_EQ(brilliant().faces, 57u);
  EXPECT_EQ(brilliant().planes.size(), 57u);
}

TEST(Analysis, AccountsForAllEnergyAndRepeatsBitForBit) {
  const auto& stone = brilliant();
  for (const double absorption : {0.0, 0.3}) {
    AnalysisConfig config = full_config();
    config.absorption = absorption;
    config.head_cone_degrees = absorption > 0.0 ? 20.0 : 0.0;
    const OpticalReport first = analyze_stone(stone.planes, stone.vertices, config);
    const OpticalReport second = analyze_stone(stone.planes, stone.vertices, config);
    EXPECT_TRUE(first == second);
    EXPECT_GT(first.rays_entered, 0u);
    EXPECT_LT(first.rays_entered, first.rays_cast);  // the corners miss
    EXPECT_LE(first.energy_error, 1e-12);
    // The means account for the whole of each ray too.
    EXPECT_NEAR(first.iso_brightness + first.leakage + first.lost, 1.0, 1e-12);
    // The angular bins see every upward exit, head-blocked ones included.
    const double bins = first.return_within_15 + first.return_15_to_45 + first.return_beyond_45;
    if (config.head_cone_degrees > 0.0) {
      EXPECT_GT(bins, first.iso_brightness);
    } else {
      EXPECT_NEAR(bins, first.iso_brightness, 1e-12);
    }
    EXPECT_EQ(first.windowing, first.leakage);
    EXPECT_GT(first.fire, 0.0);
    EXPECT_GT(first.dispersion_angle_degrees, 0.0);
    EXPECT_GT(first.scintillation, 0.0);
    EXPECT_LE(first.scintillation, 1.0);
    if (absorption > 0.0) {
      EXPECT_GT(first.lost, 0.0);
    }
  }
}

TEST(Analysis, ConcurrentAnalysesShareNothing) {
  // Several workers analyse at once, each with its own settings; every
  // report equals the one the same settings give alone.
  const auto& stone = brilliant();
  std::vector<AnalysisConfig> configs;
  for (const double n : {1.54, 1.76, 2.417, 1.4}) {
    AnalysisConfig config = full_config(n);
    config.grid = 16;
    config.tilt_grid = 8;
    configs.push_back(config);
  }
  std::vector<OpticalReport> alone;
  for (const auto& config : configs) {
    alone.push_back(analyze_stone(stone.planes, stone.vertices, config));
  }
  std::vector<OpticalReport> together(configs.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < configs.size(); ++i) {
    workers.emplace_back(
        [&, i] { together[i] = analyze_stone(stone.planes, stone.vertices, configs[i]); });
  }
  for (auto& worker : workers) worker.join();
  for (std::size_t i = 0; i < configs.size(); ++i) EXPECT_TRUE(together[i] == alone[i]) << i;
}

TEST(Analysis, FaceUpMeansAreThoseOfTheGridsRays) {
  // The face-up picture worked out from the rule: u = +x, v = +y, the
  // vertices' ranges widened to 0.54 of the larger one about their middles,
  // rays from above the highest vertex straight down. Each ray traced alone
  // with trace_ray, summed in the same row order, gives the report's means
  // exactly: the analysis's own search for exits finds the same facets.
  const auto& stone = brilliant();
  AnalysisConfig config = full_config(1.76);
  config.grid = 24;
  config.with_fire = false;
  config.with_tilt_views = false;
  config.with_maps = false;
  const OpticalReport report = analyze_stone(stone.planes, stone.vertices, config);
  const auto [u_min, u_max, v_min, v_max, top, e] = test_support::face_up_frame(stone.vertices);
  double cos = 0.0;
  double leaked = 0.0;
  std::size_t entered = 0;
  for (std::size_t row = 0; row < 24; ++row) {
    for (std::size_t column = 0; column < 24; ++column) {
      const double v = v_max + (static_cast<double>(row) + 0.5) / 24.0 * (v_min - v_max);
      const double u = u_min + (static_cast<double>(column) + 0.5) / 24.0 * (u_max - u_min);
      const RayTraceResult ray = trace_ray(stone.planes, {u, v, top + e + 1.0}, {0.0, 0.0, -1.0},
                                           {0.0, 0.0, 1.0}, 1.76, 0.0, 1.0, 16, 1e-4);
      if (!ray.entered) continue;
      ++entered;
      cos += ray.cos;
      leaked += ray.leaked;
    }
  }
  EXPECT_EQ(report.rays_entered, entered);
  EXPECT_EQ(report.cos_brightness, cos / static_cast<double>(entered));
  EXPECT_EQ(report.leakage, leaked / static_cast<double>(entered));
}

TEST(Analysis, TiltViewsComeInTheirOrder) {
  const auto& stone = brilliant();
  const OpticalReport report = analyze_stone(stone.planes, stone.vertices, full_config());
  ASSERT_EQ(report.tilt_views.size(), 19u);
  EXPECT_EQ(report.tilt_views[0].tilt_degrees, 0.0);
  EXPECT_EQ(report.tilt_views[0].azimuth_degrees, 0.0);
  double lowest = report.tilt_views[0].cos_brightness;
  for (std::size_t i = 1; i < 19; ++i) {
    EXPECT_EQ(report.tilt_views[i].tilt_degrees, 10.0 * static_cast<double>((i - 1) / 6 + 1));
    EXPECT_EQ(report.tilt_views[i].azimuth_degrees, 60.0 * static_cast<double>((i - 1) % 6));
    lowest = std::min(lowest, report.tilt_views[i].cos_brightness);
  }
  EXPECT_EQ(report.min_view_brightness, lowest);
  EXPECT_EQ(report.tilt_drop, std::max(report.tilt_views[0].cos_brightness - lowest, 0.0));
  // The weighted mean lies among the views it averages.
  EXPECT_GE(report.tilt_brightness, lowest);
}

TEST(Analysis, ClassicBrilliantOutshinesAWindowedOne) {
  const auto classic = test_support::optic_stone(test_support::brilliant_design(40.75, 34.5));
  const auto shallow = test_support::optic_stone(test_support::brilliant_design(25.0, 34.5));
  AnalysisConfig config = full_config(1.54);
  config.with_tilt_views = false;
  const OpticalReport good = analyze_stone(classic.planes, classic.vertices, config);
  const OpticalReport window = analyze_stone(shallow.planes, shallow.vertices, config);
  EXPECT_GT(good.cos_brightness, window.cos_brightness + 0.1);
  EXPECT_LT(good.leakage, window.leakage);
}

TEST(Analysis, LowIndexLeaksMoreThanHighIndex) {
  const auto& stone = brilliant();
  AnalysisConfig config = full_config();
  config.with_tilt_views = false;
  config.refractive_index = 1.40;
  const OpticalReport low = analyze_stone(stone.planes, stone.vertices, config);
  config.refractive_index = 1.76;
  const OpticalReport high = analyze_stone(stone.planes, stone.vertices, config);
  EXPECT_GT(low.leakage, high.leakage + 0.1);
  EXPECT_LT(low.cos_brightness, high.cos_brightness);
}

TEST(Analysis, GridIsRaisedToFour) {
  const auto& stone = brilliant();
  struct Case {
    std::size_t asked;
    std::size_t effective;
  };
  for (const Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 5}}) {
    AnalysisConfig config = full_config();
    config.grid = c.asked;
    config.with_tilt_views = false;
    const OpticalReport report = analyze_stone(stone.planes, stone.vertices, config);
    EXPECT_EQ(report.grid, c.effective);
    EXPECT_EQ(report.rays_cast, c.effective * c.effective);
    EXPECT_EQ(report.cos_map.width, c.effective);
    EXPECT_EQ(report.cos_map.rgba.size(), c.effective * c.effective * 4);
  }
}

TEST(Analysis, EchoOnlyWithoutAStoneOrIndex) {
  const auto& stone = brilliant();
  for (const double n : {1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    AnalysisConfig config = full_config(n);
    const OpticalReport report = analyze_stone(stone.planes, stone.vertices, config);
    EXPECT_EQ(report.rays_cast, 0u);
    EXPECT_EQ(report.version, "orvel-optical-judges-v1");
    EXPECT_TRUE(report.tilt_views.empty());
    EXPECT_TRUE(report.cos_map.rgba.empty());
    EXPECT_EQ(report.grid, 32u);
    EXPECT_EQ(report.dispersion, 0.044);
  }
  const OpticalReport empty = analyze_stone({}, stone.vertices, full_config());
  EXPECT_EQ(empty.rays_cast, 0u);
  EXPECT_EQ(empty.cos_brightness, 0.0);
}

TEST(Analysis, FireNeedsDispersionAndTheAsk) {
  const auto& stone = brilliant();
  AnalysisConfig config = full_config();
  config.with_tilt_views = false;
  config.with_fire = false;
  const OpticalReport off = analyze_stone(stone.planes, stone.vertices, config);
  EXPECT_EQ(off.fire, 0.0);
  EXPECT_EQ(off.dispersion_angle_degrees, 0.0);
  config.with_fire = true;
  config.dispersion = 0.0;
  const OpticalReport flat = analyze_stone(stone.planes, stone.vertices, config);
  EXPECT_EQ(flat.fire, 0.0);
  EXPECT_EQ(flat.dispersion_angle_degrees, 0.0);
  // Fire does not change the face-up measures.
  EXPECT_EQ(flat.cos_brightness, off.cos_brightness);
}

TEST(Analysis, WithoutTiltViewsTheMeritUsesFaceUpBrightness) {
  const auto& stone = brilliant();
  AnalysisConfig config = full_config();
  config.with_tilt_views = false;
  const OpticalReport report = analyze_stone(stone.planes, stone.vertices, config);
  EXPECT_TRUE(report.tilt_views.empty());
  EXPECT_EQ(report.tilt_brightness, 0.0);
  EXPECT_EQ(report.min_view_brightness, 0.0);
  EXPECT_EQ(report.tilt_drop, 0.0);
  EXPECT_EQ(report.scintillation, 0.0);
  EXPECT_DOUBLE_EQ(merit_score(report, {0.0, 1.0, 0.0, 0.0}), report.cos_brightness);
}

TEST(Analysis, MissedRaysPaintTheBackground) {
  const auto& stone = brilliant();
  const OpticalReport report = analyze_stone(stone.planes, stone.vertices, full_config());
  for (const DiagnosticMap* map :
       {&report.angular_map, &report.cos_map, &report.iso_map, &report.leakage_map}) {
    ASSERT_EQ(map->rgba.size(), 32u * 32u * 4u);
    // Top-left corner lies outside the round outline.
    EXPECT_EQ(map->rgba[0], 14);
    EXPECT_EQ(map->rgba[1], 17);
    EXPECT_EQ(map->rgba[2], 23);
    EXPECT_EQ(map->rgba[3], 255);
    // The centre is on the table: lit, and never the background colour.
    const std::size_t centre = (16 * 32 + 16) * 4;
    EXPECT_EQ(map->rgba[centre + 3], 255);
    EXPECT_FALSE(map->rgba[centre] == 14 && map->rgba[centre + 1] == 17);
  }
}

// The octahedron |x| + |y| + |z| <= 1 cut by a table at z = 0.5: four
// crown facets, four pavilion facets and the table, with its nine corners.
struct SmallStone {
  std::vector<Plane> planes;
  std::vector<Vec3> vertices;
};

SmallStone tabled_octahedron() {
  SmallStone stone;
  const double s = 1.0 / std::sqrt(3.0);
  for (const double z : {1.0, -1.0}) {
    for (const double x : {1.0, -1.0}) {
      for (const double y : {1.0, -1.0}) stone.planes.push_back({{x * s, y * s, z * s}, s});
    }
  }
  stone.planes.push_back({{0.0, 0.0, 1.0}, 0.5});
  stone.vertices = {{0.5, 0, 0.5}, {-0.5, 0, 0.5}, {0, 0.5, 0.5}, {0, -0.5, 0.5}, {1, 0, 0},
                    {-1, 0, 0},    {0, 1, 0},      {0, -1, 0},    {0, 0, -1}};
  return stone;
}

// The known number comes from data/scintillation_by_script.py, which traces
// the same stone's eighteen tilted views on its own (8 x 8 rays each, index
// 1.54) and compares each view with the one at its azimuth on the ring
// before, over the cells both views' rays entered: twice the mean root mean
// square difference of their COS values.
TEST(Analysis, ScintillationOfAStoneWorkedOutByAnIndependentScript) {
  const SmallStone stone = tabled_octahedron();
  AnalysisConfig config = full_config(1.54);
  config.dispersion = 0.0;
  config.grid = 4;
  config.tilt_grid = 8;
  config.with_fire = false;
  config.with_maps = false;
  const OpticalReport report = analyze_stone(stone.planes, stone.vertices, config);
  ASSERT_EQ(report.tilt_views.size(), 19u);
  EXPECT_NEAR(report.scintillation, 0.7377098675957935, 1e-12);
}

// A stone turned about its axis by `degrees`.
test_support::OpticStone turned(test_support::OpticStone stone, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  const auto turn = [c = std::cos(a), s = std::sin(a)](Vec3 p) {
    return Vec3{c * p.x - s * p.y, s * p.x + c * p.y, p.z};
  };
  for (Plane& plane : stone.planes) plane.normal = turn(plane.normal);
  for (Vec3& vertex : stone.vertices) vertex = turn(vertex);
  return stone;
}

AnalysisConfig tilt_only_config(std::size_t tilt_grid) {
  AnalysisConfig config = full_config();
  config.grid = 4;
  config.tilt_grid = tilt_grid;
  config.with_fire = false;
  config.with_maps = false;
  return config;
}

// Scintillation is how the picture changes as the stone rocks, so the same
// brilliant sparkles about as much with 3 mains as with 12: a symmetry that
// happens to divide the spacing of the views does not silence it, and
// turning the stone by a notch of its gear changes it only a little. A
// clear block, whose picture hardly changes as it tilts, stays well below.
TEST(Analysis, ScintillationDoesNotDependOnTheStonesSymmetry) {
  const std::vector<Plane> block{{{1, 0, 0}, 1.5},  {{-1, 0, 0}, 1.5}, {{0, 1, 0}, 1.25},
                                 {{0, -1, 0}, 1.25}, {{0, 0, 1}, 0.5},  {{0, 0, -1}, 0.5}};
  std::vector<Vec3> block_corners;
  for (const double x : {-1.5, 1.5}) {
    for (const double y : {-1.25, 1.25}) {
      for (const double z : {-0.5, 0.5}) block_corners.push_back({x, y, z});
    }
  }
  std::vector<test_support::OpticStone> family;
  const std::vector<std::uint32_t> folds{3, 4, 5, 6, 8, 12};
  for (const std::uint32_t fold : folds) {
    family.push_back(test_support::optic_stone(test_support::brilliant_design(40.75, 34.5, fold)));
  }
  for (const std::size_t tilt_grid : {8u, 16u, 32u}) {
    const AnalysisConfig config = tilt_only_config(tilt_grid);
    double least = 1.0;
    double most = 0.0;
    for (std::size_t i = 0; i < folds.size(); ++i) {
      const test_support::OpticStone& stone = family[i];
      const double upright = analyze_stone(stone.planes, stone.vertices, config).scintillation;
      const test_support::OpticStone notch = turned(stone, 360.0 / (12.0 * folds[i]));
      const double turned_by_a_notch =
          analyze_stone(notch.planes, notch.vertices, config).scintillation;
      EXPECT_NEAR(turned_by_a_notch, upright, 0.1) << folds[i] << "-fold, grid " << tilt_grid;
      least = std::min(least, upright);
      most = std::max(most, upright);
    }
    EXPECT_GT(least, 0.3) << "grid " << tilt_grid;
    EXPECT_GT(least, 0.75 * most) << "grid " << tilt_grid;
    EXPECT_LT(analyze_stone(block, block_corners, config).scintillation, 0.5 * least)
        << "grid " << tilt_grid;
  }
}

// A cube straight down: every ray enters the top square on, so its glare and
// all it returns go straight up. Glare alone is R = ((n - 1)/(n + 1))², below
// 5 % up to n = 1.5760; a second internal hit adds R(1 - R)² more. A ray
// counts toward fire (here at a threshold of 0 degrees, so every counted ray
// adds its ISO) and the dispersion angle only when both its red and its blue
// trace send more than 5 % upwards.
TEST(Analysis, FireCountsOnlyRaysWhoseRedAndBlueBothReturnMoreThanFivePercent) {
  const std::vector<Plane> planes = cube_planes();
  const std::vector<Vec3> corners{{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
  struct Case {
    const char* what;
    double nd;
    std::size_t bounces;
    bool counted;
  };
  const Case cases[] = {
      // n red 1.4454, blue 1.4654: glare 3.3 % and 3.5 %.
      {"both below", 1.45, 1, false},
      // n red 1.5714, blue 1.5914: glare 4.94 % and 5.21 %.
      {"only blue above", 1.576, 1, false},
      {"both above after a second hit", 1.45, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisConfig config = full_config(c.nd);
    config.dispersion = 0.02;
    config.grid = 4;
    config.max_bounces = c.bounces;
    config.min_energy = 0.0;
    config.fire_threshold_degrees = 0.0;
    config.with_tilt_views = false;
    config.with_maps = false;
    const OpticalReport report = analyze_stone(planes, corners, config);
    ASSERT_EQ(report.rays_entered, 16u);
    EXPECT_TRUE(std::isfinite(report.dispersion_angle_degrees));
    EXPECT_EQ(report.dispersion_angle_degrees, 0.0);
    EXPECT_EQ(report.fire, c.counted ? report.iso_brightness : 0.0);
    EXPECT_GT(report.iso_brightness, 0.03);
  }
}

TEST(Merit, WeightsFoldTheMeasures) {
  OpticalReport report;
  report.cos_brightness = 0.6;
  report.tilt_brightness = 0.5;
  report.scintillation = 0.2;
  report.fire = 0.1;
  report.tilt_views.resize(19);
  EXPECT_EQ(merit_score(report, {0.0, 0.0, 0.0, 0.0}), 0.0);
  EXPECT_EQ(merit_score(report, {-1.0, 0.5, 0.0, 0.0}), 0.0);
  EXPECT_DOUBLE_EQ(merit_score(report, {1.0, 0.0, 0.0, 0.0}), 0.6);
  // (0.4·0.6 + 0.3·0.5 + 0.15·0.2 + 0.15·0.1) / 1 = 0.435
  EXPECT_NEAR(merit_score(report, {0.4, 0.3, 0.15, 0.15}), 0.435, 1e-15);
  // Weights need not add up to 1: (2·0.6 + 2·0.5) / 4 = 0.55
  EXPECT_NEAR(merit_score(report, {2.0, 2.0, 0.0, 0.0}), 0.55, 1e-15);
  report.cos_brightness = 1.7;
  EXPECT_EQ(merit_score(report, {1.0, 0.0, 0.0, 0.0}), 1.0);
}

}  // namespace
}  // namespace orvel::optics
