// A stone's size and proportions measured from its solid.
#include "geometry/dimensions.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vector_ops.hpp"
#include "geometry/views.hpp"

namespace orvel::geometry {

namespace {


// The corners of a face, skipping indexes that name no vertex: a solid made
// elsewhere must not be able to make a measurement read out of bounds.
std::vector<Vec3> corners(const Solid& solid, const Face& face) {
  // A skipped index leaves no gap: the corners on either side of it become neighbours. The result
  // may hold fewer than three points or none, and callers have to cope with that.
  std::vector<Vec3> points;
  points.reserve(face.loop.size());
  for (const std::uint64_t v : face.loop) {
    if (v < solid.vertices.size()) points.push_back(solid.vertices[v].position);
  }
  return points;
}

// The Newell vector of a closed loop: its vector area, twice over.
Vec3 newell(const std::vector<Vec3>& loop) {
  // The unit square (0,0), (1,0), (1,1), (0,1), counterclockwise from above, gives n.z = 2: twice
  // its area, pointing up. A clockwise loop points down, so the loop's sense decides whether a
  // face counts as crown or pavilion. Every edge adds its share, so corners slightly off one plane
  // still give an averaged direction.
  Vec3 n;
  const std::size_t k = loop.size();
  for (std::size_t i = 0; i < k; ++i) {
    const Vec3& a = loop[i];
    const Vec3& b = loop[(i + 1) % k];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// The face's unit direction; a loop without vector area has none.
std::optional<Vec3> face_direction(const std::vector<Vec3>& loop) {
  const Vec3 n = newell(loop);
  const double len = length(n);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(len > 0.0)) return std::nullopt;
  return divided(n, len);
}

// The vertical part of the unit direction: 1 straight up, -1 straight down, 0 for an upright face.
// A face without a direction also reads 0, so `half_datums` counts it as girdle and `measure`
// passes it over as a table.
double axial(const std::optional<Vec3>& direction) { return direction ? direction->z : 0.0; }

// One bit for each kind of face, so a vertex can gather the kinds of all the faces that meet at
// it. A vertex marked 5 touches both a crown face and a girdle face.
constexpr unsigned crown_mark = 1;
constexpr unsigned pavilion_mark = 2;
constexpr unsigned girdle_mark = 4;

// The vertical extents of a girdle face, one sample per corner: at each
// corner's place along the face, the span of heights where the face's
// boundary crosses that place.
void sample_girdle(const std::vector<Vec3>& loop, const Vec3& n, double e,
                   std::vector<double>& samples) {
  const double horizontal = std::hypot(n.x, n.y);
  if (!(horizontal > 0.0)) return;
  // The level unit vector lying in the face, square to its normal: a face looking along x, n = (1,
  // 0, 0), gets t = (0, 1, 0). Places along the face are measured as dot products with it.
  const Vec3 t{-n.y / horizontal, n.x / horizontal, 0.0};
  const std::size_t k = loop.size();
  for (const Vec3& v : loop) {
    const double b = dot(t, v);
    // The infinities leave highest below lowest until a first crossing is gathered, which is how
    // the end of the loop tells an empty span from a real one.
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    const auto gather = [&](double z) {
      highest = std::max(highest, z);
      lowest = std::min(lowest, z);
    };
    for (std::size_t i = 0; i < k; ++i) {
      // Adding k before subtracting keeps the unsigned index from wrapping at i = 0, where the
      // edge is the closing one from the last corner to the first.
      const Vec3& p = loop[(i + k - 1) % k];
      const Vec3& q = loop[i];
      const double hp = dot(t, p);
      const double hq = dot(t, q);
      // An edge running straight up or down has both ends at one place, so interpolating along it
      // would divide by almost nothing. Its two ends bound the heights it covers and are taken
      // instead.
      if (std::fabs(hq - hp) <= e) {
        if (std::fabs(hp - b) <= e) {
          gather(p.z);
          gather(q.z);
        }
      } else if (b >= std::min(hp, hq) - e && b <= std::max(hp, hq) + e) {
        // An edge from place 0 at height 1 to place 4 at height 3, crossed at b = 1, gives s =
        // 0.25 and height 1.5. The range test lets b lie up to e beyond an end, and the clamp then
        // takes that end's height rather than extending the edge.
        const double s = std::clamp((b - hp) / (hq - hp), 0.0, 1.0);
        gather(p.z + (q.z - p.z) * s);
      }
    }
    // At a pointed end of the face both edges meet at one height, so the sample is 0; at an
    // upright side it is the length of that side.
    samples.push_back(highest >= lowest ? highest - lowest : 0.0);
  }
}

// Turns rounding noise about zero into an exact zero, so that later tests such as `c() > 0.0` in
// `ratios` do not take it for a real height.
double snap(double value, double tolerance) { return std::fabs(value) <= tolerance ? 0.0 : value; }

}  // namespace

// Length and width follow the larger and smaller extent, whichever axis each lies on, so turning
// the stone by a quarter leaves them unchanged.
double Outline::length() const { return std::max(x_extent, y_extent); }
double Outline::width() const { return std::min(x_extent, y_extent); }
double Outline::lw() const { return width() > 0.0 ? length() / width() : 0.0; }
bool Outline::long_on_zero_line() const { return x_extent >= y_extent; }

double TableExtents::t() const { return std::max(x_extent, y_extent); }
double TableExtents::u() const { return std::min(x_extent, y_extent); }

// A billionth of the total height, so the snapping below scales with the stone.
double Dimensions::tolerance() const { return (top - bottom) * 1e-9; }
double Dimensions::h() const { return top - bottom; }
double Dimensions::c() const { return snap(top - crown_datum, tolerance()); }
double Dimensions::p() const { return snap(pavilion_datum - bottom, tolerance()); }
// The girdle is what crown and pavilion leave of the height. With top 5, crown datum 1, pavilion
// datum 0 and bottom -4, the height is 9, crown and pavilion are 4 each, and the girdle is 1.
double Dimensions::g() const { return snap(h() - c() - p(), tolerance()); }

// Works in two passes: the faces first mark their vertices by kind, then the vertices that carry
// two kinds at once show where crown and pavilion end. Gives none when either border has no
// vertex.
std::optional<HalfDatums> half_datums(const Solid& solid, double tolerance) {
  if (solid.vertices.empty()) return std::nullopt;
  // Used both as the least vertical part of a crown or pavilion direction and as the distance
  // within which `sample_girdle` takes two places as one. The floor keeps both tests tolerant of
  // rounding when the caller passes zero.
  const double e = std::max(tolerance, 1e-9);
  std::vector<unsigned> marks(solid.vertices.size(), 0);
  std::vector<double> samples;
  bool has_girdle = false;
  for (const Face& face : solid.faces) {
    const std::vector<Vec3> loop = corners(solid, face);
    const std::optional<Vec3> direction = face_direction(loop);
    const double z = axial(direction);
    unsigned mark = girdle_mark;
    if (z > e) {
      mark = crown_mark;
    } else if (z < -e) {
      mark = pavilion_mark;
    }
    // Goes over the face's own loop, not the copied corners, because marks are kept by vertex
    // index; indexes naming no vertex are skipped here as well.
    for (const std::uint64_t v : face.loop) {
      if (v < marks.size()) marks[v] |= mark;
    }
    if (mark == girdle_mark) {
      has_girdle = true;
      // A face without vector area has no direction along it to sample.
      if (direction) sample_girdle(loop, *direction, e, samples);
    }
  }

  // With a girdle, the crown ends where it meets girdle faces and the pavilion likewise. Without
  // one the two halves meet directly, so both datums are sought among the same vertices.
  const unsigned lower_pair =
      has_girdle ? (crown_mark | girdle_mark) : (crown_mark | pavilion_mark);
  const unsigned upper_pair =
      has_girdle ? (pavilion_mark | girdle_mark) : (crown_mark | pavilion_mark);
  std::optional<double> crown_datum;
  std::optional<double> pavilion_datum;
  for (std::size_t v = 0; v < solid.vertices.size(); ++v) {
    const double z = solid.vertices[v].position.z;
    // Both bits must be present: a vertex marked 7 passes for the pair 5, while one marked 1 lies
    // inside the crown and does not.
    if ((marks[v] & lower_pair) == lower_pair) {
      // The crown's border may rise and fall around the stone; its lowest point is taken here, and
      // the highest point of the pavilion's border below.
      crown_datum = crown_datum ? std::min(*crown_datum, z) : z;
    }
    if ((marks[v] & upper_pair) == upper_pair) {
      pavilion_datum = pavilion_datum ? std::max(*pavilion_datum, z) : z;
    }
  }
  if (!crown_datum || !pavilion_datum) return std::nullopt;

  HalfDatums datums;
  datums.crown_datum = *crown_datum;
  datums.pavilion_datum = *pavilion_datum;
  // Samples can be missing although a girdle was marked, when its faces had no direction; the
  // extremes of an empty list must not be read.
  if (has_girdle && !samples.empty()) {
    datums.girdle_thinnest = *std::min_element(samples.begin(), samples.end());
    datums.girdle_thickest = *std::max_element(samples.begin(), samples.end());
  }
  return datums;
}

std::optional<Dimensions> measure(const Solid& solid, double tolerance) {
  if (solid.vertices.empty()) return std::nullopt;
  const std::optional<HalfDatums> datums = half_datums(solid, tolerance);
  if (!datums) return std::nullopt;

  Dimensions d;
  d.top = -std::numeric_limits<double>::infinity();
  d.bottom = std::numeric_limits<double>::infinity();
  for (const Vertex& vertex : solid.vertices) {
    d.top = std::max(d.top, vertex.position.z);
    d.bottom = std::min(d.bottom, vertex.position.z);
  }
  d.outline = outline(solid);
  d.volume = volume(solid);
  for (const Face& face : solid.faces) {
    const std::vector<Vec3> loop = corners(solid, face);
    // The bound admits faces within about 0.00005 radians of level and looking up. The negated
    // comparison also passes over a NaN direction.
    if (loop.empty() || !(axial(face_direction(loop)) >= 0.999999999)) continue;
    TableExtents table{.x_extent = 0.0,
                       .y_extent = 0.0,
                       .min_x = loop[0].x,
                       .max_x = loop[0].x,
                       .min_y = loop[0].y,
                       .max_y = loop[0].y};
    for (const Vec3& p : loop) {
      table.min_x = std::min(table.min_x, p.x);
      table.max_x = std::max(table.max_x, p.x);
      table.min_y = std::min(table.min_y, p.y);
      table.max_y = std::max(table.max_y, p.y);
    }
    table.x_extent = table.max_x - table.min_x;
    table.y_extent = table.max_y - table.min_y;
    d.table = table;
    // The first level face in the solid's order is taken as the table; later ones are not compared
    // with it.
    break;
  }
  d.crown_datum = datums->crown_datum;
  d.pavilion_datum = datums->pavilion_datum;
  d.girdle_thinnest = datums->girdle_thinnest;
  d.girdle_thickest = datums->girdle_thickest;
  return d;
}

Ratios ratios(const Dimensions& d) {
  Ratios r;
  const double w = d.outline.width();
  // Every ratio below is taken against the width, so a stone without width keeps the defaults.
  if (!(w > 0.0)) return r;
  r.lw = d.outline.lw();
  r.pavilion = d.p() / w;
  r.crown = d.c() / w;
  if (d.c() > 0.0) r.pavilion_to_crown = d.p() / d.c();
  r.height = d.h() / w;
  r.girdle = d.g() / w;
  // Divided by the width cubed, so the ratio stays the same when the stone is scaled.
  r.volume = d.volume / (w * w * w);
  if (d.table) {
    r.table = d.table->t() / w;
    r.table_short = d.table->u() / w;
  }
  return r;
}

Outline outline(const Solid& solid) {
  if (solid.vertices.empty()) return {};
  double min_x = solid.vertices[0].position.x;
  double max_x = min_x;
  double min_y = solid.vertices[0].position.y;
  double max_y = min_y;
  for (const Vertex& vertex : solid.vertices) {
    min_x = std::min(min_x, vertex.position.x);
    max_x = std::max(max_x, vertex.position.x);
    min_y = std::min(min_y, vertex.position.y);
    max_y = std::max(max_y, vertex.position.y);
  }
  return {max_x - min_x, max_y - min_y};
}

// The largest single coordinate in magnitude, not a distance: the point (3, 4, 0) gives 4, not 5.
double farthest_extent(const Solid& solid) {
  double farthest = 0.0;
  for (const Vertex& vertex : solid.vertices) {
    const Vec3& p = vertex.position;
    farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  return farthest;
}

Vec3 bounds_center(const Solid& solid) {
  if (solid.vertices.empty()) return {};
  Vec3 low = solid.vertices[0].position;
  Vec3 high = low;
  for (const Vertex& vertex : solid.vertices) {
    const Vec3& p = vertex.position;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  // The middle of the bounding box, which vertices crowded on one side do not pull towards them as
  // they would a mean.
  return {(low.x + high.x) / 2.0, (low.y + high.y) / 2.0, (low.z + high.z) / 2.0};
}

namespace {

// `weighted` is the sum of centroids times volumes, still to be divided by `volume`; `mean` is the
// mean vertex, which serves as the centre when there is no volume.
struct VolumeSum {
  double volume = 0.0;
  Vec3 weighted;
  Vec3 mean;
};

// Welded corners are not exactly coplanar, so a face's volume depends on
// how the face is cut into triangles; the solid's triangles fan from a corner
// that follows the face's name. Here every face is fanned from its own
// corner mean instead (summed in vertex order, and vertices are ordered by
// position), each loop edge making one tetrahedron with the solid's mean
// vertex. The pieces are then the same whatever the faces are called, in
// whatever order they come and wherever each loop starts, and they are
// summed sorted, so the total is the same to the last bit.
struct VolumePiece {
  double volume = 0.0;
  Vec3 centroid;

  // The centroid breaks ties between equal volumes, which a symmetrical stone has many of. Pieces
  // that tie in everything are interchangeable, so their order cannot change the sum.
  friend bool operator<(const VolumePiece& a, const VolumePiece& b) {
    if (a.volume != b.volume) return a.volume < b.volume;
    if (a.centroid.x != b.centroid.x) return a.centroid.x < b.centroid.x;
    if (a.centroid.y != b.centroid.y) return a.centroid.y < b.centroid.y;
    return a.centroid.z < b.centroid.z;
  }
};

VolumeSum volume_sum(const Solid& solid) {
  VolumeSum sum;
  if (solid.vertices.empty()) return sum;
  for (const Vertex& vertex : solid.vertices) sum.mean = add(sum.mean, vertex.position);
  sum.mean = divided(sum.mean, static_cast<double>(solid.vertices.size()));
  const Vec3& m = sum.mean;
  const auto known = [&](std::uint64_t v) { return v < solid.vertices.size(); };
  std::vector<VolumePiece> pieces;
  std::vector<std::uint64_t> sorted;
  for (const Face& face : solid.faces) {
    sorted.clear();
    std::copy_if(face.loop.begin(), face.loop.end(), std::back_inserter(sorted), known);
    // Counts only indexes that name a vertex; fewer than three enclose no area.
    if (sorted.size() < 3) continue;
    std::sort(sorted.begin(), sorted.end());
    Vec3 c;
    for (const std::uint64_t v : sorted) c = add(c, solid.vertices[v].position);
    c = divided(c, static_cast<double>(sorted.size()));
    for (std::size_t i = 0; i < face.loop.size(); ++i) {
      const std::uint64_t from = face.loop[i];
      const std::uint64_t to = face.loop[(i + 1) % face.loop.size()];
      // An edge with an unknown end is dropped, not bridged to the next known corner as `corners`
      // would do.
      if (!known(from) || !known(to)) continue;
      const Vec3& a = solid.vertices[from].position;
      const Vec3& b = solid.vertices[to].position;
      // A sixth of the triple product of the edges from m. In a unit cube each face edge makes a
      // piece of 1/24, and the 24 of them add up to 1. The absolute value makes the loop's sense
      // irrelevant; adding the pieces up this way relies on the solid being convex, with m inside
      // it.
      const double v = std::fabs(dot(subtract(c, m), cross(subtract(a, m), subtract(b, m)))) / 6.0;
      pieces.push_back({v, divided(add(add(add(m, c), a), b), 4.0)});
    }
  }
  std::sort(pieces.begin(), pieces.end());
  for (const VolumePiece& piece : pieces) {
    sum.volume += piece.volume;
    sum.weighted = add(sum.weighted, scaled(piece.centroid, piece.volume));
  }
  return sum;
}

}  // namespace

double volume(const Solid& solid) { return volume_sum(solid).volume; }

Vec3 volume_centroid(const Solid& solid) {
  if (solid.vertices.empty()) return {};
  const VolumeSum sum = volume_sum(solid);
  // A flat solid has no volume to weigh by, so its mean vertex stands in.
  if (!(sum.volume > 0.0)) return sum.mean;
  return divided(sum.weighted, sum.volume);
}

double top_view_area(const Solid& solid, const Face& face) {
  // Seen from above, a corner is its (x, y).
  std::vector<Point2> loop;
  for (const Vec3& corner : corners(solid, face)) loop.push_back({corner.x, corner.y});
  return polygon_area(loop);
}

// Merges vertices closer than `distance` and rebuilds faces, triangles and edges on the merged
// ones. Closeness chains: with distance 1, points at 0, 0.8 and 1.6 along a line become one vertex
// at 0.8, though the outer two are 1.6 apart.
Solid clustered(const Solid& solid, double distance) {
  const std::size_t n = solid.vertices.size();
  // Union-find whose root is always the smallest index of its group.
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  const auto root = [&](std::size_t v) {
    while (parent[v] != v) {
      // Points each visited entry at its grandparent, which shortens the path for later lookups
      // without changing any root.
      parent[v] = parent[parent[v]];
      v = parent[v];
    }
    return v;
  };
  const auto join = [&](std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (a < b) {
      parent[b] = a;
    } else {
      parent[a] = b;
    }
  };
  // Only vertices within `distance` along x can be within it at all.
  std::vector<std::size_t> by_x(n);
  std::iota(by_x.begin(), by_x.end(), std::size_t{0});
  std::sort(by_x.begin(), by_x.end(), [&](std::size_t a, std::size_t b) {
    return solid.vertices[a].position.x < solid.vertices[b].position.x;
  });
  for (std::size_t s = 0; s < n; ++s) {
    const Vec3& p = solid.vertices[by_x[s]].position;
    for (std::size_t t = s + 1; t < n; ++t) {
      const Vec3& q = solid.vertices[by_x[t]].position;
      // The vertices come in ascending x, so once one is too far along x all later ones are too.
      if (q.x - p.x > distance) break;
      const Vec3 d = subtract(p, q);
      if (std::sqrt(dot(d, d)) <= distance) join(by_x[s], by_x[t]);
    }
  }

  // Groups numbered in the order of their smallest members.
  std::vector<std::size_t> group(n);
  std::vector<std::vector<std::size_t>> members;
  std::vector<std::size_t> number_of_root(n, 0);
  for (std::size_t v = 0; v < n; ++v) {
    const std::size_t r = root(v);
    // A root is the smallest index of its group, so this loop reaches it before the other members
    // and its number is set by the time they read it.
    if (r == v) {
      number_of_root[v] = members.size();
      members.emplace_back();
    }
    group[v] = number_of_root[r];
    members[group[v]].push_back(v);
  }

  Solid result;
  result.vertices.reserve(members.size());
  for (const std::vector<std::size_t>& list : members) {
    Vec3 sum;
    // The set joins the plane names of all members without duplicates and in sorted order, so the
    // list does not depend on the order of the members.
    std::set<std::string> planes;
    for (const std::size_t v : list) {
      sum = add(sum, solid.vertices[v].position);
      planes.insert(solid.vertices[v].planes.begin(), solid.vertices[v].planes.end());
    }
    result.vertices.push_back(
        Vertex{.position = divided(sum, static_cast<double>(list.size())),
               .planes = std::vector<std::string>(planes.begin(), planes.end())});
  }

  const auto mapped = [&](std::uint64_t v, std::uint64_t& to) {
    if (v >= n) return false;
    to = group[v];
    return true;
  };
  for (const Face& face : solid.faces) {
    std::vector<std::uint64_t> loop;
    for (const std::uint64_t v : face.loop) {
      std::uint64_t g = 0;
      if (!mapped(v, g)) continue;
      // Corners that fell into one group would leave edges of no length. Groups 0, 0, 1, 2, 0
      // shrink to 0, 1, 2: the repeat is dropped here, and the one across the loop's closing is
      // removed after the loop.
      if (!loop.empty() && loop.back() == g) continue;
      loop.push_back(g);
    }
    while (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
    // A face shrunk to fewer than three corners disappears. One that stays keeps its given area,
    // which is not measured again from the moved corners.
    if (loop.size() >= 3)
      result.faces.push_back(Face{.id = face.id, .loop = loop, .area = face.area});
  }
  for (const Triangle& triangle : solid.triangles) {
    Triangle t{.corners = {}, .face = triangle.face};
    bool valid = true;
    // Once one corner fails to map, the rest are not looked up and the triangle is dropped.
    for (std::size_t c = 0; c < 3; ++c) valid = valid && mapped(triangle.corners[c], t.corners[c]);
    if (!valid || t.corners[0] == t.corners[1] || t.corners[1] == t.corners[2] ||
        t.corners[0] == t.corners[2]) {
      continue;
    }
    result.triangles.push_back(std::move(t));
  }
  std::set<Edge> kept;
  for (const Edge& edge : solid.edges) {
    Edge e;
    if (!mapped(edge.first, e.first) || !mapped(edge.second, e.second)) continue;
    // An edge within one group vanishes, and edges that now join the same two groups in the same
    // order are kept once, at the place of the first.
    if (e.first == e.second || !kept.insert(e).second) continue;
    result.edges.push_back(e);
  }
  result.inactive_planes = solid.inactive_planes;
  return result;
}

}  // namespace orvel::geometry
