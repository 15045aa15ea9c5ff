// The faces of the stone, worked out from its planes when a walk is built:
// each face as the other planes cut it, widened by a slack, its corners
// recomputed in extended precision, and the planes that come near it,
// which are all a walk weighs on that face (why that is enough is told in
// stone_walk.cpp). A stone that does not close, or a face whose corners
// cannot be trusted, is left to the plain scan.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "optics/detail/stone_walk.hpp"
#include "optics/detail/walk_lanes.hpp"

namespace orvel::optics::detail {

namespace {

constexpr std::uint32_t no_plane = 0xffffffffu;
constexpr std::size_t step = 4;
constexpr std::size_t columns = 6;  // nx, ny, nz, offset, index, bounds the face

// Relative to the size of the stone: how far a face is widened, how near a
// plane must come to the widened face to be compared, and how far origins
// and distances may reach.
constexpr double slack_ratio = 1e-7;
constexpr double near_ratio = 1e-5;
constexpr double reach_ratio = 1e4;
// Corners where three planes meet at too slight an angle are not trusted.
constexpr double least_corner_volume = 1e-6;

struct Corner {
  Vec3 p;
  std::uint32_t edge = no_plane;  // the plane of the edge from this corner to the next
};

using geometry::length;

// The convex polygon of one plane clipped by half-spaces, each edge knowing
// the plane it lies on. A ball around the polygon passes over the planes
// that cannot reach it, so a face costs little more than one test per plane
// once it has shrunk to its size.
class Polygon {
 public:
  Polygon(const Plane& plane, double half_side) {
    const Vec3 n = plane.normal;
    const double nn = dot(n, n);
    const Vec3 centre = scale(n, plane.offset / nn);
    const Vec3 s = std::abs(n.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 u = scale(normalized(cross(n, s)), half_side);
    const Vec3 v = scale(normalized(cross(n, u)), half_side);
    corners_ = {{add(centre, add(u, v)), no_plane},
                {add(centre, subtract(v, u)), no_plane},
                {subtract(centre, add(u, v)), no_plane},
                {add(centre, subtract(u, v)), no_plane}};
    settle();
  }

  // Keeps the part where dot(n, p) <= bound; the new edge lies on `plane`.
  void clip(Vec3 n, double n_length, double bound, std::uint32_t plane) {
    if (corners_.empty()) return;
    const double centre_side = dot(n, centre_) - bound;
    if (centre_side + radius_ * n_length * 1.000001 <= 0.0) return;  // wholly inside
    if (centre_side - radius_ * n_length * 1.000001 > 0.0) {         // wholly outside
      corners_.clear();
      return;
    }
    const std::size_t count = corners_.size();
    side_.resize(count);
    bool any_out = false;
    for (std::size_t i = 0; i < count; ++i) {
      side_[i] = dot(n, corners_[i].p) - bound;
      any_out = any_out || side_[i] > 0.0;
    }
    if (!any_out) return;
    kept_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = (i + 1) % count;
      const Corner& a = corners_[i];
      const Corner& b = corners_[j];
      const bool a_in = side_[i] <= 0.0;
      const bool b_in = side_[j] <= 0.0;
      if (a_in) kept_.push_back(a);
      if (a_in != b_in) {
        const double f = side_[i] / (side_[i] - side_[j]);
        const Vec3 crossing = add(a.p, scale(subtract(b.p, a.p), f));
        // Leaving the half-space, the edge that follows runs along `plane`;
        // entering it, the rest of the old edge follows.
        kept_.push_back({crossing, a_in ? plane : a.edge});
      }
    }
    // A corner between two pieces of one edge is no corner.
    corners_.clear();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const std::uint32_t before = kept_[(i + kept_.size() - 1) % kept_.size()].edge;
      if (kept_.size() > 1 && kept_[i].edge == before && before != no_plane) continue;
      corners_.push_back(kept_[i]);
    }
    if (corners_.size() < 3) corners_.clear();
    settle();
  }

  const std::vector<Corner>& corners() const { return corners_; }
  Vec3 centre() const { return centre_; }
  double radius() const { return radius_; }

 private:
  void settle() {
    if (corners_.empty()) return;
    Vec3 sum;
    for (const Corner& c : corners_) sum = add(sum, c.p);
    centre_ = scale(sum, 1.0 / static_cast<double>(corners_.size()));
    radius_ = 0.0;
    for (const Corner& c : corners_) radius_ = std::max(radius_, length(subtract(c.p, centre_)));
  }

  std::vector<Corner> corners_;
  std::vector<Corner> kept_;
  std::vector<double> side_;
  Vec3 centre_;
  double radius_ = 0.0;
};

struct LongVec {
  long double x = 0, y = 0, z = 0;
};

LongVec widen(Vec3 v) { return {v.x, v.y, v.z}; }
long double dot(LongVec a, LongVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LongVec cross(LongVec a, LongVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point on three planes, in extended precision; empty where they meet
// at too slight an angle for the point to be trusted.
std::optional<LongVec> meet(const Plane& a, long double a_offset, const Plane& b,
                            long double b_offset, const Plane& c, long double c_offset) {
  const LongVec na = widen(a.normal);
  const LongVec nb = widen(b.normal);
  const LongVec nc = widen(c.normal);
  const LongVec bc = cross(nb, nc);
  const long double volume = dot(na, bc);
  const long double norms = std::sqrt(dot(na, na) * dot(nb, nb) * dot(nc, nc));
  if (!(std::abs(volume) >= least_corner_volume * norms)) return std::nullopt;
  const LongVec ca = cross(nc, na);
  const LongVec ab = cross(na, nb);
  return LongVec{(a_offset * bc.x + b_offset * ca.x + c_offset * ab.x) / volume,
                 (a_offset * bc.y + b_offset * ca.y + c_offset * ab.y) / volume,
                 (a_offset * bc.z + b_offset * ca.z + c_offset * ab.z) / volume};
}

}  // namespace

void StoneWalk::build(Guess guess) {
  const std::size_t n = planes_.size();
  if (n < 4 || n >= WalkMemory::none) return;
  double largest_offset = 0.0;
  std::vector<double> lengths(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Plane& p = planes_[i];
    lengths[i] = length(p.normal);
    // Unit normals, as the stone's planes have: the margins rest on them.
    if (!std::isfinite(p.offset) || !(std::abs(lengths[i] - 1.0) <= 1e-6)) return;
    largest_offset = std::max(largest_offset, std::abs(p.offset));
  }
  if (!(largest_offset > 0.0)) return;

  // Each face as the other planes cut it, every other plane moved out by the
  // slack: the face widened. The faces are cut in the order they are met
  // across the stone, each first by the planes around a face met before it,
  // so its polygon is small from the start and a ball around it passes
  // over most planes with one test. The slack is a share of the stone's
  // size, first guessed from the offsets and checked once the corners are
  // known; a face left with an edge of the starting square means the square
  // was too small or the stone is open.
  std::vector<double> nxs(n), nys(n), nzs(n), offsets(n), reaches(n);
  for (std::size_t k = 0; k < n; ++k) {
    nxs[k] = planes_[k].normal.x;
    nys[k] = planes_[k].normal.y;
    nzs[k] = planes_[k].normal.z;
    offsets[k] = planes_[k].offset;
  }
  // The planes (moved out by `shift`) that come within `radius` of `centre`,
  // or within `beyond` past it.
  std::vector<std::uint32_t> shortlist;
  const auto reaching = [&](Vec3 centre, double radius, double shift,
                            std::vector<std::uint32_t>& found, double beyond = 0.0) {
    const double r = radius * 1.000001 + 1e-12 * largest_offset;
    for (std::size_t k = 0; k < n; ++k) {
      reaches[k] = offsets[k] + shift - (nxs[k] * centre.x + nys[k] * centre.y + nzs[k] * centre.z) -
                   r * lengths[k];
    }
    found.clear();
    for (std::size_t k = 0; k < n; ++k) {
      if (reaches[k] <= beyond) found.push_back(static_cast<std::uint32_t>(k));
    }
  };
  std::vector<std::vector<Corner>> rings(n);
  double size = 0.0;
  bool closed = false;
  double slack = slack_ratio * largest_offset;
  std::vector<std::uint32_t> order;
  std::vector<std::vector<std::uint32_t>> met_from(n);
  std::vector<std::size_t> stamp(n, 0);
  std::size_t round = 0;
  for (double half_side = 8.0 * largest_offset; half_side < 1e12 * largest_offset;) {
    closed = true;
    size = 0.0;
    order.clear();
    for (auto& from : met_from) from.clear();
    std::vector<bool> queued(n, false);
    for (std::size_t start = 0; start < n && closed; ++start) {
      if (queued[start]) continue;
      queued[start] = true;
      order.push_back(static_cast<std::uint32_t>(start));
      for (std::size_t next = order.size() - 1; next < order.size() && closed; ++next) {
        const std::size_t w = order[next];
        Polygon polygon(planes_[w], half_side);
        ++round;
        stamp[w] = round;
        const auto cut = [&](std::size_t k) {
          if (stamp[k] == round) return;
          stamp[k] = round;
          polygon.clip(planes_[k].normal, lengths[k], planes_[k].offset + slack,
                       static_cast<std::uint32_t>(k));
        };
        for (const std::uint32_t v : met_from[w]) {
          cut(v);
          for (const Corner& c : rings[v]) {
            if (c.edge != no_plane) cut(c.edge);
          }
        }
        if (met_from[w].empty()) {
          for (std::size_t k = 0; k < n; ++k) cut(k);
        } else {
          // The polygon only shrinks, so the planes that miss its ball now
          // miss it for good: one pass over all planes, in lanes, finds
          // the few left to cut by.
          reaching(polygon.centre(), polygon.radius(), slack, shortlist);
          for (const std::uint32_t k : shortlist) cut(k);
        }
        rings[w] = polygon.corners();
        for (const Corner& c : rings[w]) {
          if (c.edge == no_plane) {
            closed = false;
            break;
          }
          size = std::max({size, std::abs(c.p.x), std::abs(c.p.y), std::abs(c.p.z)});
          met_from[c.edge].push_back(static_cast<std::uint32_t>(w));
          if (!queued[c.edge]) {
            queued[c.edge] = true;
            order.push_back(c.edge);
          }
        }
      }
    }
    if (!closed) {
      half_side *= 1e4;
      continue;
    }
    // Offsets far below the size (a stone far from the origin's planes'
    // reach) leave the slack too small: once more with the size known.
    if (size > 0.0 && slack < 0.1 * slack_ratio * size) {
      slack = slack_ratio * size;
      continue;
    }
    break;
  }
  if (!closed || !(size > 0.0) || !std::isfinite(size)) return;
  reach_ = reach_ratio * size;
  slack_ = slack;
  const double near = near_ratio * size;

  // Each widened face's corners, recomputed from their three planes in
  // extended precision, give each plane's clearance from it.
  faces_.assign(n, Face{});
  std::vector<std::vector<std::uint32_t>> neighbours(n);
  std::vector<std::vector<bool>> bounding(n);
  std::vector<LongVec> corners;
  for (std::size_t w = 0; w < n; ++w) {
    const std::vector<Corner>& ring = rings[w];
    if (ring.size() < 3) continue;
    corners.clear();
    bool trusted = true;
    for (std::size_t i = 0; i < ring.size() && trusted; ++i) {
      const std::uint32_t before = ring[(i + ring.size() - 1) % ring.size()].edge;
      const std::uint32_t after = ring[i].edge;
      if (before == no_plane || after == no_plane || before == after) {
        trusted = false;
        break;
      }
      const long double widening = slack_;
      const std::optional<LongVec> p =
          meet(planes_[w], planes_[w].offset, planes_[before], planes_[before].offset + widening,
               planes_[after], planes_[after].offset + widening);
      if (!p) {
        trusted = false;
        break;
      }
      corners.push_back(*p);
    }
    if (!trusted) continue;
    // A ball around the corners passes over the far planes at once.
    LongVec middle;
    for (const LongVec& c : corners) {
      middle.x += c.x;
      middle.y += c.y;
      middle.z += c.z;
    }
    const long double count = static_cast<long double>(corners.size());
    middle = {middle.x / count, middle.y / count, middle.z / count};
    long double radius = 0;
    for (const LongVec& c : corners) {
      const LongVec r{c.x - middle.x, c.y - middle.y, c.z - middle.z};
      radius = std::max(radius, std::sqrt(dot(r, r)));
    }
    const Vec3 ball{static_cast<double>(middle.x), static_cast<double>(middle.y),
                    static_cast<double>(middle.z)};
    reaching(ball, static_cast<double>(radius) + 1e-9 * size, 0.0, shortlist, 2.0 * near);
    for (const std::uint32_t k : shortlist) {
      if (k == w) continue;
      const LongVec nk = widen(planes_[k].normal);
      const long double offset = planes_[k].offset;
      long double clearance = std::numeric_limits<long double>::infinity();
      for (const LongVec& c : corners) clearance = std::min(clearance, offset - dot(nk, c));
      if (k > w && (neighbours[w].empty() || neighbours[w].back() < w)) {
        // The face itself among its neighbours, so one pass weighs it too.
        neighbours[w].push_back(static_cast<std::uint32_t>(w));
        bounding[w].push_back(false);
      }
      if (clearance <= near) {
        neighbours[w].push_back(static_cast<std::uint32_t>(k));
        bounding[w].push_back(std::any_of(ring.begin(), ring.end(),
                                          [&](const Corner& c) { return c.edge == k; }));
      }
    }
    if (neighbours[w].empty() || neighbours[w].back() < w) {
      neighbours[w].push_back(static_cast<std::uint32_t>(w));
      bounding[w].push_back(false);
    }
    // Every plane of an edge of the widened face must be among them.
    for (const Corner& c : ring) {
      if (std::find(neighbours[w].begin(), neighbours[w].end(), c.edge) == neighbours[w].end()) {
        trusted = false;
      }
    }
    if (!trusted || neighbours[w].empty()) {
      neighbours[w].clear();
      continue;
    }
    faces_[w].usable = true;
  }

  // The lanes: per face, the columns of its neighbours in rising index
  // order, padded with planes the ray never moves towards and that bound
  // nothing. The bounds column holds a lane mask, all bits set for a plane
  // along an edge.
  for (std::size_t w = 0; w < n; ++w) {
    if (!faces_[w].usable) continue;
    const std::size_t count = neighbours[w].size();
    const std::size_t padded = (count + step - 1) / step * step;
    faces_[w].block = static_cast<std::uint32_t>(columns_.size());
    faces_[w].padded = static_cast<std::uint32_t>(padded);
    columns_.resize(columns_.size() + columns * padded, 0.0);
    double* block = columns_.data() + faces_[w].block;
    for (std::size_t i = 0; i < padded; ++i) {
      if (i < count) {
        const Plane& p = planes_[neighbours[w][i]];
        block[i] = p.normal.x;
        block[padded + i] = p.normal.y;
        block[2 * padded + i] = p.normal.z;
        block[3 * padded + i] = p.offset;
        block[4 * padded + i] = static_cast<double>(neighbours[w][i]);
        const std::int64_t bounds = bounding[w][i] ? -1 : 0;
        std::memcpy(block + 5 * padded + i, &bounds, sizeof bounds);
        if (i < 64) {
          if (neighbours[w][i] == w) faces_[w].self_lane |= std::uint64_t{1} << i;
          if (bounding[w][i]) faces_[w].edge_lanes |= std::uint64_t{1} << i;
        }
      } else {
        block[3 * padded + i] = 1.0;
        block[4 * padded + i] = -1.0;
      }
    }
  }
  walks_ = walkable_faces() > 0;
  if (walks_) lay_out_for_lanes(guess);
}

}  // namespace orvel::optics::detail
