// Whole analyses with the walking searches against the same analyses with
// the plain scan: equal reports, bit for bit, on the brilliant, on every
// design of the built-in library and on random stones of up to 505 planes,
// with the views, fire and maps on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "authoring/library/library.hpp"
#include "base/angle.hpp"
#include "base/processor.hpp"
#include "optics/detail/analysis_search.hpp"
#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics {
namespace {

using Method = detail::StoneWalk::Method;
using Guess = detail::StoneWalk::Guess;

AnalysisConfig config(double n, std::size_t grid) {
  AnalysisConfig c;
  c.refractive_index = n;
  c.dispersion = 0.03;
  c.absorption = 0.05;
  c.head_cone_degrees = 15.0;
  c.grid = grid;
  c.tilt_grid = 8;
  c.max_bounces = 16;
  c.min_energy = 1e-4;
  c.fire_threshold_degrees = 0.5;
  c.with_tilt_views = true;
  c.with_fire = true;
  c.with_maps = true;
  return c;
}

// The ways of walking: rays inside traced side by side (where the
// processor has the lanes) with each of the first-face guesses, and one
// ray at a time.
struct Walking {
  const char* name;
  detail::SearchChoice choice;
};
const Walking walkings[] = {
    {"side by side", {Method::walk, true, Guess::best}},
    {"side by side, single precision", {Method::walk, true, Guess::single_precision}},
    {"side by side, remembered", {Method::walk, true, Guess::remembered}},
    {"one ray at a time", {Method::walk, false, Guess::best}},
};

// Each walked report equals the scanned one, and the walk did the work.
void expect_same_report(std::span<const Plane> planes, std::span<const Vec3> vertices,
                        const AnalysisConfig& c) {
  detail::SearchCounts scanned;
  const OpticalReport scan = detail::analyze_stone(planes, vertices, c, Method::scan, &scanned);
  EXPECT_EQ(scanned.scans, scanned.searches);
  for (const Walking& walking : walkings) {
    SCOPED_TRACE(walking.name);
    detail::SearchCounts walked;
    const OpticalReport walk = detail::analyze_stone(planes, vertices, c, walking.choice, &walked);
    EXPECT_TRUE(walk == scan);
    EXPECT_EQ(walk.cos_brightness, scan.cos_brightness);
    EXPECT_EQ(walk.scintillation, scan.scintillation);
    EXPECT_EQ(walked.searches, scanned.searches);
    EXPECT_LT(walked.scans * 50, walked.searches);
    EXPECT_LT(walked.plane_tests, scanned.plane_tests);
    // Where the lanes are there, they did the tracing: on a small stone,
    // every search inside started from a rough look at the planes.
    const bool guessed = walking.choice.side_by_side && walking.choice.guess != Guess::remembered &&
                         planes.size() <= 64 && base::processor_has_masked_four_double_lanes();
    EXPECT_EQ(walked.guessed_planes > 0, guessed);
  }
  // The public analysis is the walked one.
  EXPECT_TRUE(analyze_stone(planes, vertices, c) == scan);
}

TEST(AnalysisWalk, BrilliantReportIsTheScansAtEveryIndex) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  for (const double n : {1.45, 1.76, 2.417}) {
    SCOPED_TRACE(n);
    AnalysisConfig c = config(n, 24);
    // An odd side leaves a column to trace alone in every row of a view.
    if (n > 2.0) c.tilt_grid = 9;
    expect_same_report(stone.planes, stone.vertices, c);
  }
  // Traces cut short by the bounces allowed and by the energy left.
  AnalysisConfig c = config(1.76, 12);
  c.max_bounces = 3;
  c.min_energy = 0.05;
  expect_same_report(stone.planes, stone.vertices, c);
}

TEST(AnalysisWalk, LibraryDesignsReportAsWithTheScan) {
  std::size_t analysed = 0;
  for (const authoring::LibraryEntry& entry : authoring::builtin_library_entries()) {
    if (!entry.design || !entry.solid) continue;
    SCOPED_TRACE(entry.id);
    const auto stone = test_support::optic_stone(*entry.design);
    expect_same_report(stone.planes, stone.vertices, config(entry.refractive_index, 16));
    ++analysed;
  }
  EXPECT_GE(analysed, 8u);
}

TEST(AnalysisWalk, RandomStonesReportAsWithTheScan) {
  for (const std::size_t count : {40u, 193u, 505u}) {
    SCOPED_TRACE(count);
    std::mt19937_64 random(count);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<Plane> planes;
    for (std::size_t i = 0; i < count; ++i) {
      const Vec3 n = normalized({gauss(random), gauss(random), 0.6 * gauss(random)});
      planes.push_back({n, 1.0 + 0.02 * std::abs(gauss(random))});
    }
    // Without vertices the picture is framed by the planes alone.
    expect_same_report(planes, {}, config(1.7, 16));
  }
}

// The analysis's red and blue traces start from the face-up ray's entry,
// and its searches from what earlier rays found. Each ray traced alone
// with the plain scan, summed in the same order, gives the same numbers
// bit for bit: the face-up means, the fire, and the face-up view of the
// tilt grid.
TEST(AnalysisWalk, EveryRayIsThatOfATraceAlone) {
  const auto stone = test_support::optic_stone(test_support::brilliant_design());
  for (const Method method : {Method::walk, Method::scan}) {
    SCOPED_TRACE(method == Method::walk ? "walk" : "scan");
    AnalysisConfig c = config(1.76, 14);
    c.with_maps = false;
    c.tilt_grid = 9;
    c.fire_threshold_degrees = 0.3;
    const OpticalReport report = detail::analyze_stone(stone.planes, stone.vertices, c, method, nullptr);

    // The picture of the face-up views: u = +x, v = +y, framed by the
    // vertices, rays from above straight down.
    const auto [u_min, u_max, v_min, v_max, top, e] = test_support::face_up_frame(stone.vertices);
    const double head = std::cos(base::radians(c.head_cone_degrees));
    const auto trace = [&](std::size_t g, std::size_t row, std::size_t column, double n) {
      const double gd = static_cast<double>(g);
      const double v = v_max + (static_cast<double>(row) + 0.5) / gd * (v_min - v_max);
      const double u = u_min + (static_cast<double>(column) + 0.5) / gd * (u_max - u_min);
      return trace_ray(stone.planes, {u, v, top + e + 1.0}, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}, n,
                       c.absorption, head, c.max_bounces, c.min_energy);
    };

    const double n_red = refractive_index(c.refractive_index, c.dispersion, wavelength_b_nm);
    const double n_blue = refractive_index(c.refractive_index, c.dispersion, wavelength_g_nm);
    double cos = 0.0, iso = 0.0, fire = 0.0, angles = 0.0;
    std::size_t entered = 0, pairs = 0;
    for (std::size_t row = 0; row < c.grid; ++row) {
      for (std::size_t column = 0; column < c.grid; ++column) {
        const RayTraceResult ray = trace(c.grid, row, column, c.refractive_index);
        if (!ray.entered) continue;
        ++entered;
        cos += ray.cos;
        iso += ray.iso;
        const RayTraceResult red = trace(c.grid, row, column, n_red);
        const RayTraceResult blue = trace(c.grid, row, column, n_blue);
        if (red.upward > 0.05 && blue.upward > 0.05) {
          const double angle = base::degrees(std::acos(std::clamp(
              dot(normalized(red.direction_sum), normalized(blue.direction_sum)), -1.0, 1.0)));
          angles += angle;
          ++pairs;
          if (angle >= c.fire_threshold_degrees) fire += ray.iso;
        }
      }
    }
    ASSERT_GT(pairs, 0u);
    EXPECT_EQ(report.rays_entered, entered);
    EXPECT_EQ(report.cos_brightness, cos / static_cast<double>(entered));
    EXPECT_EQ(report.iso_brightness, iso / static_cast<double>(entered));
    EXPECT_EQ(report.fire, fire / static_cast<double>(entered));
    EXPECT_GT(report.fire, 0.0);
    EXPECT_EQ(report.dispersion_angle_degrees, angles / static_cast<double>(pairs));

    double view_cos = 0.0, view_leaked = 0.0;
    std::size_t view_entered = 0;
    for (std::size_t row = 0; row < c.tilt_grid; ++row) {
      for (std::size_t column = 0; column < c.tilt_grid; ++column) {
        const RayTraceResult ray = trace(c.tilt_grid, row, column, c.refractive_index);
        if (!ray.entered) continue;
        ++view_entered;
        view_cos += ray.cos;
        view_leaked += ray.leaked;
      }
    }
    ASSERT_FALSE(report.tilt_views.empty());
    EXPECT_EQ(report.tilt_views[0].cos_brightness, view_cos / static_cast<double>(view_entered));
    EXPECT_EQ(report.tilt_views[0].leakage, view_leaked / static_cast<double>(view_entered));
  }
}

}  // namespace
}  // namespace orvel::optics
