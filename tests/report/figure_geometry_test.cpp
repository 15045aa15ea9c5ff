// The geometric tests and id conventions that judge a figure.

#include "report/detail/figure_geometry.hpp"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report.hpp"

namespace orvel::report::detail {
namespace {

// A box whose edges are exact in binary, away from every rounding boundary.
constexpr TextBox box{10.0, 20.0, 30.0, 22.5};

TEST(BoxOf, ReachesThreeQuartersOfTheTextSizeAboveTheBaseline) {
  const TextBox w = box_of(FigureLabel{"a", "W", 4.0, 8.0});
  EXPECT_EQ(w, (TextBox{4.0, 8.0 - 2.625, 4.0 + text_width("W"), 8.0}));
  const TextBox empty = box_of(FigureLabel{"a", "", 4.0, 8.0});
  EXPECT_EQ(empty.x1, empty.x0);
}

TEST(Crosses, OnlyAStretchStrictlyInsideCounts) {
  struct Case {
    const char* what;
    Point a, b;
    bool crosses;
  };
  const Case cases[] = {
      {"along the top edge", {5, 20}, {35, 20}, false},
      {"a hundredth inside the top edge", {5, 20.015625}, {35, 20.015625}, true},
      {"touching a corner", {5, 15}, {10, 20}, false},
      {"end inside", {20, 21}, {40, 30}, true},
      {"diagonal through", {0, 10}, {40, 30}, true},
      {"passing beside", {0, 10}, {40, 19}, false},
      {"vertical through", {15, 0}, {15, 40}, true},
      {"vertical on the left edge", {10, 0}, {10, 40}, false},
      {"a point inside", {20, 21}, {20, 21}, true},
      {"a point on the edge", {10, 21}, {10, 21}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crosses(box, c.a, c.b), c.crosses) << c.what;
  }
}

TEST(NearBox, MeasuresToTheGrownBoxWithRoundedCorners) {
  // A horizontal segment above the box at 0.984375 mm (inside a 1 mm
  // clearance) and at 1.015625 mm (outside it).
  auto inside = near_box({0, 20 - 0.984375}, {40, 20 - 0.984375}, box, 1.0);
  ASSERT_TRUE(inside.has_value());
  // It meets the corner discs before the box's own x range: the disc of
  // radius 1 around (10, 20) reaches x = 10 - sqrt(1 - 0.984375^2).
  const double reach = std::sqrt(1.0 - 0.984375 * 0.984375);
  EXPECT_NEAR(inside->first, (10.0 - reach) / 40.0, 1e-12);
  EXPECT_NEAR(inside->second, (30.0 + reach) / 40.0, 1e-12);
  EXPECT_FALSE(near_box({0, 20 - 1.015625}, {40, 20 - 1.015625}, box, 1.0).has_value());
  // Near a corner the distance is to the corner point: (9.25, 19.25) is
  // 0.75 from both extended edges but 1.06 from the corner (10, 20).
  EXPECT_FALSE(near_box({9.25, 19.25}, {9.25, 19.25}, box, 1.0).has_value());
  EXPECT_TRUE(near_box({9.5, 19.5}, {9.5, 19.5}, box, 1.0).has_value());  // 0.707 away
  // A segment running into the box from the left: it enters the grown box at
  // x = 9, 1/4 of the way along from x = 5 to x = 21.
  auto entering = near_box({5, 21}, {21, 21}, box, 1.0);
  ASSERT_TRUE(entering.has_value());
  EXPECT_DOUBLE_EQ(entering->first, 0.25);
  EXPECT_DOUBLE_EQ(entering->second, 1.0);
  // Segments aimed at a corner that stop short of its disc meet nothing,
  // though their lines would pass through it further on: the segment's own
  // points are all 2 or more mm from the corner (10, 20) or (30, 22.5).
  struct Short {
    const char* what;
    Point a, b;
  };
  const Short short_of_corner[] = {
      {"ending before the top left corner", {6, 16}, {8, 18}},
      {"starting past the top left corner", {8, 18}, {6, 16}},
      {"ending before the bottom right corner", {34, 26.5}, {32, 24.5}},
  };
  for (const Short& c : short_of_corner) {
    EXPECT_FALSE(near_box(c.a, c.b, box, 1.0).has_value()) << c.what;
  }
}

TEST(NearRun, IsTheLengthWithinTheCapsuleOfTheOtherSegment) {
  // Parallel segments 0.375 mm apart, both 3 mm long, side by side.
  EXPECT_DOUBLE_EQ(near_run({0, 0}, {3, 0}, {0, 0.375}, {3, 0.375}, 0.5), 3.0);
  // Shifted along by 2 mm: 1 mm beside its body plus sqrt(0.25 - 0.140625)
  // = 0.330719 mm inside the disc around its near end.
  EXPECT_NEAR(near_run({0, 0}, {3, 0}, {2, 0.375}, {5, 0.375}, 0.5), 1.0 + 0.33071891388307384,
              1e-12);
  EXPECT_EQ(near_run({0, 0}, {0, 0}, {0, 0}, {3, 0}, 0.5), 0.0);
  EXPECT_EQ(near_run({0, 0}, {3, 0}, {0, 2}, {3, 2}, 0.5), 0.0);
}

TEST(LeaderAlong, NeedsMoreThanTwoMillimetresWithinOneMillimetreAtTwentyDegreesOrLess) {
  struct Case {
    const char* what;
    Point a, b;
    bool along;
  };
  const Point c{0, 0};
  const Point d{10, 0};
  const Case cases[] = {
      {"3 mm, 0.5 beside", {2, 0.5}, {5, 0.5}, true},
      {"2.125 mm, 0.5 beside", {2, 0.5}, {4.125, 0.5}, true},
      {"1.5 mm, 0.5 beside", {2, 0.5}, {3.5, 0.5}, false},
      // Starting on cd and rising at 25 and at 15 degrees (tan 0.46631 and
      // 0.26795, over 4 mm): 1 / sin(25 deg) = 2.37 mm and 1 / sin(15 deg)
      // = 3.86 mm of them lie within 1 mm, but only the second is within 20
      // degrees.
      {"25 degrees", {2, 0}, {6, 4 * 0.46630765815499858}, false},
      {"15 degrees", {2, 0}, {6, 4 * 0.2679491924311227}, true},
      {"3 mm, 1.5 beside", {2, 1.5}, {5, 1.5}, false},
      {"zero length", {2, 0.5}, {2, 0.5}, false},
  };
  for (const Case& c0 : cases) {
    EXPECT_EQ(leader_along(c0.a, c0.b, c, d), c0.along) << c0.what;
  }
}

TEST(AlongText, IgnoresTheFirstHalfMillimetreOfThePolyline) {
  // A polyline leaving the box's bottom edge straight down: its first
  // 0.5 mm do not count, the next 1 mm (within 1 mm of the box) counts 0.5.
  EXPECT_FALSE(along_text({{20, 22.5}, {20, 23.5}}, box));
  // Along the bottom edge 0.5 mm below it for 4 mm after a 0.5 mm start.
  EXPECT_TRUE(along_text({{9, 23}, {9.5, 23}, {13.5, 23}}, box));
  // 0.75 mm under the box after the first 0.5 mm is more than 0.5 mm.
  EXPECT_TRUE(along_text({{20, 23}, {20.5, 23}, {21.25, 23}}, box));
  EXPECT_FALSE(along_text({{20, 22.5}}, box));
  // Touching the box only within its first 0.5 mm.
  EXPECT_FALSE(along_text({{20, 22.75}, {20, 23.25}, {20, 40}}, box));
}

TEST(OnFace, HoldsInsideAndWithinFiveHundredthsOfAnEdge) {
  const std::vector<Point> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_TRUE(on_face({2, 2}, square));
  EXPECT_TRUE(on_face({4.0390625, 2}, square));  // 0.039 outside
  EXPECT_FALSE(on_face({4.0625, 2}, square));    // 0.0625 outside
  EXPECT_FALSE(on_face({6, 2}, square));
  EXPECT_FALSE(on_face({1, 0}, std::vector<Point>{{0, 0}, {4, 0}}));
  // Even-odd: a point in the notch of a concave outline is outside.
  const std::vector<Point> u{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  EXPECT_FALSE(on_face({3, 4}, u));
  EXPECT_TRUE(on_face({1, 4}, u));
}

TEST(MarkAtLine, TouchesByAnEndOrByARun) {
  EXPECT_TRUE(mark_at_line({0, 0}, {10, 0}, {5, 0.5}, {5, 8}, 0.5, 0.5));
  EXPECT_FALSE(mark_at_line({0, 0}, {10, 0}, {5, 0.625}, {5, 8}, 0.5, 0.5));
  EXPECT_TRUE(mark_at_line({0, 0}, {10, 0}, {-5, 0.25}, {20, 0.25}, 0.5, 0.5));
}

TEST(LeaderLine, DropsTheArrowheadOnly) {
  FigurePath four{"x.leader", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, false, 0.2};
  EXPECT_EQ(leader_line(four), four.points);
  // Line (0,0)-(5,0) then tip (5,0), barb, tip, barb.
  FigurePath arrow{"x.leader", {{0, 0}, {5, 0}, {4, 1}, {5, 0}, {4, -1}}, false, 0.2};
  EXPECT_EQ(leader_line(arrow), (std::vector<Point>{{0, 0}, {5, 0}}));
  FigurePath five_plain{"x.leader", {{0, 0}, {5, 0}, {4, 1}, {6, 0}, {4, -1}}, false, 0.2};
  EXPECT_EQ(leader_line(five_plain).size(), 5u);
}

TEST(Ids, TellDimensionLinesAndRowLabels) {
  struct PathCase {
    const char* id;
    bool dimension;
  };
  const PathCase paths[] = {
      {"crown.dimension.L", true},
      {".dimension.W", true},
      {"crown.dimension.L.arrow.0", false},
      {"report.crown.dimension.L.leader", false},
      {"crown.outline", false},
  };
  for (const PathCase& c : paths) {
    EXPECT_EQ(is_dimension_line(FigurePath{c.id, {}, false, 0}), c.dimension) << c.id;
  }
  struct LabelCase {
    const char* id;
    bool row;
  };
  const LabelCase labels[] = {
      {"report.crown.C1", true},
      {"crown.dial.24", false},
      {"crown.index_zero", false},
      {"report.crown.dimension.L", false},
  };
  for (const LabelCase& c : labels) {
    EXPECT_EQ(names_row(FigureLabel{c.id, "C1", 0, 0}), c.row) << c.id;
  }
}

}  // namespace
}  // namespace orvel::report::detail
