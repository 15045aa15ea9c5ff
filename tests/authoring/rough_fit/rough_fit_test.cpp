// Fitting a stone into a rough: the signed clearance (through the triangle
// index, checked against the plain sum over every triangle), the judged
// fit, the search for the heaviest placement and the rough seen from the
// stone.
#include "authoring/rough_fit/rough_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "authoring/rough_fit/detail/prepared_stone.hpp"
#include "authoring/rough_fit/detail/triangle_index.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {
namespace {

using geometry::Vec3;

// An axis-aligned box from `low` to `high`, wound outwards.
RoughMesh box(Vec3 low, Vec3 high) {
  RoughMesh mesh;
  // The bits of i pick each corner: bit 0 chooses x, bit 1 y and bit 2 z, so corner 5 is (high.x,
  // low.y, high.z). The triangle table below depends on this numbering.
  for (int i = 0; i < 8; ++i) {
    mesh.vertices.push_back(
        {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
  }
  // Two triangles to a face, in the order -z, +z, -y, +y, -x, +x. The corner order within each one
  // makes its normal point out of the box; {0, 2, 1} runs along y and then x, which gives -z.
  mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  return mesh;
}

// The solid of the cube of side 2 about the origin.
geometry::Solid cube_stone() {
  auto built = geometry::reconstruct(geometry::cube_planes(1.0, "stone"),
                                     geometry::design_reconstruction_options());
  // Throws because the ASSERT macros only work in functions returning void; GoogleTest reports the
  // exception as a failure of the calling test.
  if (!built.solid) throw std::runtime_error("cube does not close");
  return *built.solid;
}

TEST(RoughClearance, CubeInsideOutsideAndInwardWinding) {
  const RoughMesh cube = box({-1, -1, -1}, {1, 1, 1});
  EXPECT_NEAR(rough_signed_clearance_mm(cube, {0, 0, 0}), 1.0, 1e-15);
  EXPECT_NEAR(rough_signed_clearance_mm(cube, {2, 0, 0}), -1.0, 1e-15);
  // The nearest face is z = -1, 0.1 away; the faces x = 1 and y = 1 are 0.5 and 0.8 away. Positive
  // means inside.
  EXPECT_NEAR(rough_signed_clearance_mm(cube, {0.5, 0.2, -0.9}), 0.1, 1e-15);
  RoughMesh inward = cube;
  // Swapping two corners reverses a triangle's winding. The distance to the surface stays 1, but
  // the sign turns, so the centre of an inward-wound cube counts as outside.
  for (auto& t : inward.triangles) std::swap(t[1], t[2]);
  EXPECT_NEAR(rough_signed_clearance_mm(inward, {0, 0, 0}), -1.0, 1e-15);
  EXPECT_NEAR(detail::brute_signed_clearance(inward, {0, 0, 0}), -1.0, 1e-15);
  // With no triangle to measure against the result is exactly -1e9, whether the vertices are
  // missing too or, as below, still there.
  EXPECT_EQ(rough_signed_clearance_mm(RoughMesh{}, {0, 0, 0}), -1e9);
  RoughMesh no_triangles = cube;
  no_triangles.triangles.clear();
  EXPECT_EQ(rough_signed_clearance_mm(no_triangles, {0, 0, 0}), -1e9);
}

TEST(RoughClearance, IndexAgreesWithTheSumOverEveryTriangle) {
  std::vector<RoughMesh> roughs;
  for (std::uint32_t p = 0; p < 5; ++p) {
    roughs.push_back(generate_rough_preset(static_cast<RoughPreset>(p), 10.0));
  }
  RoughMesh holed = roughs[2];  // an open pebble: the winding sum decides
  holed.triangles.pop_back();
  roughs.push_back(holed);
  RoughMesh flipped = roughs[0];  // one face wound the wrong way
  std::swap(flipped.triangles[3][1], flipped.triangles[3][2]);
  roughs.push_back(flipped);
  // The fixed seed repeats the same points from run to run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261213);
  // A rough of size 10 reaches at most 5 from its centre, so a range of 7 puts points both inside
  // and outside it.
  std::uniform_real_distribution<double> coordinate(-7.0, 7.0);
  for (const RoughMesh& rough : roughs) {
    SCOPED_TRACE(rough.name);
    const detail::TriangleIndex index(rough);
    std::vector<Vec3> points{{0, 0, 0}};
    for (const Vec3 v : rough.vertices) points.push_back(v);  // on the surface
    for (int i = 0; i < 300; ++i) {
      points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    }
    for (const Vec3 p : points) {
      const double expected = detail::brute_signed_clearance(rough, p);
      // Compared exactly, with no tolerance: the index must return the very number the plain sum
      // gives, on the surface and for the holed and flipped meshes too.
      EXPECT_EQ(index.signed_clearance(p), expected) << p.x << " " << p.y << " " << p.z;
      for (const double margin : {0.0, 0.15, 1.0}) {
        // The margin is inclusive: a clearance equal to it still keeps it, which matters at margin
        // 0 for points lying on the surface.
        EXPECT_EQ(index.keeps_clearance(p, margin), expected >= margin);
      }
    }
  }
}

TEST(RoughFit, NotEvaluatedWithoutInputs) {
  const RoughMesh rough = box({-5, -5, -5}, {5, 5, 5});
  const geometry::Solid stone = cube_stone();
  RoughPlacement placement;
  // An input that cannot be judged gives a wholly default evaluation, so comparing the entire
  // struct also shows that no field was partly filled in. The three cases are an empty rough, an
  // empty stone and a zero width.
  EXPECT_EQ(evaluate_rough_fit(RoughMesh{}, stone, placement, 3.5), RoughFitEvaluation{});
  EXPECT_EQ(evaluate_rough_fit(rough, geometry::Solid{}, placement, 3.5), RoughFitEvaluation{});
  placement.width_mm = 0.0;
  EXPECT_EQ(evaluate_rough_fit(rough, stone, placement, 3.5), RoughFitEvaluation{});
}

TEST(RoughFit, InsideButShortOfTheMargin) {
  const RoughMesh rough = box({-5, -5, -5}, {5, 5, 5});
  RoughPlacement placement;
  placement.width_mm = 9.0;  // half 4.5: every corner 0.5 from a face
  placement.clearance_mm = 0.8;
  const RoughFitEvaluation fit = evaluate_rough_fit(rough, cube_stone(), placement, 3.5);
  EXPECT_TRUE(fit.evaluated);
  // Inside and clear are separate verdicts: 0.5 mm is a positive clearance, so the stone is
  // inside, but it is below the 0.8 mm asked for. The shortfall is the difference, 0.3.
  EXPECT_TRUE(fit.inside);
  EXPECT_FALSE(fit.clear);
  EXPECT_NEAR(fit.min_clearance_mm, 0.5, 1e-12);
  EXPECT_NEAR(fit.shortfall_mm, 0.3, 1e-12);
  EXPECT_EQ(fit.vertices_below_clearance, 8u);
  EXPECT_EQ(fit.vertex_clear, std::vector<bool>(8, false));
  EXPECT_EQ(fit.vertex_inside, std::vector<bool>(8, true)) << "short of the margin, yet inside the rough";
  EXPECT_EQ(fit.placed_vertices.size(), 8u);
  EXPECT_NEAR(fit.rough_volume_mm3, 1000.0, 1e-9);
  EXPECT_NEAR(fit.stone_volume_mm3, 729.0, 1e-9);
  // One cubic millimetre at specific gravity 1 weighs 0.001 g, and a carat is 0.2 g, hence the
  // factor 0.005. The stone comes to 729 * 3.5 * 0.005 = 12.7575 ct and the rough to 17.5 ct.
  EXPECT_NEAR(fit.stone_carats, 729.0 * 3.5 * 0.005, 1e-9);
  EXPECT_NEAR(fit.rough_carats, 1000.0 * 3.5 * 0.005, 1e-9);
  EXPECT_NEAR(fit.yield_percent, 72.9, 1e-9);
  EXPECT_NEAR(fit.stone_length_mm, 9.0, 1e-12);
  EXPECT_NEAR(fit.stone_depth_mm, 9.0, 1e-12);
}

TEST(RoughFit, DoublingTheWidthScalesVolumeAndDimensions) {
  const RoughMesh rough = box({-5, -5, -5}, {5, 5, 5});
  RoughPlacement placement;
  placement.width_mm = 2.0;
  placement.yaw_degrees = 30.0;
  const RoughFitEvaluation small = evaluate_rough_fit(rough, cube_stone(), placement, 2.65);
  placement.width_mm = 4.0;
  const RoughFitEvaluation large = evaluate_rough_fit(rough, cube_stone(), placement, 2.65);
  // The cube grows from 2 mm to 4 mm, so its volume goes from 8 to 64 mm³: lengths scale by 2,
  // volume and weight by 2 cubed.
  EXPECT_NEAR(large.stone_volume_mm3, 8.0 * small.stone_volume_mm3, 1e-9);
  EXPECT_NEAR(large.stone_carats, 8.0 * small.stone_carats, 1e-9);
  EXPECT_NEAR(large.stone_width_mm, 2.0 * small.stone_width_mm, 1e-12);
  EXPECT_NEAR(large.stone_length_mm, 2.0 * small.stone_length_mm, 1e-12);
  EXPECT_NEAR(large.stone_depth_mm, 2.0 * small.stone_depth_mm, 1e-12);
  // At 4 mm wide a corner lies 2 * sqrt(3), about 3.46 mm, from the centre, so at least 1.5 mm is
  // left to every wall however the cube is turned.
  EXPECT_TRUE(large.clear);
  EXPECT_EQ(large.vertices_below_clearance, 0u);
}

// A box 2 wide, 3 long and 1 deep (L/W 1.5), placed 4 mm wide: 6 mm long
// and 2 mm deep, 48 mm³, whichever way it is turned.
TEST(RoughFit, ANonRoundStoneIsReportedLongerThanItsWidthByItsRatio) {
  std::vector<geometry::Plane> planes = geometry::cube_planes(1.0, "stone");
  // The offsets are distances from the origin, so they are half the box's size along each axis.
  // Width 2 placed at 4 mm scales everything by 2.
  planes[2].offset = 1.5;  // +y
  planes[3].offset = 1.5;  // -y
  planes[4].offset = 0.5;  // +z
  planes[5].offset = 0.5;  // -z
  auto built = geometry::reconstruct(planes, geometry::design_reconstruction_options());
  ASSERT_TRUE(built.solid);
  const RoughMesh rough = box({-10, -10, -10}, {10, 10, 10});
  // A quarter turn would swap length and width if they were measured along the rough's axes. Equal
  // results at all three angles show they belong to the stone itself.
  for (const double yaw : {0.0, 90.0, 30.0}) {
    SCOPED_TRACE(yaw);
    RoughPlacement placement;
    placement.width_mm = 4.0;
    placement.yaw_degrees = yaw;
    const RoughFitEvaluation fit = evaluate_rough_fit(rough, *built.solid, placement, 1.0);
    EXPECT_NEAR(fit.stone_width_mm, 4.0, 1e-12);
    EXPECT_NEAR(fit.stone_length_mm, 6.0, 1e-12);
    EXPECT_NEAR(fit.stone_depth_mm, 2.0, 1e-12);
    EXPECT_NEAR(fit.stone_volume_mm3, 48.0, 1e-9);
  }
}

TEST(RoughFit, FlatRoughAndNegativeGravity) {
  // Two triangles back to back enclose nothing.
  RoughMesh flat;
  flat.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  flat.triangles = {{0, 1, 2}, {0, 2, 1}};
  RoughPlacement placement;
  placement.width_mm = 1.0;
  // The negative gravity must give weights of 0, not negative ones.
  const RoughFitEvaluation fit = evaluate_rough_fit(flat, cube_stone(), placement, -2.0);
  EXPECT_TRUE(fit.evaluated);
  // The rough's volume is 0 here, so a plain ratio would divide by zero; the yield is reported as
  // 0 instead.
  EXPECT_EQ(fit.yield_percent, 0.0);
  EXPECT_EQ(fit.stone_carats, 0.0);
  EXPECT_EQ(fit.rough_carats, 0.0);
  EXPECT_FALSE(fit.inside);
}

TEST(AutoFit, CubeInACubeFindsTheLargestWidth) {
  const RoughMesh rough = box({-5, -5, -5}, {5, 5, 5});
  // The largest possible width is 10 mm less 0.15 mm on both sides, 9.7 mm.
  const AutoFitResult fit = auto_fit_max_carat(rough, cube_stone(), 0.15, 3.5);
  // Bisection from 11 mm: the largest fitting width 9.7 bracketed from below
  // to 9.699859619140625 (worked out step by step), less 0.002.
  EXPECT_DOUBLE_EQ(fit.placement.width_mm, 9.697859619140624);
  EXPECT_EQ(fit.placement.offset, (Vec3{0, 0, 0}));
  EXPECT_EQ(fit.placement.yaw_degrees, 0.0);
  EXPECT_EQ(fit.placement.pitch_degrees, 0.0);
  EXPECT_EQ(fit.placement.roll_degrees, 0.0);
  EXPECT_EQ(fit.placement.clearance_mm, 0.15);
  EXPECT_TRUE(fit.evaluation.clear);
  // No tolerance is needed: at the width found, half the stone is about 4.8489 mm, which leaves
  // about 0.1511 mm to each wall.
  EXPECT_GE(fit.evaluation.min_clearance_mm, 0.15);
}

TEST(AutoFit, AShiftedRoughMovesThePlacement) {
  // Still 10 mm along x, but centred at (-3.7 + 6.3) / 2 = 1.3, so the same width must be found
  // with the offset moved there.
  const RoughMesh rough = box({-3.7, -5, -5}, {6.3, 5, 5});
  const AutoFitResult fit = auto_fit_max_carat(rough, cube_stone(), 0.15, 3.5);
  EXPECT_NEAR(fit.placement.offset.x, 1.3, 1e-9);
  EXPECT_NEAR(fit.placement.offset.y, 0.0, 1e-12);
  EXPECT_NEAR(fit.placement.offset.z, 0.0, 1e-12);
  EXPECT_NEAR(fit.placement.width_mm, 9.697859619140624, 1e-9);
  EXPECT_TRUE(fit.evaluation.clear);
}

TEST(AutoFit, NegativeClearanceWorksAsZeroAndWidthStaysInItsBounds) {
  const RoughMesh rough = generate_rough_preset(RoughPreset::octahedron_crystal, 12.0);
  const AutoFitResult fit = auto_fit_max_carat(rough, cube_stone(), -1.0, 3.5);
  EXPECT_EQ(fit.placement.clearance_mm, 0.0);
  EXPECT_TRUE(fit.evaluation.evaluated);
  EXPECT_GE(fit.evaluation.min_clearance_mm, 0.0);
  EXPECT_GE(fit.placement.width_mm, 0.1);
  // The upper bound works out at 26.398 mm: 2 * 1.1 * 12 less the 0.002 taken off after the
  // search.
  EXPECT_LE(fit.placement.width_mm, 2.0 * 1.1 * 12.0 - 0.002);
  // Empty inputs give the default placement, not evaluated.
  const AutoFitResult none = auto_fit_max_carat(RoughMesh{}, cube_stone(), 0.2, 3.5);
  // The default width of 6 mm is kept, yet the requested clearance is still carried into the
  // placement.
  EXPECT_FALSE(none.evaluation.evaluated);
  EXPECT_EQ(none.placement.width_mm, 6.0);
  EXPECT_EQ(none.placement.clearance_mm, 0.2);
}

TEST(AutoFit, StoneThatFitsNowhereEndsAtTheSmallestWidth) {
  // A rough thinner than twice the margin holds no stone at all.
  const RoughMesh rough = box({-5, -5, -0.1}, {5, 5, 0.1});
  const AutoFitResult fit = auto_fit_max_carat(rough, cube_stone(), 0.15, 3.5);
  // At 0.1 mm wide the cube has 0.05 mm left to the top and bottom, short of 0.15. The result is
  // the exact lower bound, without the 0.002 deduction, and it is still evaluated so that a caller
  // can see it is not clear.
  EXPECT_EQ(fit.placement.width_mm, 0.1);
  EXPECT_TRUE(fit.evaluation.evaluated);
  EXPECT_FALSE(fit.evaluation.clear);
}

TEST(RoughInStoneSpace, IsTheExactInverseOfThePlacement) {
  const RoughMesh rough = generate_rough_preset(RoughPreset::hexagonal_prism, 14.0);
  const geometry::Solid stone = cube_stone();
  RoughPlacement placement;
  placement.offset = {0.4, -0.3, 1.1};
  placement.yaw_degrees = 33.0;
  placement.pitch_degrees = -12.0;
  placement.roll_degrees = 71.0;
  placement.width_mm = 5.0;
  const std::vector<Vec3> mapped = rough_in_stone_model_space(rough, stone, placement);
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(mapped.size(), rough.vertices.size());
  const detail::PreparedStone prepared = detail::prepare_stone(stone);
  // These angles, like the width 5.0 and the offsets in the loop, repeat the placement above and
  // must change together with it.
  const auto r = detail::rotation(33.0, -12.0, 71.0);
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    // Replays the placement forwards: take the stone's centre away, then scale from model width to
    // 5 mm.
    const Vec3 v{(mapped[i].x - prepared.centre.x) / prepared.width * 5.0,
                 (mapped[i].y - prepared.centre.y) / prepared.width * 5.0,
                 (mapped[i].z - prepared.centre.z) / prepared.width * 5.0};
    // Then rotate, with r holding the matrix row by row, and add the offset last. Adding it before
    // the rotation would turn the offset as well and miss the original vertex.
    const Vec3 back{0.4 + r[0] * v.x + r[1] * v.y + r[2] * v.z,
                    -0.3 + r[3] * v.x + r[4] * v.y + r[5] * v.z,
                    1.1 + r[6] * v.x + r[7] * v.y + r[8] * v.z};
    EXPECT_NEAR(back.x, rough.vertices[i].x, 1e-12);
    EXPECT_NEAR(back.y, rough.vertices[i].y, 1e-12);
    EXPECT_NEAR(back.z, rough.vertices[i].z, 1e-12);
  }
  // Mapping back divides by the placed width, so a width this close to zero yields an empty list
  // instead of huge coordinates.
  placement.width_mm = 1e-7;
  EXPECT_TRUE(rough_in_stone_model_space(rough, stone, placement).empty());
}

}  // namespace
}  // namespace orvel::authoring
