#pragma once

// Which pairs of near lines on a face of many edges can meet in a final
// point, told by the edges each line comes near (vertex_edge_strips.cpp).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/detail/vertex_candidates.hpp"
#include "geometry/detail/vertex_planes.hpp"

namespace orvel::geometry::detail::vertex_search {

// The lines framed on a plane, by plane: a x + b y + c, and r the length of
// (a, b).
struct LinesOnPlane {
  std::span<const double> a;
  std::span<const double> b;
  std::span<const double> c;
  std::span<const double> r;
};

// A face of many edges (a table, a girdle of many facets) has a near line
// along each edge, and most pairs of them cross far outside it. Two lines
// can meet in a final point only where both come near the face: the foot
// x of that point lies in the polygon, and each line's value a x + b y + c
// there is at least its threshold T = offset − line margin (the argument
// of `near_lines`). When every edge of the polygon turns counterclockwise
// about a point c inside it, by less than a half turn, and the edges go round
// once, the polygon is star-shaped about c: the ray from c through x
// leaves it at a single point q on one edge. A line whose value at c is
// below T rises along that ray, so its value at q is at least T, and at
// one end of q's edge too, the value being linear along the edge. So the
// edges with an end at which a line's value reaches T (less the rounding
// of its evaluation) hold q, and two lines whose sets of such edges are
// apart meet in no final point. Each line keeps that set of edges (as the
// bits of a word), or on a polygon of more than 64 edges a run of edges
// round it that holds the set; a line whose value at c may reach T keeps
// every edge.
class EdgeStrips {
 public:
  // The strips of the near lines `near` on the face with corners
  // `polygon`, a line's threshold being its plane's offset less
  // `line_margin`. False when the filter does not apply: too few lines to
  // pay for it, or a polygon not shown star-shaped about c.
  bool build(std::span<const Point2d> polygon, std::span<const std::size_t> near,
             const LinesOnPlane& lines, std::span<const HalfSpace> planes, double line_margin);

  // Whether the edges of near lines x and y share an edge.
  bool meet(std::size_t x, std::size_t y) const {
    if (few_) return (mask_[x] & mask_[y]) != 0;
    const std::uint32_t e = edges_;
    std::uint32_t from_x = first_[y] - first_[x];
    from_x += first_[y] < first_[x] ? e : 0;
    std::uint32_t from_y = first_[x] - first_[y];
    from_y += first_[x] < first_[y] ? e : 0;
    return from_x < length_[x] || from_y < length_[y];
  }

 private:
  // Called in the loops of `build` alone, and defined beside it.
  inline bool sort_turns(std::size_t corners);
  inline void run(std::size_t x, double a, double b, double r, double at_centre, double least);

  // Faces with fewer near lines than this try every pair of them.
  static constexpr std::size_t least_lines = 16;

  std::vector<double> dx_;
  std::vector<double> dy_;
  Point2d centre_;
  double radius_ = 0.0;
  std::vector<double> turns_;
  std::size_t lowest_ = 0;
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> length_;
  std::vector<std::uint64_t> mask_;
  bool few_ = false;
  std::uint32_t edges_ = 0;
};

}  // namespace orvel::geometry::detail::vertex_search
