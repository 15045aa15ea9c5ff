// Label placement on a drawn view: free-space tests, stepping outward from a
// point, and trying a list of spots.

#include "report/detail/view_drawing.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "report/detail/text_measure.hpp"

namespace orvel::report {
namespace {

// A label's padded box spans two or three cells a side.
constexpr double cell = 3.0;

// A find that starts at the front, so an empty part counts as contained.
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

ViewDrawing::ViewDrawing(const plan::DiagramView& drawn, double drawing_scale, double figure_width)
    : view(drawn),
      scale(drawing_scale),
      width(figure_width),
      keep_out_grid(cell),
      segment_grid(cell) {}

// Turns the drawing's upward y into the figure's downward y: max_y lands on 0 and min_x on
// offset_x. With scale 2 and max_y 10, a point at y 4 lands at 12.
Point ViewDrawing::map(const geometry::Point2& p) const {
  return {offset_x + (p.x - min_x) * scale, (max_y - p.y) * scale};
}

std::vector<Point> ViewDrawing::loop_of(const std::vector<geometry::Point2>& points) const {
  std::vector<Point> mapped;
  mapped.reserve(points.size());
  for (const geometry::Point2& p : points) mapped.push_back(map(p));
  return mapped;
}

// p is the middle of the text, so the label starts half its width to the left. The 1.3125 added to
// y is the same 3.5 * 0.375 that mark uses for its vertical reach.
FigureLabel ViewDrawing::centred(std::string id, std::string text, Point p) const {
  const double tw = text_width(text);
  return FigureLabel{std::move(id), std::move(text), p.first - tw / 2.0, p.second + 1.3125};
}

void ViewDrawing::place(FigureLabel label, int priority) {
  // Measured before the label is moved into pending below.
  const detail::TextBox box = detail::box_of(label);
  placed.push_back(box);
  keep_out.push_back({box.x0 - 0.7, box.y0, box.x1 + 0.7, box.y1});
  const detail::TextBox& k = keep_out.back();
  keep_out_grid.insert(k.x0, k.y0, k.x1, k.y1, k);
  pending.emplace_back(priority, std::move(label));
}

// Each test can only refuse, so a box is free when it passes the figure's sides, the kept boxes,
// the path segments, the leaders and the dimension lines.
bool ViewDrawing::clear(const detail::TextBox& box) {
  // A box from 10 to 20 across and 5 to 8 down is tested as 9.5 to 20.5 and 4.5 to 9.3.
  const detail::TextBox padded{box.x0 - 0.5, box.y0 - 0.5, box.x1 + 0.5, box.y1 + 1.3};
  if (padded.x0 < 0.0 || padded.x1 > width) return false;
  // A box overlapping the padded one shares a point, and so a cell, with it.
  if (keep_out_grid.any_near(
          padded.x0, padded.y0, padded.x1, padded.y1, [&](const detail::TextBox& k) {
            // Strict comparisons: boxes that merely touch along an edge do not collide.
            return padded.x0 < k.x1 && k.x0 < padded.x1 && padded.y0 < k.y1 && k.y0 < padded.y1;
          })) {
    return false;
  }
  // Must come before the two tests that read segments, or paths added since the last call would be
  // missed.
  index_paths();
  if (segment_grid.any_near(padded.x0, padded.y0, padded.x1, padded.y1, [&](const Segment& s) {
        return !detail::bounds_miss(s.first, s.second, padded) &&
               detail::crosses(padded, s.first, s.second);
      })) {
    return false;
  }
  for (const Segment& leader : leaders) {
    // The text test's own first answer, asked here without the call.
    if (detail::bounds_apart(leader.first, leader.second, padded, 2.0)) continue;
    const std::array<Point, 2> line{leader.second, leader.first};
    if (detail::along_text(line, padded)) return false;
  }
  for (const DimensionSegment& d : dimension_segments) {
    // The cheap bounds test uses a wider margin, 1.6 against 0.6, so that it drops only segments
    // well out of reach and near_box decides the close ones.
    if (d.dimension_line && !detail::bounds_apart(d.a, d.b, padded, 0.6 + 1.0) &&
        detail::near_box(d.a, d.b, padded, 0.6)) {
      return false;
    }
  }
  return true;
}

// Picks up where the last call stopped, so each path is indexed once. Paths may only be appended:
// one altered after its turn keeps its old segments in the grid.
void ViewDrawing::index_paths() {
  for (; indexed < figure.paths.size(); ++indexed) {
    const FigurePath& path = figure.paths[indexed];
    const std::size_t n = path.points.size();
    if (n < 2) continue;
    // A closed path of 4 points has 4 segments, the last from point 3 back to point 0; an open one
    // has 3, and the modulo below never wraps.
    const std::size_t count = path.closed ? n : n - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const Point a = path.points[i];
      const Point b = path.points[(i + 1) % n];
      segment_grid.insert(a.first, a.second, b.first, b.second, Segment{a, b});
    }
    if (contains(path.id, ".dimension.") && !ends_with(path.id, ".leader")) {
      const bool line = detail::is_dimension_line(path);
      for (std::size_t i = 1; i < n; ++i) {
        dimension_segments.push_back({path.id, path.points[i - 1], path.points[i], line});
      }
    }
  }
}

bool ViewDrawing::mark(std::string id, std::string text, Point at, double dx, double dy, double,
                       int priority) {
  const double g = std::hypot(dx, dy);
  // Written as a negation so that a NaN direction is refused along with a zero one.
  if (!(g > 0.0)) return false;
  const Point u{dx / g, dy / g};
  const double tw = text_width(text);
  // Starts where the text just clears the point. For a width of 10, a horizontal direction starts
  // at 6 and a vertical one at 2.3125; the search then covers the next 12 units in steps of 0.25.
  double f = std::abs(u.second) * 3.5 * 0.375 + std::abs(u.first) * tw * 0.5 + 1.0;
  const double end = f + 12.0;
  while (f < end) {
    FigureLabel label = centred(id, text, {at.first + u.first * f, at.second + u.second * f});
    if (clear(detail::box_of(label))) {
      place(std::move(label), priority);
      return true;
    }
    f += 0.25;
  }
  return false;
}

// The first free spot wins, so the list's order is its preference. When none is free, no label is
// recorded.
bool ViewDrawing::at_spots(const std::string& id, const std::string& text,
                           const std::vector<Point>& spots, int priority) {
  for (const Point& spot : spots) {
    FigureLabel label = centred(id, text, spot);
    if (clear(detail::box_of(label))) {
      place(std::move(label), priority);
      return true;
    }
  }
  return false;
}

}  // namespace orvel::report
