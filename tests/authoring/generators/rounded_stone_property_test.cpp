// Designs as files write them: the generated families and the built-in
// library with every angle and depth rounded to a few decimals. Rounding
// splits the points where four or more facets meet into clusters of
// corners; every stone that still closes must be one closed surface, and
// its volume must stay within what the rounding can move it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "authoring/generators/generators.hpp"
#include "authoring/library/library.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"
#include "support/scripted_entropy.hpp"
#include "support/solid_shape.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using geometry::Plane;
using geometry::ReconstructionStatus;
using geometry::Vec3;

constexpr double kOneDegree = std::numbers::pi / 180.0;

double written(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// Each plane's mast angle (in degrees) and offset written to `decimals`;
// its azimuth, an index on the gear, is kept.
std::vector<Plane> rounded(std::vector<Plane> planes, int decimals) {
  for (Plane& plane : planes) {
    const Vec3 n = plane.normal;
    const double across = std::hypot(n.x, n.y);
    const double angle = written(std::atan2(across, std::fabs(n.z)) / kOneDegree, decimals) * kOneDegree;
    const double up = n.z < 0.0 ? -1.0 : 1.0;
    const double cx = across > 0.0 ? n.x / across : 1.0;
    const double cy = across > 0.0 ? n.y / across : 0.0;
    plane.normal = {std::sin(angle) * cx, std::sin(angle) * cy, up * std::cos(angle)};
    plane.offset = written(plane.offset, decimals);
  }
  return planes;
}

std::vector<domain::Design> designs() {
  std::vector<domain::Design> all;
  for (const LibraryEntry& entry : builtin_library_entries()) {
    if (entry.design) all.push_back(*entry.design);
  }
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
  const std::uint32_t folds[] = {6, 8, 10, 12, 16};
  for (int draw = 0; draw < 60; ++draw) {
    FamilySpec spec;
    spec.kind = static_cast<FamilyKind>(draw % 5);
    spec.gear = 96;
    spec.radial_fold = folds[static_cast<std::size_t>(draw / 5) % 5];
    spec.length_to_width = between(1.0, 1.8);
    spec.corner_bevel = between(0.1, 0.3);
    spec.outline_bow = between(0.0, 0.2);
    spec.pavilion_steps = 2 + static_cast<std::uint32_t>(draw % 3);
    spec.crown_steps = 1 + static_cast<std::uint32_t>(draw % 2);
    spec.pavilion_angle_degrees = between(36.0, 48.0);
    spec.crown_angle_degrees = between(24.0, 40.0);
    spec.girdle_percent = between(1.5, 5.0);
    spec.table_percent = between(45.0, 62.0);
    base::IdGenerator ids(test_support::ScriptedEntropy{});
    base::Expected<domain::Design> design = generate_family(spec, ids);
    if (design) all.push_back(std::move(*design));
  }
  return all;
}

double surface(const geometry::Solid& solid) {
  double area = 0.0;
  for (const geometry::Face& face : solid.faces) area += face.area;
  return area;
}

TEST(RoundedStones, EveryStoneThatClosesIsOneClosedSurface) {
  const std::vector<domain::Design> all = designs();
  ASSERT_GE(all.size(), 50u);
  const geometry::ReconstructionOptions options = geometry::design_reconstruction_options();
  std::size_t closed = 0;
  std::size_t tried = 0;
  for (std::size_t d = 0; d < all.size(); ++d) {
    const std::vector<Plane> planes = geometry::planes_from_design(all[d]).planes;
    const geometry::Reconstruction exact = geometry::reconstruct(planes, options);
    ASSERT_EQ(exact.status, ReconstructionStatus::closed) << all[d].name;
    EXPECT_EQ(test_support::manifold_fault(*exact.solid), "") << all[d].name;
    const double volume = geometry::volume(*exact.solid);
    const double reach = std::sqrt(3.0) * geometry::farthest_extent(*exact.solid);
    const geometry::Outline outline = geometry::outline(*exact.solid);
    const double size = std::max(outline.length(), reach / std::sqrt(3.0));
    for (const int decimals : {2, 4, 6}) {
      SCOPED_TRACE(all[d].name + " to " + std::to_string(decimals) + " decimals");
      ++tried;
      const geometry::Reconstruction r = geometry::reconstruct(rounded(planes, decimals), options);
      if (r.status != ReconstructionStatus::closed) continue;
      ++closed;
      EXPECT_EQ(test_support::manifold_fault(*r.solid), "");
      // Every plane moves by at most half a unit of the last decimal in
      // offset and as much in angle (in degrees) at the stone's reach, and
      // welding moves corners by at most the merge distance; the volume
      // moves by at most the surface times that, twice over for safety.
      const double unit = 0.5 * std::pow(10.0, -decimals);
      const double moved = unit + reach * unit * kOneDegree + 2e-5 * size * 2.0;
      EXPECT_LE(std::fabs(geometry::volume(*r.solid) - volume), 2.0 * surface(*exact.solid) * moved);
    }
  }
  // Rounding rarely opens a stone: nearly every one still closes.
  EXPECT_GE(closed * 10, tried * 9);
}

}  // namespace
