#pragma once

// What the system says about a stone's size and proportions, measured from
// its solid: the outline from above, the heights faceters use (crown from
// the top to the lowest crown-girdle point, pavilion from the highest
// pavilion-girdle point to the bottom, the girdle as what is left), the
// thinnest and thickest girdle, the table, the volume and the ratios of these
// to the width. All functions are pure.

#include <optional>

#include "geometry/solid.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry {

// The extents of the solid's vertices along x and y.
struct Outline {
  double x_extent = 0.0;
  double y_extent = 0.0;

  double length() const;  // the larger extent
  double width() const;   // the smaller extent
  double lw() const;      // length / width, 0 without a width
  // The long axis lies on the index-zero line (x_extent >= y_extent).
  bool long_on_zero_line() const;

  friend bool operator==(const Outline&, const Outline&) = default;
};

// The table facet's bounding box seen from above.
struct TableExtents {
  double x_extent = 0.0;
  double y_extent = 0.0;
  double min_x = 0.0;
  double max_x = 0.0;
  double min_y = 0.0;
  double max_y = 0.0;

  double t() const;  // the larger extent
  double u() const;  // the smaller extent

  friend bool operator==(const TableExtents&, const TableExtents&) = default;
};

struct HalfDatums {
  double crown_datum = 0.0;     // z of the crown's lower edge
  double pavilion_datum = 0.0;  // z of the pavilion's upper edge
  // Least and greatest vertical extent of the girdle facets, present when
  // there are girdle facets.
  std::optional<double> girdle_thinnest;
  std::optional<double> girdle_thickest;

  friend bool operator==(const HalfDatums&, const HalfDatums&) = default;
};

struct Dimensions {
  Outline outline;
  double crown_datum = 0.0;
  double pavilion_datum = 0.0;
  std::optional<double> girdle_thinnest;
  std::optional<double> girdle_thickest;
  double top = 0.0;     // largest z of any vertex
  double bottom = 0.0;  // smallest z of any vertex
  std::optional<TableExtents> table;
  double volume = 0.0;

  // (top − bottom) · 1e-9: heights within it of zero read exactly zero.
  double tolerance() const;
  double h() const;  // total height
  double c() const;  // crown height
  double p() const;  // pavilion depth
  double g() const;  // girdle: negative when the crown's edge dips below the pavilion's

  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

// The proportions to the width W of the outline; all 0 and no optionals when
// W is not above 0.
struct Ratios {
  double lw = 0.0;
  double pavilion = 0.0;
  double crown = 0.0;
  std::optional<double> pavilion_to_crown;  // only when the crown has height
  double height = 0.0;
  double girdle = 0.0;
  double volume = 0.0;  // volume / W³
  std::optional<double> table;
  std::optional<double> table_short;

  friend bool operator==(const Ratios&, const Ratios&) = default;
};

// None without vertices or without both datums. Callers pass 1e-9 unless
// they measure more coarsely on purpose.
std::optional<Dimensions> measure(const Solid& solid, double tolerance);

std::optional<HalfDatums> half_datums(const Solid& solid, double tolerance);

Ratios ratios(const Dimensions& dimensions);

// (0, 0) without vertices.
Outline outline(const Solid& solid);

// The largest |x|, |y| or |z| of any vertex (0 without vertices): whether a
// stone fits a block centred at the origin.
double farthest_extent(const Solid& solid);

// The centre of the vertices' bounding box; the origin without vertices.
Vec3 bounds_center(const Solid& solid);

double volume(const Solid& solid);

// The mean vertex when the volume is not positive; the origin without
// vertices.
Vec3 volume_centroid(const Solid& solid);

// The area of the face's loop projected on the x, y plane.
double top_view_area(const Solid& solid, const Face& face);

// The solid with vertices closer than `distance` merged (single linkage),
// so nearly coincident corners count as one. Keeps the orders of its source,
// not the sortedness of vertices and edges; face areas are the source's.
Solid clustered(const Solid& solid, double distance);

}  // namespace orvel::geometry
