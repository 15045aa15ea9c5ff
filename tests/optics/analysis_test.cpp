// The ray-traced analysis: one ray's energy booked by hand, the energy
// balance and determinism on a 57-facet brilliant, sense checks that catch a
// wrong sign or a swapped axis, and the report's fixed shapes.
#include "optics/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics {
namespace {

// The cube from -1 to 1 as half-spaces.
std::vector<Plane> cube() {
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
  const std::vector<Plane> planes = cube();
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
  const std::vector<Plane> planes = cube();
  const RayTraceResult ray =
      trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, 1.5, 0.0, 1.0, 0, 1e-4);
  EXPECT_NEAR(ray.returned, 0.04, 1e-15);
  EXPECT_NEAR(ray.leaked, 0.9216, 1e-15);
  EXPECT_NEAR(ray.residual, 0.0384, 1e-15);
}

TEST(TraceRay, HeadConeBlocksLightSentStraightBack) {
  const std::vector<Plane> planes = cube();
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
  const std::vector<Plane> planes = cube();
  const RayTraceResult ray =
      trace_ray(planes, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, 1.5, 0.5, 1.0, 0, 1e-4);
  // One crossing of length 2 keeps exp(-1) of the 0.96 that entered.
  EXPECT_NEAR(ray.absorbed, 0.96 * (1.0 - std::exp(-1.0)), 1e-15);
  EXPECT_NEAR(ray.leaked, 0.96 * std::exp(-1.0) * 0.96, 1e-15);
  EXPECT_NEAR(ray.returned + ray.leaked + ray.absorbed + ray.residual, 1.0, 1e-15);
}

TEST(TraceRay, NothingHappensWithoutAStoneOrAnIndex) {
  const std::vector<Plane> planes = cube();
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
  double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9, top = -1e9;
  for (const Vec3& p : stone.vertices) {
    x_lo = std::min(x_lo, p.x);
    x_hi = std::max(x_hi, p.x);
    y_lo = std::min(y_lo, p.y);
    y_hi = std::max(y_hi, p.y);
    top = std::max(top, p.z);
  }
  const double e = std::max({x_hi - x_lo, y_hi - y_lo, 0.001});
  const double u_min = (x_lo + x_hi) / 2.0 - 0.54 * e;
  const double u_max = (x_lo + x_hi) / 2.0 + 0.54 * e;
  const double v_min = (y_lo + y_hi) / 2.0 - 0.54 * e;
  const double v_max = (y_lo + y_hi) / 2.0 + 0.54 * e;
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
