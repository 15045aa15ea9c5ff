// Label placement on a view: free-space tests, marks, spots and the index of
// path segments.

#include "report/detail/view_drawing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report.hpp"

namespace orvel::report {
namespace {

using detail::TextBox;

struct Drawing {
  plan::DiagramView view;
  ViewDrawing d{view, 1.0, 50.0};
};

TEST(ViewDrawing, MapsCentresAndPlaces) {
  Drawing t;
  t.d.min_x = -2;
  t.d.max_y = 3;
  t.d.scale = 2;
  t.d.offset_x = 10;
  EXPECT_EQ(t.d.map({1, 1}), (Point{16, 4}));
  const FigureLabel label = t.d.centred("a", "W", {20, 10});
  EXPECT_DOUBLE_EQ(label.x, 20 - text_width("W") / 2);
  EXPECT_DOUBLE_EQ(label.y, 11.3125);
  t.d.place(label, 7);
  ASSERT_EQ(t.d.placed.size(), 1u);
  EXPECT_EQ(t.d.keep_out[0].x0, t.d.placed[0].x0 - 0.7);
  EXPECT_EQ(t.d.keep_out[0].x1, t.d.placed[0].x1 + 0.7);
  EXPECT_EQ(t.d.pending[0].first, 7);
}

TEST(ViewDrawing, ClearKeepsInsideTheWidth) {
  Drawing t;
  // The padded box reaches 0.5 mm beside the text.
  EXPECT_FALSE(t.d.clear({0.25, 10, 5, 12.625}));
  EXPECT_TRUE(t.d.clear({0.5, 10, 5, 12.625}));
  EXPECT_TRUE(t.d.clear({45, 10, 49.5, 12.625}));
  EXPECT_FALSE(t.d.clear({45, 10, 49.75, 12.625}));
}

TEST(ViewDrawing, ClearKeepsAwayFromPlacedLabels) {
  Drawing t;
  t.d.place(FigureLabel{"a", "W", 10, 20}, 0);  // box 10 .. 13.45, 17.375 .. 20
  const TextBox placed = t.d.placed[0];
  // Beside it: padded x0 (x0 - 0.5) meets the widened right edge exactly.
  EXPECT_TRUE(t.d.clear({placed.x1 + 1.2, 17.375, placed.x1 + 5, 20}));
  EXPECT_FALSE(t.d.clear({placed.x1 + 1.1875, 17.375, placed.x1 + 5, 20}));
  // Below it: padded y0 (y0 - 0.5) meets its bottom exactly.
  EXPECT_TRUE(t.d.clear({10, 20.5, 13, 23.125}));
  EXPECT_FALSE(t.d.clear({10, 20.375, 13, 23}));
}

TEST(ViewDrawing, ClearKeepsOffPathsAndDimensionLines) {
  Drawing t;
  t.d.figure.paths.push_back({"view.crown.face.1", {{0, 30}, {40, 30}}, false, 0.15});
  // An edge through the padded box, or one touching only its corner.
  EXPECT_FALSE(t.d.clear({10, 27, 14, 29.5}));   // padded bottom 30.8
  EXPECT_TRUE(t.d.clear({10, 31, 14, 33.625}));  // padded top 30.5
  // Only at a corner: the segment (14.5, 26.5)-(20, 20) touches the padded
  // box (9.5, 26.5, 14.5, ...) at its top-right corner.
  t.d.figure.paths.push_back({"corner", {{14.5, 26.5}, {20, 20}}, false, 0.15});
  EXPECT_TRUE(t.d.clear({10, 27, 14, 28.75}) == false);  // still crossed by the face edge
  EXPECT_TRUE(t.d.clear({10, 31, 14, 33.625}));
  // A dimension line within 0.6 mm of the padded box blocks it; its
  // arrowhead strokes only when crossed.
  Drawing u;
  u.d.figure.paths.push_back({"view.crown.dimension.L", {{0, 40}, {40, 40}}, false, 0.2});
  u.d.figure.paths.push_back({"view.crown.dimension.L.arrow.1", {{30, 45}, {40, 45}}, false, 0.2});
  EXPECT_FALSE(u.d.clear({10, 36, 14, 38.5}));      // padded bottom 39.8: 0.2 from the line
  EXPECT_TRUE(u.d.clear({10, 35, 14, 37.5}));       // padded bottom 38.8: 1.2 away
  EXPECT_TRUE(u.d.clear({30, 45.75, 34, 48.375}));  // padded top 0.25 below the arrowhead
  ASSERT_EQ(u.d.dimension_segments.size(), 2u);
  EXPECT_TRUE(u.d.dimension_segments[0].dimension_line);
  EXPECT_FALSE(u.d.dimension_segments[1].dimension_line);
}

TEST(ViewDrawing, IndexesClosedAndOpenPathsOnce) {
  Drawing t;
  t.d.figure.paths.push_back({"closed", {{1, 1}, {2, 1}, {2, 2}}, true, 0.1});
  t.d.figure.paths.push_back({"open", {{10, 10}, {11, 10}, {11, 11}}, false, 0.1});
  // Every segment the grid holds near the two paths, counted once a cell.
  const auto listed = [&t] {
    std::size_t count = 0;
    t.d.segment_grid.any_near(0.0, 0.0, 12.0, 12.0, [&count](const Segment&) {
      ++count;
      return false;
    });
    return count;
  };
  t.d.index_paths();
  EXPECT_EQ(listed(), 5u);  // each segment lies in one 3 mm cell
  EXPECT_EQ(t.d.indexed, 2u);
  t.d.index_paths();
  EXPECT_EQ(listed(), 5u);
}

TEST(ViewDrawing, MarkStepsOutwardFromThePoint) {
  Drawing t;
  EXPECT_FALSE(t.d.mark("m", "96", {25, 10}, 0, 0, 0, 1));
  ASSERT_TRUE(t.d.mark("m", "96", {25, 10}, 0, 1, 0, 1));
  // The first try is 3.5 x 0.375 + 1 = 2.3125 mm below the point.
  EXPECT_DOUBLE_EQ(t.d.pending[0].second.y, 10 + 2.3125 + 1.3125);
  // A line just below the point pushes the mark further down in 0.25 mm steps.
  Drawing u;
  u.d.figure.paths.push_back({"edge", {{0, 14}, {50, 14}}, false, 0.15});
  ASSERT_TRUE(u.d.mark("m", "96", {25, 10}, 0, 1, 0, 1));
  const double y = u.d.pending[0].second.y;
  EXPECT_GE(y - 2.625 - 0.5, 14.0);  // padded top at or below the line
  EXPECT_DOUBLE_EQ(std::fmod(y - 11.3125 - 2.3125, 0.25), 0.0);
}

TEST(ViewDrawing, AtSpotsTakesTheFirstFreeSpot) {
  Drawing t;
  EXPECT_FALSE(t.d.at_spots("s", "C1", {}, 0));
  ASSERT_TRUE(t.d.at_spots("s", "C1", {{-5, 10}, {20, 10}, {30, 10}}, 0));
  EXPECT_DOUBLE_EQ(t.d.pending[0].second.x, 20 - text_width("C1") / 2);
}

// A drawing with one face and a placed label, for leaders.
struct LeaderScene {
  plan::DiagramView view;
  ViewDrawing d{view, 1.0, 80.0};
  std::vector<Point> face{{30, 30}, {50, 30}, {50, 50}, {30, 50}};
  LeaderScene() { d.figure.paths.push_back({"view.crown.face.1", face, true, 0.15}); }
};

TEST(OnLeader, PlacesALabelJoinedToAnAnchorOnTheFace) {
  LeaderScene s;
  ASSERT_TRUE(s.d.on_leader("report.view.crown.label.1", "C1", {{40, 40}},
                            "report.view.crown.label.1.leader", false, 0, "", {s.face}));
  const FigurePath& leader = s.d.figure.paths.back();
  EXPECT_EQ(leader.id, "report.view.crown.label.1.leader");
  ASSERT_EQ(leader.points.size(), 2u);
  EXPECT_EQ(leader.points[1], (Point{40, 40}));
  EXPECT_EQ(leader.width, 0.0525);
  ASSERT_EQ(s.d.figure.dots.size(), 1u);
  EXPECT_EQ(s.d.figure.dots[0], (FigureDot{"report.view.crown.label.1.leader_dot", 40, 40, 0.5}));
  ASSERT_EQ(s.d.leaders.size(), 1u);
  // The label box is clear of the face edges and the leader leaves from its
  // middle third.
  const auto& label = s.d.pending[0].second;
  const detail::TextBox box = detail::box_of(label);
  EXPECT_NEAR(leader.points[0].second, (box.y0 + box.y1) / 2, 1e-9);
  const double length = std::hypot(leader.points[0].first - 40, leader.points[0].second - 40);
  EXPECT_GE(length, 2.0);
  EXPECT_LE(length, 30.0);
}

TEST(OnLeader, WithAnArrowDrawsItsHead) {
  LeaderScene s;
  ASSERT_TRUE(s.d.on_leader("g", "G", {{40, 40}}, "g.leader", true, 100000, "", {s.face}));
  const FigurePath& leader = s.d.figure.paths.back();
  ASSERT_EQ(leader.points.size(), 5u);
  EXPECT_EQ(leader.points[1], leader.points[3]);
  EXPECT_EQ(leader.width, 0.2);
  EXPECT_TRUE(s.d.figure.dots.empty());
  EXPECT_EQ(s.d.leader_segments.size(), 2u);
}

TEST(OnLeader, RefusesWithoutAnchorsOrPathsAndChangesNothing) {
  LeaderScene s;
  EXPECT_FALSE(s.d.on_leader("a", "A", {}, "a.leader", false, 0, "", {}));
  // Anchors off every face: no candidate passes.
  EXPECT_FALSE(s.d.on_leader("a", "A", {{5, 5}}, "a.leader", false, 0, "", {s.face}));
  EXPECT_EQ(s.d.figure.paths.size(), 1u);
  EXPECT_TRUE(s.d.placed.empty());
  EXPECT_TRUE(s.d.keep_out.empty());
  EXPECT_TRUE(s.d.leaders.empty());
  plan::DiagramView empty_view;
  ViewDrawing empty(empty_view, 1.0, 80.0);
  EXPECT_FALSE(empty.on_leader("a", "A", {{5, 5}}, "a.leader", false, 0, "", {}));
}

// Labels for a cluster of anchors, each placed on its leader in turn: each
// new leader keeps off those before it, so no two leaders cross.
TEST(OnLeader, NoTwoLeadersCross) {
  LeaderScene s;
  std::size_t placed = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const Point anchor{32.0 + 4.0 * i, 32.0 + 4.0 * j};
      const std::string id = "report.view.crown.label." + std::to_string(5 * i + j);
      if (s.d.on_leader(id, "C" + std::to_string(5 * i + j), {anchor}, id + ".leader", false, 0, "",
                        {s.face})) {
        ++placed;
      }
    }
  }
  EXPECT_GE(placed, 10u);
  std::vector<const FigurePath*> leaders;
  for (const FigurePath& path : s.d.figure.paths) {
    if (path.id.ends_with(".leader")) leaders.push_back(&path);
  }
  ASSERT_EQ(leaders.size(), placed);
  for (std::size_t a = 0; a < leaders.size(); ++a) {
    for (std::size_t b = a + 1; b < leaders.size(); ++b) {
      EXPECT_FALSE(detail::crosses_properly(leaders[a]->points[0], leaders[a]->points[1],
                                            leaders[b]->points[0], leaders[b]->points[1]))
          << leaders[a]->id << " crosses " << leaders[b]->id;
    }
  }
}

TEST(OnLeader, ADotLeaderKeepsItsAnchorAwayFromOtherLabels) {
  // The only anchor lies 0.25 mm, or 0.3125 mm, below another placed
  // label's box: both are nearer than 0.35 mm.
  for (const double below : {0.25, 0.3125}) {
    LeaderScene s;
    s.d.place(FigureLabel{"other", "W", 38, 39.75}, 0);
    EXPECT_FALSE(
        s.d.on_leader("a", "C1", {{40, 39.75 + below}}, "a.leader", false, 1, "", {s.face}))
        << below;
  }
  LeaderScene s;
  s.d.place(FigureLabel{"other", "W", 38, 39.75}, 0);
  // 1.5 mm below it the same leader is placed.
  EXPECT_TRUE(s.d.on_leader("a", "C1", {{40, 41.25}}, "a.leader", false, 1, "", {s.face}));
}

}  // namespace
}  // namespace orvel::report
