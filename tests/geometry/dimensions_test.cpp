// Tests of a stone's measured size and proportions.
#include "geometry/dimensions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/fixtures.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"
#include "support/design_builder.hpp"

namespace orvel::geometry {
namespace {

using fixture::cube;
using ::testing::ElementsAre;

Solid solid_of(const std::vector<Plane>& planes) {
  const Reconstruction r = reconstruct(planes, design_reconstruction_options());
  EXPECT_EQ(r.status, ReconstructionStatus::closed);
  return r.solid.value_or(Solid{});
}

TEST(Dimensions, Cube) {
  const Solid solid = solid_of(cube());
  const std::optional<Dimensions> d = measure(solid, 1e-9);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->outline, (Outline{2, 2}));
  EXPECT_EQ(d->outline.lw(), 1.0);
  EXPECT_TRUE(d->outline.long_on_zero_line());
  EXPECT_EQ(d->top, 1.0);
  EXPECT_EQ(d->bottom, -1.0);
  // The sides are girdle facets, so both datums sit at the cube's edges.
  EXPECT_EQ(d->crown_datum, 1.0);
  EXPECT_EQ(d->pavilion_datum, -1.0);
  EXPECT_EQ(d->c(), 0.0);
  EXPECT_EQ(d->p(), 0.0);
  EXPECT_EQ(d->g(), 2.0);
  EXPECT_EQ(d->girdle_thinnest, 2.0);
  EXPECT_EQ(d->girdle_thickest, 2.0);
  ASSERT_TRUE(d->table.has_value());
  EXPECT_EQ(*d->table, (TableExtents{2, 2, -1, 1, -1, 1}));
  EXPECT_DOUBLE_EQ(d->volume, 8.0);
  const Vec3 centroid = volume_centroid(solid);
  EXPECT_NEAR(centroid.x, 0.0, 1e-15);
  EXPECT_NEAR(centroid.y, 0.0, 1e-15);
  EXPECT_NEAR(centroid.z, 0.0, 1e-15);

  const Ratios r = ratios(*d);
  EXPECT_EQ(r.lw, 1.0);
  EXPECT_EQ(r.pavilion, 0.0);
  EXPECT_EQ(r.crown, 0.0);
  EXPECT_FALSE(r.pavilion_to_crown.has_value());
  EXPECT_EQ(r.height, 1.0);
  EXPECT_EQ(r.girdle, 1.0);
  EXPECT_DOUBLE_EQ(r.volume, 1.0);
  EXPECT_EQ(r.table, 1.0);
  EXPECT_EQ(r.table_short, 1.0);
}

TEST(Dimensions, ALongStoneAndItsBounds) {
  std::vector<Plane> planes = cube();
  planes[0].offset = 3.0;  // x up to 3
  planes[3].offset = 0.5;  // y down to −0.5
  const Solid solid = solid_of(planes);
  const Outline o = outline(solid);
  EXPECT_EQ(o, (Outline{4, 1.5}));
  EXPECT_EQ(o.length(), 4.0);
  EXPECT_EQ(o.width(), 1.5);
  EXPECT_DOUBLE_EQ(o.lw(), 4.0 / 1.5);
  EXPECT_TRUE(o.long_on_zero_line());
  EXPECT_EQ(bounds_center(solid), (Vec3{1, 0.25, 0}));
  EXPECT_EQ(farthest_extent(solid), 3.0);
  const Vec3 centroid = volume_centroid(solid);
  EXPECT_NEAR(centroid.x, 1.0, 1e-14);
  EXPECT_NEAR(centroid.y, 0.25, 1e-14);
  for (const Face& f : solid.faces) {
    const double expected =
        f.id.find("/pz/") != std::string::npos || f.id.find("/nz/") != std::string::npos ? 6.0
                                                                                         : 0.0;
    EXPECT_NEAR(top_view_area(solid, f), expected, 1e-14) << f.id;
  }
}

// Crown and pavilion mains meeting in a level octagon at z = 0, no girdle.
TEST(Dimensions, AKnifeEdgeGirdleHasNoThickness) {
  using domain::FacetSide;
  using test_support::degrees;
  const double crown = degrees(40);
  const double pavilion = degrees(45);
  const std::vector<std::uint32_t> octagon = {96, 12, 24, 36, 48, 60, 72, 84};
  const domain::Design design = test_support::design_of(
      "knife",
      {test_support::listed_tier("crown", FacetSide::crown, crown, std::sin(crown), octagon),
       test_support::listed_tier("pavilion", FacetSide::pavilion, pavilion, std::sin(pavilion),
                                 octagon)});
  const DesignReconstruction built = reconstruct_design(design);
  ASSERT_EQ(built.reconstruction.status, ReconstructionStatus::closed);
  const std::optional<HalfDatums> datums = half_datums(*built.reconstruction.solid, 1e-9);
  ASSERT_TRUE(datums.has_value());
  // Both datums lie on the level edge line at z = 0, up to rounding.
  EXPECT_NEAR(datums->crown_datum, 0.0, 1e-15);
  EXPECT_NEAR(datums->pavilion_datum, 0.0, 1e-15);
  EXPECT_FALSE(datums->girdle_thinnest.has_value());
  const std::optional<Dimensions> d = measure(*built.reconstruction.solid, 1e-9);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->g(), 0.0);
  EXPECT_FALSE(d->table.has_value());
  // The mains meet in apexes on the axis at ±tan(angle) (offset sin, r = 0).
  EXPECT_NEAR(d->c(), std::tan(crown), 1e-12);
  EXPECT_NEAR(d->p(), std::tan(pavilion), 1e-12);
}

TEST(Dimensions, HeightsWithinTheToleranceOfZeroReadZero) {
  Dimensions d;
  d.outline = {2, 2};
  d.top = 1.0;
  d.bottom = -1.0;
  d.crown_datum = 1.0 - 1e-9;  // within 2e-9 of the top
  d.pavilion_datum = -0.5;
  EXPECT_EQ(d.tolerance(), 2e-9);
  EXPECT_EQ(d.c(), 0.0);
  EXPECT_EQ(d.p(), 0.5);
  EXPECT_EQ(d.g(), 1.5);
  EXPECT_FALSE(ratios(d).pavilion_to_crown.has_value());
  d.crown_datum = 0.5;
  EXPECT_EQ(ratios(d).pavilion_to_crown, 1.0);

  d.outline = {2, 0};  // no width: every ratio 0, no optionals
  d.table = TableExtents{1, 1, 0, 1, 0, 1};
  EXPECT_EQ(ratios(d), Ratios{});
}

TEST(Dimensions, ASolidWithoutVertices) {
  const Solid empty;
  EXPECT_FALSE(measure(empty, 1e-9).has_value());
  EXPECT_FALSE(half_datums(empty, 1e-9).has_value());
  EXPECT_EQ(outline(empty), (Outline{0, 0}));
  EXPECT_EQ(bounds_center(empty), (Vec3{0, 0, 0}));
  EXPECT_EQ(volume_centroid(empty), (Vec3{0, 0, 0}));
  EXPECT_EQ(farthest_extent(empty), 0.0);
  EXPECT_EQ(volume(empty), 0.0);
  EXPECT_EQ(top_view_area(empty, Face{}), 0.0);
}

TEST(Dimensions, CorruptIndexesAreSkippedRatherThanRead) {
  Solid solid = solid_of(cube());
  solid.faces[0].loop.push_back(999);
  solid.triangles[0].corners[1] = 999;
  EXPECT_NO_THROW(measure(solid, 1e-9));
  // Face 0's two edges into the missing corner add nothing: its mean corner
  // and the cube's centre close a pyramid of 1/3 over its last edge.
  EXPECT_DOUBLE_EQ(volume(solid), 8.0 - 1.0 / 3.0);
  EXPECT_EQ(clustered(solid, 0.0).faces.size(), 6u);
}

// A heptagonal prism whose corners are nudged off their faces by up to
// 1e-7, as welding moves a cloud of corners to its mean: the top and bottom
// are 7-corner faces that are no longer flat.
Solid welded_heptagonal_prism() {
  std::vector<Plane> planes;
  for (int k = 0; k < 7; ++k) {
    const double a = 2.0 * std::numbers::pi * k / 7.0 + 0.1;
    planes.push_back(fixture::plane("wall" + std::to_string(k), {std::cos(a), std::sin(a), 0}, 1));
  }
  planes.push_back(fixture::plane("top", {0.05, 0, 1}, 0.6));
  planes.push_back(fixture::plane("bottom", {0, 0, -1}, 0.8));
  Solid solid = solid_of(planes);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> nudge(-1e-7, 1e-7);
  for (Vertex& v : solid.vertices) {
    v.position = {v.position.x + nudge(random), v.position.y + nudge(random),
                  v.position.z + nudge(random)};
  }
  return solid;
}

// The fan of triangles the assembly makes: from each face's first corner.
void fan_from_first_corners(Solid& solid) {
  solid.triangles.clear();
  for (const Face& face : solid.faces) {
    for (std::size_t j = 0; j + 2 < face.loop.size(); ++j) {
      solid.triangles.push_back({{face.loop[0], face.loop[j + 1], face.loop[j + 2]}, face.id});
    }
  }
}

// The volume and its centroid follow the corners alone: new face names
// (which reorder the faces as names sort), another face order and loops
// starting at another corner, each fanned as the assembly fans them.
TEST(Dimensions, VolumeIgnoresFaceNamesOrderAndLoopStarts) {
  const Solid welded = welded_heptagonal_prism();
  ASSERT_EQ(std::count_if(welded.faces.begin(), welded.faces.end(),
                          [](const Face& f) { return f.loop.size() == 7; }),
            2);
  struct Case {
    const char* name;
    bool rename;
    bool reorder;
    bool rotate;
  };
  const double before = volume(welded);
  const Vec3 centroid = volume_centroid(welded);
  ASSERT_GT(before, 1.0);
  for (const Case& c : {Case{"renamed", true, false, false}, Case{"reordered", false, true, false},
                        Case{"loops turned", false, false, true}, Case{"all", true, true, true}}) {
    for (std::size_t turn = 1; turn < 7; ++turn) {
      Solid changed = welded;
      for (std::size_t f = 0; f < changed.faces.size(); ++f) {
        Face& face = changed.faces[f];
        if (c.rename) face.id = std::to_string((f * 5 + turn) % changed.faces.size()) + face.id;
        if (c.rotate) {
          std::rotate(face.loop.begin(), face.loop.begin() + (f + turn) % face.loop.size(),
                      face.loop.end());
        }
      }
      if (c.rename) {
        std::sort(changed.faces.begin(), changed.faces.end(),
                  [](const Face& a, const Face& b) { return a.id < b.id; });
      }
      if (c.reorder) {
        std::rotate(changed.faces.begin(), changed.faces.begin() + turn, changed.faces.end());
        std::reverse(changed.faces.begin(), changed.faces.end());
      }
      fan_from_first_corners(changed);
      ASSERT_NE(changed.triangles, welded.triangles) << c.name << " " << turn;
      EXPECT_LE(std::fabs(volume(changed) - before), 1e-13 * before) << c.name << " " << turn;
      const Vec3 moved = volume_centroid(changed);
      EXPECT_LE(std::fabs(moved.x - centroid.x) + std::fabs(moved.y - centroid.y) +
                    std::fabs(moved.z - centroid.z),
                1e-13)
          << c.name << " " << turn;
    }
  }
}

// The same planes under other tier names, in another order, reconstructed:
// corners welded from near-coincident candidates on 7-corner faces.
TEST(Dimensions, VolumeOfAWeldedStoneIgnoresItsPlanesNames) {
  const auto planes_named = [](const std::string& prefix, bool reversed) {
    std::vector<Plane> planes;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> jitter(-2e-10, 2e-10);
    const Vec3 apex{0.1, -0.2, 1.5};
    for (int k = 0; k < 7; ++k) {
      const double a = 2.0 * std::numbers::pi * k / 7.0;
      const double tilt = 0.6 + 0.01 * (k % 3);
      const Vec3 n{std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt)};
      const std::string name = prefix + "apex" + std::to_string(reversed ? 6 - k : k);
      planes.push_back(fixture::plane(name, n, dot(n, apex) + jitter(random)));
      const double b = a + std::numbers::pi / 7.0;
      const std::string wall = prefix + "wall" + std::to_string(reversed ? 6 - k : k);
      planes.push_back(fixture::plane(wall, {std::cos(b), std::sin(b), 0}, 1.2));
    }
    planes.push_back(fixture::plane(prefix + "floor", {0, 0.02, -1}, 1));
    if (reversed) std::reverse(planes.begin(), planes.end());
    return planes;
  };
  const Solid first = solid_of(planes_named("a", false));
  ASSERT_TRUE(std::any_of(first.faces.begin(), first.faces.end(),
                          [](const Face& f) { return f.loop.size() == 7; }));
  const double before = volume(first);
  ASSERT_GT(before, 1.0);
  for (const auto& [prefix, reversed] : {std::pair{"z", false}, std::pair{"b", true},
                                        std::pair{"m", true}}) {
    const Solid renamed = solid_of(planes_named(prefix, reversed));
    EXPECT_LE(std::fabs(volume(renamed) - before), 1e-13 * before) << prefix;
  }
}

TEST(Dimensions, ClusteringMergesNearbyCorners) {
  Solid solid;
  const auto vertex = [](Vec3 p, std::vector<std::string> planes) {
    return Vertex{.position = p, .planes = std::move(planes)};
  };
  solid.vertices = {vertex({0, 0, 0}, {"b", "c"}), vertex({1e-6, 0, 0}, {"a", "b"}),
                    vertex({0, 1, 0}, {"c"}), vertex({1, 1, 0}, {"d"})};
  solid.faces = {Face{.id = "tri", .loop = {0, 1, 2}, .area = 5.0},
                 Face{.id = "quad", .loop = {0, 1, 3, 2}, .area = 7.0}};
  solid.triangles = {Triangle{.corners = {0, 1, 2}, .face = "tri"},
                     Triangle{.corners = {0, 1, 3}, .face = "quad"},
                     Triangle{.corners = {0, 3, 2}, .face = "quad"}};
  solid.edges = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
  solid.inactive_planes = {"z"};

  const Solid merged = clustered(solid, 1e-5);
  ASSERT_EQ(merged.vertices.size(), 3u);
  EXPECT_EQ(merged.vertices[0].position, (Vec3{0.5e-6, 0, 0}));
  EXPECT_THAT(merged.vertices[0].planes, ElementsAre("a", "b", "c"));
  ASSERT_EQ(merged.faces.size(), 1u);
  EXPECT_EQ(merged.faces[0].id, "quad");
  EXPECT_THAT(merged.faces[0].loop, ElementsAre(0u, 2u, 1u));
  EXPECT_EQ(merged.faces[0].area, 7.0);
  ASSERT_EQ(merged.triangles.size(), 1u);
  EXPECT_EQ(merged.triangles[0].corners, (std::array<std::uint64_t, 3>{0, 2, 1}));
  EXPECT_EQ(merged.edges, (std::vector<Edge>{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_THAT(merged.inactive_planes, ElementsAre("z"));

  // Single linkage: a chain of close points is one group.
  Solid chain;
  for (int i = 0; i < 4; ++i) chain.vertices.push_back(vertex({i * 0.8e-5, 0, 0}, {}));
  EXPECT_EQ(clustered(chain, 1e-5).vertices.size(), 1u);
  EXPECT_EQ(clustered(chain, 0.5e-5).vertices.size(), 4u);
}

// The table is the top facet square to the axis; a top facet tilted by more
// than the table's tolerance (its normal's z below 0.999999999) is a crown
// facet like any other, however slight the tilt.
TEST(Dimensions, ASlightlyTiltedTopFacetIsNoTable) {
  struct Case {
    const char* what;
    double below_one;  // 1 − z of the top facet's unit normal
    bool table;
  };
  const Case cases[] = {
      {"level", 0.0, true},
      {"tilted a fifth of the tolerance", 2e-10, true},
      {"tilted five times the tolerance", 5e-9, false},
      {"tilted a thousand times the tolerance", 1e-6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Plane> planes = cube();
    const double z = 1.0 - c.below_one;
    planes[4] = fixture::plane("pz", {std::sqrt(1.0 - z * z), 0.0, z}, 1.0);
    const std::optional<Dimensions> d = measure(solid_of(planes), 1e-9);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->table.has_value(), c.table);
  }
}

}  // namespace
}  // namespace orvel::geometry
