// The walking searches: the faces of the stone worked out from its planes,
// the planes near each face as lanes, and the walks themselves.
//
// Why the answer is the scan's. A walk stops on a face w once, among w and
// the planes near it, w's plane is the one the scan would pick: the same
// operands, the same quotients, the same tie rule. Every plane not near w
// keeps a clearance of at least 100 slacks (`near_ratio` of the stone's
// size) from the whole of face w widened by one slack past its edges. The
// walk has made sure the ray meets w's plane on that widened face: the
// planes along w's edges that the ray moves towards are reached no sooner,
// and the origin lies inside the others. So a plane left out is reached
// later by a margin that dwarfs every rounding error of the quotients
// (origins and distances are held within `reach_` of the stone for that
// reason, directions and normals to unit length), and can neither win nor
// tie. An entry is shown the same way from the farthest incoming plane; a
// miss is shown by a pair of planes whose quotients the scan would compare
// the same way.
#include "optics/detail/stone_walk.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/processor.hpp"
#include "optics/detail/thresholds.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orvel::optics::detail {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::uint32_t no_plane = 0xffffffffu;
// What a search answers where it finds no plane, or a walk cannot decide.
constexpr PlaneHit undecided{0.0, StoneWalk::no_hit};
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

// A component of the direction a ray enters the stone with, in steps of
// 1/8, for the channel: views differ by far more, and the colours of one
// ray, which mostly take the same path, share it. It is known before the
// ray's first exit search begins, so the channel's first face does not
// wait for the direction inside. Directions lie within 1.01 here.
[[gnu::always_inline]] inline std::uint64_t channel_direction(double c) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(c * 8.0 + 1000.5));
}

constexpr std::size_t bins = StoneWalk::direction_bins;
constexpr double half_bins = static_cast<double>(bins / 2);

// Asked only of directions whose components lie within 1.01 (a walk is
// tried for no other), so each lands in its bins without clamping: from
// -0.04 to 8.04 before truncation towards zero.
[[gnu::always_inline]] inline std::size_t direction_cell(Vec3 d) {
  // Each component of the direction in its bins; no division on the way.
  static_assert(bins == 9);
  const auto bin = [](double c) {
    return static_cast<std::size_t>(static_cast<std::int32_t>((c + 1.0) * half_bins));
  };
  return (bin(d.x) * bins + bin(d.y)) * bins + bin(d.z);
}

Vec3 cell_direction(std::size_t cell) {
  const auto middle = [](std::size_t b) {
    return (static_cast<double>(b) + 0.5) / half_bins - 1.0;
  };
  return normalized({middle(cell / (bins * bins)), middle(cell / bins % bins), middle(cell % bins)});
}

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

using Two = double __attribute__((vector_size(2 * sizeof(double))));
using TwoMask = std::int64_t __attribute__((vector_size(2 * sizeof(double))));

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEL_OPTICS_WIDE_WALK 1
using Four = double __attribute__((vector_size(4 * sizeof(double))));
using FourMask = std::int64_t __attribute__((vector_size(4 * sizeof(double))));
#endif

// Whether any lane of a mask is set.
template <class Mask, std::size_t L>
[[gnu::always_inline]] inline bool any_lane(Mask m) {
  if constexpr (L == 4) {
    return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
  } else {
    return (m[0] | m[1]) != 0;
  }
}

// Every lane of (t, index) pairs holding the lexicographic least (or, with
// `Greatest`, the greatest t with the least index), by swapping halves:
// no branch on the values.
template <bool Greatest, class Lanes, class Mask, std::size_t L>
[[gnu::always_inline]] inline void merge_lanes(Lanes& t, Lanes& index) {
  const auto step = [&](Lanes other_t, Lanes other_index) {
    const Mask better = Greatest ? (other_t > t) : (other_t < t);
    const Mask chosen = better | ((other_t == t) & (other_index < index));
    t = chosen ? other_t : t;
    index = chosen ? other_index : index;
  };
  if constexpr (L == 4) {
    using Order = std::int64_t __attribute__((vector_size(4 * sizeof(double))));
    step(__builtin_shuffle(t, Order{2, 3, 0, 1}), __builtin_shuffle(index, Order{2, 3, 0, 1}));
    step(__builtin_shuffle(t, Order{1, 0, 3, 2}), __builtin_shuffle(index, Order{1, 0, 3, 2}));
  } else {
    using Order = std::int64_t __attribute__((vector_size(2 * sizeof(double))));
    step(__builtin_shuffle(t, Order{1, 0}), __builtin_shuffle(index, Order{1, 0}));
  }
}

// The planes `group` at a time for the rough look, each plane in eight
// lanes: nx, ny, nz, offset and index, 8 * group of each, the numbers put
// through `number` and the indexes through `place`. Past the last plane,
// planes no ray moves towards.
template <class T, class Number, class Place>
std::vector<T> planes_in_groups(std::span<const Plane> planes, std::size_t group, Number number,
                                Place place) {
  const std::size_t n = planes.size();
  const std::size_t width = 8 * group;
  std::vector<T> table((n + group - 1) / group * 5 * width);
  for (std::size_t k = 0; k < table.size() / (5 * width) * group; ++k) {
    T* lanes = table.data() + k / group * 5 * width + k % group * 8;
    const Plane plane = k < n ? planes[k] : Plane{{0.0, 0.0, 0.0}, 1.0};
    for (std::size_t lane = 0; lane < 8; ++lane) {
      lanes[lane] = number(plane.normal.x);
      lanes[width + lane] = number(plane.normal.y);
      lanes[2 * width + lane] = number(plane.normal.z);
      lanes[3 * width + lane] = number(plane.offset);
      lanes[4 * width + lane] = place(std::min(k, n - 1));
    }
  }
  return table;
}

}  // namespace

// The tables of last exits hold one spare entry at the end: rays traced
// side by side read them 32 bits at a time.
WalkMemory::WalkMemory(const StoneWalk& walk)
    // Per face left only while the table stays within a few megabytes;
    // beyond, the last exit per direction serves alone.
    : exit_from_(walk.walks() && walk.size() <= 2048
                     ? (walk.size() + 1) * StoneWalk::direction_cells + 1
                     : 0,
                 none),
      exit_after_(walk.walks() && walk.size() <= 2048
                      ? (walk.size() + 1) * StoneWalk::direction_cells
                      : 0,
                  none),
      exit_in_cell_(walk.walks() ? StoneWalk::direction_cells + 1 : 0, none),
      first_exit_(walk.walks() ? StoneWalk::direction_cells : 0, none),
      first_entry_(walk.walks() ? StoneWalk::direction_cells : 0, none),
      channel_exits_(walk.walks() ? std::size_t{1} << channel_bits : 0, none) {}
// Slots start with the tag 0 and no face: no channel's until written.

StoneWalk::StoneWalk(std::span<const Plane> planes, Method method, Width width, Guess guess)
    : planes_(planes.begin(), planes.end()), scan_(planes, width), widest_(width == Width::widest) {
  if (method == Method::walk) build(guess);
#ifdef ORVEL_OPTICS_WIDE_WALK
  if (width != Width::two_lanes && base::processor_has_four_double_lanes()) {
    path_ = width == Width::widest && base::processor_has_masked_four_double_lanes() ? Path::masked
                                                                                     : Path::wide;
  }
#endif
}

std::size_t StoneWalk::walkable_faces() const {
  return static_cast<std::size_t>(
      std::count_if(faces_.begin(), faces_.end(), [](const Face& f) { return f.usable; }));
}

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

void StoneWalk::lay_out_for_lanes(Guess guess) {
  const std::size_t n = planes_.size();
  for (const Face& face : faces_) {
    if (face.usable && face.padded <= 64) {
      record_length_ = std::max<std::size_t>(record_length_, face.padded);
    }
  }
  face_record_.assign(n, 0);
  face_padded_.assign(n, -1);
  face_edges_.assign(n, 0);
  for (std::size_t w = 0; w < n; ++w) {
    const Face& face = faces_[w];
    if (!face.usable || face.padded > 64) continue;
    face_record_[w] = static_cast<std::int64_t>(records_.size());
    face_padded_[w] = static_cast<std::int64_t>(face.padded);
    // The face's own plane first, so that a pass weighs it before the rest.
    const double* block = columns_.data() + face.block;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < face.padded; ++i) {
      if (static_cast<std::int64_t>(block[4 * face.padded + i]) == static_cast<std::int64_t>(w)) {
        order.insert(order.begin(), i);
      } else {
        order.push_back(i);
      }
    }
    std::uint64_t edges = 0;
    for (std::size_t i = 0; i < record_length_; ++i) {
      if (i < face.padded) {
        const std::size_t from = order[i];
        for (std::size_t c = 0; c < 4; ++c) records_.push_back(block[c * face.padded + from]);
        record_planes_.push_back(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(block[4 * face.padded + from])));
        if ((face.edge_lanes >> from & 1u) != 0) edges |= std::uint64_t{1} << i;
      } else {
        // Padding: a plane no ray moves towards, along no edge.
        records_.insert(records_.end(), {0.0, 0.0, 0.0, 1.0});
        record_planes_.push_back(0xffffffffu);
      }
    }
    face_edges_[w] = edges;
  }

  if (n > 64 || guess == Guess::remembered) return;
  if (guess == Guess::best && base::processor_has_half_precision_lanes()) {
    guess_quads_ = planes_in_groups<std::uint16_t>(
        planes_, 4, [](double v) { return std::bit_cast<std::uint16_t>(static_cast<_Float16>(v)); },
        [](std::size_t k) { return static_cast<std::uint16_t>(k); });
  } else {
    guess_pairs_ = planes_in_groups<float>(
        planes_, 2, [](double v) { return static_cast<float>(v); },
        [](std::size_t k) { return std::bit_cast<float>(static_cast<std::uint32_t>(k)); });
  }
}

std::uint64_t StoneWalk::channel_seed(std::size_t entry, const Vec3& direction) {
  const std::uint64_t incoming = channel_direction(direction.x) ^ (channel_direction(direction.y) << 20) ^
                     (channel_direction(direction.z) << 40);
  return WalkMemory::mix(WalkMemory::mix(0x243f6a8885a308d3ull, entry), incoming);
}

// Inlined into each search.
[[gnu::always_inline]] inline bool StoneWalk::ray_in_reach(const Vec3& origin,
                                                          const Vec3& direction) const {
  return std::abs(origin.x) <= reach_ && std::abs(origin.y) <= reach_ &&
         std::abs(origin.z) <= reach_ && std::abs(direction.x) <= 1.01 &&
         std::abs(direction.y) <= 1.01 && std::abs(direction.z) <= 1.01;
}

std::size_t StoneWalk::first_face(std::vector<std::uint16_t>& table, std::size_t cell,
                                  bool exit) const {
  if (table[cell] != WalkMemory::none) return table[cell];
  // The face most along the cell's direction for an exit, most against it
  // for an entry.
  const Vec3 d = cell_direction(cell);
  std::size_t best = faces_.size();
  double best_score = -infinity;
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (!faces_[i].usable) continue;
    const double along = dot(planes_[i].normal, d) / length(planes_[i].normal);
    const double score = exit ? along : -along;
    if (best == faces_.size() || score > best_score) {
      best = i;
      best_score = score;
    }
  }
  table[cell] = static_cast<std::uint16_t>(best);
  return best;
}

// The face foreseen from the ray's channel; else the last face rays from
// this face in this direction left through (for a traced ray, rays that
// came to this face in the direction it came with), or failing that the
// last in this direction at all. Those tables learn only from the
// searches they serve.
StoneWalk::ExitStart StoneWalk::exit_start(const Vec3& d, std::size_t skip, std::size_t foreseen,
                                           WalkMemory& memory) const {
  const std::size_t n = planes_.size();
  if (foreseen < n && faces_[foreseen].usable) return {foreseen, nullptr, nullptr};
  // A search that goes on with the traced ray: its face and the cell it
  // came with pick its start, and learn its end.
  if (memory.arrival_ != WalkMemory::none && memory.on_ == skip && skip < n &&
      !memory.exit_after_.empty()) {
    std::uint16_t* after = &memory.exit_after_[skip * direction_cells + memory.arrival_];
    const std::size_t cell = direction_cell(d);
    std::uint16_t* in_cell = &memory.exit_in_cell_[cell];
    std::size_t w = *after;
    if (w == WalkMemory::none) w = *in_cell;
    if (w == WalkMemory::none) w = first_face(memory.first_exit_, cell, true);
    return {w, after, in_cell};
  }
  const std::size_t cell = direction_cell(d);
  std::uint16_t* in_cell = &memory.exit_in_cell_[cell];
  std::uint16_t* remembered = memory.exit_from_.empty()
                                  ? in_cell
                                  : &memory.exit_from_[std::min(skip, n) * direction_cells + cell];
  std::size_t w = *remembered;
  if (w == WalkMemory::none) w = *in_cell;
  if (w == WalkMemory::none) w = first_face(memory.first_exit_, cell, true);
  return {w, remembered, in_cell};
}

// Both walks weigh a face together with the planes near it in one pass of
// lanes, with the scan's own arithmetic and tie rule: the quotient of every
// plane, the nearest (or for an entry the farthest incoming) kept lane by
// lane, the lanes merged at the end with the lower index winning a tie.
// Within a lane the indexes rise from step to step, so there a strict
// comparison keeps the lower index on a tie, as the scan's does. The
// pass has no branch; a walk moves on when the winner is another face.
template <class Lanes, class Mask, std::size_t L>
PlaneHit StoneWalk::walk_exit(Vec3 o, Vec3 d, std::size_t skip, std::size_t foreseen,
                              WalkMemory& memory) const {
  const std::size_t n = planes_.size();
  const ExitStart start = exit_start(d, skip, foreseen, memory);
  std::size_t w = start.face;
  std::uint16_t* const remembered = start.remembered;
  std::uint16_t* const in_cell = start.in_cell;
  const auto learn = [&](std::size_t face) {
    if (remembered == nullptr) return;
    *remembered = static_cast<std::uint16_t>(face);
    *in_cell = static_cast<std::uint16_t>(face);
  };
  const Lanes zero{};
#define splat(value) ((value)-zero)
  const Lanes dx = splat(d.x), dy = splat(d.y), dz = splat(d.z);
  const Lanes ox = splat(o.x), oy = splat(o.y), oz = splat(o.z);
  const Lanes facing = splat(exit_facing);
  const Lanes inf = splat(infinity);
  const Lanes unplaced = splat(static_cast<double>(n));
  // Where a plane the ray does not reach bounds the face, the origin must
  // lie inside it.
  const Lanes inside = splat(-0.25 * slack_);
  double stepped_t = 0.0;
  for (std::size_t walked = 0; walked <= n; ++walked) {
    // The face's own quotient, worked out apart from the pass: where the
    // pass confirms the face, as it mostly does, what follows the search
    // need not wait for the pass.
    const double toward_w = dot(planes_[w].normal, d);
    // After a step, w's quotient is the one the last pass found nearest.
    const double t_w =
        walked > 0 ? stepped_t : (planes_[w].offset - dot(planes_[w].normal, o)) / toward_w;
    const Face& face = faces_[w];
    const double* block = columns_.data() + face.block;
    const std::size_t padded = face.padded;
    // Most searches start on the face they end on. Then no quotient but
    // w's is needed to show it: every other plane the ray moves towards is
    // shown to be reached later by a product alone. `beyond` exceeds t_w by
    // far more than the rounding of that product, so a plane whose distance
    // exceeds the product has a quotient that rounds above t_w and loses,
    // as it does in the scan. Where a plane is too close to tell, or w
    // cannot be shown so at all, the nearest plane by the quotients, worked
    // out in the same pass, decides.
    const bool quick = w != skip && toward_w > exit_facing && t_w >= -0.125 * slack_ &&
                       t_w <= reach_;
    const Lanes beyond = splat(t_w + (std::abs(t_w) * later_ratio + later_floor));
    const Lanes self = splat(static_cast<double>(w));
    Lanes best = inf;
    Lanes winner = unplaced;
    Mask careful{};
    Mask sooner{};
    for (std::size_t i = 0; i < padded; i += L) {
      Lanes nx, ny, nz, offset, index;
      Mask bounds;
      std::memcpy(&nx, block + i, sizeof(Lanes));
      std::memcpy(&ny, block + padded + i, sizeof(Lanes));
      std::memcpy(&nz, block + 2 * padded + i, sizeof(Lanes));
      std::memcpy(&offset, block + 3 * padded + i, sizeof(Lanes));
      std::memcpy(&index, block + 4 * padded + i, sizeof(Lanes));
      std::memcpy(&bounds, block + 5 * padded + i, sizeof(Mask));
      const Lanes denom = nx * dx + ny * dy + nz * dz;
      const Lanes ahead = offset - (nx * ox + ny * oy + nz * oz);
      const Lanes t = ahead / denom;
      // The plane just left is weighed too: it never faces a ray leaving
      // it, and if it did and won, the scan (which passes over it) decides.
      const Mask counted = denom > facing;
      const Mask closer = counted & (t < best);
      best = closer ? t : best;
      winner = closer ? index : winner;
      careful |= ~counted & bounds & ((denom > zero) | (ahead < inside));
      sooner |= counted & ~(ahead > beyond * denom) & (index != self);
    }
    if (quick && !any_lane<Mask, L>(sooner | careful)) {
      memory.plane_tests += padded;
      learn(w);
      return PlaneHit{std::max(t_w, 0.0), w};
    }
    memory.plane_tests += padded;
    merge_lanes<false, Lanes, Mask, L>(best, winner);
    const double plane = winner[0];
    if (plane == static_cast<double>(n)) return undecided;
    const auto found = static_cast<std::size_t>(plane);
    if (found == skip) return undecided;
    if (found != w) {
      if (!faces_[found].usable) return undecided;
      w = found;
      stepped_t = best[0];
      ++memory.steps;
      continue;
    }
    if (any_lane<Mask, L>(careful) || !(t_w >= -0.125 * slack_ && t_w <= reach_)) return undecided;
    learn(w);
    return PlaneHit{std::max(t_w, 0.0), w};
  }
#undef splat
  return undecided;
}

template <class Lanes, class Mask, std::size_t L>
PlaneHit StoneWalk::walk_entry(Vec3 o, Vec3 d, WalkMemory& memory) const {
  // The plane `no_hit` here means the walk could not decide; a miss it has
  // shown is the distance -infinity on plane `n`.
  const std::size_t n = planes_.size();
  const PlaneHit missed{-infinity, n};
  const auto reach = [&](const Plane& p) { return p.offset - dot(p.normal, o); };
  const auto incoming = [](double denom) {
    return !(std::abs(denom) < entry_level) && denom < 0.0;
  };
  // The planes that showed the last miss may show this one too: an
  // incoming plane reached after an outgoing one.
  if (memory.miss_in_ != WalkMemory::none) {
    const Plane& a = planes_[memory.miss_in_];
    const Plane& b = planes_[memory.miss_out_];
    const double da = dot(a.normal, d);
    const double db = dot(b.normal, d);
    memory.plane_tests += 2;
    if (incoming(da) && !(std::abs(db) < entry_level) && !(db < 0.0) &&
        reach(a) / da > reach(b) / db) {
      return missed;
    }
  }
  std::size_t w = memory.last_entry_;
  if (w == WalkMemory::none || !incoming(dot(planes_[w].normal, d))) {
    w = first_face(memory.first_entry_, direction_cell(d), false);
  }
  const Lanes zero{};
#define splat(value) ((value)-zero)
  const Lanes dx = splat(d.x), dy = splat(d.y), dz = splat(d.z);
  const Lanes ox = splat(o.x), oy = splat(o.y), oz = splat(o.z);
  const Lanes level = splat(entry_level);
  const Lanes inf = splat(infinity);
  const Lanes unplaced = splat(static_cast<double>(n));
  for (std::size_t walked = 0; walked <= n; ++walked) {
    const double t_w = (planes_[w].offset - dot(planes_[w].normal, o)) / dot(planes_[w].normal, d);
    const Face& face = faces_[w];
    const double* block = columns_.data() + face.block;
    const std::size_t padded = face.padded;
    Lanes latest = zero - inf;
    Lanes entered = unplaced;
    Lanes earliest = inf;
    Lanes left = unplaced;
    Mask outside_along{};
    for (std::size_t i = 0; i < padded; i += L) {
      Lanes nx, ny, nz, offset, index;
      std::memcpy(&nx, block + i, sizeof(Lanes));
      std::memcpy(&ny, block + padded + i, sizeof(Lanes));
      std::memcpy(&nz, block + 2 * padded + i, sizeof(Lanes));
      std::memcpy(&offset, block + 3 * padded + i, sizeof(Lanes));
      std::memcpy(&index, block + 4 * padded + i, sizeof(Lanes));
      const Lanes denom = nx * dx + ny * dy + nz * dz;
      const Lanes ahead = offset - (nx * ox + ny * oy + nz * oz);
      const Lanes t = ahead / denom;
      const Mask along = (denom < zero ? zero - denom : denom) < level;
      const Mask in = ~along & (denom < zero);
      const Mask later = in & (t > latest);
      latest = later ? t : latest;
      entered = later ? index : entered;
      const Mask sooner = ~along & ~(denom < zero) & (t < earliest);
      earliest = sooner ? t : earliest;
      left = sooner ? index : left;
      outside_along |= along & (ahead < zero);
    }
    memory.plane_tests += padded;
    merge_lanes<true, Lanes, Mask, L>(latest, entered);
    merge_lanes<false, Lanes, Mask, L>(earliest, left);
    const double t_near = latest[0];
    const double plane = entered[0];
    const double t_far = earliest[0];
    const double out = left[0];
    // Running along a plane outside it: the scan finds no entry.
    if (any_lane<Mask, L>(outside_along)) return missed;
    if (plane == static_cast<double>(n)) break;
    const auto found = static_cast<std::size_t>(plane);
    if (found != w) {
      if (!faces_[found].usable) break;
      w = found;
      ++memory.steps;
      continue;
    }
    if (t_near > t_far) {
      // Out through a plane before in through w's: a miss.
      memory.miss_in_ = static_cast<std::uint16_t>(w);
      memory.miss_out_ = static_cast<std::uint16_t>(out);
      return missed;
    }
    if (!(std::abs(t_w) <= reach_)) break;
    memory.last_entry_ = static_cast<std::uint16_t>(w);
    if (t_w < 0.0) return missed;
    return PlaneHit{t_w, w};
  }
#undef splat
  // Undecided: the next ray starts afresh.
  memory.last_entry_ = WalkMemory::none;
  return undecided;
}

#ifdef ORVEL_OPTICS_WIDE_WALK
// The exit walk with AVX-512's masks on 256-bit registers (wider ones slow
// the trace around the search more than they speed the search), a face and
// its near planes weighed without a division, so that the divider stays
// free for the trace. That a plane is reached later than w is shown by
// products: with both approaches positive, ahead * toward_w above
// ahead_w * approach raised by 2^-46 of itself (the raise folded into
// ahead_w) and by a floor far above the smallest numbers puts the plane's
// quotient above w's by far more than their roundings, as `beyond` does in
// `walk_exit`. Each pass also guesses the next face, before its proof is
// looked at, so that where the proof fails the next face and its distance
// are at hand at once: the plane nearest by approximate quotients
// (reciprocals good to 2^-14, zero for planes behind), found by integer
// minimums over keys of the quotients' bits, which order as the quotients
// do, with the lane's place in the low bits. A guess is only a guess: the
// pass over it must show it in turn. Faces not shown after many passes,
// and faces of more than 64 planes, leave the search to `walk_exit`.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] PlaneHit StoneWalk::quick_exit(
    const Vec3& o, const Vec3& d, std::size_t skip, std::size_t foreseen,
    WalkMemory& memory) const {
  constexpr std::size_t most = 64;
  constexpr std::int64_t unset = std::numeric_limits<std::int64_t>::max();
  const ExitStart start = exit_start(d, skip, foreseen, memory);
  std::size_t w = start.face;
  const __m256d dx = _mm256_set1_pd(d.x), dy = _mm256_set1_pd(d.y), dz = _mm256_set1_pd(d.z);
  const __m256d ox = _mm256_set1_pd(o.x), oy = _mm256_set1_pd(o.y), oz = _mm256_set1_pd(o.z);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d facing = _mm256_set1_pd(exit_facing);
  const __m256d inside = _mm256_set1_pd(-0.25 * slack_);
  const __m256d floor = _mm256_set1_pd(later_floor);
  const __m256i place_bits = _mm256_set1_epi64x(~static_cast<std::int64_t>(most - 1));
  const __m256i first_places = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i next_places = _mm256_set1_epi64x(4);
  // The approaches and distances of a pass's planes, kept so that the
  // guessed face's are at hand.
  alignas(32) double approaches[most];
  alignas(32) double distances[most];
  const Plane& first = planes_[w];
  double toward_w = dot(first.normal, d);
  double ahead_w = first.offset - dot(first.normal, o);
  double t_w = ahead_w / toward_w;
  // A walk from a poor start on a large stone takes many steps; guesses
  // that point back and forth between faces take no more than these.
  constexpr std::size_t tried_faces = 32;
  for (std::size_t tried = 0; tried < tried_faces; ++tried) {
    const Face& face = faces_[w];
    const std::size_t padded = face.padded;
    if (padded > most || !face.usable) return undecided;
    // t_w lies within [-0.125 slack, reach], shown without waiting for it.
    const bool near = w != skip && toward_w > exit_facing &&
                      ahead_w >= -0.12 * slack_ * toward_w && ahead_w <= 0.99 * reach_ * toward_w;
    const __m256d raised = _mm256_set1_pd(ahead_w + std::abs(ahead_w) * later_ratio);
    const __m256d tw = _mm256_set1_pd(toward_w);
    const double* block = columns_.data() + face.block;
    const std::uint64_t self_lane = face.self_lane;
    const std::uint64_t edge_lanes = face.edge_lanes;
    __mmask8 doubt = 0;
    __m256i nearest = _mm256_set1_epi64x(unset);
    __m256i place = first_places;
    for (std::size_t i = 0; i < padded; i += 4) {
      const auto others = static_cast<__mmask8>(~(self_lane >> i));
      const auto edges = static_cast<__mmask8>(edge_lanes >> i);
      const __m256d nx = _mm256_loadu_pd(block + i);
      const __m256d ny = _mm256_loadu_pd(block + padded + i);
      const __m256d nz = _mm256_loadu_pd(block + 2 * padded + i);
      const __m256d offset = _mm256_loadu_pd(block + 3 * padded + i);
      const __m256d denom = _mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(nx, dx), _mm256_mul_pd(ny, dy)), _mm256_mul_pd(nz, dz));
      const __m256d ahead = _mm256_sub_pd(
          offset, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, ox), _mm256_mul_pd(ny, oy)),
                                _mm256_mul_pd(nz, oz)));
      _mm256_store_pd(approaches + i, denom);
      _mm256_store_pd(distances + i, ahead);
      const __mmask8 counted = _mm256_cmp_pd_mask(denom, facing, _CMP_GT_OQ);
      const __m256d bar = _mm256_add_pd(_mm256_mul_pd(raised, denom), floor);
      // Planes not shown later, and edges the ray moves along or lies
      // outside of.
      doubt |= _mm256_mask_cmp_pd_mask(counted & others, _mm256_mul_pd(ahead, tw), bar,
                                       _CMP_NGT_UQ);
      const __mmask8 along = edges & ~counted;
      doubt |= _mm256_mask_cmp_pd_mask(along, denom, zero, _CMP_GT_OQ) |
               _mm256_mask_cmp_pd_mask(along, ahead, inside, _CMP_LT_OQ);
      const __m256d guess = _mm256_max_pd(_mm256_mul_pd(ahead, _mm256_rcp14_pd(denom)), zero);
      const __m256i key =
          _mm256_or_si256(_mm256_and_si256(_mm256_castpd_si256(guess), place_bits), place);
      nearest = _mm256_mask_min_epi64(nearest, counted, nearest, key);
      place = _mm256_add_epi64(place, next_places);
    }
    memory.plane_tests += padded;
    nearest = _mm256_min_epi64(nearest, _mm256_permute4x64_epi64(nearest, 0x4e));
    nearest = _mm256_min_epi64(nearest, _mm256_shuffle_epi32(nearest, 0x4e));
    const std::int64_t key = _mm_cvtsi128_si64(_mm256_castsi256_si128(nearest));
    // With no plane facing the ray, any lane written will do.
    const std::size_t at = std::min(static_cast<std::size_t>(key) % most, padded - 1);
    const double toward_next = approaches[at];
    const double ahead_next = distances[at];
    const double t_next = ahead_next / toward_next;
    if (near && (doubt & 0xf) == 0) {
      if (start.remembered != nullptr) {
        *start.remembered = static_cast<std::uint16_t>(w);
        *start.in_cell = static_cast<std::uint16_t>(w);
      }
      return PlaneHit{std::max(t_w, 0.0), w};
    }
    if (key == unset) return undecided;
    const auto next = static_cast<std::size_t>(block[4 * padded + at]);
    if (next == w || next == skip || !faces_[next].usable) return undecided;
    w = next;
    toward_w = toward_next;
    ahead_w = ahead_next;
    t_w = t_next;
    ++memory.steps;
  }
  return undecided;
}
#endif

// A whole search: the walk where it may go, else the scan. Inlined into
// one function per register width, so that a search is a single call.
template <bool Masked, class Lanes, class Mask, std::size_t L>
[[gnu::always_inline]] inline PlaneHit StoneWalk::search_exit(const Vec3& origin,
                                                              const Vec3& direction,
                                                              std::size_t skip,
                                                              WalkMemory& memory) const {
  ++memory.searches;
  // The channel of a traced ray, when this search continues its trace.
  std::uint32_t* channel = nullptr;
  std::uint32_t tag = 0;
  std::size_t foreseen = WalkMemory::none;
  const bool in_reach = walks_ && ray_in_reach(origin, direction);
  if (memory.on_ == skip && !memory.channel_exits_.empty() && in_reach) {
    if (memory.bounces_ == 0) memory.channel_ = WalkMemory::mix(memory.channel_, memory.incoming_);
    channel = &memory.channel_exits_[memory.channel_ >> (64 - WalkMemory::channel_bits)];
    tag = static_cast<std::uint32_t>(memory.channel_) & 0xffff0000u;
    if ((*channel & 0xffff0000u) == tag) foreseen = *channel & 0xffffu;
  }
  PlaneHit hit = undecided;
  if (in_reach) {
    if constexpr (Masked) hit = quick_exit(origin, direction, skip, foreseen, memory);
    if (hit.plane == no_hit) hit = walk_exit<Lanes, Mask, L>(origin, direction, skip, foreseen, memory);
  }
  if (hit.plane == no_hit) {
    ++memory.scans;
    memory.plane_tests += planes_.size();
    const std::optional<PlaneHit> scanned = scan_(origin, direction, skip);
    if (!scanned) {
      memory.on_ = WalkMemory::no_face;
      memory.arrival_ = WalkMemory::none;
      return undecided;
    }
    hit = *scanned;
  }
  // The ray moves on to the face it leaves through.
  if (channel != nullptr) {
    *channel = tag | static_cast<std::uint32_t>(hit.plane & 0xffffu);
    memory.channel_ = WalkMemory::mix(memory.channel_, hit.plane);
    memory.on_ = hit.plane;
    memory.arrival_ = static_cast<std::uint32_t>(direction_cell(direction));
    ++memory.bounces_;
  } else {
    memory.on_ = WalkMemory::no_face;
    memory.arrival_ = WalkMemory::none;
  }
  return hit;
}

template <class Lanes, class Mask, std::size_t L>
[[gnu::always_inline]] inline PlaneHit StoneWalk::search_entry(const Vec3& origin,
                                                               const Vec3& direction,
                                                               WalkMemory& memory) const {
  ++memory.searches;
  memory.incoming_ = 0;
  if (walks_ && ray_in_reach(origin, direction)) {
    memory.incoming_ = channel_direction(direction.x) ^ (channel_direction(direction.y) << 20) ^
                       (channel_direction(direction.z) << 40);
    const PlaneHit hit = walk_entry<Lanes, Mask, L>(origin, direction, memory);
    if (hit.plane == planes_.size()) return undecided;  // a miss shown
    if (hit.plane != no_hit) return hit;
  }
  ++memory.scans;
  memory.plane_tests += planes_.size();
  const std::optional<PlaneHit> hit = scan_.entry(origin, direction);
  return hit ? *hit : undecided;
}

#ifdef ORVEL_OPTICS_WIDE_WALK
// Built for 256-bit registers with AVX-512's masks and 32 registers, and
// called only where the processor has them; the same lanes and the same
// rounding as the path below.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] PlaneHit StoneWalk::exit_masked(
    const Vec3& origin, const Vec3& direction, std::size_t skip, WalkMemory& memory) const {
  return search_exit<true, Four, FourMask, 4>(origin, direction, skip, memory);
}

[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] PlaneHit StoneWalk::entry_masked(
    const Vec3& origin, const Vec3& direction, WalkMemory& memory) const {
  return search_entry<Four, FourMask, 4>(origin, direction, memory);
}

// Built for 256-bit registers and called only where the processor has
// them; without contraction the lanes round as single numbers do.
[[gnu::target("avx2")]] PlaneHit StoneWalk::exit_wide(const Vec3& origin, const Vec3& direction,
                                                      std::size_t skip,
                                                      WalkMemory& memory) const {
  return search_exit<false, Four, FourMask, 4>(origin, direction, skip, memory);
}

[[gnu::target("avx2")]] PlaneHit StoneWalk::entry_wide(const Vec3& origin, const Vec3& direction,
                                                       WalkMemory& memory) const {
  return search_entry<Four, FourMask, 4>(origin, direction, memory);
}
#else
PlaneHit StoneWalk::exit_masked(const Vec3& origin, const Vec3& direction, std::size_t skip,
                                WalkMemory& memory) const {
  return search_exit<false, Two, TwoMask, 2>(origin, direction, skip, memory);
}

PlaneHit StoneWalk::entry_masked(const Vec3& origin, const Vec3& direction,
                                 WalkMemory& memory) const {
  return search_entry<Two, TwoMask, 2>(origin, direction, memory);
}

PlaneHit StoneWalk::exit_wide(const Vec3& origin, const Vec3& direction, std::size_t skip,
                              WalkMemory& memory) const {
  return search_exit<false, Two, TwoMask, 2>(origin, direction, skip, memory);
}

PlaneHit StoneWalk::entry_wide(const Vec3& origin, const Vec3& direction,
                               WalkMemory& memory) const {
  return search_entry<Two, TwoMask, 2>(origin, direction, memory);
}
#endif

PlaneHit StoneWalk::exit_narrow(const Vec3& origin, const Vec3& direction, std::size_t skip,
                                WalkMemory& memory) const {
  return search_exit<false, Two, TwoMask, 2>(origin, direction, skip, memory);
}

PlaneHit StoneWalk::entry_narrow(const Vec3& origin, const Vec3& direction,
                                 WalkMemory& memory) const {
  return search_entry<Two, TwoMask, 2>(origin, direction, memory);
}

std::optional<PlaneHit> StoneWalk::exit(Vec3 origin, Vec3 direction, std::size_t skip,
                                        WalkMemory& memory) const {
  const PlaneHit hit = exit_hit(origin, direction, skip, memory);
  if (hit.plane == no_hit) return std::nullopt;
  return hit;
}

std::optional<PlaneHit> StoneWalk::entry(Vec3 origin, Vec3 direction, WalkMemory& memory) const {
  const PlaneHit hit = entry_hit(origin, direction, memory);
  if (hit.plane == no_hit) return std::nullopt;
  return hit;
}

}  // namespace orvel::optics::detail
