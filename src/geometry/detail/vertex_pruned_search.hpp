#pragma once

// The pruned vertex search.
//
// The candidates are the meetings that satisfy all planes (call them final
// points), taken in enumeration order, minus those within the merge distance
// of a final point kept before them. Only final points hide one another: a
// meeting that some later plane cuts away hides nothing, or a true corner
// next to a cut-away point would be lost. Final points are therefore found
// directly and their merging replayed among themselves as they come.
//
// Final points are found plane by plane: for plane k, the polygon that the
// other half-spaces (widened by a margin) cut from a large square on plane k
// holds the foot on plane k of every final point of k. Two arguments bound
// which earlier planes i, j can meet plane k in a final point.
//
// When no polygon reaches the edge of its square and some final point lies
// well inside the square (every closed stone), the final points lie within
// the square: the solid is convex, so were it to reach out of the square, its
// boundary would cross the sphere between those two points on some plane,
// whose polygon would then reach the edge. A meeting point lies within the
// vertex-plane distance of its own three planes, so the lines of i and j on
// plane k pass within about that distance of the polygon; every pair of such
// lines is a candidate, however ill-conditioned. Without such an inner final
// point nothing bounds where the solid lies: all of it may sit beyond the
// square (planes through the origin region that meet only far away), every
// polygon then coming out empty.
//
// Otherwise (an open stone) a wider square is used, which holds every
// meeting point whose determinant is at least `conditioned` in magnitude;
// such a point lies within a proven residual of its three planes, so again
// both lines pass near the polygon. Meetings with a smaller determinant (their
// normals nearly coplanar) are found directly by the direction of the lines
// on plane k, and tested like any other.
//
// The search is one class, `PrunedEnumeration`, whose steps live in files
// of their own, one concept each:
// - vertex_search.cpp: the face by face order, and which meetings are kept;
// - vertex_near_planes.cpp: gathering the planes near a face;
// - vertex_face_polygon.cpp: the face polygon and its cuts;
// - vertex_face_seeds.cpp: the first cuts, taken from the faces before;
// - vertex_face_box.cpp: the box about a long face, and meetings off it;
// - vertex_line_pairs.cpp: which pairs of lines are tried, and
//   vertex_edge_strips.cpp, their pruning on faces of many edges;
// - vertex_crowded_corners.cpp: many planes through one corner;
// and beside it, detail/vertex_plane_passes.hpp holds the passes over many
// planes at once, detail/vertex_kept_points.hpp the points kept so far.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/detail/vertex_candidates.hpp"
#include "geometry/detail/vertex_edge_strips.hpp"
#include "geometry/detail/vertex_kept_points.hpp"
#include "geometry/detail/vertex_plane_passes.hpp"
#include "geometry/detail/vertex_planes.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::geometry::detail::vertex_search {

// In open stones, a meeting whose determinant is at least this is evaluated
// only when both of its lines come near the face; smaller ones are always
// evaluated.
inline constexpr double conditioned = 1e-7;
// Lines shorter than this on plane k (planes nearly parallel to it) pair
// with every other line when small determinants are sought.
inline constexpr double short_line = 1e-2;

// Which of the two arguments above an enumeration relies on.
enum class Square { holds_stone, holds_conditioned_points };

// Any subset of the half-spaces cuts a polygon that still holds the foot of
// every final point of plane k, so plane k's polygon is first cut by the
// lines of its neighbours among the faces found so far, or else by the
// lines nearest its foot point, and only when that leaves a polygon well
// inside the square are the planes gathered that come near the ball
// enclosing it: only those can bound a final point of plane k, meet in one,
// or come near one's limit; every other plane clears that ball by a wide
// margin. Plane k's polygon, lines and tests then take those planes alone,
// so a stone with many faces costs about its faces' neighbours and one
// cheap pass over the planes per face, not all pairs of planes.

class PrunedEnumeration {
 public:
  PrunedEnumeration(const Planes& set, double square, Square kind, Lanes lanes);

  // False when the square may not hold every final point: the polygon of
  // some plane reached the edge of the square it was cut from, or no final
  // point was met well inside the square.
  bool run();

  // Called once, at the end: the points and runs move out.
  std::optional<NearPlanes> kept();

 private:
  enum class Cut { none, some, all };

  // A plane's line in plane k's frame: a x + b y + c <= limit, with r the
  // length of (a, b) and h the widened limit less c.
  struct Framed {
    double a;
    double b;
    double c;
    double r;
    double h;
  };

  // The steps by concept, each group defined in the file named. A step
  // declared inline is called in a loop of its own file and defined there
  // alone, so that it is inlined as it would be in one file.

  // Which meetings are kept (vertex_search.cpp).
  [[gnu::always_inline]] inline void evaluate(std::size_t k, std::size_t i, std::size_t j);

  // Gathering the planes near a face (vertex_near_planes.cpp).
  bool local_face(std::size_t k);
  inline bool gather_near(std::size_t k, const Vec3& centre, double radius, bool boxed);
  inline PlaneColumns::Box column_box() const;
  inline bool near_box(std::size_t m, const PlaneColumns::Box& box) const;
  inline void planes_near(const Vec3& centre, double radius, double margin,
                          std::vector<std::size_t>& out);
  inline void kept_near(std::span<const std::size_t> planes, const Vec3& centre, double reach,
                        double margin, std::vector<std::size_t>& out);
  void nearest_lines(std::size_t k);
  bool choose_nearest(std::size_t k, std::span<const std::size_t> lines);

  // The face polygon and its cuts (vertex_face_polygon.cpp).
  void axes(std::size_t k);
  void frame_lines(std::size_t k, std::span<const std::size_t> lines);
  void frame_all(std::size_t k);
  void face_polygon(std::size_t k);
  Cut clip(double a, double b, double r, double h, std::uint32_t m);
  inline void enclose_from(const Point2d& sum);
  inline void enclose();
  bool reaches_square() const;

  // Seeding a face from the faces before it (vertex_face_seeds.cpp).
  bool seeded_polygon(std::size_t k);
  void remember_emptying();
  bool emptied_like_before(std::size_t k);
  inline bool turned_on(std::size_t k, std::size_t m, std::size_t step) const;
  void record_edges(std::size_t k);

  // The box about a long face (vertex_face_box.cpp).
  bool make_box(std::size_t k);
  bool off_face_on_plane(std::size_t i, std::size_t j) const;
  void sort_corner_turns();

  // The pairs of near lines, pruned on faces of many edges (vertex_line_pairs.cpp).
  void near_lines(std::size_t k);
  void near_pairs(std::size_t k);
  void nearly_coplanar_pairs(std::size_t k);
  inline void add_coplanar_pair(std::size_t k, std::size_t i, std::size_t j);

  // Crowded corners (vertex_crowded_corners.cpp).
  bool common_corner(std::size_t k);
  void corner_pairs();

  // Small steps taken for every line or every pair, kept here so that each
  // file inlines them.
  // The box's axes in space.
  Vec3 box_axis_s() const { return add(scaled(e1_, box_along_.x), scaled(e2_, box_along_.y)); }

  Vec3 box_axis_t() const { return add(scaled(e1_, box_across_.x), scaled(e2_, box_across_.y)); }

  // Room for the rounding of the test whether a plane comes near the box.
  double box_slack() const {
    return 1e-9 * (scale_ + length(box_middle_) + box_half_s_ + box_half_t_);
  }

  // Whether p's foot on the current plane lies outside the box about its
  // face (see `make_box`).
  bool outside_box(const Vec3& p) const {
    const Vec3 d = subtract(p, box_foot_);
    const double x = dot(d, e1_);
    const double y = dot(d, e2_);
    const double s = x * box_along_.x + y * box_along_.y;
    const double t = x * box_across_.x + y * box_across_.y;
    return !(std::fabs(s - box_s_) <= box_half_s_ && std::fabs(t - box_t_) <= box_half_t_);
  }

  // Takes what is the same for every line of plane k by value, so that a
  // loop over many lines holds it aside.
  static Framed framed(const Vec3& nm, double limit, const Vec3& n, double offset, const Vec3& e1,
                       const Vec3& e2, double widen) {
    const double a = dot(nm, e1);
    const double b = dot(nm, e2);
    const double c = offset * dot(nm, n);
    return {a, b, c, std::sqrt(a * a + b * b), limit + widen - c};
  }

  void store_line(std::size_t m, const Framed& line) {
    a_[m] = line.a;
    b_[m] = line.b;
    c_[m] = line.c;
    r_[m] = line.r;
    h_[m] = line.h;
  }

  void frame_line(std::size_t k, std::size_t m) {
    const HalfSpace& plane = set_.planes[k];
    store_line(m, framed(set_.planes[m].normal, set_.limit[m], plane.normal, plane.offset, e1_, e2_,
                         clip_margin_));
    framed_[m] = frame_stamp_;
  }

  // Cuts the polygon by plane m's line; false when nothing is left.
  // A line that has cut the polygon, or found it inside already, leaves
  // every later polygon inside too (they only shrink), so it is taken once
  // a polygon; taking it again would at most shave off rounding.
  bool cut_by(std::size_t m) {
    if (cut_for_[m] == polygon_stamp_) return true;
    cut_for_[m] = polygon_stamp_;
    // Skipping a line that would cut only keeps the polygon larger.
    if (a_[m] * centre_.x + b_[m] * centre_.y + r_[m] * radius_ <= h_[m]) return true;
    return clip(a_[m], b_[m], r_[m], h_[m], static_cast<std::uint32_t>(m)) != Cut::all;
  }

  // How deep a cut must reach into the polygon to be made: a small part of
  // its breadth and of the stone's size.
  double sliver_depth() const { return 1e-3 * std::min(radius_, scale_); }


  void add_pair(std::size_t i, std::size_t j) {
    pairs_.push_back((static_cast<std::uint64_t>(i) << 32) | static_cast<std::uint64_t>(j));
  }

  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  // Corners on fewer planes than this, or fewer near lines through them,
  // are not worth the search for a common corner.
  static constexpr std::size_t least_common = 8;
  // Lists of planes shorter than this are tested one plane at a time.
  static constexpr std::size_t least_block = 12;

  const Planes& set_;
  std::size_t n_ = 0;
  Square kind_ = Square::holds_stone;
  double far_margin_ = 0.0;
  std::vector<std::size_t> every_;
  std::vector<std::size_t> passed_;  // room for one pass over the planes
  PlaneColumns columns_;
  // The near lines' planes and the planes near the face, by coordinate, for
  // faces with many of them; built for each face when first needed.
  PlaneBlock near_block_;
  PlaneBlock which_block_;
  std::uint64_t face_stamp_ = 0;
  std::uint64_t near_block_for_ = 0;
  std::uint64_t which_block_for_ = 0;
  std::vector<std::size_t> closest_buffer_;  // room for the inner list of a pass
  std::vector<std::size_t> filtered_;        // room for `kept_near`
  // The planes that can matter on the current plane, ascending.
  std::vector<std::size_t> which_;
  // Whether they were narrowed down, and the ball they were gathered about.
  bool local_ = false;
  Vec3 local_centre_;
  double local_radius_ = 0.0;
  double local_reach_squared_ = 0.0;
  // The box about the current face, when its planes were narrowed to it.
  bool box_ = false;
  Point2d box_along_;
  Point2d box_across_;
  double box_s_ = 0.0;
  double box_t_ = 0.0;
  double box_half_s_ = 0.0;
  double box_half_t_ = 0.0;
  Vec3 box_foot_;
  Vec3 box_middle_;
  double scale_ = 0.0;
  double square_ = 0.0;
  double anchor_radius_ = 0.0;
  double clip_error_ = 0.0;
  double residual_ = 0.0;
  double clip_margin_ = 0.0;
  double line_margin_ = 0.0;
  Vec3 e1_;
  Vec3 e2_;
  std::vector<double> a_;
  std::vector<double> b_;
  std::vector<double> c_;
  std::vector<double> r_;
  std::vector<double> h_;  // the widened limit of each line: a x + b y <= h

  std::array<std::size_t, 8> nearest_{};
  std::array<double, 8> nearest_distance_{};
  std::size_t nearest_count_ = 0;
  // Views of the lists the last pass near the foot point left in `passed_`
  // and `closest_buffer_`.
  std::span<const std::size_t> nearby_;
  std::span<const std::size_t> closest_;
  double typical_radius_ = 0.0;  // the last local face's radius
  // The planes that pass within `nearby_breadth_` of plane `nearby_for_`'s
  // foot point, ascending.
  std::size_t nearby_for_ = none;
  double nearby_breadth_ = 0.0;
  // Which lines are framed for the current plane: all, or those stamped
  // with the current stamp.
  std::vector<std::uint64_t> framed_;
  std::uint64_t frame_stamp_ = 0;
  std::size_t frame_for_ = none;  // the plane the frame is on
  // Which lines have been taken for the current polygon: those stamped with
  // its stamp.
  std::vector<std::uint64_t> cut_for_;
  std::uint64_t polygon_stamp_ = 0;
  // Which faces border which: the lines along each found face's edges (a
  // run of the pool), and for each plane a chain of the faces found so far
  // with its line along an edge.
  static constexpr std::uint32_t no_link = std::numeric_limits<std::uint32_t>::max();
  struct Link {
    std::uint32_t face;
    std::uint32_t next;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_of_;
  std::vector<std::uint32_t> edge_pool_;
  std::vector<std::uint32_t> bordered_head_;
  std::vector<Link> links_;
  std::vector<std::uint64_t> seeded_;
  std::uint64_t seed_stamp_ = 0;
  std::vector<std::size_t> seeds_;
  // The lines that cut the face before away, when it came out empty.
  std::vector<std::uint32_t> emptied_by_;
  // The lines that emptied the current face's polygon at its last cut, and
  // those that emptied recent faces (see `emptied_like_before`).
  static constexpr std::size_t emptying_kept = 64;
  std::vector<std::uint32_t> emptied_with_;
  std::vector<std::uint32_t> emptying_;
  std::vector<std::size_t> trial_;
  bool all_framed_ = false;
  std::vector<Point2d> polygon_;
  std::vector<std::uint32_t> polygon_along_;  // the line along the edge from each corner
  std::vector<std::uint32_t> scratch_along_;
  std::vector<Point2d> scratch_;
  std::vector<double> side_;  // each corner's reach past the line being cut
  Point2d centre_;
  double radius_ = 0.0;
  std::vector<std::size_t> near_;
  std::vector<std::size_t> short_;
  std::vector<std::size_t> cell_head_;
  std::vector<std::size_t> cell_stamp_;
  std::vector<std::size_t> cell_next_;
  std::vector<std::uint64_t> pairs_;
  std::size_t violator_ = 0;
  bool anchored_ = false;  // a final point was met within `anchor_radius_`
  KeptPoints kept_;
  // The planes each kept point lies on: a run of the pool for each point.
  std::vector<std::uint32_t> lies_on_;  // room for every plane
  std::vector<std::uint32_t> on_pool_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept_on_;
  // The kept corners on many planes: for each plane a chain of those on it.
  std::vector<std::uint32_t> corner_head_;
  std::vector<Link> corner_links_;  // `face` is the corner's number here
  // How far the farthest of the planes a kept point lies on passes from it.
  std::vector<double> corner_spread_;
  // Whether every normal has unit length within rounding, which the bound
  // on a meeting's distance from a common corner takes.
  bool unit_normals_ = false;
  // The near lines of the current plane, stamped, and each one's place.
  std::vector<std::uint64_t> near_mark_;
  std::uint64_t near_stamp_ = 0;
  std::vector<std::uint32_t> near_place_;
  // Of the near lines, which pass through the common corner; those lines,
  // the others' places, and the lines through it by direction.
  std::vector<char> through_corner_;
  std::vector<std::uint32_t> corner_lines_;
  std::vector<std::size_t> others_;
  std::vector<std::uint64_t> corner_found_;
  std::vector<std::pair<double, std::uint32_t>> corner_turns_;
  static constexpr std::uint32_t none32 = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> run_start_;
  std::vector<std::uint32_t> run_fill_;
  std::vector<std::uint32_t> partners_;
  std::vector<std::pair<double, std::uint32_t>> by_turn_;
  double least_det_ = 0.0;
  // Each near line's edges of a face of many edges.
  EdgeStrips strips_;
};

}  // namespace orvel::geometry::detail::vertex_search
