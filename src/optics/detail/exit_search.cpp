// The lane-parallel entry and exit searches: the same arithmetic as `enter`
// and `exit`, written on vector values so that each plane's distance, test
// and choice run without a branch, several planes at a time.
#include "optics/detail/exit_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/processor.hpp"
#include "optics/detail/thresholds.hpp"

namespace orvel::optics::detail {

namespace {

constexpr std::size_t step = 4;

// The ray's direction and origin in every lane; x - 0 is x for every x, -0
// and not-a-number included.
template <class Lanes>
struct RayLanes {
  Lanes dx;
  Lanes dy;
  Lanes dz;
  Lanes ox;
  Lanes oy;
  Lanes oz;
  [[gnu::always_inline]] RayLanes(Vec3 origin, Vec3 direction) {
    const Lanes zero{};
    dx = direction.x - zero;
    dy = direction.y - zero;
    dz = direction.z - zero;
    ox = origin.x - zero;
    oy = origin.y - zero;
    oz = origin.z - zero;
  }
};

// The normals and offsets of the planes from `at` on, one plane a lane, out
// of the four columns (x, y, z, offset) each `padded` long.
template <class Lanes>
struct PlaneLanes {
  Lanes nx;
  Lanes ny;
  Lanes nz;
  Lanes offset;
  [[gnu::always_inline]] PlaneLanes(const double* columns, std::size_t padded, std::size_t at) {
    std::memcpy(&nx, columns + at, sizeof(Lanes));
    std::memcpy(&ny, columns + padded + at, sizeof(Lanes));
    std::memcpy(&nz, columns + 2 * padded + at, sizeof(Lanes));
    std::memcpy(&offset, columns + 3 * padded + at, sizeof(Lanes));
  }
};

// Keeps, in each lane, the nearest plane met so far in that lane (the first
// one on a tie) and merges the lanes at the end, the smaller index winning a
// tie: the same plane as one scan in order with a strict comparison. Each
// operator acts lane by lane with the rounding it has on single numbers, in
// the same order as `exit`, so the distance is the same too. Plane indexes
// travel as doubles, which hold them exactly, so every operation stays on
// vector registers. `Lanes` holds `L` doubles; `Mask` as many integers.
template <class Lanes, class Mask, std::size_t L>
[[gnu::always_inline]] inline std::optional<PlaneHit> nearest_exit(const double* columns,
                                                                   std::size_t padded,
                                                                   std::size_t size, Vec3 origin,
                                                                   Vec3 direction,
                                                                   std::size_t skip) {
  constexpr std::size_t groups = step / L;
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // x - 0 is x for every x, -0 and not-a-number included.
  const Lanes zero{};
#define splat(value) ((value)-zero)
  const auto [dx, dy, dz, ox, oy, oz] = RayLanes<Lanes>(origin, direction);
  const Lanes facing = splat(exit_facing);
  const Lanes skipped = splat(static_cast<double>(skip));
  const Lanes advance = splat(static_cast<double>(step));
  Lanes best[groups];
  Lanes winner[groups];
  Lanes index[groups];
  for (std::size_t g = 0; g < groups; ++g) {
    best[g] = splat(infinity);
    winner[g] = splat(static_cast<double>(size));
    for (std::size_t k = 0; k < L; ++k) index[g][k] = static_cast<double>(g * L + k);
  }
  for (std::size_t i = 0; i < padded; i += step) {
    for (std::size_t g = 0; g < groups; ++g) {
      const auto [nx, ny, nz, offset] = PlaneLanes<Lanes>(columns, padded, i + g * L);
      const Lanes denom = nx * dx + ny * dy + nz * dz;
      const Lanes reach = offset - (nx * ox + ny * oy + nz * oz);
      // Planes the ray does not move towards are passed over; their
      // quotient (possibly infinite or not a number) never wins.
      const Lanes t = reach / denom;
      const Mask closer = (denom > facing) & (index[g] != skipped) & (t < best[g]);
      best[g] = closer ? t : best[g];
      winner[g] = closer ? index[g] : winner[g];
      index[g] += advance;
    }
  }
  double nearest = infinity;
  std::size_t plane = size;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t k = 0; k < L; ++k) {
      const auto candidate = static_cast<std::size_t>(winner[g][k]);
      if (best[g][k] < nearest || (best[g][k] == nearest && candidate < plane)) {
        nearest = best[g][k];
        plane = candidate;
      }
    }
  }
  if (plane == size) return std::nullopt;
  return PlaneHit{std::max(nearest, 0.0), plane};
#undef splat
}

// As `enter`: the last plane the ray comes in through (the first on a tie)
// and the first one it would go out through, lane by lane, then merged.
template <class Lanes, class Mask, std::size_t L>
[[gnu::always_inline]] inline std::optional<PlaneHit> farthest_entry(const double* columns,
                                                                     std::size_t padded,
                                                                     Vec3 origin, Vec3 direction) {
  constexpr std::size_t groups = step / L;
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const Lanes zero{};
#define splat(value) ((value)-zero)
  const auto [dx, dy, dz, ox, oy, oz] = RayLanes<Lanes>(origin, direction);
  const Lanes level = splat(entry_level);
  const Lanes advance = splat(static_cast<double>(step));
  Lanes near[groups];
  Lanes far[groups];
  Lanes entry[groups];
  Lanes index[groups];
  Mask outside[groups];
  for (std::size_t g = 0; g < groups; ++g) {
    near[g] = splat(-infinity);
    far[g] = splat(infinity);
    entry[g] = splat(0.0);
    outside[g] = Mask{};
    for (std::size_t k = 0; k < L; ++k) index[g][k] = static_cast<double>(g * L + k);
  }
  for (std::size_t i = 0; i < padded; i += step) {
    for (std::size_t g = 0; g < groups; ++g) {
      const auto [nx, ny, nz, offset] = PlaneLanes<Lanes>(columns, padded, i + g * L);
      const Lanes denom = nx * dx + ny * dy + nz * dz;
      const Lanes dist = offset - (nx * ox + ny * oy + nz * oz);
      // A plane the ray runs along: outside it, the ray misses the stone.
      const Mask parallel = (denom < level) & (denom > -level);
      outside[g] |= parallel & (dist < zero);
      const Lanes t = dist / denom;
      const Mask incoming = denom < zero;
      const Mask later = ~parallel & incoming & (t > near[g]);
      const Mask sooner = ~parallel & ~incoming & (t < far[g]);
      near[g] = later ? t : near[g];
      entry[g] = later ? index[g] : entry[g];
      far[g] = sooner ? t : far[g];
      index[g] += advance;
    }
  }
  double t_near = -infinity;
  double t_far = infinity;
  std::size_t plane = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t k = 0; k < L; ++k) {
      if (outside[g][k] != 0) return std::nullopt;
      const auto candidate = static_cast<std::size_t>(entry[g][k]);
      if (near[g][k] > t_near || (near[g][k] == t_near && candidate < plane)) {
        t_near = near[g][k];
        plane = candidate;
      }
      if (far[g][k] < t_far) t_far = far[g][k];
    }
  }
  if (t_near > t_far || t_near < 0.0) return std::nullopt;
  return PlaneHit{t_near, plane};
#undef splat
}

using Two = double __attribute__((vector_size(2 * sizeof(double))));
using TwoMask = std::int64_t __attribute__((vector_size(2 * sizeof(double))));

std::optional<PlaneHit> farthest_entry_two(const double* columns, std::size_t padded, Vec3 origin,
                                           Vec3 direction) {
  return farthest_entry<Two, TwoMask, 2>(columns, padded, origin, direction);
}

std::optional<PlaneHit> nearest_exit_two(const double* columns, std::size_t padded,
                                         std::size_t size, Vec3 origin, Vec3 direction,
                                         std::size_t skip) {
  return nearest_exit<Two, TwoMask, 2>(columns, padded, size, origin, direction, skip);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEL_OPTICS_WIDE_SEARCH 1
using Four = double __attribute__((vector_size(4 * sizeof(double))));
using FourMask = std::int64_t __attribute__((vector_size(4 * sizeof(double))));

// Built for 256-bit registers and called only where the processor has them.
// No fused multiply-add is formed (contraction is off everywhere), so the
// numbers are those of the narrow path.
[[gnu::target("avx2")]] std::optional<PlaneHit> nearest_exit_four(const double* columns,
                                                                  std::size_t padded,
                                                                  std::size_t size, Vec3 origin,
                                                                  Vec3 direction,
                                                                  std::size_t skip) {
  return nearest_exit<Four, FourMask, 4>(columns, padded, size, origin, direction, skip);
}

[[gnu::target("avx2")]] std::optional<PlaneHit> farthest_entry_four(const double* columns,
                                                                    std::size_t padded, Vec3 origin,
                                                                    Vec3 direction) {
  return farthest_entry<Four, FourMask, 4>(columns, padded, origin, direction);
}
#endif

}  // namespace

ExitSearch::ExitSearch(std::span<const Plane> planes, Width width)
    : size_(planes.size()),
      padded_((planes.size() + step - 1) / step * step),
      wide_(width != Width::two_lanes && base::processor_has_four_double_lanes()),
      columns_(4 * padded_, 0.0) {
  for (std::size_t i = 0; i < size_; ++i) {
    columns_[i] = planes[i].normal.x;
    columns_[padded_ + i] = planes[i].normal.y;
    columns_[2 * padded_ + i] = planes[i].normal.z;
    columns_[3 * padded_ + i] = planes[i].offset;
  }
}

std::optional<PlaneHit> ExitSearch::entry(Vec3 origin, Vec3 direction) const {
  if (size_ == 0) return std::nullopt;
#ifdef ORVEL_OPTICS_WIDE_SEARCH
  if (wide_) return farthest_entry_four(columns_.data(), padded_, origin, direction);
#endif
  return farthest_entry_two(columns_.data(), padded_, origin, direction);
}

std::optional<PlaneHit> ExitSearch::operator()(Vec3 origin, Vec3 direction,
                                               std::size_t skip) const {
#ifdef ORVEL_OPTICS_WIDE_SEARCH
  if (wide_) return nearest_exit_four(columns_.data(), padded_, size_, origin, direction, skip);
#endif
  return nearest_exit_two(columns_.data(), padded_, size_, origin, direction, skip);
}

}  // namespace orvel::optics::detail
