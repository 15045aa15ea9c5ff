// Stones for the transform tests.

#include "authoring/transform/transform_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "geometry/geometry.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring::transform_fixture {

using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;

namespace {

geometry::Vec3 normal_at(FacetSide side, double angle_degrees, double azimuth_degrees) {
  return geometry::facet_normal(side, degrees(angle_degrees), degrees(azimuth_degrees));
}

// Determinant of the matrix with rows x, y and z, expanded along x. It is zero when the three
// vectors lie in one plane.
double det(const geometry::Vec3& x, const geometry::Vec3& y, const geometry::Vec3& z) {
  return x.x * (y.y * z.z - y.z * z.y) - x.y * (y.x * z.z - y.z * z.x) +
         x.z * (y.x * z.y - y.y * z.x);
}

// Where three planes n·x = d meet (Cramer's rule: the columns of the
// normals replaced one at a time by the depths).
geometry::Vec3 meet_of(const geometry::Vec3& a, double da, const geometry::Vec3& b, double db,
                       const geometry::Vec3& c, double dc) {
  // The three normals must not lie in one plane, or d is 0 and the divisions below have no finite
  // answer. Two crown mains at different azimuths and the upright table normal meet this.
  const double d = det(a, b, c);
  return {det({da, a.y, a.z}, {db, b.y, b.z}, {dc, c.y, c.z}) / d,
          det({a.x, da, a.z}, {b.x, db, b.z}, {c.x, dc, c.z}) / d,
          det({a.x, a.y, da}, {b.x, b.y, db}, {c.x, c.y, dc}) / d};
}

using geometry::dot;

}  // namespace

// Girdle of 16 facets at 11.25° + 22.5°k touching the unit circle, 0.02
// thick above and below the girdle line. Every main passes through the
// girdle corner on its azimuth; every half through the girdle edge it
// stands over, so halves steeper than mains show between them. The table
// lies at 70 % of the crown mains' height at the axis, and each star cuts
// 0.02 below the point where two crown mains meet the table.
domain::Design brilliant() {
  const double t = 0.02;
  // A girdle facet is 1 from the axis at its middle and spans 11.25° to each side, so neighbours
  // meet at 1 / cos 11.25° ≈ 1.0196.
  const double corner = 1.0 / std::cos(degrees(11.25));
  const double crown = 34.5, halves = 40.0, pavilion = 40.8, lowers = 42.0, star = 22.0;
  // A plane's depth is its normal dotted with any point on it. For the corner at radius 1.0196 and
  // height 0.02 that gives 1.0196 × sin 34.5° + 0.02 × cos 34.5° ≈ 0.594.
  const double crown_depth = corner * std::sin(degrees(crown)) + t * std::cos(degrees(crown));
  // The mains cross the axis at 0.594 / cos 34.5° ≈ 0.721, which puts the table at about 0.505.
  const double table = 0.7 * crown_depth / std::cos(degrees(crown));
  const geometry::Vec3 up{0.0, 0.0, 1.0};
  const geometry::Vec3 ridge =
      meet_of(normal_at(FacetSide::crown, crown, 0.0), crown_depth,
              normal_at(FacetSide::crown, crown, 45.0), crown_depth, up, table);
  // At full depth the star would only touch the ridge point; the 0.02 makes it cut a real face
  // there. The ridge at 22.5° stands for all eight by symmetry.
  const double star_depth = dot(normal_at(FacetSide::crown, star, 22.5), ridge) - 0.02;
  const auto through_edge = [&](double angle) {
    return std::sin(degrees(angle)) + t * std::cos(degrees(angle));
  };
  const auto through_corner = [&](double angle) {
    return corner * std::sin(degrees(angle)) + t * std::cos(degrees(angle));
  };
  // One notch of the 96 gear is 3.75°, and index 96 is azimuth 0. An orbit from 96 or 6 is its own
  // mirror image and gives 8 facets; one from 3 (11.25°) runs 3, 15, 27 ... and gains the mirrored
  // 9, 21, 33 ..., which makes 16.
  return design_of(
      "brilliant",
      {listed_tier("table", FacetSide::table, 0.0, table, {96}),
       orbit_tier("crown-mains", FacetSide::crown, degrees(crown), crown_depth, 96, 8, true),
       orbit_tier("stars", FacetSide::crown, degrees(star), star_depth, 6, 8, true),
       orbit_tier("upper-halves", FacetSide::crown, degrees(halves), through_edge(halves), 3, 8,
                  true),
       orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 3, 8, true),
       orbit_tier("pavilion-mains", FacetSide::pavilion, degrees(pavilion),
                  through_corner(pavilion), 96, 8, true),
       orbit_tier("lower-halves", FacetSide::pavilion, degrees(lowers), through_edge(lowers), 3, 8,
                  true)});
}

// Crown tiers share one angle, and each depth is the girdle distance times sin 40° plus 0.03, so
// they all meet their girdle facets at one height, 0.03 / cos 40° ≈ 0.039, and the girdle edge
// stays level. The corners at 1.3 do cut: an end (1.4) and a side (1.0) would meet 2.4 × cos 45° ≈
// 1.70 out in that direction.
domain::Design step_cut() {
  return design_of(
      "step",
      {listed_tier("girdle-ends", FacetSide::girdle, degrees(90.0), 1.4, {96, 48}),
       listed_tier("girdle-sides", FacetSide::girdle, degrees(90.0), 1.0, {24, 72}),
       listed_tier("girdle-corners", FacetSide::girdle, degrees(90.0), 1.3, {12, 36, 60, 84}),
       listed_tier("crown-ends", FacetSide::crown, degrees(40.0),
                   1.4 * std::sin(degrees(40.0)) + 0.03, {96, 48}),
       listed_tier("crown-sides", FacetSide::crown, degrees(40.0), std::sin(degrees(40.0)) + 0.03,
                   {24, 72}),
       listed_tier("crown-corners", FacetSide::crown, degrees(40.0),
                   1.3 * std::sin(degrees(40.0)) + 0.03, {12, 36, 60, 84}),
       listed_tier("pavilion-ends", FacetSide::pavilion, degrees(45.0),
                   1.4 * std::sin(degrees(45.0)) + 0.03, {96, 48}),
       listed_tier("pavilion-sides", FacetSide::pavilion, degrees(45.0),
                   std::sin(degrees(45.0)) + 0.03, {24, 72}),
       listed_tier("pavilion-corners", FacetSide::pavilion, degrees(45.0),
                   1.3 * std::sin(degrees(45.0)) + 0.03, {12, 36, 60, 84}),
       listed_tier("table", FacetSide::table, 0.0, 0.45, {96})});
}

domain::Design constructed_brilliant() {
  domain::Design design = brilliant();
  domain::Tier& halves = test_support::tier_by_key(design, "upper-halves");
  const base::TierId crown = test_support::tier_id_for("crown-mains");
  const base::TierId girdle = test_support::tier_id_for("girdle");
  domain::Construction construction;
  construction.kind = domain::ConstructionKind::angle_index_point;
  // The top corner of the girdle between girdle facets 3 and 93, under the
  // crown main at 96.
  construction.points.push_back(domain::MeetPoint{{domain::FacetReference{crown, 96, 96},
                                                   domain::FacetReference{girdle, 3, 96},
                                                   domain::FacetReference{girdle, 93, 96}}});
  // Seen along the azimuth of the half at index 3, the corner is 1.0196 × cos 11.25° = 1 from the
  // axis. A 40° plane through it therefore has the offset brilliant() took from the girdle edge,
  // about 0.658.
  halves.generator.construction = construction;
  Resolution solved = resolve(design, {}, Tolerances{}, nullptr);
  return solved.design;
}

// All draws come from one generator, so adding, removing or moving a draw changes the values after
// it for every seed. Closure is not checked here; the test that uses these stones filters them
// with solid_of().
domain::Design random_stone(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
  // Each fold divides 96, so an orbit steps by whole notches: 24, 16, 12, 8 or 6.
  const std::uint32_t folds[] = {4, 6, 8, 12, 16};
  const auto fold = [&] { return folds[random() % 5]; };

  std::vector<domain::Tier> tiers;
  tiers.push_back(listed_tier("table", FacetSide::table, 0.0, between(0.3, 0.6), {96}));
  tiers.push_back(orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, fold()));
  const int crowns = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < crowns; ++i) {
    const double angle = between(15.0, 50.0);
    tiers.push_back(orbit_tier("crown-" + std::to_string(i), FacetSide::crown, degrees(angle),
                               between(0.55, 1.0), 1 + static_cast<std::uint32_t>(random() % 12),
                               fold(), unit(random) < 0.5));
  }
  const int pavilions = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < pavilions; ++i) {
    const double angle = between(35.0, 60.0);
    tiers.push_back(orbit_tier("pavilion-" + std::to_string(i), FacetSide::pavilion, degrees(angle),
                               between(0.6, 1.0), 1 + static_cast<std::uint32_t>(random() % 12),
                               fold(), unit(random) < 0.5));
  }
  return design_of("random-" + std::to_string(seed), std::move(tiers));
}

std::optional<geometry::Solid> solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) return std::nullopt;
  return std::move(rebuilt.reconstruction.solid);
}

std::optional<geometry::Dimensions> dimensions_of(const domain::Design& design) {
  const std::optional<geometry::Solid> solid = solid_of(design);
  if (!solid) return std::nullopt;
  return geometry::measure(*solid, 1e-9);
}

Transformed applied(const domain::Design& design, const TransformRequest& request,
                    IndexPolicy policy) {
  auto result = transform(design, request, policy, Tolerances{});
  if (!result) {
    // ADD_FAILURE records the refusal without stopping, since a function that returns a value
    // cannot use the ASSERT macros. The test carries on with an empty design, so its later checks
    // may fail as well; this message names the cause.
    ADD_FAILURE() << "refused: " << result.error().front().code.string() << " "
                  << result.error().front().subject;
    return {};
  }
  return std::move(*result);
}

}  // namespace orvel::authoring::transform_fixture
