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
//
// The faces and their near planes are worked out in stone_faces.cpp and laid
// out as lanes in walk_layout.cpp; the exit walk without a division is in
// quick_exit.cpp, and rays traced side by side in lane_trace.cpp.
// the same way.
#include "optics/detail/stone_walk.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "optics/detail/thresholds.hpp"
#include "optics/detail/walk_lanes.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orvel::optics::detail {

namespace {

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

}  // namespace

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
