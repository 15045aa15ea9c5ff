#pragma once

// The four standard views of a faceting diagram: the crown from above, the
// pavilion from below (the stone turned over about the x axis), the side and
// the end. Each 2-D frame is right-handed as seen by the viewer, so no view
// is a mirror image.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/solid.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry {

enum class ViewKind : std::uint32_t {
  crown = 0,     // from (0, 0, 1): (x, y)
  pavilion = 1,  // from (0, 0, −1): (x, −y)
  side = 2,      // from (0, −1, 0): (x, z)
  end = 3,       // from (1, 0, 0): (y, z)
};

struct ProjectedFace {
  std::string id;
  std::vector<Point2> points;  // the loop's corners projected, in loop order

  friend bool operator==(const ProjectedFace&, const ProjectedFace&) = default;
};

struct ProjectedView {
  ViewKind kind = ViewKind::crown;
  std::vector<ProjectedFace> faces;  // faces towards the viewer, in the solid's order
  std::vector<Point2> outline;       // the convex outline, counter-clockwise

  friend bool operator==(const ProjectedView&, const ProjectedView&) = default;
};

// From the stone towards the viewer; any other kind looks from above.
Vec3 view_direction(ViewKind kind);

// The point in the view's 2-D frame; any other kind projects as the crown.
Point2 project(ViewKind kind, const Vec3& point);

// The enclosed area of the closed polygon; 0 for no points.
double polygon_area(std::span<const Point2> polygon);

ProjectedView project_view(const Solid& solid, ViewKind kind);

}  // namespace orvel::geometry
