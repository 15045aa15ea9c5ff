// The library window's layout: the grid's columns and the plan drawing's
// faces.

#include "shell/desktop/studios/library/library_compare.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "shell/desktop/widgets/face_up.hpp"

namespace orvel::shell::desktop::detail {

int library_grid_columns(float width) { return width >= 860.0f ? 3 : 2; }

// Takes off a 10-pixel gap between neighbouring cards and 10 more pixels for the row. With a width
// of 1072 and 3 columns a card is (1072 - 20 - 10) / 3, about 347 pixels. The count must not be
// zero.
float library_card_width(float width, int columns) {
  return (width - 10.0f * float(columns - 1) - 10.0f) / float(columns);
}

PlanFaces plan_faces(const geometry::Solid* solid, float x, float y, float side, bool labelled) {
  PlanFaces faces;
  // The bounds start from the first vertex and the centroid divides by the count, so an empty
  // solid has to leave here.
  if (solid == nullptr || solid->vertices.empty()) return faces;
  double min_x = solid->vertices.front().position.x, max_x = min_x;
  double min_y = solid->vertices.front().position.y, max_y = min_y;
  geometry::Vec3 centroid;
  for (const geometry::Vertex& v : solid->vertices) {
    min_x = std::min(min_x, v.position.x);
    max_x = std::max(max_x, v.position.x);
    min_y = std::min(min_y, v.position.y);
    max_y = std::max(max_y, v.position.y);
    centroid.x += v.position.x;
    centroid.y += v.position.y;
    centroid.z += v.position.z;
  }
  const double count = double(solid->vertices.size());
  centroid = {centroid.x / count, centroid.y / count, centroid.z / count};
  const double cx = (min_x + max_x) / 2.0;
  const double cy = (min_y + max_y) / 2.0;
  // The minimum stops a solid with no spread in x and y from dividing by zero.
  const double extent = std::max({max_x - min_x, max_y - min_y, 1e-4});
  // Small drawings get a narrower margin, 12 pixels a side instead of 20. A side of 92 leaves 68
  // pixels for the stone's longer dimension, a side of 178 leaves 138.
  const double k = (side >= 130.0f ? side - 40.0f : side - 24.0f) / extent;
  const float drop = labelled ? 4.0f : 0.0f;

  for (const geometry::Face& face : solid->faces) {
    const std::optional<double> up = facing_up(*solid, face, centroid);
    // A face for which facing_up gives no value is left out of the drawing.
    if (!up) continue;
    const double nz = *up;
    if (nz >= -0.05 && nz <= 0.05) continue;  // the girdle
    PlanOutline outline;
    outline.reserve(face.loop.size());
    for (const std::uint64_t corner : face.loop) {
      const geometry::Vec3& p = solid->vertices[corner].position;
      // Plan y points up and screen y down, hence the minus sign. Corner indices must be valid for
      // the vertex list.
      outline.push_back({x + side / 2.0f + float(k * (p.x - cx)), y + side / 2.0f + drop - float(k * (p.y - cy))});
    }
    (nz < 0.0 ? faces.lower : faces.upper).push_back(std::move(outline));
  }
  return faces;
}

}  // namespace orvel::shell::desktop::detail
