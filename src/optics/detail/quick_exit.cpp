// The exit walk without a division, on processors with AVX-512's masks: a
// face is shown by products rather than quotients, and each pass guesses
// the next face before its proof is looked at. What it cannot show it
// leaves to the walk in stone_walk.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "optics/detail/stone_walk.hpp"
#include "optics/detail/thresholds.hpp"
#include "optics/detail/walk_lanes.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orvel::optics::detail {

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


}  // namespace orvel::optics::detail
