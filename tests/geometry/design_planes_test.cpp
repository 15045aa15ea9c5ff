// Tests of the facet half-spaces of a design.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "support/design_builder.hpp"

namespace orvel::geometry {
namespace {

using domain::FacetSide;
using test_support::degrees;
using test_support::listed_tier;
using test_support::orbit_tier;

constexpr double pi = std::numbers::pi;

TEST(DesignPlanes, FacetNormals) {
  struct Case {
    FacetSide side;
    double angle;
    double azimuth;
    Vec3 expected;
  };
  const double s = std::sin(pi / 4);
  const double c = std::cos(pi / 4);
  const std::vector<Case> cases = {
      {FacetSide::crown, 0.0, 1.234, {0, 0, 1}},
      {FacetSide::table, 0.0, 0.0, {0, 0, 1}},
      {FacetSide::pavilion, 0.0, 2.0, {0, 0, -1}},
      {FacetSide::culet, 0.0, 0.0, {0, 0, -1}},
      // cos(π/2) and sin(π)·… are rounding residues below 1e-15.
      {FacetSide::girdle, pi / 2, 0.0, {1, 0, 0}},
      {FacetSide::girdle, pi / 2, pi, {-1, 0, 0}},
      {FacetSide::crown, pi / 4, pi / 2, {0, s, c}},
      {FacetSide::pavilion, pi / 4, pi / 2, {0, s, -c}},
  };
  for (const Case& k : cases) {
    const Vec3 n = facet_normal(k.side, k.angle, k.azimuth);
    EXPECT_EQ(n, k.expected) << domain::side_name(k.side) << " " << k.angle << " " << k.azimuth;
  }
  EXPECT_FALSE(std::signbit(facet_normal(FacetSide::pavilion, pi / 2, 0.0).z));
}

TEST(DesignPlanes, SameNormal) {
  const TolerancePolicy policy = TolerancePolicy::version_1();
  EXPECT_TRUE(same_normal({0, 0, 1}, {0, 0, 1}, policy));
  EXPECT_TRUE(same_normal({0, 0, 1}, {1e-15, 0, 1}, policy));
  EXPECT_FALSE(same_normal({0, 0, 1}, {1e-13, 0, 1}, policy));
  EXPECT_FALSE(same_normal({0, 0, 1}, {0, 0, -1}, policy));
  EXPECT_FALSE(same_normal({0, 0, 1}, {1e-17, 0, -1}, policy));
}

TEST(DesignPlanes, CubePlanesAndCubeFaces) {
  const std::vector<Plane> planes = cube_planes(2.0, "gemcad-block");
  ASSERT_EQ(planes.size(), 6u);
  const std::vector<std::string> words = {"+x", "-x", "+y", "-y", "+z", "-z"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(planes[i].id.to_string(), "gemcad-block/cube/" + words[i] + "/face");
    EXPECT_EQ(planes[i].id.ordinal, 0u);
    EXPECT_EQ(planes[i].id.design_id, base::DesignId{});
    EXPECT_EQ(planes[i].offset, 2.0);
    EXPECT_TRUE(cube_face(planes[i].id.to_string(), "gemcad-block"));
  }
  EXPECT_EQ(planes[0].normal, (Vec3{1, 0, 0}));
  EXPECT_EQ(planes[5].normal, (Vec3{0, 0, -1}));

  const Reconstruction r = reconstruct(planes, design_reconstruction_options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_EQ(outline(*r.solid).x_extent, 4.0);
  EXPECT_DOUBLE_EQ(volume(*r.solid), 64.0);

  EXPECT_FALSE(cube_face("gemcad-block/cube", "gemcad-block"));
  EXPECT_FALSE(cube_face("gemcad-block", "gemcad-block"));
  EXPECT_TRUE(cube_face("gemcad-block/cube/", "gemcad-block"));
  EXPECT_FALSE(cube_face("other/cube/+x/face", "gemcad-block"));
}

TEST(DesignPlanes, PlanesFollowTheExpansionSortedByIdText) {
  // Tiers out of key order: the planes still come sorted by id text.
  const domain::Design design = test_support::design_of(
      "d", {listed_tier("table", FacetSide::table, 0.0, 0.5, {96}),
            orbit_tier("crown", FacetSide::crown, degrees(40), 1.0, 96, 4)});
  const PlaneExpansion expansion = planes_from_design(design);
  ASSERT_EQ(expansion.planes.size(), 5u);
  EXPECT_TRUE(expansion.diagnostics.empty());
  for (std::size_t i = 1; i < expansion.planes.size(); ++i) {
    EXPECT_LT(expansion.planes[i - 1].id.to_string(), expansion.planes[i].id.to_string());
  }
  EXPECT_EQ(expansion.planes[0].id.to_string(), "d/crown/crown-generator/index-024");
  EXPECT_EQ(expansion.planes[0].normal, facet_normal(FacetSide::crown, degrees(40), pi / 2));
  EXPECT_EQ(expansion.planes[4].id.tier_key, "table");
  EXPECT_EQ(expansion.planes[4].offset, 0.5);
}

TEST(DesignPlanes, AnExpansionErrorLeavesTheDesignUnreconstructed) {
  // Fold 5 does not divide the 96 gear.
  domain::Design design = test_support::round_design();
  design.tiers.push_back(orbit_tier("odd", FacetSide::crown, degrees(30), 1.0, 96, 5));
  const DesignReconstruction result = reconstruct_design(design);
  EXPECT_FALSE(result.expansion.planes.empty());
  ASSERT_FALSE(result.expansion.diagnostics.empty());
  const Reconstruction& r = result.reconstruction;
  EXPECT_EQ(r.status, ReconstructionStatus::invalid_input);
  EXPECT_FALSE(r.solid.has_value());
  EXPECT_EQ(r.diagnostics, result.expansion.diagnostics);
  EXPECT_TRUE(r.diagnostics[0].code == "inexact_radial_symmetry_on_gear");
  EXPECT_EQ(r.algorithm, "orvel-incremental-halfspace-v1");
  EXPECT_EQ(r.tolerance_policy, "");
  EXPECT_EQ(r.predicate_backend, "");
}

// The round stone of the test support: 16 pavilion mains at 41° and 16 crown
// mains at 35° on the azimuths 11.25° + k·22.5°, a 16-sided girdle of
// apothem 1 on the azimuths k·22.5°, and a table at 0.6. A girdle corner
// lies at radius 1/cos 11.25° on a main's centre line, so the mains meet the
// girdle lowest (crown) and highest (pavilion) there; at a girdle facet's
// middle they meet it at radius cos 11.25°.
TEST(DesignPlanes, RoundStoneMeasuresAsComputedByHand) {
  const DesignReconstruction result = reconstruct_design(test_support::round_design());
  ASSERT_EQ(result.reconstruction.status, ReconstructionStatus::closed);
  const Solid& solid = *result.reconstruction.solid;
  EXPECT_EQ(solid.faces.size(), 16u + 16u + 16u + 1u);
  EXPECT_TRUE(solid.inactive_planes.empty());

  const double crown = degrees(35);
  const double pavilion = degrees(41);
  const double half_step = degrees(11.25);
  const double corner = 1.0 / std::cos(half_step);
  const double middle = std::cos(half_step);
  const double crown_datum = (1.0 - std::sin(crown) * corner) / std::cos(crown);
  const double pavilion_datum = (std::sin(pavilion) * corner - 1.0) / std::cos(pavilion);
  const double culet = -1.0 / std::cos(pavilion);

  const std::optional<Dimensions> d = measure(solid, 1e-9);
  ASSERT_TRUE(d.has_value());
  EXPECT_NEAR(d->top, 0.6, 1e-12);
  EXPECT_NEAR(d->bottom, culet, 1e-12);
  EXPECT_NEAR(d->crown_datum, crown_datum, 1e-12);
  EXPECT_NEAR(d->pavilion_datum, pavilion_datum, 1e-12);
  EXPECT_NEAR(d->c(), 0.6 - crown_datum, 1e-12);
  EXPECT_NEAR(d->p(), std::tan(pavilion) * corner, 1e-12);
  EXPECT_NEAR(d->g(), crown_datum - pavilion_datum, 1e-12);
  EXPECT_NEAR(*d->girdle_thinnest, crown_datum - pavilion_datum, 1e-12);
  const double thickest = (1.0 - std::sin(crown) * middle) / std::cos(crown) -
                          (std::sin(pavilion) * middle - 1.0) / std::cos(pavilion);
  EXPECT_NEAR(*d->girdle_thickest, thickest, 1e-12);
  EXPECT_NEAR(d->outline.x_extent, 2.0, 1e-12);
  EXPECT_NEAR(d->outline.y_extent, 2.0, 1e-12);
  ASSERT_TRUE(d->table.has_value());
  // The table is a 16-gon cut by the crown mains at z = 0.6, its corners on
  // the girdle's azimuths (0° and 90° among them).
  const double table_apothem = (1.0 - std::cos(crown) * 0.6) / std::sin(crown);
  EXPECT_NEAR(d->table->x_extent, 2.0 * table_apothem / std::cos(half_step), 1e-12);
  EXPECT_NEAR(d->table->t(), d->table->u(), 1e-12);
}

// An octagonal step cut: eight girdle facets of apothem 1 on the azimuths
// k·45°, two crown steps and two pavilion steps on the same azimuths, and a
// table. Steps on the girdle's azimuths meet it in level lines, so the
// girdle is equally thick everywhere.
TEST(DesignPlanes, OctagonalStepCutMeasuresAsComputedByHand) {
  const std::vector<std::uint32_t> octagon = {96, 12, 24, 36, 48, 60, 72, 84};
  const domain::Design design = test_support::design_of(
      "step", {listed_tier("girdle", FacetSide::girdle, degrees(90), 1.0, octagon),
               listed_tier("crown-1", FacetSide::crown, degrees(60), 1.0, octagon),
               listed_tier("crown-2", FacetSide::crown, degrees(40), 0.9, octagon),
               listed_tier("table", FacetSide::table, 0.0, 0.5, {96}),
               listed_tier("pavilion-1", FacetSide::pavilion, degrees(75), 1.0, octagon),
               listed_tier("pavilion-2", FacetSide::pavilion, degrees(45), 0.9, octagon)});
  const DesignReconstruction result = reconstruct_design(design);
  ASSERT_EQ(result.reconstruction.status, ReconstructionStatus::closed);
  const Solid& solid = *result.reconstruction.solid;
  EXPECT_EQ(solid.faces.size(), 8u * 5u + 1u);
  // Eight facets meet in the culet and three at each table corner; the
  // steps share the girdle's azimuths, so every other corner joins four.
  std::map<std::size_t, int> corners_by_planes;
  for (const Vertex& v : solid.vertices) ++corners_by_planes[v.planes.size()];
  EXPECT_EQ(corners_by_planes, (std::map<std::size_t, int>{{3, 8}, {4, 32}, {8, 1}}));

  const double crown_datum = (1.0 - std::sin(degrees(60))) / std::cos(degrees(60));
  const double pavilion_datum = -(1.0 - std::sin(degrees(75))) / std::cos(degrees(75));
  const double culet = -0.9 / std::cos(degrees(45));
  const double table_apothem = (0.9 - std::cos(degrees(40)) * 0.5) / std::sin(degrees(40));

  const std::optional<Dimensions> d = measure(solid, 1e-9);
  ASSERT_TRUE(d.has_value());
  EXPECT_NEAR(d->c(), 0.5 - crown_datum, 1e-12);
  EXPECT_NEAR(d->p(), pavilion_datum - culet, 1e-12);
  EXPECT_NEAR(d->g(), crown_datum - pavilion_datum, 1e-12);
  EXPECT_NEAR(*d->girdle_thinnest, crown_datum - pavilion_datum, 1e-12);
  EXPECT_NEAR(*d->girdle_thickest, crown_datum - pavilion_datum, 1e-12);
  EXPECT_NEAR(d->outline.width(), 2.0, 1e-12);
  EXPECT_NEAR(d->outline.lw(), 1.0, 1e-12);
  ASSERT_TRUE(d->table.has_value());
  EXPECT_NEAR(d->table->x_extent, 2.0 * table_apothem, 1e-12);
  EXPECT_NEAR(d->table->y_extent, 2.0 * table_apothem, 1e-12);
  // The octagon of apothem a has area 8 a² tan 22.5°.
  double table_area = 0.0;
  for (const Face& f : solid.faces) {
    if (f.id.find("/table/") != std::string::npos) table_area = f.area;
  }
  EXPECT_NEAR(table_area, 8.0 * table_apothem * table_apothem * std::tan(degrees(22.5)), 1e-12);
}

}  // namespace
}  // namespace orvel::geometry
