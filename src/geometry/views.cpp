// The four standard views of a faceting diagram.
#include "geometry/views.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geometry/vector_ops.hpp"

namespace orvel::geometry {

namespace {

// (b − a) × (c − a): positive when a, b, c turn counter-clockwise.
double turn(const Point2& a, const Point2& b, const Point2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Monotone chain over sorted, distinct points: counter-clockwise from the
// smallest point, without repeating it and without collinear points.
std::vector<Point2> convex_outline(const std::vector<Point2>& points) {
  // Besides being their own outline, zero points must leave here because `points.size() - 1` below
  // would wrap around.
  if (points.size() <= 2) return points;
  std::vector<Point2> hull;
  hull.reserve(points.size() * 2);
  // The lower chain runs from the smallest point to the largest; popping on a zero turn as well is
  // what drops collinear points.
  for (const Point2& p : points) {
    while (hull.size() >= 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0.0) hull.pop_back();
    hull.push_back(p);
  }
  // The largest point ends the lower chain and starts the upper one, so the pops below must leave
  // it in place: with 3 points in the lower chain, `lower` is 4 and nothing is popped until a
  // fourth has been added.
  const std::size_t lower = hull.size() + 1;
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    const Point2& p = points[i];
    while (hull.size() >= lower && turn(hull[hull.size() - 2], hull.back(), p) <= 0.0) {
      hull.pop_back();
    }
    hull.push_back(p);
  }
  hull.pop_back();  // the smallest point again
  return hull;
}

}  // namespace

Vec3 view_direction(ViewKind kind) {
  switch (kind) {
    case ViewKind::pavilion:
      return {0.0, 0.0, -1.0};
    case ViewKind::side:
      return {0.0, -1.0, 0.0};
    case ViewKind::end:
      return {1.0, 0.0, 0.0};
    case ViewKind::crown:
      break;
  }
  return {0.0, 0.0, 1.0};
}

Point2 project(ViewKind kind, const Vec3& point) {
  switch (kind) {
    case ViewKind::pavilion:
      // Negating y keeps the frame right-handed: (1, 0, 0) × (0, −1, 0) = (0, 0, −1), the
      // direction towards this viewer.
      return {point.x, -point.y};
    case ViewKind::side:
      return {point.x, point.z};
    case ViewKind::end:
      return {point.y, point.z};
    case ViewKind::crown:
      break;
  }
  return {point.x, point.y};
}

double polygon_area(std::span<const Point2> polygon) {
  const std::size_t k = polygon.size();
  // Shoelace sum of twice the signed area, so either winding gives the same result: the unit
  // square sums to 2 or −2, and its area is 1.
  double twice = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % k];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

ProjectedView project_view(const Solid& solid, ViewKind kind) {
  ProjectedView view;
  view.kind = kind;
  const Vec3 d = view_direction(kind);
  for (const Face& face : solid.faces) {
    std::vector<Vec3> loop;
    loop.reserve(face.loop.size());
    for (const std::uint64_t v : face.loop) {
      // An index past the vertices is skipped, and its neighbours in the loop are joined directly.
      if (v < solid.vertices.size()) loop.push_back(solid.vertices[v].position);
    }
    // Newell's sum over the edges gives a normal twice the face's area long, pointing to the side
    // from which the loop runs counter-clockwise. Loops of fewer than three corners cancel to zero
    // and are dropped below.
    Vec3 n;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec3& a = loop[i];
      const Vec3& b = loop[(i + 1) % loop.size()];
      n.x += (a.y - b.y) * (a.z + b.z);
      n.y += (a.z - b.z) * (a.x + b.x);
      n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double len = length(n);
    // Edge-on faces (d·N = 0) and faces turned away are left out.
    if (!(len > 0.0) || !(dot(d, n) > len * 1e-9)) continue;
    ProjectedFace projected{.id = face.id, .points = {}};
    projected.points.reserve(loop.size());
    for (const Vec3& p : loop) projected.points.push_back(project(kind, p));
    view.faces.push_back(std::move(projected));
  }

  // The outline takes in every vertex of the solid, whether or not a face towards the viewer uses
  // it.
  std::vector<Point2> points;
  points.reserve(solid.vertices.size());
  for (const Vertex& vertex : solid.vertices) points.push_back(project(kind, vertex.position));
  // Sorting brings equal projections together, as `std::unique` needs, and gives the chain its
  // order.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  view.outline = convex_outline(points);
  return view;
}

}  // namespace orvel::geometry
