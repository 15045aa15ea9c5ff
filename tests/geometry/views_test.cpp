// Tests of the standard views of a faceting diagram.
#include "geometry/views.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "geometry/fixtures.hpp"
#include "geometry/reconstruction.hpp"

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
  EXPECT_THAT(crown.outline,
              ElementsAre(Point2{-1, -1}, Point2{1, -1}, Point2{1, 1}, Point2{-1, 1}));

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

TEST(Views, OutlineLeavesOutPointsOnItsEdges) {
  // A 3 × 3 grid of corners: the middle of each side lies on the outline's
  // edge and the centre inside; only the four corners make the outline.
  Solid grid;
  for (const double x : {0.0, 1.0, 2.0}) {
    for (const double y : {0.0, 1.0, 2.0})
      grid.vertices.push_back(Vertex{.position = {x, y, 0.5}, .planes = {}});
  }
  EXPECT_THAT(project_view(grid, ViewKind::crown).outline,
              ElementsAre(Point2{0, 0}, Point2{2, 0}, Point2{2, 2}, Point2{0, 2}));
  // Seen from the side the grid is one line of points: its two ends.
  EXPECT_THAT(project_view(grid, ViewKind::side).outline,
              ElementsAre(Point2{0, 0.5}, Point2{2, 0.5}));
}

}  // namespace
}  // namespace orvel::geometry
