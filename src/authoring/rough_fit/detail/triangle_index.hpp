#pragma once

// A bounding-volume hierarchy over a rough's triangles that answers the
// signed clearance of a point with the same values as summing over every
// triangle: the nearest distance is the minimum of the same per-triangle
// distances, found without visiting far boxes; inside or outside comes from
// counting signed ray crossings, which on a closed, consistently wound mesh
// is the winding number exactly. A mesh that is not closed, and any point
// whose rays graze an edge, fall back to the sum of solid angles.

#include <array>
#include <cstdint>
#include <vector>

#include "authoring/rough_fit/rough_fit.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring::detail {

// The squared distance from p to the triangle (a, b, c) by its closest point,
// its regions tested in the order vertex a, vertex b, edge ab, vertex c,
// edge ac, edge bc, interior.
double squared_distance_to_triangle(geometry::Vec3 p, geometry::Vec3 a, geometry::Vec3 b,
                                    geometry::Vec3 c);

// The solid angle of the triangle seen from p; 0 when p is within 1e-12 of a
// corner.
double solid_angle(geometry::Vec3 p, geometry::Vec3 a, geometry::Vec3 b, geometry::Vec3 c);

// The signed clearance by the plain sum over all triangles.
double brute_signed_clearance(const RoughMesh& rough, geometry::Vec3 p);

class TriangleIndex {
 public:
  explicit TriangleIndex(const RoughMesh& rough);

  bool empty() const { return triangles_.empty(); }

  // Distance to the nearest triangle, positive inside, negative outside;
  // -1e9 for an empty rough.
  double signed_clearance(geometry::Vec3 p) const;

  // Whether the signed clearance of p is at least `clearance` (>= 0),
  // decided without measuring more than needed.
  bool keeps_clearance(geometry::Vec3 p, double clearance) const;

 private:
  struct Triangle {
    geometry::Vec3 a, b, c;
  };
  struct Node {
    std::array<double, 3> low{};
    std::array<double, 3> high{};
    std::uint32_t left = 0;  // children of an inner node
    std::uint32_t right = 0;
    std::uint32_t first = 0;  // triangles of a leaf
    std::uint32_t count = 0;  // 0 for an inner node
  };

  double nearest_squared(geometry::Vec3 p) const;
  // True when some triangle lies nearer than `limit` (by the same distance
  // the clearance uses).
  bool any_nearer(geometry::Vec3 p, double limit) const;
  bool inside(geometry::Vec3 p) const;
  // The winding number by signed crossings along `direction`; false when a
  // crossing is too close to an edge or to p to count.
  bool crossings(geometry::Vec3 p, geometry::Vec3 direction, int& winding) const;
  std::uint32_t build(std::vector<std::uint32_t>& order, std::uint32_t first, std::uint32_t count,
                      const std::vector<Triangle>& source);
  template <class Visit>
  void nearest_walk(geometry::Vec3 p, double& bound, Visit&& visit) const;

  const RoughMesh* rough_;
  std::vector<Triangle> triangles_;  // in leaf order
  std::vector<Node> nodes_;
  bool closed_ = false;
};

}  // namespace orvel::authoring::detail
