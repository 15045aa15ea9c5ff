// Rays traced on inside the stone eight at a time, one per lane of
// AVX-512's widest registers.
//
// Traced one after another, a ray's bounces form a single chain of
// dependent steps (search, Fresnel, reflection, the next search), and the
// processor spends most of its time waiting on it. Eight rays side by side
// keep its units busy instead. Each lane still does exactly what a trace
// of its ray alone does:
// - the searches give the plain scan's plane and distance, shown the way
//   the single-ray walk shows them (the proof is in stone_walk.cpp), and
//   a search a lane cannot show is handed to the single-ray search;
// - every bounce repeats the single trace's arithmetic, operation for
//   operation and in the same order, with no fused multiply-add, so each
//   lane rounds as the scalar code does. Where the scalar code branches,
//   the lanes work out both sides and keep the one it takes.
// So the results are those of `trace_on`, bit for bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/processor.hpp"
#include "optics/detail/stone_walk.hpp"
#include "optics/detail/thresholds.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 intrinsics start many results from a deliberately
// undefined register, which its own flow analysis then reports as used
// uninitialized wherever they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define ORVEL_OPTICS_LANE_TRACE 1
#endif

namespace orvel::optics::detail {

#ifdef ORVEL_OPTICS_LANE_TRACE
namespace {

constexpr std::size_t most = 64;        // the longest face a lane weighs
constexpr std::size_t tried_faces = 32;  // faces a lane's search steps to before it gives up

// What each lane holds of its ray, a column per quantity.
struct alignas(64) Lanes {
  double px[8], py[8], pz[8];  // where the ray is
  double dx[8], dy[8], dz[8];  // the way it travels
  double energy[8], n[8], vx[8], vy[8], vz[8];
  // Its result so far.
  double returned[8], head_blocked[8], leaked[8], absorbed[8], residual[8], iso[8], cos[8];
  double within_15[8], from_15_to_45[8], beyond_45[8], sx[8], sy[8], sz[8], upward[8];
  // The exit of its search, once known.
  double hit_t[8];
  std::int64_t hit_w[8];
  std::int64_t w[8];     // the face its search is on
  std::int64_t skip[8];  // the plane it left from
  std::uint64_t channel[8];
  std::uint64_t bounces[8], tries[8];
  std::uint32_t slot[8];
};

// The rough exits of eight rays, each the plane it moves towards and
// reaches first, as far as half precision tells: four planes by eight rays
// at a time. -1 where the ray moves towards none.
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,avx512fp16")]] void guess_in_half_precision(
    const std::uint16_t* quads, std::size_t count, const Lanes& s, std::int64_t* faces) {
  // Each ray's numbers in each quarter of the register.
  const __m512i four_times = _mm512_setr_epi64(0, 1, 0, 1, 0, 1, 0, 1);
#define SPREAD(field)                                                         \
  _mm512_castsi512_ph(_mm512_mask_permutexvar_epi64(                          \
      _mm512_setzero_si512(), 0xff, four_times,                               \
      _mm512_zextsi128_si512(_mm_castph_si128(_mm512_cvtpd_ph(_mm512_load_pd(s.field))))))
  const __m512h fx = SPREAD(dx), fy = SPREAD(dy), fz = SPREAD(dz);
  const __m512h gx = SPREAD(px), gy = SPREAD(py), gz = SPREAD(pz);
#undef SPREAD
  const __m512h facing = _mm512_set1_ph(static_cast<_Float16>(exit_facing));
  const __m512h zero = _mm512_setzero_ph();
  // Two of each, for even and odd steps, so that a step need not wait for
  // the one before.
  const __m512h infinity = _mm512_castsi512_ph(_mm512_set1_epi16(0x7c00));
  __m512h best0 = infinity, best1 = infinity;
  __m512i nearest0 = _mm512_set1_epi16(-1), nearest1 = nearest0;
#define STEP(best, nearest, quad)                                                                 \
  {                                                                                               \
    const __m512h nx = _mm512_loadu_ph(quad), ny = _mm512_loadu_ph(quad + 32),                    \
                  nz = _mm512_loadu_ph(quad + 64), offset = _mm512_loadu_ph(quad + 96);           \
    const __m512h denom = _mm512_add_ph(                                                          \
        _mm512_add_ph(_mm512_mul_ph(nx, fx), _mm512_mul_ph(ny, fy)), _mm512_mul_ph(nz, fz));      \
    const __m512h distance = _mm512_sub_ph(                                                       \
        offset, _mm512_add_ph(_mm512_add_ph(_mm512_mul_ph(nx, gx), _mm512_mul_ph(ny, gy)),        \
                              _mm512_mul_ph(nz, gz)));                                            \
    const __m512h t = _mm512_mul_ph(distance, _mm512_rcp_ph(denom));                              \
    const __mmask32 nearer = _mm512_mask_cmp_ph_mask(                                             \
        _mm512_cmp_ph_mask(denom, facing, _CMP_GT_OQ) & _mm512_cmp_ph_mask(t, zero, _CMP_GE_OQ), \
        t, best, _CMP_LT_OQ);                                                                     \
    best = _mm512_mask_blend_ph(nearer, best, t);                                                 \
    nearest = _mm512_mask_mov_epi16(nearest, nearer, _mm512_loadu_si512(quad + 128));             \
  }
  std::size_t q = 0;
  for (; q + 1 < count; q += 2, quads += 2 * 5 * 32) {
    STEP(best0, nearest0, quads)
    STEP(best1, nearest1, quads + 5 * 32)
  }
  if (q < count) STEP(best0, nearest0, quads)
#undef STEP
  // The lower plane wins a tie, as it would one step after another; then
  // the four quarters, each a plane of every step, meet.
#define MERGE(best, index, other, other_index)                                            \
  {                                                                                       \
    const __mmask32 nearer = _mm512_cmp_ph_mask(other, best, _CMP_LT_OQ) |                \
                             (_mm512_cmp_ph_mask(other, best, _CMP_EQ_OQ) &               \
                              _mm512_cmp_epu16_mask(other_index, index, _MM_CMPINT_LT));  \
    best = _mm512_mask_blend_ph(nearer, best, other);                                     \
    index = _mm512_mask_mov_epi16(index, nearer, other_index);                            \
  }
#define QUARTERS(order)                                                                    \
  {                                                                                        \
    const __m512h other = _mm512_castps_ph(                                                \
        _mm512_shuffle_f32x4(_mm512_castph_ps(best0), _mm512_castph_ps(best0), order));    \
    const __m512i other_index = _mm512_shuffle_i32x4(nearest0, nearest0, order);           \
    MERGE(best0, nearest0, other, other_index)                                             \
  }
  MERGE(best0, nearest0, best1, nearest1)
  QUARTERS(0b10110001)  // quarters 0 and 1, 2 and 3 swapped
  QUARTERS(0b01001110)  // halves swapped
#undef QUARTERS
#undef MERGE
  const __m512i face = _mm512_cvtepu16_epi64(_mm512_castsi512_si128(nearest0));
  const __mmask8 none = _mm512_cmp_epi64_mask(face, _mm512_set1_epi64(0xffff), _MM_CMPINT_EQ);
  _mm512_store_si512(faces, _mm512_mask_mov_epi64(face, none, _mm512_set1_epi64(-1)));
}

// The same in single precision, two planes by eight rays at a time, for
// processors without half precision. The plane's index rides in the low
// bits of each distance's bits, which order as the distances do; a plane
// behind has a negative distance, whose bits lose.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] void guess_in_single_precision(
    const float* pairs, std::size_t count, const Lanes& s, std::int64_t* faces) {
#define SPREAD(field)                                                            \
  _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_load_pd(s.field))), \
                     _mm512_cvtpd_ps(_mm512_load_pd(s.field)), 1)
  const __m512 fx = SPREAD(dx), fy = SPREAD(dy), fz = SPREAD(dz);
  const __m512 gx = SPREAD(px), gy = SPREAD(py), gz = SPREAD(pz);
#undef SPREAD
  const __m512 facing = _mm512_set1_ps(static_cast<float>(exit_facing));
  const __m512i index_bits = _mm512_set1_epi32(~static_cast<std::int32_t>(most - 1));
  __m512i best = _mm512_set1_epi32(-1);
  for (std::size_t q = 0; q < count; ++q, pairs += 5 * 16) {
    const __m512 nx = _mm512_loadu_ps(pairs), ny = _mm512_loadu_ps(pairs + 16),
                 nz = _mm512_loadu_ps(pairs + 32), offset = _mm512_loadu_ps(pairs + 48);
    const __m512 denom =
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, fx), _mm512_mul_ps(ny, fy)), _mm512_mul_ps(nz, fz));
    const __m512 distance = _mm512_sub_ps(
        offset, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, gx), _mm512_mul_ps(ny, gy)),
                              _mm512_mul_ps(nz, gz)));
    const __m512 t = _mm512_mul_ps(distance, _mm512_rcp14_ps(denom));
    // (t & index_bits) | index
    const __m512i key = _mm512_ternarylogic_epi32(_mm512_castps_si512(t), index_bits,
                                                  _mm512_loadu_si512(pairs + 64), 0xEA);
    best = _mm512_mask_min_epu32(best, _mm512_cmp_ps_mask(denom, facing, _CMP_GT_OQ), best, key);
  }
  const __m256i both =
      _mm256_min_epu32(_mm512_castsi512_si256(best), _mm512_extracti64x4_epi64(best, 1));
  const __mmask8 none = _mm256_cmpeq_epi32_mask(both, _mm256_set1_epi32(-1));
  const __m512i face = _mm512_cvtepu32_epi64(_mm256_and_si256(both, _mm256_set1_epi32(most - 1)));
  _mm512_store_si512(faces, _mm512_mask_mov_epi64(face, none, _mm512_set1_epi64(-1)));
}

// Record `at` of each lane's face: eight records of nx, ny, nz and offset
// turned into four registers of eight lanes.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline void load_records(
    const double* records, const std::int64_t* base, std::int64_t at, __m512d& nx, __m512d& ny,
    __m512d& nz, __m512d& offset) {
  const __m512i pick_even = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
  const __m512i pick_odd = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
#define TWO(a, b)                                                                      \
  _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(records + base[a] + at)), \
                     _mm256_loadu_pd(records + base[b] + at), 1)
  const __m512d r04 = TWO(0, 4), r15 = TWO(1, 5), r26 = TWO(2, 6), r37 = TWO(3, 7);
#undef TWO
  const __m512d lo01 = _mm512_unpacklo_pd(r04, r15);
  const __m512d hi01 = _mm512_unpackhi_pd(r04, r15);
  const __m512d lo23 = _mm512_unpacklo_pd(r26, r37);
  const __m512d hi23 = _mm512_unpackhi_pd(r26, r37);
  nx = _mm512_permutex2var_pd(lo01, pick_even, lo23);
  nz = _mm512_permutex2var_pd(lo01, pick_odd, lo23);
  ny = _mm512_permutex2var_pd(hi01, pick_even, hi23);
  offset = _mm512_permutex2var_pd(hi01, pick_odd, hi23);
}

// In each lane, as the scalar code: a.x * b.x + a.y * b.y + a.z * b.z.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline __m512d dot_lanes(
    __m512d ax, __m512d ay, __m512d az, __m512d bx, __m512d by, __m512d bz) {
  return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(ax, bx), _mm512_mul_pd(ay, by)),
                       _mm512_mul_pd(az, bz));
}

// `normalized`: over its length, and zero where the length is not above 0.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline void normalize_lanes(
    __m512d& x, __m512d& y, __m512d& z) {
  const __m512d length = _mm512_sqrt_pd(dot_lanes(x, y, z, x, y, z));
  const __mmask8 sized = _mm512_cmp_pd_mask(length, _mm512_setzero_pd(), _CMP_GT_OQ);
  x = _mm512_maskz_div_pd(sized, x, length);
  y = _mm512_maskz_div_pd(sized, y, length);
  z = _mm512_maskz_div_pd(sized, z, length);
}

// std::min(a, b) and std::max(a, b), NaNs and all: b where b < a (or
// where a < b), else a.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline __m512d min_lanes(
    __m512d a, __m512d b) {
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(b, a, _CMP_LT_OQ), a, b);
}
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline __m512d max_lanes(
    __m512d a, __m512d b) {
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), a, b);
}

// `fresnel_unpolarized(c, n, 1.0)` for c already within [0, 1]: light
// leaving the stone for the air. n / 1 is n itself, and 1 * x is x.
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline __m512d
fresnel_to_air(__m512d c, __m512d n) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d c1 = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(c, zero, _CMP_GT_OQ), zero,
                                          min_lanes(c, one));
  const __m512d s = _mm512_mul_pd(n, _mm512_sqrt_pd(max_lanes(_mm512_sub_pd(one, _mm512_mul_pd(c1, c1)), zero)));
  const __mmask8 total = _mm512_cmp_pd_mask(s, one, _CMP_GE_OQ);
  const __m512d ct = _mm512_sqrt_pd(max_lanes(_mm512_sub_pd(one, _mm512_mul_pd(s, s)), zero));
  const __m512d nc = _mm512_mul_pd(n, c1);
  const __m512d rs = _mm512_div_pd(_mm512_sub_pd(nc, ct), _mm512_add_pd(nc, ct));
  const __m512d nct = _mm512_mul_pd(n, ct);
  const __m512d rp = _mm512_div_pd(_mm512_sub_pd(nct, c1), _mm512_add_pd(nct, c1));
  // Halving is exact, so x * 0.5 is x / 2.
  const __m512d r =
      _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(rs, rs), _mm512_mul_pd(rp, rp)), _mm512_set1_pd(0.5));
  return _mm512_mask_blend_pd(total, r, one);
}

// A lane's sum with `amount` added where `where` is set.
#define ADD(field, where, amount) \
  _mm512_store_pd(s.field,        \
                  _mm512_mask_add_pd(_mm512_load_pd(s.field), where, _mm512_load_pd(s.field), amount))

// `record_exit` for the lanes `leaving`: energy `out` leaving along the
// unit direction (ex, ey, ez).
[[gnu::target("avx2,avx512f,avx512vl,avx512dq"), gnu::always_inline]] inline void book_exits(
    Lanes& s, __mmask8 leaving, __m512d ex, __m512d ey, __m512d ez, __m512d out,
    double head_cosine) {
  const __m512d zero = _mm512_setzero_pd();
  const __mmask8 booked = leaving & ~_mm512_cmp_pd_mask(out, zero, _CMP_LE_OQ);
  const __mmask8 down = booked & _mm512_cmp_pd_mask(ez, zero, _CMP_LE_OQ);
  const __mmask8 up = booked & ~down;
  ADD(leaked, down, out);
  const __mmask8 within = up & _mm512_cmp_pd_mask(ez, _mm512_set1_pd(cos_15_degrees), _CMP_GE_OQ);
  const __mmask8 middle =
      up & ~within & _mm512_cmp_pd_mask(ez, _mm512_set1_pd(cos_45_degrees), _CMP_GE_OQ);
  ADD(within_15, within, out);
  ADD(from_15_to_45, middle, out);
  ADD(beyond_45, static_cast<__mmask8>(up & ~within & ~middle), out);
  ADD(sx, up, _mm512_mul_pd(ex, out));
  ADD(sy, up, _mm512_mul_pd(ey, out));
  ADD(sz, up, _mm512_mul_pd(ez, out));
  ADD(upward, up, out);
  __mmask8 blocked = 0;
  if (head_cosine < 1.0) {
    const __m512d seen = dot_lanes(ex, ey, ez, _mm512_load_pd(s.vx), _mm512_load_pd(s.vy),
                                   _mm512_load_pd(s.vz));
    blocked = up & _mm512_cmp_pd_mask(seen, _mm512_set1_pd(head_cosine), _CMP_GT_OQ);
  }
  ADD(head_blocked, blocked, out);
  const auto returned = static_cast<__mmask8>(up & ~blocked);
  ADD(returned, returned, out);
  ADD(iso, returned, out);
  ADD(cos, returned, _mm512_mul_pd(min_lanes(ez, _mm512_set1_pd(1.0)), out));
}

}  // namespace

bool StoneWalk::traces_in_lanes() const {
  return walks_ && widest_ && record_length_ > 0 && base::processor_has_masked_four_double_lanes();
}

[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] void StoneWalk::trace_inside(
    std::span<const InsideRay> rays, const InsideSettings& k, std::span<RayTraceResult> results,
    WalkMemory& memory) const {
  Lanes s{};
  unsigned live = 0;     // lanes holding a ray
  unsigned predict = 0;  // lanes whose next search needs its first face
  unsigned learns = 0;   // lanes whose first face came from the tables, which learn its end
  alignas(64) std::int64_t remembered_at[8] = {};
  alignas(64) std::int64_t cell_at[8] = {};
  std::size_t next_ray = 0;
  const auto n_planes = static_cast<std::int64_t>(planes_.size());
  // Each lane keeps its own path; the memory's single one stays unused.
  memory.on_ = WalkMemory::no_face;
  memory.arrival_ = WalkMemory::none;

  const auto load_ray = [&](int j, const InsideRay& r) {
    const RayTraceResult& a = results[r.slot];
    s.px[j] = r.p.x, s.py[j] = r.p.y, s.pz[j] = r.p.z;
    s.dx[j] = r.d.x, s.dy[j] = r.d.y, s.dz[j] = r.d.z;
    s.energy[j] = r.energy, s.n[j] = r.n;
    s.vx[j] = r.view.x, s.vy[j] = r.view.y, s.vz[j] = r.view.z;
    s.returned[j] = a.returned, s.head_blocked[j] = a.head_blocked, s.leaked[j] = a.leaked;
    s.absorbed[j] = a.absorbed, s.residual[j] = a.residual, s.iso[j] = a.iso, s.cos[j] = a.cos;
    s.within_15[j] = a.within_15, s.from_15_to_45[j] = a.from_15_to_45;
    s.beyond_45[j] = a.beyond_45;
    s.sx[j] = a.direction_sum.x, s.sy[j] = a.direction_sum.y, s.sz[j] = a.direction_sum.z;
    s.upward[j] = a.upward;
    s.skip[j] = r.skip;
    s.channel[j] = r.channel;
    s.bounces[j] = 0;
    s.slot[j] = r.slot;
  };
  const auto store_ray = [&](int j) {
    RayTraceResult& a = results[s.slot[j]];
    a.returned = s.returned[j], a.head_blocked = s.head_blocked[j], a.leaked = s.leaked[j];
    a.absorbed = s.absorbed[j], a.residual = s.residual[j], a.iso = s.iso[j], a.cos = s.cos[j];
    a.within_15 = s.within_15[j], a.from_15_to_45 = s.from_15_to_45[j];
    a.beyond_45 = s.beyond_45[j];
    a.direction_sum = {s.sx[j], s.sy[j], s.sz[j]};
    a.upward = s.upward[j];
  };
  // The search left to the single-ray walk: false where there is no exit.
  const auto search_alone = [&](int j) {
    const PlaneHit hit = exit_hit({s.px[j], s.py[j], s.pz[j]}, {s.dx[j], s.dy[j], s.dz[j]},
                                  static_cast<std::size_t>(s.skip[j]), memory);
    if (hit.plane == no_hit) return false;
    s.hit_t[j] = hit.t;
    s.hit_w[j] = static_cast<std::int64_t>(hit.plane);
    return true;
  };

  const double* records = records_.data();
  const double* plane_data = &planes_[0].normal.x;
  static_assert(sizeof(Plane) == 4 * sizeof(double), "planes are read as four doubles");
  auto* channel_exits = reinterpret_cast<int*>(memory.channel_exits_.data());
  const bool per_face = !memory.exit_from_.empty();
  // Read 32 bits at a time: both tables hold a spare entry at the end.
  const auto* exit_from = reinterpret_cast<const int*>(
      per_face ? memory.exit_from_.data() : memory.exit_in_cell_.data());
  const auto* exit_in_cell = reinterpret_cast<const int*>(memory.exit_in_cell_.data());
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512i izero = _mm512_setzero_si512();
  const __m512d facing = _mm512_set1_pd(exit_facing);
  const __m512d inside_bound = _mm512_set1_pd(-0.25 * slack_);
  const __m512d floor = _mm512_set1_pd(later_floor);
  const __m512d reach = _mm512_set1_pd(reach_);
  const __m512d reach_near = _mm512_set1_pd(0.99 * reach_);
  const __m512d low_near = _mm512_set1_pd(-0.12 * slack_);
  const __m512d direction_bound = _mm512_set1_pd(1.01);
  const __m512i place_bits = _mm512_set1_epi64(~static_cast<std::int64_t>(most - 1));
  const __m512i unset = _mm512_set1_epi64(std::numeric_limits<std::int64_t>::max());
  const __m512i none16 = _mm512_set1_epi64(WalkMemory::none);
  const __m512i low16 = _mm512_set1_epi64(0xffff);
  const __m512i high16 = _mm512_set1_epi64(0xffff0000);
  const __m512d half_bins = _mm512_set1_pd(static_cast<double>(direction_bins / 2));
  const __m512i bins = _mm512_set1_epi64(static_cast<std::int64_t>(direction_bins));
  const __m512i cells = _mm512_set1_epi64(static_cast<std::int64_t>(direction_cells));
  const __m512i mixer = _mm512_set1_epi64(static_cast<std::int64_t>(0x9e3779b97f4a7c15ull));
  const bool guessing = !guess_quads_.empty() || !guess_pairs_.empty();

  for (;;) {
    if (live != 0xffu) {
      for (unsigned empty = ~live & 0xffu; empty != 0 && next_ray < rays.size(); empty &= empty - 1) {
        const int j = std::countr_zero(empty);
        load_ray(j, rays[next_ray++]);
        live |= 1u << j;
        predict |= 1u << j;
      }
      if (live == 0) break;
    }
    const auto lanes = static_cast<__mmask8>(live);
    const __m512d ox = _mm512_load_pd(s.px), oy = _mm512_load_pd(s.py), oz = _mm512_load_pd(s.pz);
    const __m512d dx = _mm512_load_pd(s.dx), dy = _mm512_load_pd(s.dy), dz = _mm512_load_pd(s.dz);
    const __m512i skip = _mm512_load_si512(s.skip);
    __m512i w = _mm512_load_si512(s.w);

    // The first faces of new searches.
    if (predict != 0) {
      const auto ask = static_cast<__mmask8>(predict);
      if (guessing) {
        // A rough look at every plane.
        alignas(64) std::int64_t faces[8];
        if (!guess_quads_.empty()) {
          guess_in_half_precision(guess_quads_.data(), guess_quads_.size() / (5 * 32), s, faces);
        } else {
          guess_in_single_precision(guess_pairs_.data(), guess_pairs_.size() / (5 * 16), s, faces);
        }
        memory.guessed_planes += planes_.size() * static_cast<std::size_t>(std::popcount(predict));
        const __m512i face = _mm512_load_si512(faces);
        w = _mm512_mask_mov_epi64(w, _mm512_mask_cmp_epi64_mask(ask, face, izero, _MM_CMPINT_GE),
                                  face);
      } else {
        // The channel's last exit, else the last exit from this face in
        // this direction, else the last in this direction: as the
        // single-ray walk starts.
        const __m512i channel = _mm512_load_si512(s.channel);
        const __m512i slot = _mm512_srli_epi64(channel, 64 - WalkMemory::channel_bits);
        const __m512i held = _mm512_cvtepu32_epi64(
            _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), ask, slot, channel_exits, 4));
        const __m512i face = _mm512_and_si512(held, low16);
        __mmask8 known = _mm512_mask_cmp_epi64_mask(ask, _mm512_and_si512(held, high16),
                                                    _mm512_and_si512(channel, high16),
                                                    _MM_CMPINT_EQ) &
                         _mm512_cmp_epi64_mask(face, _mm512_set1_epi64(n_planes), _MM_CMPINT_LT);
        known = _mm512_mask_cmp_epi64_mask(
            known, _mm512_mask_i64gather_epi64(izero, known, face, face_padded_.data(), 8), izero,
            _MM_CMPINT_GT);
        w = _mm512_mask_mov_epi64(w, known, face);
        const auto unknown = static_cast<__mmask8>(ask & ~known);
        learns = (learns & ~predict) | unknown;
        if (unknown != 0) {
          // `direction_cell`, lane by lane.
#define BIN(c) \
  _mm512_cvtepi32_epi64(_mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_add_pd(c, one), half_bins)))
          const __m512i cell = _mm512_add_epi64(
              _mm512_mullo_epi64(_mm512_add_epi64(_mm512_mullo_epi64(BIN(dx), bins), BIN(dy)), bins),
              BIN(dz));
#undef BIN
          const __m512i from =
              per_face ? _mm512_add_epi64(
                             _mm512_mullo_epi64(_mm512_min_epi64(skip, _mm512_set1_epi64(n_planes)), cells),
                             cell)
                       : cell;
          const __m512i last = _mm512_and_si512(
              _mm512_cvtepu32_epi64(
                  _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), unknown, from, exit_from, 2)),
              low16);
          const __mmask8 none_from = _mm512_mask_cmp_epi64_mask(unknown, last, none16, _MM_CMPINT_EQ);
          const __m512i in_cell = _mm512_and_si512(
              _mm512_cvtepu32_epi64(
                  _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), none_from, cell, exit_in_cell, 2)),
              low16);
          const __m512i chosen = _mm512_mask_mov_epi64(last, none_from, in_cell);
          _mm512_store_si512(remembered_at, from);
          _mm512_store_si512(cell_at, cell);
          const __mmask8 fresh = _mm512_mask_cmp_epi64_mask(unknown, chosen, none16, _MM_CMPINT_EQ);
          _mm512_store_si512(s.w, _mm512_mask_mov_epi64(w, unknown, chosen));
          for (unsigned b = fresh; b != 0; b &= b - 1) {
            const int j = std::countr_zero(b);
            s.w[j] = static_cast<std::int64_t>(
                first_face(memory.first_exit_, static_cast<std::size_t>(cell_at[j]), true));
          }
          w = _mm512_load_si512(s.w);
        }
      }
      _mm512_store_si512(s.w, w);
      _mm512_mask_store_epi64(s.tries, ask, izero);
      predict = 0;
    }

    // The lanes that may walk: rays near the stone with directions of unit
    // size, on faces that can be walked.
    const __mmask8 in_reach =
        _mm512_mask_cmp_pd_mask(lanes, _mm512_abs_pd(ox), reach, _CMP_LE_OQ) &
        _mm512_cmp_pd_mask(_mm512_abs_pd(oy), reach, _CMP_LE_OQ) &
        _mm512_cmp_pd_mask(_mm512_abs_pd(oz), reach, _CMP_LE_OQ) &
        _mm512_cmp_pd_mask(_mm512_abs_pd(dx), direction_bound, _CMP_LE_OQ) &
        _mm512_cmp_pd_mask(_mm512_abs_pd(dy), direction_bound, _CMP_LE_OQ) &
        _mm512_cmp_pd_mask(_mm512_abs_pd(dz), direction_bound, _CMP_LE_OQ);
    const __m512i padded = _mm512_mask_i64gather_epi64(izero, in_reach, w, face_padded_.data(), 8);
    const __mmask8 walking = _mm512_mask_cmp_epi64_mask(in_reach, padded, izero, _MM_CMPINT_GT);

    // One pass over each lane's face and the planes near it, as the
    // single-ray walk's `quick_exit` weighs them, a record per lane per
    // step. The face's own plane comes first: its approach and distance,
    // worked out as the scan works them out, give its quotient and the bar
    // the others must clear.
    const std::int64_t longest = _mm512_mask_reduce_max_epi64(walking, padded);
    memory.plane_tests += static_cast<std::uint64_t>(_mm512_mask_reduce_add_epi64(walking, padded));
    alignas(64) std::int64_t base[8];
    _mm512_store_si512(base, _mm512_mask_i64gather_epi64(izero, in_reach, w, face_record_.data(), 8));
    const __m512i edge_lanes = _mm512_mask_i64gather_epi64(izero, walking, w, face_edges_.data(), 8);
    __m512d wx, wy, wz, wo;
    load_records(records, base, 0, wx, wy, wz, wo);
    const __m512d toward = dot_lanes(wx, wy, wz, dx, dy, dz);
    const __m512d ahead = _mm512_sub_pd(wo, dot_lanes(wx, wy, wz, ox, oy, oz));
    const __m512d t_w = _mm512_div_pd(ahead, toward);
    const __mmask8 near =
        walking & _mm512_cmp_epi64_mask(w, skip, _MM_CMPINT_NE) &
        _mm512_cmp_pd_mask(toward, facing, _CMP_GT_OQ) &
        _mm512_cmp_pd_mask(ahead, _mm512_mul_pd(low_near, toward), _CMP_GE_OQ) &
        _mm512_cmp_pd_mask(ahead, _mm512_mul_pd(reach_near, toward), _CMP_LE_OQ);
    const __m512d raised =
        _mm512_add_pd(ahead, _mm512_mul_pd(_mm512_abs_pd(ahead), _mm512_set1_pd(later_ratio)));
    __mmask8 doubt = 0;
    // The next face, should the pass not show this one: the plane nearest
    // by approximate quotients, the face's own among them (then the search
    // is left alone).
    __m512i nearest = _mm512_mask_mov_epi64(
        unset, walking & _mm512_cmp_pd_mask(toward, facing, _CMP_GT_OQ),
        _mm512_and_si512(
            _mm512_castpd_si512(_mm512_max_pd(_mm512_mul_pd(ahead, _mm512_rcp14_pd(toward)), zero)),
            place_bits));
    for (std::int64_t i = 1; i < longest; ++i) {
      __m512d nx, ny, nz, offset;
      load_records(records, base, 4 * i, nx, ny, nz, offset);
      const __m512d denom = dot_lanes(nx, ny, nz, dx, dy, dz);
      const __m512d distance = _mm512_sub_pd(offset, dot_lanes(nx, ny, nz, ox, oy, oz));
      const __mmask8 edges =
          walking & _mm512_test_epi64_mask(edge_lanes, _mm512_set1_epi64(std::int64_t{1} << i));
      const __mmask8 counted = walking & _mm512_cmp_pd_mask(denom, facing, _CMP_GT_OQ);
      // Planes not shown to be reached later, and edges the ray moves
      // along or lies outside of.
      const __m512d bar = _mm512_add_pd(_mm512_mul_pd(raised, denom), floor);
      doubt |= _mm512_mask_cmp_pd_mask(counted, _mm512_mul_pd(distance, toward), bar, _CMP_NGT_UQ);
      const auto along = static_cast<__mmask8>(edges & ~counted);
      doubt |= _mm512_mask_cmp_pd_mask(along, denom, zero, _CMP_GT_OQ) |
               _mm512_mask_cmp_pd_mask(along, distance, inside_bound, _CMP_LT_OQ);
      const __m512d guess = _mm512_max_pd(_mm512_mul_pd(distance, _mm512_rcp14_pd(denom)), zero);
      const __m512i key = _mm512_or_si512(_mm512_and_si512(_mm512_castpd_si512(guess), place_bits),
                                          _mm512_set1_epi64(i));
      nearest = _mm512_mask_min_epi64(nearest, counted, nearest, key);
    }
    const auto confirmed = static_cast<__mmask8>(near & ~doubt);
    _mm512_mask_store_pd(s.hit_t, confirmed, _mm512_max_pd(t_w, zero));
    _mm512_mask_store_epi64(s.hit_w, confirmed, w);
    memory.searches += static_cast<std::uint64_t>(std::popcount(static_cast<unsigned>(confirmed)));
    for (unsigned b = confirmed & learns; b != 0; b &= b - 1) {
      const int j = std::countr_zero(b);
      const auto face = static_cast<std::uint16_t>(s.w[j]);
      (per_face ? memory.exit_from_ : memory.exit_in_cell_)[static_cast<std::size_t>(remembered_at[j])] =
          face;
      memory.exit_in_cell_[static_cast<std::size_t>(cell_at[j])] = face;
    }

    // Lanes whose face is not shown step to the face guessed, or leave the
    // search to the single-ray walk.
    const __mmask8 stepping = walking & ~confirmed & _mm512_cmp_epi64_mask(nearest, unset, _MM_CMPINT_NE);
    __mmask8 steps = 0;
    if (stepping != 0) {
      const __m512i place = _mm512_min_epi64(_mm512_and_si512(nearest, _mm512_set1_epi64(most - 1)),
                                             _mm512_sub_epi64(padded, _mm512_set1_epi64(1)));
      const __m512i record_index =
          _mm512_add_epi64(_mm512_srli_epi64(_mm512_load_si512(base), 2), place);
      const __m512i next = _mm512_cvtepu32_epi64(_mm512_mask_i64gather_epi32(
          _mm256_set1_epi32(-1), stepping, record_index,
          reinterpret_cast<const int*>(record_planes_.data()), 4));
      const __m512i tries = _mm512_add_epi64(_mm512_load_si512(s.tries), _mm512_set1_epi64(1));
      steps = stepping & _mm512_cmp_epi64_mask(next, w, _MM_CMPINT_NE) &
              _mm512_cmp_epi64_mask(next, skip, _MM_CMPINT_NE) &
              _mm512_cmp_epi64_mask(next, _mm512_set1_epi64(n_planes), _MM_CMPINT_LT) &
              _mm512_cmp_epi64_mask(tries, _mm512_set1_epi64(tried_faces), _MM_CMPINT_LT);
      steps = _mm512_mask_cmp_epi64_mask(
          steps, _mm512_mask_i64gather_epi64(izero, steps, next, face_padded_.data(), 8), izero,
          _MM_CMPINT_GT);
      _mm512_store_si512(s.w, _mm512_mask_mov_epi64(w, steps, next));
      _mm512_store_si512(s.tries, tries);
      memory.steps += static_cast<std::uint64_t>(std::popcount(static_cast<unsigned>(steps)));
    }
    unsigned resolved = confirmed;
    unsigned ended = 0;  // no exit at all
    for (unsigned b = lanes & ~confirmed & ~steps; b != 0; b &= b - 1) {
      const int j = std::countr_zero(b);
      (search_alone(j) ? resolved : ended) |= 1u << j;
    }

    // The bounce of every lane whose exit is known, as `trace_on`'s loop.
    const auto hit = static_cast<__mmask8>(resolved);
    __m512d energy = _mm512_load_pd(s.energy);
    ADD(residual, static_cast<__mmask8>(ended), energy);
    unsigned finished = ended;
    if (hit != 0) {
      const __m512d t = _mm512_load_pd(s.hit_t);
      const __m512i hit_w = _mm512_load_si512(s.hit_w);
      if (!guessing) {
        // Each channel learns its exit, and goes on with it.
        const __m512i channel = _mm512_load_si512(s.channel);
        const __m512i slot = _mm512_srli_epi64(channel, 64 - WalkMemory::channel_bits);
        const __m512i entry = _mm512_or_si512(_mm512_and_si512(channel, high16), hit_w);
        _mm512_mask_i64scatter_epi32(channel_exits, hit, slot, _mm512_cvtepi64_epi32(entry), 4);
        _mm512_store_si512(s.channel, _mm512_mask_mullo_epi64(
                                          channel, hit, _mm512_xor_si512(channel, hit_w), mixer));
      }
      _mm512_store_si512(s.skip, _mm512_mask_mov_epi64(skip, hit, hit_w));
      __mmask8 going = hit;
      if (k.absorption > 0.0) {
        // exp is the library's, lane by lane.
        alignas(64) double kept_lanes[8];
        const __mmask8 absorbing = going & _mm512_cmp_pd_mask(t, zero, _CMP_GT_OQ);
        for (int j = 0; j < 8; ++j) {
          kept_lanes[j] = (absorbing >> j & 1) != 0 ? std::exp(-k.absorption * s.hit_t[j]) : 1.0;
        }
        const __m512d kept = _mm512_load_pd(kept_lanes);
        ADD(absorbed, absorbing, _mm512_mul_pd(energy, _mm512_sub_pd(one, kept)));
        energy = _mm512_mask_mul_pd(energy, absorbing, energy, kept);
        const __mmask8 spent =
            absorbing & _mm512_cmp_pd_mask(energy, _mm512_set1_pd(k.min_energy), _CMP_LT_OQ);
        ADD(residual, spent, energy);
        finished |= spent;
        going &= ~spent;
      }
      const __m512d px = _mm512_add_pd(ox, _mm512_mul_pd(dx, t));
      const __m512d py = _mm512_add_pd(oy, _mm512_mul_pd(dy, t));
      const __m512d pz = _mm512_add_pd(oz, _mm512_mul_pd(dz, t));
      // The normal of the face left through: the pass's first record, or
      // for an exit found alone, the plane's.
      __m512d nx = wx, ny = wy, nz = wz;
      const auto found_alone = static_cast<__mmask8>(going & ~confirmed);
      if (found_alone != 0) {
        const __m512i at_hit = _mm512_slli_epi64(hit_w, 2);
        nx = _mm512_mask_i64gather_pd(nx, found_alone, at_hit, plane_data, 8);
        ny = _mm512_mask_i64gather_pd(ny, found_alone, at_hit, plane_data + 1, 8);
        nz = _mm512_mask_i64gather_pd(nz, found_alone, at_hit, plane_data + 2, 8);
      }
      const __m512d n = _mm512_load_pd(s.n);
      const __m512d c = max_lanes(min_lanes(dot_lanes(nx, ny, nz, dx, dy, dz), one), zero);
      const __m512d r = fresnel_to_air(c, n);
      const __mmask8 partly = going & _mm512_cmp_pd_mask(r, one, _CMP_LT_OQ);
      // The part that leaves, refracted through the face's inward normal.
      const __m512d minus = _mm512_set1_pd(-1.0);
      const __m512d mx = _mm512_mul_pd(nx, minus), my = _mm512_mul_pd(ny, minus),
                    mz = _mm512_mul_pd(nz, minus);
      const __m512d out = _mm512_mul_pd(energy, _mm512_sub_pd(one, r));
      const __m512d c2 = dot_lanes(dx, dy, dz, mx, my, mz);
      const __m512d kk = _mm512_sub_pd(
          one, _mm512_mul_pd(_mm512_mul_pd(n, n), _mm512_sub_pd(one, _mm512_mul_pd(c2, c2))));
      const __mmask8 trapped = partly & _mm512_cmp_pd_mask(kk, zero, _CMP_LT_OQ);
      ADD(residual, trapped, out);
      const auto leaving = static_cast<__mmask8>(partly & ~trapped);
      if (leaving != 0) {
        const __m512d f = _mm512_add_pd(_mm512_mul_pd(n, c2), _mm512_sqrt_pd(kk));
        __m512d ex = _mm512_sub_pd(_mm512_mul_pd(dx, n), _mm512_mul_pd(mx, f));
        __m512d ey = _mm512_sub_pd(_mm512_mul_pd(dy, n), _mm512_mul_pd(my, f));
        __m512d ez = _mm512_sub_pd(_mm512_mul_pd(dz, n), _mm512_mul_pd(mz, f));
        normalize_lanes(ex, ey, ez);
        book_exits(s, leaving, ex, ey, ez, out, k.head_cosine);
      }
      energy = _mm512_mask_mul_pd(energy, going, energy, r);
      const __m512i bounces = _mm512_mask_add_epi64(_mm512_load_si512(s.bounces), going,
                                                    _mm512_load_si512(s.bounces), _mm512_set1_epi64(1));
      _mm512_store_si512(s.bounces, bounces);
      const __mmask8 done =
          going & (_mm512_cmp_pd_mask(energy, _mm512_set1_pd(k.min_energy), _CMP_LT_OQ) |
                   _mm512_cmp_epu64_mask(bounces,
                                         _mm512_set1_epi64(static_cast<std::int64_t>(k.max_bounces)),
                                         _MM_CMPINT_NLT));
      ADD(residual, done, energy);
      finished |= done;
      going &= ~done;
      // The rest, reflected back in.
      const __m512d twice = _mm512_mul_pd(_mm512_set1_pd(2.0), c2);
      __m512d rx = _mm512_sub_pd(dx, _mm512_mul_pd(mx, twice));
      __m512d ry = _mm512_sub_pd(dy, _mm512_mul_pd(my, twice));
      __m512d rz = _mm512_sub_pd(dz, _mm512_mul_pd(mz, twice));
      normalize_lanes(rx, ry, rz);
      _mm512_store_pd(s.dx, _mm512_mask_blend_pd(going, dx, rx));
      _mm512_store_pd(s.dy, _mm512_mask_blend_pd(going, dy, ry));
      _mm512_store_pd(s.dz, _mm512_mask_blend_pd(going, dz, rz));
      _mm512_store_pd(s.px, _mm512_mask_blend_pd(going, ox, px));
      _mm512_store_pd(s.py, _mm512_mask_blend_pd(going, oy, py));
      _mm512_store_pd(s.pz, _mm512_mask_blend_pd(going, oz, pz));
      _mm512_store_pd(s.energy, energy);
      predict |= going;
    }
    for (unsigned b = finished; b != 0; b &= b - 1) {
      const int j = std::countr_zero(b);
      store_ray(j);
      live &= ~(1u << j);
    }
  }
}
#undef ADD

#else
bool StoneWalk::traces_in_lanes() const { return false; }
void StoneWalk::trace_inside(std::span<const InsideRay>, const InsideSettings&,
                             std::span<RayTraceResult>, WalkMemory&) const {}
#endif

}  // namespace orvel::optics::detail
