#pragma once

// The facet half-space and the convex solid built from such half-spaces. A
// solid is assembled only by the reconstruction and derived only by
// `clustered`; once built it is never changed, so callers share it as a
// pointer to a constant solid and read it from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "domain/expansion.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry {

// One facet half-space: the points p with normal·p <= offset. The id's text
// (FacetSemanticId::to_string) is the plane's key: planes are ordered by it
// bytewise, must be unique by it, and findings name planes by it.
struct Plane {
  Vec3 normal;  // outward; planes from a design carry unit normals
  double offset = 0.0;
  domain::FacetSemanticId id;

  friend bool operator==(const Plane&, const Plane&) = default;
};

struct Vertex {
  // Candidates closer than the policy's corner merge distance are one
  // corner, at their mean.
  Vec3 position;
  // Id texts of every input plane the vertex lies on (any of its
  // candidates within the vertex-plane distance), sorted bytewise.
  std::vector<std::string> planes;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct Face {
  std::string id;  // id text of the plane the face lies in
  // Corners as indexes into the solid's vertices, counter-clockwise seen from
  // outside; at least three, none repeated.
  std::vector<std::uint64_t> loop;
  double area = 0.0;

  friend bool operator==(const Face&, const Face&) = default;
};

struct Triangle {
  std::array<std::uint64_t, 3> corners{};
  std::string face;  // id text of the face the triangle belongs to

  friend bool operator==(const Triangle&, const Triangle&) = default;
};

using Edge = std::pair<std::uint64_t, std::uint64_t>;  // smaller index first

// A closed convex polyhedron, or for a partial cut the faces found so far.
// Assembled solids keep vertices sorted by position (x, y, z), faces sorted
// by id, each face's fan of triangles in face order, and each edge once in
// ascending order.
struct Solid {
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  std::vector<Triangle> triangles;
  std::vector<Edge> edges;
  // Id texts of planes that bound no face, sorted bytewise: redundant ones,
  // those touching the stone in a corner or an edge, those whose face has
  // no area, and those coinciding with an earlier plane in id order.
  std::vector<std::string> inactive_planes;

  friend bool operator==(const Solid&, const Solid&) = default;
};

}  // namespace orvel::geometry
