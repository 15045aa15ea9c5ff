// Tests of the standard views and of tolerant ordering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/fixtures.hpp"
#include "geometry/order.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/views.hpp"

namespace orvel::geometry {
namespace {

using ::testing::ElementsAre;

TEST(Views, DirectionsAndProjections) {
  const Vec3 p{1, 2, 3};
  struct Case {
    ViewKind kind;
    Vec3 direction;
    Point2 projected;
  };
  for (const Case& c : std::vector<Case>{{ViewKind::crown, {0, 0, 1}, {1, 2}},
                                         {ViewKind::pavilion, {0, 0, -1}, {1, -2}},
                                         {ViewKind::side, {0, -1, 0}, {1, 3}},
                                         {ViewKind::end, {1, 0, 0}, {2, 3}},
                                         {static_cast<ViewKind>(7), {0, 0, 1}, {1, 2}}}) {
    EXPECT_EQ(view_direction(c.kind), c.direction);
    EXPECT_EQ(project(c.kind, p), c.projected);
  }
}

TEST(Views, PointsOrderByXThenY) {
  EXPECT_LT((Point2{0, 5}), (Point2{1, 0}));
  EXPECT_LT((Point2{1, 0}), (Point2{1, 2}));
  EXPECT_EQ((Point2{1, 2}), (Point2{1, 2}));
  EXPECT_NE((Point2{1, 2}), (Point2{1, 2.0000001}));
}

TEST(Views, PolygonArea) {
  EXPECT_EQ(polygon_area({}), 0.0);
  const std::vector<Point2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(polygon_area(square), 4.0);
  const std::vector<Point2> clockwise = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  EXPECT_EQ(polygon_area(clockwise), 4.0);
}

TEST(Views, CubeSeenFromEachSide) {
  const Reconstruction r = reconstruct(fixture::cube(), design_reconstruction_options());
  ASSERT_TRUE(r.solid.has_value());
  const ProjectedView crown = project_view(*r.solid, ViewKind::crown);
  EXPECT_EQ(crown.kind, ViewKind::crown);
  ASSERT_EQ(crown.faces.size(), 1u);  // the sides are edge-on
  EXPECT_EQ(crown.faces[0].id, fixture::id_text("pz"));
  EXPECT_EQ(crown.faces[0].points.size(), 4u);
  EXPECT_THAT(crown.outline, ElementsAre(Point2{-1, -1}, Point2{1, -1}, Point2{1, 1}, Point2{-1, 1}));

  const ProjectedView side = project_view(*r.solid, ViewKind::side);
  ASSERT_EQ(side.faces.size(), 1u);
  EXPECT_EQ(side.faces[0].id, fixture::id_text("ny"));
  // Seen from −y with z up, the projected face still runs counter-clockwise.
  EXPECT_EQ(polygon_area(side.faces[0].points), 4.0);
  double turning = 0.0;
  const auto& pts = side.faces[0].points;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point2& a = pts[i];
    const Point2& b = pts[(i + 1) % pts.size()];
    turning += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(turning, 0.0);
}

TEST(Views, OutlineIsTheHullOfTheProjectedCorners) {
  // A cube with one top corner cut away: in the crown view the cut adds
  // points on the outline's edges, which the outline must not repeat.
  std::vector<Plane> planes = fixture::cube();
  planes.push_back(fixture::plane("cut", {0.6, 0.8, 0}, 0.9));
  const Reconstruction r = reconstruct(planes, design_reconstruction_options());
  ASSERT_TRUE(r.solid.has_value());
  const ProjectedView crown = project_view(*r.solid, ViewKind::crown);
  EXPECT_EQ(crown.outline.size(), 5u);
  EXPECT_EQ(crown.outline.front(), (Point2{-1, -1}));
  EXPECT_NEAR(polygon_area(crown.outline), polygon_area(crown.faces[0].points), 1e-12);

  Solid single;
  single.vertices.push_back(Vertex{.position = {3, 4, 5}, .planes = {}});
  const ProjectedView lone = project_view(single, ViewKind::end);
  EXPECT_TRUE(lone.faces.empty());
  EXPECT_THAT(lone.outline, ElementsAre(Point2{4, 5}));
}

TEST(TolerantOrder, RunsWithinToleranceFallToTheNextKeyOrTheTie) {
  EXPECT_THAT(tolerant_order({{0, 1e-10, -1}}, {1e-9}, {}), ElementsAre(2u, 0u, 1u));
  const TieOrder larger_first = [](std::uint64_t a, std::uint64_t b) { return a > b; };
  EXPECT_THAT(tolerant_order({{0, 1e-10, -1}}, {1e-9}, larger_first), ElementsAre(2u, 1u, 0u));

  // 0, 0.6e-9 and 1.2e-9 chain into one run, which the second key orders.
  EXPECT_THAT(tolerant_order({{1.2e-9, 0, 0.6e-9, 5}, {0, 3, 1, 0}}, {1e-9, 0.5}, {}),
              ElementsAre(0u, 2u, 1u, 3u));
  // Separated by more than the tolerance, the second key is never asked.
  EXPECT_THAT(tolerant_order({{0, 2e-9, 4e-9}, {9, 5, 1}}, {1e-9, 0.5}, {}),
              ElementsAre(0u, 1u, 2u));
}

TEST(TolerantOrder, TrivialOrdersNeverAskTheTie) {
  int asked = 0;
  const TieOrder counting = [&](std::uint64_t, std::uint64_t) {
    ++asked;
    return false;
  };
  EXPECT_TRUE(tolerant_order({}, {}, counting).empty());
  EXPECT_THAT(tolerant_order({{4.0}}, {1.0}, counting), ElementsAre(0u));
  EXPECT_THAT(tolerant_order({{1, 5, 9}}, {1.0}, counting), ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(asked, 0);
}

TEST(TolerantOrder, MissingValuesAndTolerancesDoNotReadOutOfRange) {
  // The second row lacks the third value, which reads as +infinity; the
  // missing second tolerance is 0.
  EXPECT_THAT(tolerant_order({{0, 0, 0}, {2, 1}}, {0.5}, {}), ElementsAre(1u, 0u, 2u));
}

TEST(Views, OutlineLeavesOutPointsOnItsEdges) {
  // A 3 × 3 grid of corners: the middle of each side lies on the outline's
  // edge and the centre inside; only the four corners make the outline.
  Solid grid;
  for (const double x : {0.0, 1.0, 2.0}) {
    for (const double y : {0.0, 1.0, 2.0}) grid.vertices.push_back(Vertex{.position = {x, y, 0.5}, .planes = {}});
  }
  EXPECT_THAT(project_view(grid, ViewKind::crown).outline,
              ElementsAre(Point2{0, 0}, Point2{2, 0}, Point2{2, 2}, Point2{0, 2}));
  // Seen from the side the grid is one line of points: its two ends.
  EXPECT_THAT(project_view(grid, ViewKind::side).outline, ElementsAre(Point2{0, 0.5}, Point2{2, 0.5}));
}

TEST(TolerantOrder, ValuesExactlyOneToleranceApartOrTiedJoinOneRun) {
  // 0.5 − 0 is exactly the tolerance (every value here is a binary
  // fraction): one run, which the second key orders.
  EXPECT_THAT(tolerant_order({{0.5, 0.0}, {0, 1}}, {0.5, 0.0}, {}), ElementsAre(0u, 1u));
  // The next double above the tolerance apart: two runs, by the first key.
  EXPECT_THAT(tolerant_order({{std::nextafter(0.5, 1.0), 0.0}, {0, 1}}, {0.5, 0.0}, {}),
              ElementsAre(1u, 0u));
  // Exact ties join even under a tolerance of 0, for the next key or the tie.
  EXPECT_THAT(tolerant_order({{1.0, 1.0, 1.0}, {5, 2, 3}}, {0.0, 0.0}, {}), ElementsAre(1u, 2u, 0u));
  const TieOrder larger_first = [](std::uint64_t a, std::uint64_t b) { return a > b; };
  EXPECT_THAT(tolerant_order({{1.0, 1.0}}, {0.0}, larger_first), ElementsAre(1u, 0u));
}

}  // namespace
}  // namespace orvel::geometry
