// The rough mesh's measures and the five parametric crystal habits.
#include "authoring/rough_fit/rough_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvel::authoring {
namespace {

// An axis-aligned box from `low` to `high`, wound outwards.
RoughMesh box_mesh(geometry::Vec3 low, geometry::Vec3 high) {
  RoughMesh mesh;
  for (int i = 0; i < 8; ++i) {
    // Corner i takes high.x when bit 0 is set, high.y for bit 1 and high.z for bit 2; the
    // triangles below rely on that order.
    mesh.vertices.push_back(
        {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
  }
  mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  return mesh;
}

TEST(RoughMesh, Measures) {
  const RoughMesh mesh = box_mesh({-1, -2, -3}, {4, 2, 3});  // 5 x 4 x 6
  EXPECT_NEAR(mesh.volume_mm3(), 120.0, 1e-12);
  EXPECT_GT(signed_volume_sum(mesh), 0.0);
  // 120 mm³ at 2.65 weighs 120 * 2.65 * 0.005 = 1.59 ct.
  EXPECT_NEAR(mesh.weight_carats(2.65), 120.0 * 2.65 * 0.005, 1e-12);
  // A negative gravity is held at zero weight.
  EXPECT_EQ(mesh.weight_carats(-1.0), 0.0);
  // The three lows come first, then the three highs. An empty mesh gives zeros, not the infinities
  // a running minimum might start from.
  EXPECT_EQ(mesh.bounds(), (std::array<double, 6>{-1, -2, -3, 4, 2, 3}));
  EXPECT_EQ(mesh.extent_mm(), (std::array<double, 3>{5, 4, 6}));
  const RoughMesh empty;
  EXPECT_EQ(empty.volume_mm3(), 0.0);
  EXPECT_EQ(empty.bounds(), (std::array<double, 6>{}));
  EXPECT_EQ(empty.extent_mm(), (std::array<double, 3>{}));
}

TEST(RoughMesh, WeightOfAHundredCubicMillimetres) {
  // A box of 100 mm³: 1.325 ct at specific gravity 2.65.
  EXPECT_NEAR(box_mesh({0, 0, 0}, {10, 10, 1}).weight_carats(2.65), 1.325, 1e-12);
}

TEST(RoughMesh, InwardWindingIsTurnedOutwardsKeepingTheVolume) {
  RoughMesh mesh = box_mesh({0, 0, 0}, {2, 2, 2});
  // Reverses every triangle, so the signed sum turns negative while volume_mm3 still reports the
  // size, 8.
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  EXPECT_LT(signed_volume_sum(mesh), 0.0);
  EXPECT_NEAR(mesh.volume_mm3(), 8.0, 1e-12);
  orient_outwards(mesh);
  EXPECT_GT(signed_volume_sum(mesh), 0.0);
  EXPECT_NEAR(mesh.volume_mm3(), 8.0, 1e-12);
}

TEST(RoughMesh, SkipsTrianglesOutsideTheVertexList) {
  RoughMesh mesh = box_mesh({0, 0, 0}, {2, 2, 2});
  // Only indexes 0 to 7 exist. The triangle must be passed over, neither read out of bounds nor
  // allowed to change the volume.
  mesh.triangles.push_back({0, 1, 99});
  EXPECT_NEAR(mesh.volume_mm3(), 8.0, 1e-12);
}

TEST(RoughPresets, CountsSizeAndCentre) {
  struct Case {
    RoughPreset preset;
    const char* name;
    std::size_t vertices, triangles;
  };
  // The counts fit closed surfaces without holes through them: vertices less half the triangles is
  // 2 each time, as in 162 - 160 or 18 - 16.
  const Case cases[] = {
      {RoughPreset::octahedron_crystal, "Octahedron Crystal", 6, 8},
      {RoughPreset::hexagonal_prism, "Hexagonal Prism (Beryl)", 14, 24},
      {RoughPreset::alluvial_pebble, "Alluvial River Pebble", 162, 320},
      {RoughPreset::tabular_slab, "Tabular Sawed Slab", 18, 32},
      {RoughPreset::garnet_dodecahedron, "Garnet Dodecahedron", 14, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoughMesh mesh = generate_rough_preset(c.preset, 12.0);
    EXPECT_EQ(mesh.name, c.name);
    EXPECT_EQ(rough_preset_name(c.preset), c.name);
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    EXPECT_EQ(mesh.triangles.size(), c.triangles);
    const auto extent = mesh.extent_mm();
    // The size asked for is the largest extent of the rough, not the extent along a fixed axis.
    EXPECT_NEAR(std::max({extent[0], extent[1], extent[2]}), 12.0, 1e-12);
    const auto box_mesh = mesh.bounds();
    // Low and high cancel on each axis when the bounding box is centred on the origin.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(box_mesh[axis] + box_mesh[axis + 3], 0.0, 1e-12);
    EXPECT_GT(signed_volume_sum(mesh), 0.0);
    // Closed and consistently wound: every directed edge meets its reverse.
    std::size_t unmatched = 0;
    // An edge a to b needs some triangle that runs b to a. A missing triangle or one wound the
    // wrong way leaves edges unmatched. Comparing all pairs is affordable at 320 triangles or
    // fewer.
    for (const auto& t : mesh.triangles) {
      for (int e = 0; e < 3; ++e) {
        const auto a = t[e];
        const auto b = t[(e + 1) % 3];
        const bool reverse =
            std::any_of(mesh.triangles.begin(), mesh.triangles.end(), [&](const auto& u) {
              for (int f = 0; f < 3; ++f) {
                if (u[f] == b && u[(f + 1) % 3] == a) return true;
              }
              return false;
            });
        if (!reverse) ++unmatched;
      }
    }
    EXPECT_EQ(unmatched, 0u);
  }
}

TEST(RoughPresets, SizeIsClamped) {
  struct Case {
    double asked, made;
  };
  // Sizes are held between 2 and 80 mm: 0.5 and -3 become 2, 500 becomes 80, and 30 passes through
  // unchanged.
  for (const Case c : {Case{0.5, 2.0}, Case{500.0, 80.0}, Case{-3.0, 2.0}, Case{30.0, 30.0}}) {
    const auto extent =
        generate_rough_preset(RoughPreset::garnet_dodecahedron, c.asked).extent_mm();
    EXPECT_NEAR(std::max({extent[0], extent[1], extent[2]}), c.made, 1e-9) << c.asked;
  }
}

TEST(RoughPresets, UnknownPresetIsAnEmptyRough) {
  // The known presets are 0 to 4, so 5 is the first value past them. It gives a mesh with the name
  // "Rough" and no geometry, not an exception.
  const RoughMesh mesh = generate_rough_preset(static_cast<RoughPreset>(5), 12.0);
  EXPECT_EQ(mesh.name, "Rough");
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.triangles.empty());
  EXPECT_EQ(mesh.volume_mm3(), 0.0);
}

}  // namespace
}  // namespace orvel::authoring
