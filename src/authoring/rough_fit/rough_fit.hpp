#pragma once

// Placing a cut stone inside a rough and judging the placement: the stone's
// solid, scaled to a width, at an offset and an orientation, must keep a
// grinding margin between each of its vertices and the rough's surface. The
// search finds the placement of the heaviest stone that keeps the margin.
// Clearances are answered through a spatial index over the rough's
// triangles, with the same values as a sum over all of them.

#include <cstdint>
#include <vector>

#include "authoring/rough_fit/rough_mesh.hpp"
#include "geometry/solid.hpp"
#include "geometry/vec3.hpp"

namespace orvel::authoring {

// Placed point = offset + R (width_mm / w) (p - c), c the centre of the
// stone's bounding box, w its reference width, R = Rz(yaw) Ry(pitch) Rx(roll).
struct RoughPlacement {
  geometry::Vec3 offset;  // mm, where the centre of the stone's box goes
  double yaw_degrees = 0.0;
  double pitch_degrees = 0.0;
  double roll_degrees = 0.0;
  double width_mm = 6.0;
  double clearance_mm = 0.15;  // grinding margin

  friend bool operator==(const RoughPlacement&, const RoughPlacement&) = default;
};

struct RoughFitEvaluation {
  bool evaluated = false;
  bool inside = false;  // every stone vertex lies inside the rough
  bool clear = false;   // every stone vertex keeps the margin
  double min_clearance_mm = 0.0;
  double shortfall_mm = 0.0;
  std::uint64_t vertices_below_clearance = 0;
  double rough_volume_mm3 = 0.0;
  double stone_volume_mm3 = 0.0;
  double rough_carats = 0.0;
  double stone_carats = 0.0;
  double yield_percent = 0.0;
  double stone_length_mm = 0.0;
  double stone_width_mm = 0.0;
  double stone_depth_mm = 0.0;
  std::vector<geometry::Vec3> placed_vertices;
  std::vector<bool> vertex_clear;

  friend bool operator==(const RoughFitEvaluation&, const RoughFitEvaluation&) = default;
};

struct AutoFitResult {
  RoughPlacement placement;
  RoughFitEvaluation evaluation;

  friend bool operator==(const AutoFitResult&, const AutoFitResult&) = default;
};

// Distance to the nearest triangle, positive inside the rough (by the
// winding number), negative outside; -1e9 for an empty rough.
double rough_signed_clearance_mm(const RoughMesh& rough, const geometry::Vec3& point);

RoughFitEvaluation evaluate_rough_fit(const RoughMesh& rough, const geometry::Solid& solid,
                                      const RoughPlacement& placement, double specific_gravity);

// The heaviest placement found that keeps the clearance (at least 0).
AutoFitResult auto_fit_max_carat(const RoughMesh& rough, const geometry::Solid& solid,
                                 double clearance_mm, double specific_gravity);

// The rough's vertices in the stone's own coordinates: the exact inverse of
// the placement. Empty when there is nothing to map.
std::vector<geometry::Vec3> rough_in_stone_model_space(const RoughMesh& rough,
                                                       const geometry::Solid& solid,
                                                       const RoughPlacement& placement);

}  // namespace orvel::authoring
