// Geometric tests and id conventions shared by the view drawing and the audit.

#include "report/detail/figure_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "report/detail/text_measure.hpp"

namespace orvel::report::detail {
namespace {

constexpr double label_ascent = 2.625;

double dot(Point a, Point b) { return a.first * b.first + a.second * b.second; }
Point sub(Point a, Point b) { return {a.first - b.first, a.second - b.second}; }
double length(Point v) { return std::hypot(v.first, v.second); }

// Narrows [lo, hi] to where p + t d lies in [low, high] (closed when `closed`,
// open otherwise) along one axis. False when nothing is left.
bool clip_axis(double p, double d, double low, double high, bool closed, double& lo, double& hi) {
  if (d == 0.0) {
    return closed ? (p >= low && p <= high) : (p > low && p < high);
  }
  double t0 = (low - p) / d;
  double t1 = (high - p) / d;
  if (t0 > t1) std::swap(t0, t1);
  lo = std::max(lo, t0);
  hi = std::min(hi, t1);
  return closed ? lo <= hi : lo < hi;
}

// The closed parameter range of segment a + t d, t in [0, 1], within the
// closed rectangle.
std::optional<Interval> clip_rect(Point a, Point d, double x0, double y0, double x1, double y1) {
  double lo = 0.0;
  double hi = 1.0;
  if (!clip_axis(a.first, d.first, x0, x1, true, lo, hi)) return std::nullopt;
  if (!clip_axis(a.second, d.second, y0, y1, true, lo, hi)) return std::nullopt;
  return Interval{lo, hi};
}

// The parameter range of a + t d, t in [0, 1], within distance r of c.
std::optional<Interval> clip_disc(Point a, Point d, Point c, double r) {
  const Point f = sub(a, c);
  const double qa = dot(d, d);
  const double qb = 2.0 * dot(f, d);
  const double qc = dot(f, f) - r * r;
  if (qa == 0.0) {
    if (qc <= 0.0) return Interval{0.0, 1.0};
    return std::nullopt;
  }
  const double disc = qb * qb - 4.0 * qa * qc;
  if (disc < 0.0) return std::nullopt;
  const double root = std::sqrt(disc);
  // The roots' range cut to the segment: a disc that the line meets only
  // before the segment's start or past its end is not met at all.
  const double t0 = std::max((-qb - root) / (2.0 * qa), 0.0);
  const double t1 = std::min((-qb + root) / (2.0 * qa), 1.0);
  if (t0 > t1) return std::nullopt;
  return Interval{t0, t1};
}

void widen(std::optional<Interval>& all, const std::optional<Interval>& piece) {
  if (!piece) return;
  if (!all) {
    all = piece;
    return;
  }
  all->first = std::min(all->first, piece->first);
  all->second = std::max(all->second, piece->second);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

TextBox box_of(const FigureLabel& label) {
  return {label.x, label.y - label_ascent, label.x + text_width(label.text), label.y};
}

double distance_to_segment(Point p, Point a, Point b) {
  const Point ab = sub(b, a);
  const double len2 = dot(ab, ab);
  double t = len2 > 0.0 ? dot(sub(p, a), ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.first - (a.first + t * ab.first), p.second - (a.second + t * ab.second));
}

double distance_to_box(Point p, const TextBox& box) {
  const double dx = std::max({box.x0 - p.first, 0.0, p.first - box.x1});
  const double dy = std::max({box.y0 - p.second, 0.0, p.second - box.y1});
  return std::hypot(dx, dy);
}

bool crosses(const TextBox& box, Point a, Point b) {
  if (bounds_miss(a, b, box)) return false;
  const Point d = sub(b, a);
  double lo = 0.0;
  double hi = 1.0;
  if (d.first == 0.0 ? !(a.first > box.x0 && a.first < box.x1)
                     : !clip_axis(a.first, d.first, box.x0, box.x1, false, lo, hi)) {
    return false;
  }
  if (d.second == 0.0 ? !(a.second > box.y0 && a.second < box.y1)
                      : !clip_axis(a.second, d.second, box.y0, box.y1, false, lo, hi)) {
    return false;
  }
  if (d.first == 0.0 && d.second == 0.0) return true;  // a point strictly inside
  return lo < hi;
}

std::optional<Interval> near_box(Point a, Point b, const TextBox& box, double r) {
  // Most segments asked about are nowhere near the box: a whole millimetre
  // of margin beyond r keeps this answer the clipping's own.
  if (bounds_apart(a, b, box, r + 1.0)) return std::nullopt;
  const Point d = sub(b, a);
  std::optional<Interval> all;
  widen(all, clip_rect(a, d, box.x0 - r, box.y0, box.x1 + r, box.y1));
  widen(all, clip_rect(a, d, box.x0, box.y0 - r, box.x1, box.y1 + r));
  for (const Point& corner : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x0, box.y1},
                              Point{box.x1, box.y1}}) {
    widen(all, clip_disc(a, d, corner, r));
  }
  return all;
}

double near_run(Point a, Point b, Point c, Point d, double r) {
  // Segments whose boxes lie apart by more than r, with a millimetre to
  // spare, share no run.
  if (bounds_apart(a, b, bounds_of(c, d), r + 1.0)) return 0.0;
  const Point ab = sub(b, a);
  const double total = length(ab);
  if (total <= 0.0) return 0.0;
  std::optional<Interval> all;
  widen(all, clip_disc(a, ab, c, r));
  widen(all, clip_disc(a, ab, d, r));
  const Point cd = sub(d, c);
  const double span = length(cd);
  if (span > 0.0) {
    const Point u{cd.first / span, cd.second / span};
    // Along the body: 0 <= (q - c).u <= span; across it: |cross| <= r.
    const double along0 = dot(sub(a, c), u);
    const double along_rate = dot(ab, u);
    const Point f = sub(a, c);
    const double across0 = f.first * u.second - f.second * u.first;
    const double across_rate = ab.first * u.second - ab.second * u.first;
    double lo = 0.0;
    double hi = 1.0;
    const bool along = clip_axis(along0, along_rate, 0.0, span, true, lo, hi);
    const bool across = along && clip_axis(across0, across_rate, -r, r, true, lo, hi);
    if (along && across) widen(all, Interval{lo, hi});
  }
  if (!all || !(all->second > all->first)) return 0.0;
  return total * (all->second - all->first);
}

bool leader_along(Point a, Point b, Point c, Point d) {
  // No point of ab comes within 1 mm of cd when their bounds lie a further
  // millimetre apart.
  if (bounds_apart(a, b, bounds_of(c, d), 1.0 + 1.0)) return false;
  const Point ab = sub(b, a);
  const Point cd = sub(d, c);
  const double lab = length(ab);
  const double lcd = length(cd);
  if (lab <= 0.0 || lcd <= 0.0) return false;
  const double sine = std::abs(ab.first * cd.second - ab.second * cd.first) / (lab * lcd);
  if (sine > 0.3420201433256687) return false;
  int count = 0;
  for (int i = 0; i <= 400; ++i) {
    const double t = i / 400.0;
    const Point p{a.first + t * ab.first, a.second + t * ab.second};
    if (distance_to_segment(p, c, d) < 1.0) ++count;
  }
  return lab * count / 401.0 > 2.0;
}

bool along_text(std::span<const Point> points, const TextBox& box) {
  if (points.size() < 2) return false;
  // A line whose bounds keep more than the 1 mm reach (and a millimetre to
  // spare) from the box runs along no part of it.
  double x0 = points[0].first, x1 = x0, y0 = points[0].second, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.first);
    x1 = std::max(x1, p.first);
    y0 = std::min(y0, p.second);
    y1 = std::max(y1, p.second);
  }
  if (x1 < box.x0 - 2.0 || x0 > box.x1 + 2.0 || y1 < box.y0 - 2.0 || y0 > box.y1 + 2.0) return false;
  double walked = 0.0;
  double total = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const Point a = points[k - 1];
    const Point b = points[k];
    const double g = length(sub(b, a));
    if (g > 0.0 && walked + g > 0.5) {
      if (const auto range = near_box(a, b, box, 1.0)) {
        const double lo = std::max(range->first, std::max((0.5 - walked) / g, 0.0));
        if (range->second > lo) total += g * (range->second - lo);
      }
    }
    walked += g;
  }
  return total > 0.5;
}

bool on_face(Point p, const std::vector<Point>& polygon) {
  if (polygon.size() < 3) return false;
  bool inside = false;
  Point previous = polygon.back();
  for (const Point& current : polygon) {
    if (distance_to_segment(p, previous, current) <= 0.05) return true;
    if ((current.second > p.second) != (previous.second > p.second) &&
        p.first < current.first + (previous.first - current.first) * (p.second - current.second) /
                                      (previous.second - current.second)) {
      inside = !inside;
    }
    previous = current;
  }
  return inside;
}

bool mark_at_line(Point a, Point b, Point c, Point d, double reach, double run) {
  // Neither end of cd nor any run of it comes within reach of ab when their
  // bounds lie a further millimetre apart.
  if (bounds_apart(a, b, bounds_of(c, d), reach + 1.0)) return false;
  return distance_to_segment(c, a, b) <= reach || distance_to_segment(d, a, b) <= reach ||
         near_run(a, b, c, d, reach) > run;
}

std::vector<Point> leader_line(const FigurePath& path) {
  std::vector<Point> line = path.points;
  const std::size_t n = line.size();
  if (n >= 5 && line[n - 2] == line[n - 4]) line.resize(n - 3);
  return line;
}

bool crosses_properly(Point a, Point b, Point c, Point d) {
  if (std::max(a.first, b.first) < std::min(c.first, d.first) ||
      std::max(c.first, d.first) < std::min(a.first, b.first) ||
      std::max(a.second, b.second) < std::min(c.second, d.second) ||
      std::max(c.second, d.second) < std::min(a.second, b.second)) {
    return false;
  }
  auto orientation = [](Point p, Point q, Point r) {
    return (q.first - p.first) * (r.second - p.second) -
           (q.second - p.second) * (r.first - p.first);
  };
  return orientation(a, b, c) * orientation(a, b, d) < 0.0 &&
         orientation(c, d, a) * orientation(c, d, b) < 0.0;
}

bool is_dimension_line(const FigurePath& path) {
  return contains(path.id, ".dimension.") && !contains(path.id, ".arrow.") &&
         !ends_with(path.id, ".leader");
}

bool names_row(const FigureLabel& label) {
  return !contains(label.id, ".dimension.") && !contains(label.id, ".dial.") &&
         !contains(label.id, ".index_zero");
}

bool is_leader_id(std::string_view id) { return id.size() >= 7 && ends_with(id, ".leader"); }

}  // namespace orvel::report::detail
