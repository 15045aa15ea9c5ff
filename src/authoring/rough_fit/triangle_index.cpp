// The spatial index that answers a rough's signed clearance of a point.
#include "authoring/rough_fit/detail/triangle_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <utility>

#include "geometry/geometry.hpp"

namespace orvel::authoring::detail {

namespace {

using geometry::Vec3;

// Tells how far a point lies from a rough's surface, positive inside and negative outside. The
// constructor builds a tree of boxes over copies of the triangles and checks whether the mesh is
// closed. A query walks the tree for the distance and takes the sign from ray crossings, or from
// summed solid angles when the mesh is open or no ray gives a sure count. The solid angles read
// the original mesh through a stored pointer, so that mesh must outlive the index and stay
// unchanged. A brute force version visits every triangle instead of using the tree.
constexpr double pi = std::numbers::pi;

using geometry::cross;
using geometry::dot;
using geometry::length;
using geometry::subtract;
double component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Squared distance from p to a box; 0 inside.
double box_squared(Vec3 p, const std::array<double, 3>& low, const std::array<double, 3>& high) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double v = component(p, axis);
    // Gap along one axis: for a box from 2 to 5, a coordinate of 1 gives 1, 7 gives 2 and 3 gives
    // 0.
    const double d = v < low[axis] ? low[axis] - v : v > high[axis] ? v - high[axis] : 0.0;
    sum += d * d;
  }
  return sum;
}

// Directions for the crossing count, chosen to run along no axis or
// diagonal a scan or preset would line its edges up with.
constexpr Vec3 ray_directions[] = {{0.5773502691896258, 0.3141592653589793, 0.7536789155},
                                   {-0.2718281828, 0.8414709848, -0.4671234},
                                   {0.6180339887, -0.5411961001, -0.5698402909}};

}  // namespace

// Signs of dot products decide whether the nearest point is a corner, lies on an edge or lies
// within the face, and the distance is measured to that point. The order of the tests matters,
// since the face case divides by a sum that is only reached once the corners and edges are ruled
// out. A triangle shrunk to one point has zero edges, so it returns at the first corner test.
double squared_distance_to_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 ab = subtract(b, a);
  const Vec3 ac = subtract(c, a);
  const Vec3 ap = subtract(p, a);
  const auto squared = [&](Vec3 q) {
    const Vec3 d = subtract(p, q);
    return dot(d, d);
  };
  const auto along = [](Vec3 origin, Vec3 edge, double t) {
    return Vec3{origin.x + edge.x * t, origin.y + edge.y * t, origin.z + edge.z * t};
  };
  const double d1 = dot(ab, ap);
  const double d2 = dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) return squared(a);
  const Vec3 bp = subtract(p, b);
  const double d3 = dot(ab, bp);
  const double d4 = dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return squared(b);
  const double vc = d1 * d4 - d3 * d2;
  // The difference d1 - d3 equals the squared length of ab, which makes the quotient the fraction
  // of the way from a to b. For an edge of length 4 with the foot 1 away from a, d1 is 4 and d3 is
  // -12, giving 4 / 16 = 0.25.
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return squared(along(a, ab, d1 / (d1 - d3)));
  const Vec3 cp = subtract(p, c);
  const double d5 = dot(ab, cp);
  const double d6 = dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return squared(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return squared(along(a, ac, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    return squared(along(b, subtract(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  const double denom = 1.0 / (va + vb + vc);
  const double v = vb * denom;
  const double w = vc * denom;
  return squared({a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w, a.z + ab.z * v + ac.z * w});
}

// Signed solid angle of the triangle seen from p, positive when p is behind an outward-wound face.
// Over a closed outward mesh the angles add up to 4 pi for a point inside and to 0 for one
// outside. Using atan2 keeps the right angle when the denominator turns negative, as it does for a
// triangle seen from close by.
double solid_angle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 A = subtract(a, p);
  const Vec3 B = subtract(b, p);
  const Vec3 C = subtract(c, p);
  const double la = length(A);
  const double lb = length(B);
  const double lc = length(C);
  // Phrased as a negation so that a NaN length also returns 0. At a corner the angle is undefined,
  // so the triangle adds nothing.
  if (!(la >= 1e-12 && lb >= 1e-12 && lc >= 1e-12)) return 0.0;
  return 2.0 * std::atan2(dot(A, cross(B, C)),
                          la * lb * lc + dot(A, B) * lc + dot(A, C) * lb + dot(B, C) * la);
}

double brute_signed_clearance(const RoughMesh& rough, Vec3 p) {
  if (rough.vertices.empty() || rough.triangles.empty()) return -1e9;
  double angle = 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& t : rough.triangles) {
    const Vec3 a = rough.vertices[t[0]];
    const Vec3 b = rough.vertices[t[1]];
    const Vec3 c = rough.vertices[t[2]];
    angle += solid_angle(p, a, b, c);
    best = std::min(best, squared_distance_to_triangle(p, a, b, c));
  }
  const double d = best > 0.0 ? std::sqrt(best) : 0.0;
  // The share of the full sphere is 1 inside and 0 outside for a closed mesh; the cut halfway
  // still gives an answer when gaps shift the sum.
  return angle / (4.0 * pi) >= 0.5 ? d : -d;
}

TriangleIndex::TriangleIndex(const RoughMesh& rough) : rough_(&rough) {
  if (rough.vertices.empty() || rough.triangles.empty()) return;
  std::vector<Triangle> source;
  source.reserve(rough.triangles.size());
  for (const auto& t : rough.triangles) {
    source.push_back({rough.vertices[t[0]], rough.vertices[t[1]], rough.vertices[t[2]]});
  }
  std::vector<std::uint32_t> order(source.size());
  std::iota(order.begin(), order.end(), 0u);
  nodes_.reserve(source.size() / 2 + 2);
  build(order, 0, static_cast<std::uint32_t>(order.size()), source);
  triangles_.reserve(source.size());
  // Building permutes `order`, and a leaf's first and count are positions in it. Storing the
  // triangles in that order makes each leaf one contiguous run.
  for (const std::uint32_t i : order) triangles_.push_back(source[i]);

  // Closed and consistently wound: every directed edge once, its reverse
  // once, no triangle with a repeated corner.
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> edges;
  // Edges are compared by vertex index, not by position, so two coincident vertices with different
  // indices leave the mesh open.
  closed_ = true;
  for (const auto& t : rough.triangles) {
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
      closed_ = false;
      break;
    }
    for (int e = 0; e < 3; ++e) {
      if (++edges[{t[e], t[(e + 1) % 3]}] > 1) closed_ = false;
    }
    if (!closed_) break;
  }
  if (closed_) {
    for (const auto& [edge, count] : edges) {
      if (!edges.contains({edge.second, edge.first})) {
        closed_ = false;
        break;
      }
    }
  }
}

std::uint32_t TriangleIndex::build(std::vector<std::uint32_t>& order, std::uint32_t first,
                                   std::uint32_t count, const std::vector<Triangle>& source) {
  // The slot is claimed before the children are built, which puts the root at index 0. The node is
  // filled in a local and written back by index, because the recursion can reallocate `nodes_` and
  // would invalidate a reference.
  const auto node = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node bounds;
  bounds.low = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity()};
  bounds.high = {-bounds.low[0], -bounds.low[1], -bounds.low[2]};
  for (std::uint32_t i = first; i < first + count; ++i) {
    const Triangle& t = source[order[i]];
    for (const Vec3 v : {t.a, t.b, t.c}) {
      for (int axis = 0; axis < 3; ++axis) {
        bounds.low[axis] = std::min(bounds.low[axis], component(v, axis));
        bounds.high[axis] = std::max(bounds.high[axis], component(v, axis));
      }
    }
  }
  // The walks tell a leaf from an inner node by its nonzero count.
  if (count <= 4) {
    bounds.first = first;
    bounds.count = count;
    nodes_[node] = bounds;
    return node;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (bounds.high[a] - bounds.low[a] > bounds.high[axis] - bounds.low[axis]) axis = a;
  }
  const std::uint32_t half = count / 2;
  // Three times the centroid's coordinate; the division is left out because only the order
  // matters.
  const auto centre = [&](std::uint32_t i) {
    const Triangle& t = source[i];
    return component(t.a, axis) + component(t.b, axis) + component(t.c, axis);
  };
  std::nth_element(order.begin() + first, order.begin() + first + half,
                   order.begin() + first + count, [&](std::uint32_t x, std::uint32_t y) {
                     const double cx = centre(x);
                     const double cy = centre(y);
                     // Ties fall back to the triangle number, so the order is strict and the split
                     // is the same on every build with the same library.
                     return cx < cy || (cx == cy && x < y);
                   });
  bounds.left = build(order, first, half, source);
  bounds.right = build(order, first + half, count - half, source);
  nodes_[node] = bounds;
  return node;
}

// Visits the leaves' triangles nearest first, skipping every box farther
// than `bound` (squared); `visit` may lower the bound or return false to
// stop the walk.
template <class Visit>
void TriangleIndex::nearest_walk(Vec3 p, double& bound, Visit&& visit) const {
  // Splitting at the median halves the count at each level, so even a 32-bit count gives a depth
  // of little more than 30. Each level leaves at most one waiting sibling, well within 128
  // entries.
  std::uint32_t stack[128];
  int top = 0;
  // Node 0 must exist, so the public queries turn away an empty index before they get here.
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    // Tested when popped, since the bound may have shrunk after the box was pushed.
    if (box_squared(p, node.low, node.high) > bound) continue;
    if (node.count > 0) {
      for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
        if (!visit(triangles_[i])) return;
      }
      continue;
    }
    const double dl = box_squared(p, nodes_[node.left].low, nodes_[node.left].high);
    const double dr = box_squared(p, nodes_[node.right].low, nodes_[node.right].high);
    // The nearer child is taken first.
    if (dl <= dr) {
      stack[top++] = node.right;
      stack[top++] = node.left;
    } else {
      stack[top++] = node.left;
      stack[top++] = node.right;
    }
  }
}

double TriangleIndex::nearest_squared(Vec3 p) const {
  double best = std::numeric_limits<double>::infinity();
  // `best` is both the result and the walk's bound, passed by reference, so each nearer triangle
  // prunes more boxes.
  nearest_walk(p, best, [&](const Triangle& t) {
    best = std::min(best, squared_distance_to_triangle(p, t.a, t.b, t.c));
    return true;
  });
  return best;
}

bool TriangleIndex::any_nearer(Vec3 p, double limit) const {
  // Boxes are pruned with a little slack so that rounding in the box
  // distance never hides a triangle the exact test would count.
  double bound = limit * limit * (1.0 + 1e-9) + 1e-300;
  bool found = false;
  nearest_walk(p, bound, [&](const Triangle& t) {
    const double squared = squared_distance_to_triangle(p, t.a, t.b, t.c);
    const double d = squared > 0.0 ? std::sqrt(squared) : 0.0;
    // Strictly nearer: a triangle exactly at the limit does not count, which matches a clearance
    // test that accepts equality.
    if (d < limit) found = true;
    return !found;
  });
  return found;
}

// Sums the signed crossings of a ray from p. A false return means this direction cannot be
// decided, and `winding` then holds only a partial sum that must not be used.
bool TriangleIndex::crossings(Vec3 p, Vec3 direction, int& winding) const {
  winding = 0;
  // The components must not be zero; those in `ray_directions` are not, so the slab test has no
  // infinite factors.
  const double inverse[3] = {1.0 / direction.x, 1.0 / direction.y, 1.0 / direction.z};
  std::uint32_t stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    // Slab test of the ray against the box.
    double t_low = 0.0;
    double t_high = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
      const double origin = component(p, axis);
      double t0 = (node.low[axis] - origin) * inverse[axis];
      double t1 = (node.high[axis] - origin) * inverse[axis];
      if (t0 > t1) std::swap(t0, t1);
      t_low = std::max(t_low, t0);
      t_high = std::min(t_high, t1);
    }
    if (t_low > t_high * (1.0 + 1e-12) + 1e-12) continue;
    if (node.count == 0) {
      stack[top++] = node.left;
      stack[top++] = node.right;
      continue;
    }
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      const Triangle& t = triangles_[i];
      const Vec3 e1 = subtract(t.b, t.a);
      const Vec3 e2 = subtract(t.c, t.a);
      const Vec3 h = cross(direction, e2);
      const double det = dot(e1, h);
      const double scale = dot(e1, e1) * std::sqrt(dot(e2, e2));
      const Vec3 s = subtract(p, t.a);
      if (std::abs(det) <= 1e-12 * scale) {
        // Running along the triangle's plane: only a concern when in it.
        const Vec3 n = cross(e1, e2);
        if (std::abs(dot(n, s)) <= 1e-12 * length(n) * (length(s) + 1.0)) return false;
        continue;
      }
      const double f = 1.0 / det;
      const double u = f * dot(s, h);
      const Vec3 q = cross(s, e1);
      const double v = f * dot(direction, q);
      const double t_hit = f * dot(e2, q);
      constexpr double edge = 1e-9;
      const double t_slack = edge * (1.0 + length(s));
      // Only clear misses are dropped here. Hits within the narrow band around the border go on to
      // the next test, which gives up on the ray.
      if (u < -edge || v < -edge || u + v > 1.0 + edge) continue;
      if (t_hit < -t_slack) continue;
      // Too near an edge, a corner or the point itself to count surely.
      if (u <= edge || v <= edge || u + v >= 1.0 - edge || t_hit <= t_slack) return false;
      // Leaving through an outward face counts +1, entering -1.
      winding += det > 0.0 ? -1 : 1;
    }
  }
  return true;
}

bool TriangleIndex::inside(Vec3 p) const {
  // On an open mesh a ray can slip out through a hole and its count would depend on the direction,
  // so crossings are used for closed meshes only.
  if (closed_) {
    for (const Vec3 direction : ray_directions) {
      int winding = 0;
      // From inside a simple closed mesh the ray leaves once more than it enters, giving 1; from
      // outside the two cancel to 0. An undecided ray moves on to the next direction.
      if (crossings(p, direction, winding)) return winding >= 1;
    }
  }
  double angle = 0.0;
  // This visits every triangle, so its cost grows with the whole mesh rather than with the tree's
  // depth.
  for (const auto& t : rough_->triangles) {
    angle += solid_angle(p, rough_->vertices[t[0]], rough_->vertices[t[1]], rough_->vertices[t[2]]);
  }
  return angle / (4.0 * pi) >= 0.5;
}

double TriangleIndex::signed_clearance(Vec3 p) const {
  if (triangles_.empty()) return -1e9;
  const double best = nearest_squared(p);
  const double d = best > 0.0 ? std::sqrt(best) : 0.0;
  return inside(p) ? d : -d;
}

// Answers whether the signed clearance reaches the given value without finding the exact distance
// for an inside point, where the walk can stop at the first triangle that is too near.
bool TriangleIndex::keeps_clearance(Vec3 p, double clearance) const {
  if (triangles_.empty()) return -1e9 >= clearance;
  // An outside point has a clearance of zero or less, so it passes only against a limit that low:
  // at distance 0.1 it gives -0.1, which meets -0.2 but not 0.
  if (!inside(p)) return -std::sqrt(std::max(nearest_squared(p), 0.0)) >= clearance;
  return !any_nearer(p, clearance);
}

}  // namespace orvel::authoring::detail
