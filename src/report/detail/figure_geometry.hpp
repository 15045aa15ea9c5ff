#pragma once

// The small geometric tests by which the view drawing, the leader placement
// and the figure audit judge a figure, and the id conventions that tell its
// leaders, dimension lines, dial marks and row labels apart. Figure
// millimetres, y down the page; every test is a pure function.

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "report/detail/records.hpp"

namespace orvel::report::detail {

// The rectangle a label's text fills: x0 left, y0 top, x1 right, y1 bottom.
struct TextBox {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  friend bool operator==(const TextBox&, const TextBox&) = default;
};

// The bounds of segment ab lie more than `reach` from the box: the quick
// answer by which the tests below turn far segments away, written inline so
// that a caller can turn them away before asking.
inline bool bounds_apart(Point a, Point b, const TextBox& box, double reach) {
  return std::max(a.first, b.first) < box.x0 - reach ||
         std::min(a.first, b.first) > box.x1 + reach ||
         std::max(a.second, b.second) < box.y0 - reach ||
         std::min(a.second, b.second) > box.y1 + reach;
}

// No point of segment ab lies strictly inside the box's bounds.
inline bool bounds_miss(Point a, Point b, const TextBox& box) {
  return std::max(a.first, b.first) <= box.x0 || std::min(a.first, b.first) >= box.x1 ||
         std::max(a.second, b.second) <= box.y0 || std::min(a.second, b.second) >= box.y1;
}

// The bounds of segment cd, as a box.
inline TextBox bounds_of(Point c, Point d) {
  return {std::min(c.first, d.first), std::min(c.second, d.second), std::max(c.first, d.first),
          std::max(c.second, d.second)};
}

// A segment's parameter range (t_in, t_out), 0 <= t_in <= t_out <= 1.
using Interval = std::pair<double, double>;

// From the left end of the baseline across the measured width, and 2.625 mm
// (three quarters of the text size) up from the baseline.
TextBox box_of(const FigureLabel& label);

double distance_to_segment(Point p, Point a, Point b);
double distance_to_box(Point p, const TextBox& box);

// Some stretch of positive length of segment ab lies strictly inside the box.
bool crosses(const TextBox& box, Point a, Point b);

// The parameter range of ab within distance r of the box.
std::optional<Interval> near_box(Point a, Point b, const TextBox& box, double r);

// The length of ab lying within distance r of segment cd.
double near_run(Point a, Point b, Point c, Point d, double r);

// Segment ab runs along cd: within 20 degrees and more than 2 mm of it within
// 1 mm of cd.
bool leader_along(Point a, Point b, Point c, Point d);

// A polyline runs along a text: more than 0.5 mm within 1 mm of the box,
// not counting its first 0.5 mm.
bool along_text(std::span<const Point> points, const TextBox& box);
inline bool along_text(const std::vector<Point>& points, const TextBox& box) {
  return along_text(std::span<const Point>(points), box);
}

// p lies in the polygon (even-odd) or within 0.05 mm of an edge.
bool on_face(Point p, const std::vector<Point>& polygon);

// The line cd touches segment ab: an end of cd within `reach` of ab, or more
// than `run` of ab within `reach` of cd.
bool mark_at_line(Point a, Point b, Point c, Point d, double reach, double run);

// The leader's points without its arrowhead (tip, barb, tip, barb).
std::vector<Point> leader_line(const FigurePath& path);

bool is_dimension_line(const FigurePath& path);

// The segments cross at one point inside both: their bounding boxes overlap
// and the ends of each lie strictly on opposite sides of the other's line.
// Touching or overlapping along a line is no crossing.
bool crosses_properly(Point a, Point b, Point c, Point d);

// The label names a row of the cutting plan (not a dimension, a dial mark or
// the index-zero mark).
bool names_row(const FigureLabel& label);

bool is_leader_id(std::string_view id);

}  // namespace orvel::report::detail
