// Whole analyses with the walking searches against the same analyses with
// the plain scan: equal reports, bit for bit, on the brilliant, on every
// design of the built-in library and on random stones of up to 505 planes,
// with the views, fire and maps on.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "authoring/library/library.hpp"
#include "optics/detail/analysis_search.hpp"
#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace orvel::optics {
namespace {

using Method = detail::StoneWalk::Method;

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

// The walked report equals the scanned one, and the walk did the work.
void expect_same_report(std::span<const Plane> planes, std::span<const Vec3> vertices,
                        const AnalysisConfig& c) {
  detail::SearchCounts walked;
  detail::SearchCounts scanned;
  const OpticalReport walk = detail::analyze_stone(planes, vertices, c, Method::walk, &walked);
  const OpticalReport scan = detail::analyze_stone(planes, vertices, c, Method::scan, &scanned);
  EXPECT_TRUE(walk == scan);
  EXPECT_EQ(walk.cos_brightness, scan.cos_brightness);
  EXPECT_EQ(walk.scintillation, scan.scintillation);
  EXPECT_EQ(walked.searches, scanned.searches);
  EXPECT_EQ(scanned.scans, scanned.searches);
  EXPECT_LT(walked.scans * 50, walked.searches);
  EXPECT_LT(walked.plane_tests, scanned.plane_tests);
  // The public analysis is the walked one.
  EXPECT_TRUE(analyze_stone(planes, vertices, c) == walk);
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

}  // namespace
}  // namespace orvel::optics
