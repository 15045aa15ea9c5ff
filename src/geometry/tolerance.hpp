#pragma once

// The one named set of tolerances under which every geometric decision of
// the stone geometry is taken. Its name travels with every reconstruction, so
// a result can be told apart from one made under other rules.

#include <string>

namespace orvel::geometry {

struct TolerancePolicy {
  std::string name;
  // A normal no longer than this has no direction.
  double zero_normal_length = 0.0;
  // Handed to the orientation predicate; also the smallest direction length
  // and the largest outward component of a recession direction.
  double predicate_epsilon = 0.0;
  // A point satisfies a half-space when normal·p <= offset + slack.
  double halfspace_slack = 0.0;
  // Vertex candidates no farther apart than this are one vertex.
  double vertex_merge_distance = 0.0;
  // A vertex lies on a plane when |normal·p − offset| is at most this.
  double vertex_plane_distance = 0.0;
  // Same-facing normals whose cross product is longer than 0 and at most
  // this are nearly, but not exactly, parallel.
  double parallel_cross = 0.0;
  // Normals with a positive dot product and a cross product at most this
  // long are the same normal.
  double same_normal_cross = 0.0;
  // A face of at most this area is a sliver: its plane is not on the stone.
  double sliver_area = 0.0;
  // Corners of a solid closer than this fraction of the stone's size (the
  // largest extent of its corners along x, y or z) are one corner. Numbers
  // a design file writes to a few decimals move the planes, and a point
  // where four or more facets meet falls apart into a cluster of corners
  // 1e-10 to 1e-5 of the size apart; welding them gives every face the same
  // corners. 2e-5 lies well above what rounding to five decimals moves a
  // corner by (about 5e-6) and well below what a faceter can cut (1e-4 of
  // the size is a micrometre on a 10 mm stone).
  double corner_merge_fraction = 0.0;

  // "orvel-tolerance-v1", the only policy in use; a fresh value each call.
  static TolerancePolicy version_1();

  friend bool operator==(const TolerancePolicy&, const TolerancePolicy&) = default;
};

}  // namespace orvel::geometry
