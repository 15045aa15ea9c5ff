// The reference image of the gem preview.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "renderer/gem/gem.hpp"
#include "support/png.hpp"

namespace orvel::renderer::gem {
namespace {

// A diamond cube of side 2 under the studio rig, seen as the conformance
// fixture sees its cube.
SceneSnapshot diamond_cube(std::uint32_t width, std::uint32_t height) {
  SceneSnapshot scene;
  scene.camera.orthographic = true;
  scene.camera.eye = {3.0, 3.0, 2.5};
  scene.camera.ortho_height = 3.6;
  scene.camera.near = 0.01;
  scene.camera.far = 100.0;
  scene.display.width = width;
  scene.display.height = height;
  scene.mode = ViewMode::gem;
  GemPreview gem;
  gem.planes = std::make_shared<std::vector<FacetPlane>>(std::vector<FacetPlane>{
      {{0, 0, -1}, 1.0, "facet.pavilion"}, {{0, 0, 1}, 1.0, "facet.table"},
      {{0, -1, 0}, 1.0, "facet.south"},    {{1, 0, 0}, 1.0, "facet.east"},
      {{0, 1, 0}, 1.0, "facet.north"},     {{-1, 0, 0}, 1.0, "facet.west"}});
  gem.material = preview_material(*find_material("diamond"));
  gem.lighting = LightingModel::studio;
  gem.bounce_cap = 8;
  gem.exposure = 1.0;
  scene.gem = gem;
  return scene;
}

TEST(ReferenceFrame, DiamondCubeIsPinned) {
  const SceneSnapshot scene = diamond_cube(96, 96);
  std::vector<int> entries;
  const ConformanceFrame frame = reference_frame(scene, &entries, {0.0, 0.0});
  ASSERT_EQ(frame.width, 96u);
  ASSERT_EQ(frame.height, 96u);
  ASSERT_EQ(frame.rgba.size(), 96u * 96u * 4u);
  EXPECT_EQ(frame.hash(), hash_frame(frame.rgba));
  // Looked at by eye (diamond-cube.png beside the test binary; a copy is in
  // data/): the hexagon of the three faces toward the viewer on the dark
  // blue-grey backdrop, the table's top corner brightest, the inner
  // reflections as flat grey panels and two green flashes of fire low on the
  // side faces, where the green channel's index lets light out that the red
  // channel's keeps in.
  EXPECT_EQ(frame.hash(), "fnv1a64:bbb7e05cb147db8d");
  EXPECT_TRUE(test_support::write_png(std::filesystem::path(ORVEL_RENDERER_IMAGE_DIR) / "diamond-cube.png",
                                      frame.width, frame.height, frame.rgba));

  // The rays come in through the table (1), the east face (3) and the north
  // face (4), the three faces toward the eye.
  const std::set<int> seen(entries.begin(), entries.end());
  EXPECT_EQ(seen, (std::set<int>{-1, 1, 3, 4}));
  // Every pixel is opaque; a missed pixel shows its row's backdrop.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(frame.rgba[i * 4 + 3], 255);
    if (entries[i] != -1) continue;
    const std::size_t row = i / 96;
    const Vec3 back = backdrop((row + 0.5) / 96.0);
    EXPECT_EQ(frame.rgba[i * 4], static_cast<std::uint8_t>(std::round(back.x * 255.0)));
    EXPECT_EQ(frame.rgba[i * 4 + 2], static_cast<std::uint8_t>(std::round(back.z * 255.0)));
  }
}

TEST(ReferenceFrame, SameSceneSameBytesAndJitterMoves) {
  const SceneSnapshot scene = diamond_cube(40, 30);
  const ConformanceFrame a = reference_frame(scene, nullptr, {0.0, 0.0});
  const ConformanceFrame b = reference_frame(scene, nullptr, {0.0, 0.0});
  EXPECT_EQ(a, b);
  const ConformanceFrame moved = reference_frame(scene, nullptr, sample_jitter(3));
  EXPECT_NE(moved.hash(), a.hash());
}

TEST(ReferenceFrame, CameraLookingAwayShowsOnlyTheBackdrop) {
  SceneSnapshot scene = diamond_cube(12, 8);
  scene.camera.target = {6.0, 6.0, 5.0};  // away from the cube
  std::vector<int> entries(3, 7);
  const ConformanceFrame frame = reference_frame(scene, &entries, {0.0, 0.0});
  ASSERT_EQ(entries.size(), 96u);
  for (const int e : entries) EXPECT_EQ(e, -1);
  for (std::uint32_t y = 0; y < 8; ++y) {
    const Vec3 back = backdrop((y + 0.5) / 8.0);
    const std::uint8_t expected[4] = {static_cast<std::uint8_t>(std::round(back.x * 255.0)),
                                      static_cast<std::uint8_t>(std::round(back.y * 255.0)),
                                      static_cast<std::uint8_t>(std::round(back.z * 255.0)), 255};
    for (std::uint32_t x = 0; x < 12; ++x) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(frame.rgba[(y * 12 + x) * 4 + k], expected[k]);
    }
  }
}

TEST(ReferenceFrame, RefusesAFrameWhoseSizeWrapsRound) {
  SceneSnapshot scene = diamond_cube(0xffffffffu, 0xffffffffu);
  EXPECT_THROW(reference_frame(scene, nullptr, {0.0, 0.0}), std::length_error);
}

TEST(ReferenceFrame, TintedStoneDarkensItsAbsorbedChannels) {
  SceneSnapshot clear = diamond_cube(24, 24);
  SceneSnapshot ruby = clear;
  ruby.gem->material = preview_material(*find_material("ruby"));
  ruby.gem->material.refractive_index = clear.gem->material.refractive_index;
  ruby.gem->material.dispersion = clear.gem->material.dispersion;
  ruby.gem->material.path_scale = 0.5;
  std::vector<int> entries;
  const ConformanceFrame white = reference_frame(clear, &entries, {0.0, 0.0});
  const ConformanceFrame red = reference_frame(ruby, nullptr, {0.0, 0.0});
  long green_white = 0, green_red = 0, red_white = 0, red_red = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == -1) continue;
    red_white += white.rgba[i * 4];
    red_red += red.rgba[i * 4];
    green_white += white.rgba[i * 4 + 1];
    green_red += red.rgba[i * 4 + 1];
  }
  EXPECT_LT(green_red, green_white);
  EXPECT_GT(static_cast<double>(red_red) / red_white, static_cast<double>(green_red) / green_white);
}

}  // namespace
}  // namespace orvel::renderer::gem
