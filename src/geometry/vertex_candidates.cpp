// The vertex candidates of a set of half-spaces, found plane by plane.
#include "geometry/detail/vertex_candidates.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/processor.hpp"
#include "geometry/detail/diamond_angle.hpp"
#include "geometry/detail/direction_cells.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::geometry::detail {

namespace {

constexpr double unit_roundoff = std::numeric_limits<double>::epsilon() / 2.0;

#if defined(__x86_64__) && defined(__GNUC__)
// A point or a direction in every lane of three 256-bit registers, and its
// products with four planes' columns, summed in `dot`'s order.
struct FourLanes3 {
  __m256d x;
  __m256d y;
  __m256d z;
};

[[gnu::target("avx2"), gnu::always_inline]] inline FourLanes3 broadcast(const Vec3& v) {
  return {_mm256_set1_pd(v.x), _mm256_set1_pd(v.y), _mm256_set1_pd(v.z)};
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256d dot_four(__m256d x, __m256d y,
                                                                   __m256d z,
                                                                   const FourLanes3& v) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, v.x), _mm256_mul_pd(y, v.y)),
                       _mm256_mul_pd(z, v.z));
}
#endif

// ---------------------------------------------------------------------------
// The decisions both enumerations share. Each is written once, so the two
// round identically and agree bit for bit.

struct Planes {
  std::span<const HalfSpace> planes;
  std::vector<double> limit;  // offset + slack: the most a point may reach
  double slack = 0.0;
  double merge = 0.0;
  double epsilon = 0.0;
  double on_plane_distance = 0.0;
  const PredicateKernel* kernel = nullptr;
  bool exact = false;  // whether the kernel answers exactly for every finite input

  Planes(std::span<const HalfSpace> given, const TolerancePolicy& policy, const PredicateKernel& k)
      : planes(given),
        slack(policy.halfspace_slack),
        merge(policy.vertex_merge_distance),
        epsilon(policy.predicate_epsilon),
        on_plane_distance(policy.vertex_plane_distance),
        kernel(&k),
        exact(k.adaptive_exact()) {
    limit.reserve(given.size());
    for (const HalfSpace& plane : given) limit.push_back(plane.offset + slack);
  }

  std::size_t size() const { return planes.size(); }

  bool outside(std::size_t m, const Vec3& p) const { return dot(planes[m].normal, p) > limit[m]; }

  // The point where planes k, i and j meet, by Cramer's rule; none when the
  // determinant of the normals is not a normal number, the point is not
  // finite, or it strays from one of its own three planes. Normals that are
  // coplanar in exact arithmetic but not after rounding (two mirror-image
  // facets and the girdle facet between them) give a determinant near 1e-17
  // and a point that is pure rounding noise, often 1e15 away; an open stone
  // would otherwise keep it as a corner.
  std::optional<Vec3> meeting_point(std::size_t k, std::size_t i, std::size_t j) const {
    const std::optional<Vec3> p = solved(k, i, j);
    if (!p || !on_own_planes(k, i, j, *p)) return std::nullopt;
    return p;
  }

  // The point as Cramer's rule gives it, when the determinant is normal and
  // the point finite.
  std::optional<Vec3> solved(std::size_t k, std::size_t i, std::size_t j) const {
    const HalfSpace& pk = planes[k];
    const HalfSpace& pi = planes[i];
    const HalfSpace& pj = planes[j];
    const Vec3 cij = cross(pi.normal, pj.normal);
    const double det = dot(pk.normal, cij);
    if (!std::isnormal(det)) return std::nullopt;
    const Vec3 cjk = cross(pj.normal, pk.normal);
    const Vec3 cki = cross(pk.normal, pi.normal);
    const Vec3 numerator{pk.offset * cij.x + pi.offset * cjk.x + pj.offset * cki.x,
                         pk.offset * cij.y + pi.offset * cjk.y + pj.offset * cki.y,
                         pk.offset * cij.z + pi.offset * cjk.z + pj.offset * cki.z};
    const Vec3 p = divided(numerator, det);
    if (!finite(p)) return std::nullopt;
    return p;
  }

  bool on_own_planes(std::size_t k, std::size_t i, std::size_t j, const Vec3& p) const {
    return on_plane(k, p) && on_plane(i, p) && on_plane(j, p);
  }

  bool on_plane(std::size_t m, const Vec3& p) const {
    return std::fabs(dot(planes[m].normal, p) - planes[m].offset) <= on_plane_distance;
  }

  // Whether the exact predicate finds the three normals independent; a
  // refusal skips the triple like a zero.
  bool independent(std::size_t k, std::size_t i, std::size_t j) const {
    // An exact kernel answers zero only for a determinant that is exactly
    // zero; one computed in doubles that clears its own rounding bound
    // already settles that. The bound: the triple product's error is within
    // a few roundings of the sum of its terms' magnitudes, which the product
    // of the vectors' 1-norms bounds.
    if (exact) {
      const Vec3& a = planes[k].normal;
      const Vec3& b = planes[i].normal;
      const Vec3& c = planes[j].normal;
      const double det = dot(a, cross(b, c));
      const auto norm = [](const Vec3& v) {
        return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
      };
      const double bound = 8.0 * unit_roundoff * norm(a) * norm(b) * norm(c);
      if (std::isfinite(bound) && std::fabs(det) > bound) return true;
    }
    const auto sign =
        kernel->determinant_sign(planes[k].normal, planes[i].normal, planes[j].normal, epsilon);
    return sign.has_value() && *sign != PredicateSign::zero;
  }

  bool merges(const Vec3& a, const Vec3& b) const {
    const Vec3 d = subtract(a, b);
    return std::sqrt(dot(d, d)) <= merge;
  }
};

// ---------------------------------------------------------------------------
// Every triple in turn.

std::vector<Vec3> by_triples(const Planes& set) {
  std::vector<Vec3> found;
  const std::size_t n = set.size();
  // The plane that last rejected a point usually rejects the next one too;
  // trying it first changes only how soon a rejection is found.
  std::size_t violator = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 1; i < k; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        const std::optional<Vec3> p = set.meeting_point(k, i, j);
        if (!p) continue;
        if (set.outside(violator, *p)) continue;
        // A meeting counts only when no plane, earlier or later, cuts it
        // away; only such points hide the meetings that follow them.
        bool inside = true;
        for (std::size_t m = 0; m < n; ++m) {
          if (set.outside(m, *p)) {
            violator = m;
            inside = false;
            break;
          }
        }
        if (!inside) continue;
        if (!set.independent(k, i, j)) continue;
        const bool repeated = std::any_of(found.begin(), found.end(),
                                          [&](const Vec3& q) { return set.merges(q, *p); });
        if (!repeated) found.push_back(*p);
      }
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Pruned enumeration.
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

// In open stones, a meeting whose determinant is at least this is evaluated
// only when both of its lines come near the face; smaller ones are always
// evaluated.
constexpr double conditioned = 1e-7;
// Lines shorter than this on plane k (planes nearly parallel to it) pair
// with every other line when small determinants are sought.
constexpr double short_line = 1e-2;

struct Point2d {
  double x = 0.0;
  double y = 0.0;
};

// The planes by coordinate, in four columns (the normals' x, y and z, then
// the offsets) padded to a whole number of words of 64 planes with planes
// that pass near nothing. A pass first marks the planes it keeps, one bit
// each, several planes a step and without a branch, then lists the marked
// ones. The sums are formed in the same order as `dot`, so a pass keeps
// exactly the planes that the same test one plane at a time keeps.
class PlaneColumns {
 public:
  static constexpr std::size_t word = 64;

  PlaneColumns(std::span<const HalfSpace> planes, Lanes lanes)
      : size_(planes.size()),
        padded_((planes.size() + word - 1) / word * word),
        lanes_(lanes_for(lanes)),
        columns_(4 * padded_, 0.0),
        outer_(padded_ / word),
        inner_(padded_ / word) {
    for (std::size_t m = 0; m < size_; ++m) {
      columns_[m] = planes[m].normal.x;
      columns_[padded_ + m] = planes[m].normal.y;
      columns_[2 * padded_ + m] = planes[m].normal.z;
      columns_[3 * padded_ + m] = planes[m].offset;
    }
    for (std::size_t m = size_; m < padded_; ++m) {
      columns_[3 * padded_ + m] = std::numeric_limits<double>::infinity();
    }
  }

  // How many planes a buffer for `near` must have room for.
  std::size_t room() const { return padded_; }

  // Writes to `kept`, ascending, every plane unless n·centre + reach <
  // offset − margin, and returns how many; with `inner` given, writes
  // there too those that pass the same test with `inner_reach`, and their
  // count to `inner_count`.
  std::size_t near(const Vec3& centre, double reach, double margin, std::size_t* kept,
                   double inner_reach, std::size_t* inner, std::size_t* inner_count) {
    const Reach r{centre, reach, inner_reach, margin};
    const bool both = inner != nullptr;
    std::uint64_t* inner_marks = both ? inner_.data() : nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes_ == 4) {
      if (both) {
        mark_four<true>(columns_.data(), padded_, r, outer_.data(), inner_marks);
      } else {
        mark_four<false>(columns_.data(), padded_, r, outer_.data(), nullptr);
      }
    } else
#endif
    {
      mark_one(columns_.data(), padded_, r, outer_.data(), inner_marks);
    }
    const std::size_t count = listed(outer_, kept);
    if (both) *inner_count = listed(inner_, inner);
    return count;
  }

  // A box on a plane: its middle, its two axes and the half-widths along
  // them, and the room allowed for the rounding of the test.
  struct Box {
    Vec3 middle;
    Vec3 axis_s;
    Vec3 axis_t;
    double half_s = 0.0;
    double half_t = 0.0;
    double slack = 0.0;
  };

  // The pass of `near` and the narrowing to a box in one: writes to `kept`,
  // ascending, every plane that `near` keeps unless also n·middle +
  // |n·axis_s|·half_s + |n·axis_t|·half_t < offset − margin − slack, and
  // returns how many `near` alone would have kept.
  std::size_t near_box(const Vec3& centre, double reach, double margin, const Box& box,
                       std::size_t* kept, std::size_t* kept_count) {
    const Reach r{centre, reach, 0.0, margin};
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes_ == 4) {
      mark_four_box(columns_.data(), padded_, r, box, outer_.data(), inner_.data());
    } else
#endif
    {
      mark_one_box(columns_.data(), padded_, r, box, outer_.data(), inner_.data());
    }
    *kept_count = listed(inner_, kept);
    return marked(outer_);
  }

 private:
  struct Reach {
    Vec3 centre;
    double outer = 0.0;
    double inner = 0.0;
    double margin = 0.0;
  };

  static std::size_t lanes_for(Lanes lanes) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes == Lanes::widest && base::processor_has_four_double_lanes()) return 4;
#endif
    return 1;
  }

  // The marked planes of `marks`, ascending; a reach that is not a number
  // marks the padding too, which is no plane.
  std::size_t listed(const std::vector<std::uint64_t>& marks, std::size_t* out) const {
    std::size_t count = 0;
    for (std::size_t w = 0; w < marks.size(); ++w) {
      for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
        out[count++] = w * word + static_cast<std::size_t>(std::countr_zero(bits));
      }
    }
    while (count > 0 && out[count - 1] >= size_) --count;
    return count;
  }

  // How many planes `marks` marks, not counting the padding.
  std::size_t marked(const std::vector<std::uint64_t>& marks) const {
    std::size_t count = 0;
    for (std::size_t w = 0; w < marks.size(); ++w) {
      std::uint64_t bits = marks[w];
      const std::size_t first = w * word;
      if (first + word > size_) {
        const std::size_t real = size_ > first ? size_ - first : 0;
        bits &= real == 0 ? 0 : (~std::uint64_t{0} >> (word - real));
      }
      count += static_cast<std::size_t>(std::popcount(bits));
    }
    return count;
  }

  // The ball's marks to `outer`, those of the ball and the box together to
  // `both`, one plane a step. The box's sums are formed in the order the
  // test one plane at a time forms them.
  static void mark_one_box(const double* columns, std::size_t padded, const Reach& r,
                           const Box& box, std::uint64_t* outer, std::uint64_t* both) {
    for (std::size_t w = 0; w < padded / word; ++w) {
      std::uint64_t out_bits = 0;
      std::uint64_t box_bits = 0;
      for (std::size_t bit = 0; bit < word; ++bit) {
        const std::size_t m = w * word + bit;
        const double x = columns[m];
        const double y = columns[padded + m];
        const double z = columns[2 * padded + m];
        const double most = x * r.centre.x + y * r.centre.y + z * r.centre.z;
        const double limit = columns[3 * padded + m] - r.margin;
        const bool ball = !(most + r.outer < limit);
        const double box_most =
            x * box.middle.x + y * box.middle.y + z * box.middle.z +
            std::fabs(x * box.axis_s.x + y * box.axis_s.y + z * box.axis_s.z) * box.half_s +
            std::fabs(x * box.axis_t.x + y * box.axis_t.y + z * box.axis_t.z) * box.half_t;
        const bool boxed = !(box_most < limit - box.slack);
        out_bits |= std::uint64_t{ball} << bit;
        box_bits |= std::uint64_t{ball && boxed} << bit;
      }
      outer[w] = out_bits;
      both[w] = box_bits;
    }
  }

  // One plane a step, for processors without the registers of the pass
  // below.
  static void mark_one(const double* columns, std::size_t padded, const Reach& r,
                       std::uint64_t* outer, std::uint64_t* inner) {
    for (std::size_t w = 0; w < padded / word; ++w) {
      std::uint64_t out_bits = 0;
      std::uint64_t in_bits = 0;
      for (std::size_t bit = 0; bit < word; ++bit) {
        const std::size_t m = w * word + bit;
        const double most = columns[m] * r.centre.x + columns[padded + m] * r.centre.y +
                            columns[2 * padded + m] * r.centre.z;
        const double limit = columns[3 * padded + m] - r.margin;
        out_bits |= std::uint64_t{!(most + r.outer < limit)} << bit;
        in_bits |= std::uint64_t{!(most + r.inner < limit)} << bit;
      }
      outer[w] = out_bits;
      if (inner != nullptr) inner[w] = in_bits;
    }
  }

#if defined(__x86_64__) && defined(__GNUC__)
  // Four planes a step, built for 256-bit registers and called only where
  // the processor has them. No fused multiply-add is formed (contraction is
  // off everywhere), so the marks are those of the pass one plane a step;
  // "not less than" holds for a NaN, as the negated test there does.
  // With `both` false, the inner marks are neither formed nor written.
  template <bool both>
  [[gnu::target("avx2")]] static void mark_four(const double* columns, std::size_t padded,
                                                const Reach& r, std::uint64_t* outer,
                                                std::uint64_t* inner) {
    const FourLanes3 centre = broadcast(r.centre);
    const __m256d out_reach = _mm256_set1_pd(r.outer);
    const __m256d in_reach = _mm256_set1_pd(r.inner);
    const __m256d margin = _mm256_set1_pd(r.margin);
    for (std::size_t w = 0; w < padded / word; ++w) {
      std::uint64_t out_bits = 0;
      std::uint64_t in_bits = 0;
      for (std::size_t bit = 0; bit < word; bit += 4) {
        const std::size_t m = w * word + bit;
        const __m256d most = dot_four(_mm256_loadu_pd(columns + m),
                                      _mm256_loadu_pd(columns + padded + m),
                                      _mm256_loadu_pd(columns + 2 * padded + m), centre);
        const __m256d limit = _mm256_sub_pd(_mm256_loadu_pd(columns + 3 * padded + m), margin);
        out_bits |= static_cast<std::uint64_t>(_mm256_movemask_pd(
                        _mm256_cmp_pd(_mm256_add_pd(most, out_reach), limit, _CMP_NLT_UQ)))
                    << bit;
        if constexpr (both) {
          in_bits |= static_cast<std::uint64_t>(_mm256_movemask_pd(
                         _mm256_cmp_pd(_mm256_add_pd(most, in_reach), limit, _CMP_NLT_UQ)))
                     << bit;
        }
      }
      outer[w] = out_bits;
      if constexpr (both) inner[w] = in_bits;
    }
  }

  // `mark_one_box`, four planes a step; the absolute values are taken by
  // clearing the sign bit, which is what fabs does.
  [[gnu::target("avx2")]] static void mark_four_box(const double* columns, std::size_t padded,
                                                    const Reach& r, const Box& box,
                                                    std::uint64_t* outer, std::uint64_t* both) {
    const FourLanes3 centre = broadcast(r.centre);
    const FourLanes3 middle = broadcast(box.middle);
    const FourLanes3 axis_s = broadcast(box.axis_s);
    const FourLanes3 axis_t = broadcast(box.axis_t);
    const __m256d half_s = _mm256_set1_pd(box.half_s);
    const __m256d half_t = _mm256_set1_pd(box.half_t);
    const __m256d slack = _mm256_set1_pd(box.slack);
    const __m256d out_reach = _mm256_set1_pd(r.outer);
    const __m256d margin = _mm256_set1_pd(r.margin);
    const __m256d sign = _mm256_set1_pd(-0.0);
    for (std::size_t w = 0; w < padded / word; ++w) {
      std::uint64_t out_bits = 0;
      std::uint64_t box_bits = 0;
      for (std::size_t bit = 0; bit < word; bit += 4) {
        const std::size_t m = w * word + bit;
        const __m256d x = _mm256_loadu_pd(columns + m);
        const __m256d y = _mm256_loadu_pd(columns + padded + m);
        const __m256d z = _mm256_loadu_pd(columns + 2 * padded + m);
        const __m256d limit = _mm256_sub_pd(_mm256_loadu_pd(columns + 3 * padded + m), margin);
        const __m256d ball = _mm256_cmp_pd(_mm256_add_pd(dot_four(x, y, z, centre), out_reach),
                                           limit, _CMP_NLT_UQ);
        const int ball_mask = _mm256_movemask_pd(ball);
        // Most steps keep no plane near the ball; the box is tested only
        // where one is.
        if (ball_mask == 0) continue;
        const __m256d along_s = _mm256_andnot_pd(sign, dot_four(x, y, z, axis_s));
        const __m256d along_t = _mm256_andnot_pd(sign, dot_four(x, y, z, axis_t));
        const __m256d box_most =
            _mm256_add_pd(_mm256_add_pd(dot_four(x, y, z, middle), _mm256_mul_pd(along_s, half_s)),
                          _mm256_mul_pd(along_t, half_t));
        const __m256d boxed =
            _mm256_cmp_pd(box_most, _mm256_sub_pd(limit, slack), _CMP_NLT_UQ);
        out_bits |= static_cast<std::uint64_t>(ball_mask) << bit;
        box_bits |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_and_pd(ball, boxed)))
                    << bit;
      }
      outer[w] = out_bits;
      both[w] = box_bits;
    }
  }
#endif

  std::size_t size_ = 0;
  std::size_t padded_ = 0;
  std::size_t lanes_ = 1;
  std::vector<double> columns_;
  std::vector<std::uint64_t> outer_;  // the marks of the last pass
  std::vector<std::uint64_t> inner_;
};

// A list of planes by coordinate, padded to a whole number of steps of
// four with planes that no point reaches or lies on, against which each
// meeting of a face is tested. The sums are formed in the same order as
// `dot` and no multiply-add is fused, so each test decides exactly as the
// same test one plane at a time; the first plane a point lies outside of
// is the first in the list either way.
class PlaneBlock {
 public:
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  explicit PlaneBlock(Lanes lanes) {
#if defined(__x86_64__) && defined(__GNUC__)
    four_ = lanes == Lanes::widest && base::processor_has_four_double_lanes();
#else
    (void)lanes;
#endif
  }

  void assign(std::span<const std::size_t> list, const Planes& set) {
    size_ = list.size();
    const std::size_t padded = (list.size() + 3) / 4 * 4;
    for (auto* column : {&x_, &y_, &z_, &limit_, &offset_}) column->resize(padded);
    for (std::size_t at = 0; at < list.size(); ++at) {
      const HalfSpace& plane = set.planes[list[at]];
      x_[at] = plane.normal.x;
      y_[at] = plane.normal.y;
      z_[at] = plane.normal.z;
      limit_[at] = set.limit[list[at]];
      offset_[at] = plane.offset;
    }
    for (std::size_t at = list.size(); at < padded; ++at) {
      x_[at] = 0.0;
      y_[at] = 0.0;
      z_[at] = 0.0;
      limit_[at] = std::numeric_limits<double>::infinity();
      offset_[at] = std::numeric_limits<double>::infinity();
    }
  }

  // The place of the first plane whose limit p exceeds, or none; with `on`
  // given and no such plane, the places of the planes within `distance` of
  // p are written there, ascending, their count to `on_count`, and the
  // farthest of their distances to `spread`.
  std::size_t scan(const Vec3& p, double distance, std::uint32_t* on, std::size_t* on_count,
                   double* spread) const {
#if defined(__x86_64__) && defined(__GNUC__)
    if (four_) return scan_four(p, distance, on, on_count, spread);
#endif
    return scan_one(p, distance, on, on_count, spread);
  }

 private:
  std::size_t scan_one(const Vec3& p, double distance, std::uint32_t* on, std::size_t* on_count,
                       double* spread) const {
    std::size_t count = 0;
    double most = 0.0;
    for (std::size_t at = 0; at < size_; ++at) {
      const double reach = x_[at] * p.x + y_[at] * p.y + z_[at] * p.z;
      if (reach > limit_[at]) return at;
      if (on == nullptr) continue;
      on[count] = static_cast<std::uint32_t>(at);
      const double off = std::fabs(reach - offset_[at]);
      const bool near = off <= distance;
      count += near ? 1 : 0;
      most = near ? std::max(most, off) : most;
    }
    if (on != nullptr) {
      *on_count = count;
      *spread = most;
    }
    return none;
  }

#if defined(__x86_64__) && defined(__GNUC__)
  [[gnu::target("avx2")]] std::size_t scan_four(const Vec3& p, double distance,
                                                std::uint32_t* on, std::size_t* on_count,
                                                double* spread) const {
    const FourLanes3 point = broadcast(p);
    const __m256d within = _mm256_set1_pd(distance);
    const __m256d sign = _mm256_set1_pd(-0.0);
    std::size_t count = 0;
    double most = 0.0;
    alignas(32) double offs[4];
    for (std::size_t at = 0; at < x_.size(); at += 4) {
      const __m256d reach = dot_four(_mm256_loadu_pd(x_.data() + at),
                                     _mm256_loadu_pd(y_.data() + at),
                                     _mm256_loadu_pd(z_.data() + at), point);
      const int out = _mm256_movemask_pd(
          _mm256_cmp_pd(reach, _mm256_loadu_pd(limit_.data() + at), _CMP_GT_OQ));
      if (out != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(out)));
      if (on == nullptr) continue;
      const __m256d off =
          _mm256_andnot_pd(sign, _mm256_sub_pd(reach, _mm256_loadu_pd(offset_.data() + at)));
      const int near = _mm256_movemask_pd(_mm256_cmp_pd(off, within, _CMP_LE_OQ));
      if (near == 0) continue;
      _mm256_store_pd(offs, off);
      for (unsigned bits = static_cast<unsigned>(near); bits != 0; bits &= bits - 1) {
        const int lane = std::countr_zero(bits);
        on[count++] = static_cast<std::uint32_t>(at + static_cast<std::size_t>(lane));
        most = std::max(most, offs[lane]);
      }
    }
    if (on != nullptr) {
      *on_count = count;
      *spread = most;
    }
    return none;
  }
#endif

  bool four_ = false;
  std::size_t size_ = 0;
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<double> z_;
  std::vector<double> limit_;
  std::vector<double> offset_;
};

// The points kept so far, found again by slabs of x: two points that merge
// differ in x by at most the merge distance, an eighth of a slab, so they
// lie in the same or neighbouring slabs. Slabs are hashed into a table that
// doubles as it fills, each holding a chain of its points.
class KeptPoints {
 public:
  explicit KeptPoints(const Planes& set) : set_(set) {
    // Any width serves when nothing closer than 0 merges; a slab number
    // beyond ±2^62 is clamped, which keeps neighbours neighbours.
    const double merge = set.merge;
    width_ = merge > 0.0 && std::isfinite(8.0 * merge) ? 8.0 * merge : 1.0;
    // A solid of n faces has at most 2n − 4 corners, so room for 2n points
    // rarely needs to grow.
    const std::size_t expected = 2 * set.size();
    points_.reserve(expected);
    next_.reserve(expected);
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(2 * expected)), Slot{});
  }

  // The points kept, in the order they came; the set is left empty.
  std::vector<Vec3> take_points() { return std::move(points_); }

  const Vec3& point(std::uint32_t v) const { return points_[v]; }

  // Whether the point that merged last lies within the merge distance of p:
  // many planes through one corner (a culet) meet there in every triple.
  bool merges_last(const Vec3& p) const {
    return last_merged_ != none && set_.merges(points_[last_merged_], p);
  }

  // Whether a kept point lies within the merge distance of p.
  bool merges(const Vec3& p) {
    const double place = p.x / width_;
    const std::int64_t slab = slab_of(p.x);
    // A point within the merge distance lies in this slab or in the one on
    // the nearer side: between the two, x / width moves by at most an
    // eighth, and rounding moves it by at most a sixteenth wherever two
    // values of x can differ by no more than the merge distance at all
    // (farther out, such points have the same x).
    const std::int64_t beside = place - std::floor(place) < 0.5 ? slab - 1 : slab + 1;
    for (const std::int64_t s : {slab, beside}) {
      for (std::uint32_t v = head(s); v != none; v = next_[v]) {
        if (set_.merges(points_[v], p)) {
          last_merged_ = v;
          return true;
        }
      }
    }
    return false;
  }

  void add(const Vec3& p) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const auto v = static_cast<std::uint32_t>(points_.size());
    points_.push_back(p);
    Slot& slot = find(slab_of(p.x));
    if (slot.head == none) {
      slot.slab = slab_of(p.x);
      ++used_;
    }
    next_.push_back(slot.head);
    slot.head = v;
  }

 private:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::int64_t slab = 0;
    std::uint32_t head = none;
  };

  std::int64_t slab_of(double x) const {
    constexpr double limit = 4611686018427387904.0;  // 2^62
    const double slab = std::floor(x / width_);
    if (!(slab > -limit)) return -static_cast<std::int64_t>(limit);
    if (!(slab < limit)) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(slab);
  }

  std::size_t start(std::int64_t slab) const {
    const auto h = static_cast<std::uint64_t>(slab) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
  }

  std::uint32_t head(std::int64_t slab) const {
    for (std::size_t at = start(slab);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.head == none) return none;
      if (slot.slab == slab) return slot.head;
    }
  }

  Slot& find(std::int64_t slab) {
    for (std::size_t at = start(slab);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.head == none || slot.slab == slab) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.head != none) find(slot.slab) = slot;
    }
  }

  const Planes& set_;
  double width_ = 1.0;
  std::vector<Vec3> points_;
  std::vector<std::uint32_t> next_;  // the next point in the same slab
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::uint32_t last_merged_ = none;
};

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
  PrunedEnumeration(const Planes& set, double square, Square kind, Lanes lanes)
      : set_(set),
        n_(set.size()),
        kind_(kind),
        columns_(set.planes, lanes),
        near_block_(lanes),
        which_block_(lanes),
        kept_(set) {
    scale_ = set.slack;
    for (const HalfSpace& plane : set.planes) scale_ = std::max(scale_, std::fabs(plane.offset));
    square_ = square * scale_;
    anchor_radius_ = 0.7 * square_;
    const double u = unit_roundoff;
    // Every final point, and every corner of a polygon, lies within this of
    // the origin; rounding of sums and products over such points is
    // bounded by small multiples of u · extent.
    const double extent = square_ + scale_;
    clip_error_ = 64.0 * u * extent * static_cast<double>(n_ + 4);
    // How far a final point may lie from each of its three planes: the
    // vertex-plane distance as computed, and in an open stone at most the
    // residual of a conditioned meeting.
    residual_ = set.on_plane_distance + 32.0 * u * extent;
    if (kind_ == Square::holds_conditioned_points) {
      residual_ = std::max(residual_, 160.0 * u * scale_ / conditioned + 8.0 * u * extent);
    }
    clip_margin_ = 2.0 * residual_ + clip_error_;
    line_margin_ = 2.0 * residual_ + clip_margin_ + 2.0 * clip_error_;
    a_.resize(n_);
    b_.resize(n_);
    c_.resize(n_);
    r_.resize(n_);
    h_.resize(n_);
    framed_.assign(n_, 0);
    cut_for_.assign(n_, 0);
    edges_of_.assign(n_, {0, 0});
    bordered_head_.assign(n_, no_link);
    seeded_.assign(n_, 0);
    corner_head_.assign(n_, no_link);
    near_mark_.assign(n_, 0);
    near_place_.assign(n_, 0);
    unit_normals_ = true;
    for (const HalfSpace& plane : set.planes) {
      if (!(std::fabs(dot(plane.normal, plane.normal) - 1.0) <= 1e-14)) unit_normals_ = false;
    }
    // Far enough beyond the line margin, the vertex-plane distance, the
    // merge band and the rounding of any point near the square.
    far_margin_ =
        1e-6 * scale_ + 1e3 * (set.on_plane_distance + set.merge) + 10.0 * line_margin_ + 1e-7;
    every_.resize(n_);
    for (std::size_t m = 0; m < n_; ++m) every_[m] = m;

    passed_.resize(columns_.room());
    closest_buffer_.resize(columns_.room());
    filtered_.resize(columns_.room());
    lies_on_.resize(n_);
    // Room that rarely needs to grow: each cut adds at most one corner, a
    // solid of n faces has at most 3n − 6 edges and 2n − 4 corners, and the
    // widened polygons have a few short edges more.
    which_.reserve(n_);
    seeds_.reserve(n_);
    near_.reserve(n_);
    pairs_.reserve(4 * n_);
    for (auto* corners : {&polygon_, &scratch_}) corners->reserve(n_ + 4);
    for (auto* along : {&polygon_along_, &scratch_along_}) along->reserve(n_ + 4);
    side_.reserve(n_ + 4);
    edge_pool_.reserve(8 * n_);
    links_.reserve(8 * n_);
    on_pool_.reserve(8 * n_);
    kept_on_.reserve(2 * n_);
  }

  // False when the square may not hold every final point: the polygon of
  // some plane reached the edge of the square it was cut from, or no final
  // point was met well inside the square.
  bool run() {
    for (std::size_t k = 0; k < n_; ++k) {
      box_ = false;
      emptied_with_.clear();
      if (kind_ != Square::holds_stone) {
        nearest_lines(k);
        if (!all_framed_) frame_all(k);
        which_ = every_;
        local_ = false;
        face_polygon(k);
      } else if (!local_face(k)) {
        // The polygon cut so far holds every final point of plane k, so
        // the remaining lines go on from it.
        if (!all_framed_) frame_all(k);
        which_ = every_;
        local_ = false;
        for (const std::size_t m : every_) {
          if (m != k && !cut_by(m)) break;
        }
      }
      if (kind_ == Square::holds_stone && reaches_square()) return false;
      record_edges(k);
      emptied_by_.clear();
      if (polygon_.empty()) {
        emptied_by_.assign(emptied_with_.begin(), emptied_with_.end());
        remember_emptying();
      }
      pairs_.clear();
      near_lines(k);  // generated in enumeration order
      if (kind_ == Square::holds_conditioned_points) {
        const std::size_t near_pairs = pairs_.size();
        nearly_coplanar_pairs(k);
        const auto middle = pairs_.begin() + static_cast<std::ptrdiff_t>(near_pairs);
        std::sort(middle, pairs_.end());
        std::inplace_merge(pairs_.begin(), middle, pairs_.end());
        pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
      }
      ++face_stamp_;
      for (const std::uint64_t pair : pairs_) {
        evaluate(k, static_cast<std::size_t>(pair >> 32),
                 static_cast<std::size_t>(pair & 0xffffffffu));
      }
    }
    return kind_ != Square::holds_stone || anchored_;
  }

  // Called once, at the end: the points and runs move out.
  std::optional<NearPlanes> kept() {
    NearPlanes found;
    found.points = kept_.take_points();
    found.near = std::move(kept_on_);
    found.planes = std::move(on_pool_);
    return found;
  }

 private:
  // Plane k's polygon cut by the planes near it alone (see above), with
  // those planes in `which_`; false when they cannot be told apart from the
  // rest.
  bool local_face(std::size_t k) {
    // Planes that miss the stone come in runs (a tier of hidden facets, the
    // facets of a preform), so after an empty face the lines that emptied
    // the faces before are tried first.
    const bool after_empty = k > 0 && edges_of_[k - 1].first == edges_of_[k - 1].second;
    const bool emptied = after_empty && emptied_like_before(k);
    if (!emptied && !seeded_polygon(k) && (after_empty || !emptied_like_before(k))) {
      nearest_lines(k);
      which_.assign(nearest_.begin(),
                    nearest_.begin() + static_cast<std::ptrdiff_t>(nearest_count_));
      face_polygon(k);
    }
    if (!polygon_.empty() && reaches_square() && !all_framed_) {
      // The lines near the foot point did not close the face; all lines may.
      frame_all(k);
      choose_nearest(k, every_);
      which_.assign(nearest_.begin(),
                    nearest_.begin() + static_cast<std::ptrdiff_t>(nearest_count_));
      face_polygon(k);
    }
    if (polygon_.empty()) {
      // No final point lies on plane k; nothing is evaluated.
      local_ = true;
      return true;
    }
    if (reaches_square()) return false;
    const HalfSpace& plane = set_.planes[k];
    const Vec3 foot = scaled(plane.normal, plane.offset);
    local_centre_ = add(foot, add(scaled(e1_, centre_.x), scaled(e2_, centre_.y)));
    local_radius_ = radius_ + residual_ + line_margin_;
    local_reach_squared_ = local_radius_ * local_radius_ * (1.0 + 1e-12);
    // The planes are gathered about the smaller of the balls about the
    // polygon and about its box; either holds every point the box holds.
    const bool boxed = make_box(k);
    const double box_radius = std::hypot(box_half_s_, box_half_t_) * (1.0 + 1e-12);
    const bool box_ball = boxed && box_radius < local_radius_;
    // With a box, the planes are narrowed to it in the same pass.
    if (!gather_near(k, box_ball ? box_middle_ : local_centre_,
                     box_ball ? box_radius : local_radius_, boxed)) {
      box_ = false;
      return false;
    }
    frame_lines(k, which_);
    // A face this size is a fair guess at the next one's.
    typical_radius_ = radius_;
    // The polygon cut so far stays a valid start: cutting it by the
    // gathered planes as well leaves it holding every final point.
    for (const std::size_t m : which_) {
      if (m != k && !cut_by(m)) break;
    }
    local_ = true;
    return true;
  }

  // A long face (a kite from girdle to culet) has a ball about it that
  // takes in the planes of many faces beside it. The box about the polygon
  // along its longest chord, widened like the ball, holds every final
  // point's foot all the same; the gathered planes are narrowed to those
  // that come near the box by the same margin, and a meeting whose foot
  // lies outside the box is dropped before those planes alone are tried.
  // The box about plane k's polygon; false when it has none.
  bool make_box(std::size_t k) {
    box_ = false;
    const auto far_from = [&](const Point2d& from) {
      std::size_t best = 0;
      double most = -1.0;
      for (std::size_t v = 0; v < polygon_.size(); ++v) {
        const double dx = polygon_[v].x - from.x;
        const double dy = polygon_[v].y - from.y;
        const double d = dx * dx + dy * dy;
        if (d > most) {
          most = d;
          best = v;
        }
      }
      return polygon_[best];
    };
    const Point2d first = far_from(centre_);
    const Point2d last = far_from(first);
    const double chord = std::hypot(last.x - first.x, last.y - first.y);
    if (!(chord > 0.0) || !std::isfinite(chord)) return false;
    const Point2d along{(last.x - first.x) / chord, (last.y - first.y) / chord};
    const Point2d across{-along.y, along.x};
    double s_low = std::numeric_limits<double>::infinity();
    double s_high = -s_low;
    double t_low = s_low;
    double t_high = -s_low;
    for (const Point2d& p : polygon_) {
      const double s = p.x * along.x + p.y * along.y;
      const double t = p.x * across.x + p.y * across.y;
      s_low = std::min(s_low, s);
      s_high = std::max(s_high, s);
      t_low = std::min(t_low, t);
      t_high = std::max(t_high, t);
    }
    const double widen = residual_ + line_margin_;
    box_along_ = along;
    box_across_ = across;
    box_s_ = 0.5 * (s_low + s_high);
    box_t_ = 0.5 * (t_low + t_high);
    // Rounding of the corners' coordinates, far below the widening.
    const double pad = 1e-12 * (std::fabs(box_s_) + std::fabs(box_t_) + chord + scale_);
    box_half_s_ = 0.5 * (s_high - s_low) + widen + pad;
    box_half_t_ = 0.5 * (t_high - t_low) + widen + pad;
    if (!std::isfinite(box_half_s_ + box_half_t_ + box_s_ + box_t_)) return false;
    const HalfSpace& plane = set_.planes[k];
    box_foot_ = scaled(plane.normal, plane.offset);
    box_middle_ = add(box_foot_, add(scaled(e1_, box_s_ * along.x + box_t_ * across.x),
                                     scaled(e2_, box_s_ * along.y + box_t_ * across.y)));
    box_ = true;
    return true;
  }

  // The box's axes in space.
  Vec3 box_axis_s() const { return add(scaled(e1_, box_along_.x), scaled(e2_, box_along_.y)); }
  Vec3 box_axis_t() const { return add(scaled(e1_, box_across_.x), scaled(e2_, box_across_.y)); }

  // Room for the rounding of the test whether a plane comes near the box.
  double box_slack() const {
    return 1e-9 * (scale_ + length(box_middle_) + box_half_s_ + box_half_t_);
  }

  // The box as the tests whether a plane comes near it take it.
  PlaneColumns::Box column_box() const {
    PlaneColumns::Box box;
    box.middle = box_middle_;
    box.axis_s = box_axis_s();
    box.axis_t = box_axis_t();
    box.half_s = box_half_s_;
    box.half_t = box_half_t_;
    box.slack = box_slack();
    return box;
  }

  // Whether plane m comes near the box: not when n·middle + |n·axis_s|·
  // half_s + |n·axis_t|·half_t < offset − far margin − slack.
  bool near_box(std::size_t m, const PlaneColumns::Box& box) const {
    const Vec3& n = set_.planes[m].normal;
    const double most = dot(n, box.middle) + std::fabs(dot(n, box.axis_s)) * box.half_s +
                        std::fabs(dot(n, box.axis_t)) * box.half_t;
    return !(most < set_.planes[m].offset - far_margin_ - box.slack);
  }

  // Whether p's foot on the current plane lies outside the box about its
  // face (see `narrow_to_box`).
  bool outside_box(const Vec3& p) const {
    const Vec3 d = subtract(p, box_foot_);
    const double x = dot(d, e1_);
    const double y = dot(d, e2_);
    const double s = x * box_along_.x + y * box_along_.y;
    const double t = x * box_across_.x + y * box_across_.y;
    return !(std::fabs(s - box_s_) <= box_half_s_ && std::fabs(t - box_t_) <= box_half_t_);
  }

  // Whether lines i and j on the current plane cross where their planes'
  // meeting with it, as computed, is dropped: outside the box about the
  // face, or beyond the widened line along one of the polygon's edges, and
  // so outside that line's half-space. Where the lines cross within the
  // plane and where the meeting in space lies differ by a few roundings of
  // the offsets and of the distance from the origin, over the determinant
  // (here at least 1e-6); the allowance is a thousand times that. Deciding
  // on the plane costs far less than the meeting.
  bool off_face_on_plane(std::size_t i, std::size_t j) const {
    const double cross2 = a_[i] * b_[j] - b_[i] * a_[j];
    const double across = std::fabs(cross2);
    if (!(across >= 1e-6)) return false;
    // Where they cross, scaled by cross2, which spares the divisions.
    const double hi = set_.planes[i].offset - c_[i];
    const double hj = set_.planes[j].offset - c_[j];
    const double x = hi * b_[j] - hj * b_[i];
    const double y = a_[i] * hj - a_[j] * hi;
    const double allowance = 1e-12 * (scale_ * across + std::fabs(x) + std::fabs(y));
    const double s = x * box_along_.x + y * box_along_.y;
    const double t = x * box_across_.x + y * box_across_.y;
    if (std::fabs(s - box_s_ * cross2) > box_half_s_ * across + allowance ||
        std::fabs(t - box_t_ * cross2) > box_half_t_ * across + allowance) {
      return true;
    }
    const double sign = cross2 > 0.0 ? 1.0 : -1.0;
    const auto beyond = [&](std::uint32_t m) {
      return m != no_link &&
             sign * (a_[m] * x + b_[m] * y) - h_[m] * across > allowance * (1.0 + r_[m]);
    };
    const std::size_t count = polygon_along_.size();
    if (count <= 16) {
      return std::any_of(polygon_along_.begin(), polygon_along_.end(), beyond);
    }
    // A face of many edges (a table): the edges on either side of the two
    // corners between which the crossing lies, seen from the polygon's
    // centre, whichever way round the polygon runs.
    if (corner_turns_.empty()) return false;
    const double dx = sign * x - centre_.x * across;
    const double dy = sign * y - centre_.y * across;
    if (!(std::fabs(dx) + std::fabs(dy) > 0.0)) return false;
    const double turn = diamond_angle(dy, dx);
    auto after = std::upper_bound(corner_turns_.begin(), corner_turns_.end(),
                                  std::pair<double, std::uint32_t>{turn, none32});
    if (after == corner_turns_.end()) after = corner_turns_.begin();
    const auto before = after == corner_turns_.begin() ? corner_turns_.end() - 1 : after - 1;
    for (const std::uint32_t v : {before->second, after->second}) {
      if (beyond(polygon_along_[v]) || beyond(polygon_along_[v == 0 ? count - 1 : v - 1])) {
        return true;
      }
    }
    return false;
  }

  // The corners of a polygon of many edges by their direction from its
  // centre, for `off_face_on_plane`.
  void sort_corner_turns() {
    corner_turns_.clear();
    if (polygon_.size() <= 16) return;
    for (std::size_t v = 0; v < polygon_.size(); ++v) {
      const double dx = polygon_[v].x - centre_.x;
      const double dy = polygon_[v].y - centre_.y;
      if (!(std::fabs(dx) + std::fabs(dy) > 0.0)) {
        corner_turns_.clear();
        return;
      }
      corner_turns_.emplace_back(diamond_angle(dy, dx), static_cast<std::uint32_t>(v));
    }
    std::sort(corner_turns_.begin(), corner_turns_.end());
  }

  // Plane k's polygon cut first by the lines of its neighbours found so
  // far: each earlier face with plane k's line along an edge, and the lines
  // along the edges on either side of that one, whose faces meet plane k's
  // at the ends of the shared edge. When those are too few or leave the
  // polygon reaching the square, the neighbours of the face before are
  // tried as well, turned (see `turned_on`). False when all of them leave
  // it reaching the square.
  bool seeded_polygon(std::size_t k) {
    ++seed_stamp_;
    seeds_.clear();
    const auto seed = [&](std::uint32_t m) {
      if (m == no_link || m == k || seeded_[m] == seed_stamp_) return;
      seeded_[m] = seed_stamp_;
      seeds_.push_back(m);
    };
    for (std::uint32_t link = bordered_head_[k]; link != no_link; link = links_[link].next) {
      const std::uint32_t j = links_[link].face;
      seed(j);
      const std::uint32_t first = edges_of_[j].first;
      const std::uint32_t count = edges_of_[j].second - first;
      for (std::uint32_t x = 0; x < count; ++x) {
        if (edge_pool_[first + x] != k) continue;
        seed(edge_pool_[first + (x == 0 ? count : x) - 1]);
        seed(edge_pool_[first + (x + 1 == count ? 0 : x + 1)]);
      }
    }
    axes(k);
    nearest_count_ = 0;
    std::size_t cut = 0;
    if (seeds_.size() >= 3) {
      frame_lines(k, seeds_);
      which_.assign(seeds_.begin(), seeds_.end());
      face_polygon(k);
      if (polygon_.empty() || !reaches_square()) return true;
      cut = seeds_.size();
    }
    if (k == 0) return false;
    // A face before that came out empty has no edges; the lines that cut it
    // away stand in for them (planes of a tier that miss the stone in turn).
    const bool empty_before = edges_of_[k - 1].first == edges_of_[k - 1].second;
    const std::span<const std::uint32_t> before =
        empty_before ? std::span<const std::uint32_t>(emptied_by_)
                     : std::span<const std::uint32_t>(edge_pool_.data() + edges_of_[k - 1].first,
                                                      edges_of_[k - 1].second -
                                                          edges_of_[k - 1].first);
    for (const std::uint32_t m : before) {
      if (m == no_link) continue;
      // A tier of two facets a turn (lower girdle facets beside pavilion
      // mains) has the turned plane two further on, and a plane that the
      // turn leaves in place (the table beside the stars) is itself.
      for (const std::size_t step : {1, 2, 0}) {
        if (turned_on(k, m, step)) {
          seed(static_cast<std::uint32_t>(m + step));
          break;
        }
      }
    }
    if (seeds_.size() < 3) return false;
    const std::span<const std::size_t> more(seeds_.data() + cut, seeds_.size() - cut);
    frame_lines(k, more);
    if (cut == 0) {
      which_.assign(seeds_.begin(), seeds_.end());
      face_polygon(k);
    } else {
      for (const std::size_t m : more) {
        if (!cut_by(m)) break;
      }
    }
    return polygon_.empty() || !reaches_square();
  }

  // Adds the lines that emptied the face just found to those kept from the
  // faces before that came out empty, the most recent `emptying_kept` of
  // them.
  void remember_emptying() {
    for (const std::uint32_t m : emptied_with_) {
      if (std::find(emptying_.begin(), emptying_.end(), m) == emptying_.end()) {
        emptying_.push_back(m);
      }
    }
    emptied_with_.clear();
    if (emptying_.size() > emptying_kept) {
      emptying_.erase(emptying_.begin(),
                      emptying_.end() - static_cast<std::ptrdiff_t>(emptying_kept));
    }
  }

  // Whether the lines that emptied earlier faces, each also turned as
  // plane k − 1 turns to plane k, empty plane k's polygon: a plane that
  // misses the stone is so shown to at the cost of a few lines, where the
  // search for the lines nearest its foot point would widen to every line.
  // Any subset of the half-spaces that leaves nothing shows that no final
  // point lies on plane k; otherwise the polygon is left for the caller to
  // start again.
  bool emptied_like_before(std::size_t k) {
    trial_.clear();
    if (emptying_.size() < 3) return false;
    for (const std::uint32_t m : emptying_) {
      if (m != k) trial_.push_back(m);
      for (const std::size_t step : {1, 2}) {
        if (m + step != k && turned_on(k, m, step)) {
          trial_.push_back(m + step);
          break;
        }
      }
    }
    axes(k);
    frame_lines(k, trial_);
    which_.assign(trial_.begin(), trial_.end());
    nearest_count_ = 0;
    face_polygon(k);
    return polygon_.empty();
  }

  // Whether plane m + step may be plane m turned as plane k is plane k − 1.
  // The facets of a tier come in turn round the stone, each the one before
  // it turned, so a face's neighbours are mostly those of the face before,
  // each replaced by the next of its tier. A turn keeps the angle between
  // two normals and the offsets; any plane will do, so the test is loose.
  bool turned_on(std::size_t k, std::size_t m, std::size_t step) const {
    if (m + step >= n_) return false;
    const std::span<const HalfSpace> planes = set_.planes;
    return std::fabs(dot(planes[k - 1].normal, planes[m].normal) -
                     dot(planes[k].normal, planes[m + step].normal)) <= 1e-6 &&
           std::fabs(planes[m].offset - planes[m + step].offset) <= 1e-6 * scale_;
  }

  // Keeps the line along each edge of plane k's polygon, in turn round it,
  // and links plane k to each, for the faces that come later.
  void record_edges(std::size_t k) {
    const auto first = static_cast<std::uint32_t>(edge_pool_.size());
    for (const std::uint32_t along : polygon_along_) {
      edge_pool_.push_back(along);
      if (along == no_link) continue;
      links_.push_back({static_cast<std::uint32_t>(k), bordered_head_[along]});
      bordered_head_[along] = static_cast<std::uint32_t>(links_.size() - 1);
    }
    edges_of_[k] = {first, static_cast<std::uint32_t>(edge_pool_.size())};
  }

  // Every plane, ascending, unless n·x < offset − far margin for every x
  // within `radius` of `centre`; false when that is nearly all of them.
  // With `boxed`, only those of them that also come near the box about
  // the face (see `near_box`) are kept, though the planes near the ball
  // alone decide whether that was nearly all of them.
  bool gather_near(std::size_t k, const Vec3& centre, double radius, bool boxed) {
    // The planes that pass within `breadth` of the foot point were found on
    // the way to the nearest lines. A plane that passed farther clears the
    // ball too when the ball lies well within that breadth of the foot
    // point, so only the planes found need the test.
    const HalfSpace& plane = set_.planes[k];
    const Vec3 foot = scaled(plane.normal, plane.offset);
    const double needed = length(subtract(centre, foot)) + radius * 1.001 + far_margin_;
    const double pad = 1e-9 * needed + 1e-12 * (length(foot) + std::fabs(plane.offset));
    const bool listed = nearby_for_ == k && needed + pad < nearby_breadth_ * 1.001;
    if (!boxed) {
      if (listed) {
        kept_near(nearby_, centre, radius * 1.001, far_margin_, which_);
      } else {
        planes_near(centre, radius, far_margin_, which_);
      }
      return which_.size() * 8 <= n_ * 7;
    }
    const PlaneColumns::Box box = column_box();
    if (listed) {
      kept_near(nearby_, centre, radius * 1.001, far_margin_, which_);
      const std::size_t near_ball = which_.size();
      std::size_t count = 0;
      for (const std::size_t m : which_) {
        which_[count] = m;
        count += near_box(m, box) ? 1 : 0;
      }
      which_.resize(count);
      return near_ball * 8 <= n_ * 7;
    }
    std::size_t count = 0;
    const std::size_t near_ball =
        columns_.near_box(centre, radius * 1.001, far_margin_, box, filtered_.data(), &count);
    which_.assign(filtered_.data(), filtered_.data() + count);
    // The lists near the foot point were in that room.
    nearby_for_ = none;
    return near_ball * 8 <= n_ * 7;
  }

  // Every plane, ascending, unless n·x + reach < offset − margin for every
  // x within `radius` of `centre` (reach = radius · 1.001): the same test as
  // `kept_near`, over the planes' columns.
  void planes_near(const Vec3& centre, double radius, double margin,
                   std::vector<std::size_t>& out) {
    const std::size_t count =
        columns_.near(centre, radius * 1.001, margin, passed_.data(), 0.0, nullptr, nullptr);
    out.assign(passed_.data(), passed_.data() + count);
    // The lists near the foot point were in that room.
    nearby_for_ = none;
  }

  // Those of `planes` unless n·centre + reach < offset − margin, in their
  // order. One plain pass with no branch to mispredict: a plane's index is
  // always written, and the count moves on only for the planes kept. The
  // pass writes into a buffer that always has room, so that `out` is never
  // filled with zeros only to be cut short again.
  void kept_near(std::span<const std::size_t> planes, const Vec3& centre, double reach,
                 double margin, std::vector<std::size_t>& out) {
    std::size_t* kept = filtered_.data();
    std::size_t count = 0;
    for (const std::size_t m : planes) {
      const HalfSpace& plane = set_.planes[m];
      kept[count] = m;
      count += !(dot(plane.normal, centre) + reach < plane.offset - margin) ? 1 : 0;
    }
    out.assign(kept, kept + count);
  }

  // The lines on plane k nearest its foot point in each of eight
  // directions, in ascending order of signed distance: lines facing round
  // the whole turn bound a polygon, so cutting by them first leaves a small
  // one. They are sought among the planes that pass within a face's breadth
  // of the foot point (a line's distance from it on plane k is never less
  // than its plane's distance in space), widening the search while they
  // leave the polygon open, and among all lines at last. They only order
  // the first cuts, so ties and rounding in the distance do not matter.
  void nearest_lines(std::size_t k) {
    axes(k);
    nearest_count_ = 0;
    // Framing every line of a small stone costs less than seeking them.
    if (n_ >= 96 && typical_radius_ > 0.0) {
      const HalfSpace& plane = set_.planes[k];
      const Vec3 foot = scaled(plane.normal, plane.offset);
      // The planes within a face's breadth of the foot point usually hold
      // lines facing every way; the search reaches farther, so that the ball
      // about the face usually lies within it too.
      double breadth = typical_radius_;
      for (int attempt = 0; attempt < 4; ++attempt, breadth *= 4.0) {
        const double reach = 2.5 * breadth;
        // One pass over the planes' columns gives both lists; the test is
        // the same as `planes_near`'s with the two reaches.
        std::size_t close = 0;
        const std::size_t near = columns_.near(foot, reach * 1.001, 0.0, passed_.data(), breadth,
                                               closest_buffer_.data(), &close);
        nearby_ = {passed_.data(), near};
        closest_ = {closest_buffer_.data(), close};
        nearby_for_ = k;
        nearby_breadth_ = reach;
        if (closest_.size() * 2 > n_) break;
        frame_lines(k, closest_);
        if (choose_nearest(k, closest_)) return;
        if (nearby_.size() * 2 > n_) break;
        frame_lines(k, nearby_);
        if (choose_nearest(k, nearby_)) return;
      }
      // Lines in fewer directions may still close the face; the caller
      // turns to all lines when they do not.
      if (nearest_count_ >= 3) return;
    }
    frame_all(k);
    choose_nearest(k, every_);
  }

  // The nearest of `lines` in each direction; false when they do not close
  // a polygon.
  bool choose_nearest(std::size_t k, std::span<const std::size_t> lines) {
    // Distances h / r are compared as h·r' < h'·r, which needs no division.
    std::array<double, 8> best_h;
    std::array<double, 8> best_r;
    best_h.fill(std::numeric_limits<double>::infinity());
    best_r.fill(1.0);
    std::array<std::size_t, 8> line{};
    // A line nearer than every earlier one in its direction is rare after
    // the first few, so the loop branches on it: the branch is foreseen,
    // and the arrays are written only then.
    const double* as = a_.data();
    const double* bs = b_.data();
    const double* rs = r_.data();
    const double* hs = h_.data();
    for (const std::size_t m : lines) {
      const double a = as[m];
      const double b = bs[m];
      const double r = rs[m];
      const double h = hs[m];
      // The eighth of a turn that (a, b) points into, counted round: the
      // quarter from the signs, then which half of it.
      const unsigned below = b < 0.0 ? 1u : 0u;
      const unsigned left = a < 0.0 ? 1u : 0u;
      const unsigned steep = std::fabs(a) < std::fabs(b) ? 1u : 0u;
      const unsigned quarter = 2u * below + (below ^ left);
      const std::size_t direction = 2u * quarter + (steep ^ (quarter & 1u));
      // A line of no length on plane k (plane k itself, or one parallel to
      // it) faces no way.
      if ((m != k) & (r > 0.0) & (h * best_r[direction] < best_h[direction] * r)) {
        best_h[direction] = h;
        best_r[direction] = r;
        line[direction] = m;
      }
    }
    std::array<double, 8> best;
    for (std::size_t d = 0; d < best.size(); ++d) best[d] = best_h[d] / best_r[d];
    nearest_count_ = 0;
    // Lines close a polygon when their directions leave no gap of half a
    // turn. The directions are measured by the diamond angle, taken round
    // from 0 to 4 (opposite directions 2 apart); the eighths come in that
    // order already.
    double first_turn = 0.0;
    double last_turn = 0.0;
    double widest_gap = 0.0;
    bool any = false;
    for (std::size_t d = 0; d < best.size(); ++d) {
      if (best[d] == std::numeric_limits<double>::infinity()) continue;
      const double signed_turn = diamond_angle(b_[line[d]], a_[line[d]]);
      const double turn = signed_turn < 0.0 ? signed_turn + 4.0 : signed_turn;
      if (any) {
        widest_gap = std::max(widest_gap, turn - last_turn);
      } else {
        first_turn = turn;
      }
      last_turn = turn;
      any = true;
    }
    widest_gap = std::max(widest_gap, first_turn + 4.0 - last_turn);
    // Rounding moves a diamond angle by far less than the allowance.
    const bool closes = any && widest_gap < 2.0 - 1e-6;
    for (std::size_t d = 0; d < best.size(); ++d) {
      if (best[d] == std::numeric_limits<double>::infinity()) continue;
      std::size_t at = nearest_count_++;
      while (at > 0 && best[d] < nearest_distance_[at - 1]) {
        nearest_[at] = nearest_[at - 1];
        nearest_distance_[at] = nearest_distance_[at - 1];
        --at;
      }
      nearest_[at] = line[d];
      nearest_distance_[at] = best[d];
    }
    return closes;
  }

  // An orthonormal frame e1, e2 on plane k about its foot point; no line is
  // framed in it yet unless it was plane k's already.
  void axes(std::size_t k) {
    if (frame_for_ == k) return;
    frame_for_ = k;
    const Vec3& n = set_.planes[k].normal;
    const double ax = std::fabs(n.x);
    const double ay = std::fabs(n.y);
    const double az = std::fabs(n.z);
    Vec3 axis{0.0, 0.0, 1.0};
    if (ax <= ay && ax <= az) {
      axis = {1.0, 0.0, 0.0};
    } else if (ay <= az) {
      axis = {0.0, 1.0, 0.0};
    }
    const Vec3 side = cross(axis, n);
    e1_ = divided(side, length(side));
    e2_ = cross(n, e1_);
    ++frame_stamp_;
    all_framed_ = false;
  }

  // A plane's line in plane k's frame: a x + b y + c <= limit, with r the
  // length of (a, b) and h the widened limit less c.
  struct Framed {
    double a;
    double b;
    double c;
    double r;
    double h;
  };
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

  void frame_lines(std::size_t k, std::span<const std::size_t> lines) {
    if (all_framed_) return;
    for (const std::size_t m : lines) {
      if (framed_[m] != frame_stamp_) frame_line(k, m);
    }
  }

  // Every line at once.
  void frame_all(std::size_t k) {
    const Vec3 n = set_.planes[k].normal;
    const double offset = set_.planes[k].offset;
    const Vec3 e1 = e1_;
    const Vec3 e2 = e2_;
    const double widen = clip_margin_;
    for (std::size_t m = 0; m < n_; ++m) {
      store_line(m, framed(set_.planes[m].normal, set_.limit[m], n, offset, e1, e2, widen));
    }
    all_framed_ = true;
  }

  // Plane k's part of the widened solid: a large square about the foot point
  // cut by every other half-space; empty when nothing is left.
  void face_polygon(std::size_t k) {
    ++polygon_stamp_;
    polygon_.assign(
        {{-square_, -square_}, {square_, -square_}, {square_, square_}, {-square_, square_}});
    polygon_along_.assign(4, no_link);
    enclose();
    // The lines nearest the foot point usually bound the face; cutting by
    // them first leaves a small polygon that most other lines clear at a
    // glance, and they are not taken again when they come round. The order
    // of the cuts changes only rounding far below the margins.
    for (std::size_t x = 0; x < nearest_count_; ++x) {
      if (!cut_by(nearest_[x])) return;
    }
    for (const std::size_t m : which_) {
      if (m != k && !cut_by(m)) return;
    }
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

  enum class Cut { none, some, all };

  // Sutherland-Hodgman against line m, a x + b y <= h. Every new corner
  // lies on an edge of the old polygon, so rounding moves corners only along
  // edges that the line nearly touches. A polygon that was cut has its ball
  // updated, and its new edge is along line m.
  Cut clip(double a, double b, double r, double h, std::uint32_t m) {
    const std::size_t count = polygon_.size();
    side_.resize(count);
    double most = -std::numeric_limits<double>::infinity();
    for (std::size_t v = 0; v < count; ++v) {
      side_[v] = a * polygon_[v].x + b * polygon_[v].y - h;
      most = std::max(most, side_[v]);
    }
    if (!(most > 0.0)) return Cut::none;
    // A cut that would shave off no more than a sliver is left out: the
    // polygon stays a little larger, which holds every final point all the
    // same. Many planes through one corner (a culet) each shave the corner
    // that the widening of the lines before them left, and a corner for
    // each of them would make every later cut and test cost as many.
    if (most <= sliver_depth() * r) return Cut::none;
    // Each edge is taken from the corner before it, starting with the edge
    // that closes the polygon, so the result is the same polygon turned by
    // one corner; the corners kept are summed on the way for its ball.
    // A corner keeps the line of the edge that leaves it; the corner where
    // the polygon leaves the line's side starts the new edge along it.
    scratch_.clear();
    scratch_along_.clear();
    Point2d sum;
    const auto keep = [&](const Point2d& p, std::uint32_t along) {
      scratch_.push_back(p);
      scratch_along_.push_back(along);
      sum.x += p.x;
      sum.y += p.y;
    };
    std::size_t before = count - 1;
    for (std::size_t v = 0; v < count; before = v++) {
      const Point2d& p0 = polygon_[before];
      const Point2d& p1 = polygon_[v];
      const double d0 = side_[before];
      const double d1 = side_[v];
      const bool in0 = d0 <= 0.0;
      const bool in1 = d1 <= 0.0;
      if (in0) keep(p0, polygon_along_[before]);
      if (in0 != in1) {
        const double t = d0 / (d0 - d1);
        keep({p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)},
             in0 ? m : polygon_along_[before]);
      }
    }
    if (scratch_.empty()) {
      // Line m and the lines along the polygon's edges leave nothing: they
      // alone empty the face, and may empty the next face that misses the
      // stone (see `emptied_like_before`).
      emptied_with_.clear();
      for (const std::uint32_t along : polygon_along_) {
        if (along != no_link) emptied_with_.push_back(along);
      }
      emptied_with_.push_back(m);
    }
    polygon_.swap(scratch_);
    polygon_along_.swap(scratch_along_);
    if (polygon_.empty()) return Cut::all;
    enclose_from(sum);
    return Cut::some;
  }

  // How deep a cut must reach into the polygon to be made: a small part of
  // its breadth and of the stone's size.
  double sliver_depth() const { return 1e-3 * std::min(radius_, scale_); }

  // The ball about the polygon's corners, from their sum.
  void enclose_from(const Point2d& sum) {
    const double count = static_cast<double>(polygon_.size());
    centre_ = {sum.x / count, sum.y / count};
    double squared = 0.0;
    for (const Point2d& p : polygon_) {
      const double dx = p.x - centre_.x;
      const double dy = p.y - centre_.y;
      squared = std::max(squared, dx * dx + dy * dy);
    }
    radius_ = std::sqrt(squared) * (1.0 + 1e-12);
  }

  void enclose() {
    Point2d sum;
    for (const Point2d& p : polygon_) {
      sum.x += p.x;
      sum.y += p.y;
    }
    enclose_from(sum);
  }

  bool reaches_square() const {
    const double edge = 0.5 * square_;
    return std::any_of(polygon_.begin(), polygon_.end(), [&](const Point2d& p) {
      return std::fabs(p.x) >= edge || std::fabs(p.y) >= edge;
    });
  }

  // Earlier planes whose line on plane k comes near the face polygon; every
  // pair of them is a candidate.
  void near_lines(std::size_t k) {
    near_.clear();
    if (polygon_.empty()) return;
    sort_corner_turns();
    for (const std::size_t i : which_) {
      if (i >= k) break;
      const double threshold = set_.planes[i].offset - line_margin_;
      const double reach_centre = a_[i] * centre_.x + b_[i] * centre_.y + c_[i];
      const double reach = reach_centre + r_[i] * radius_;
      const double rounding = 8.0 * unit_roundoff *
                              (std::fabs(a_[i] * centre_.x) + std::fabs(b_[i] * centre_.y) +
                               std::fabs(c_[i]) + r_[i] * radius_);
      if (reach + rounding < threshold) continue;
      bool near = false;
      for (const Point2d& p : polygon_) {
        if (a_[i] * p.x + b_[i] * p.y + c_[i] >= threshold) {
          near = true;
          break;
        }
      }
      if (near) near_.push_back(i);
    }
    near_pairs(k);
  }

  // Every pair of the near lines, in enumeration order, less the pairs
  // through a common corner found before (see `common_corner`) whose
  // meeting provably merges with it, and less the pairs whose strips along
  // the polygon's edges do not meet (see `edge_strips`).
  void near_pairs(std::size_t k) {
    const std::size_t count = near_.size();
    const bool strips = edge_strips();
    const auto pair = [&](std::size_t x, std::size_t y) {
      if (!strips || strips_meet(x, y)) add_pair(near_[x], near_[y]);
    };
    if (!common_corner(k)) {
      for (std::size_t x = 1; x < count; ++x) {
        for (std::size_t y = 0; y < x; ++y) pair(x, y);
      }
      return;
    }
    // The pairs of lines through the corner that may not merge with it,
    // by the later line's place among the near lines (a counting sort),
    // each run then in order of the earlier line's.
    corner_pairs();
    run_start_.assign(count + 1, 0);
    for (const std::uint64_t found : corner_found_) ++run_start_[(found >> 32) + 1];
    for (std::size_t x = 0; x < count; ++x) run_start_[x + 1] += run_start_[x];
    run_fill_.assign(run_start_.begin(), run_start_.end() - 1);
    partners_.resize(corner_found_.size());
    for (const std::uint64_t found : corner_found_) {
      partners_[run_fill_[found >> 32]++] = static_cast<std::uint32_t>(found & 0xffffffffu);
    }
    // Every pair with a line off the corner, and those found above, in
    // enumeration order.
    others_.clear();
    for (std::size_t x = 0; x < count; ++x) {
      if (through_corner_[x] == 0) {
        for (std::size_t y = 0; y < x; ++y) pair(x, y);
        others_.push_back(x);
        continue;
      }
      const auto first = partners_.begin() + run_start_[x];
      const auto last = partners_.begin() + run_start_[x + 1];
      std::sort(first, last);
      auto partner = first;
      for (const std::size_t y : others_) {
        while (partner != last && *partner < y) pair(x, *partner++);
        pair(x, y);
      }
      while (partner != last) pair(x, *partner++);
    }
  }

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
  //
  // False when the filter does not apply: too few lines to pay for it, or a
  // polygon not shown star-shaped about c.
  bool edge_strips() {
    const std::size_t count = near_.size();
    const std::size_t corners = polygon_.size();
    if (count < least_strip_lines || corners < 4) return false;
    const double u = unit_roundoff;
    // The centre of the corners' bounding box: for a face of many edges
    // round a point (a table) it lies nearer that point than the mean of
    // the corners, which crowd where the edges are short.
    Point2d low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point2d high{-low.x, -low.y};
    for (const Point2d& p : polygon_) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    strip_centre_ = {0.5 * (low.x + high.x), 0.5 * (low.y + high.y)};
    strip_dx_.resize(corners);
    strip_dy_.resize(corners);
    double farthest = 0.0;
    for (std::size_t v = 0; v < corners; ++v) {
      strip_dx_[v] = polygon_[v].x - strip_centre_.x;
      strip_dy_[v] = polygon_[v].y - strip_centre_.y;
      farthest = std::max(farthest, strip_dx_[v] * strip_dx_[v] + strip_dy_[v] * strip_dy_[v]);
    }
    // Each difference is within a rounding of its exact value, relatively.
    strip_radius_ = std::sqrt(farthest) * (1.0 + 1e-9);
    if (!std::isfinite(strip_radius_)) return false;
    // Each difference is within one rounding of its exact value, relatively;
    // so the computed cross product of two is within a few roundings of its
    // terms' magnitudes of the exact one.
    double turned = 0.0;
    for (std::size_t v = 0; v < corners; ++v) {
      const std::size_t w = v + 1 == corners ? 0 : v + 1;
      const double xy = strip_dx_[v] * strip_dy_[w];
      const double yx = strip_dy_[v] * strip_dx_[w];
      const double cross2 = xy - yx;
      if (!(cross2 > 16.0 * u * (std::fabs(xy) + std::fabs(yx)))) return false;
      turned += std::atan2(cross2, strip_dx_[v] * strip_dx_[w] + strip_dy_[v] * strip_dy_[w]);
    }
    // Each edge turns by less than a half turn, so the total is a whole
    // number of turns within far less than a half turn: one.
    if (!(turned < 3.0 * pi)) return false;
    strip_edges_ = static_cast<std::uint32_t>(corners);
    // A polygon of no more than 64 edges keeps each line's set of edges as
    // the bits of a word, the set itself; a larger one keeps a run of edges
    // that holds it.
    strip_few_ = corners <= 64;
    if (!strip_few_ && !sort_strip_turns()) return false;
    strip_first_.resize(count);
    strip_length_.resize(count);
    strip_mask_.resize(count);
    const std::uint64_t all_edges =
        corners == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (corners & 63u)) - 1;
    const double extent =
        std::fabs(strip_centre_.x) + std::fabs(strip_centre_.y) + strip_radius_;
    for (std::size_t x = 0; x < count; ++x) {
      const std::size_t i = near_[x];
      const double a = a_[i];
      const double b = b_[i];
      const double c = c_[i];
      // The rounding of a x + b y + c at any corner or at the centre, all
      // within `extent` of the foot point in each coordinate.
      const double pad = 8.0 * u * (2.0 * r_[i] * extent + std::fabs(c));
      const double threshold = set_.planes[i].offset - line_margin_;
      strip_first_[x] = 0;
      strip_length_[x] = static_cast<std::uint32_t>(corners);
      strip_mask_[x] = all_edges;
      const double at_centre = a * strip_centre_.x + b * strip_centre_.y + c;
      if (!(at_centre + pad < threshold)) continue;
      if (!strip_few_) {
        strip_run(x, at_centre, threshold - 3.0 * pad);
        continue;
      }
      std::uint64_t flagged = 0;
      for (std::size_t v = 0; v < corners; ++v) {
        const bool reaches = a * polygon_[v].x + b * polygon_[v].y + c >= threshold - pad;
        flagged |= std::uint64_t{reaches} << v;
      }
      if (flagged == 0) continue;
      // Edge v is held when corner v or corner v + 1 is flagged.
      const std::uint64_t next = (flagged >> 1) | ((flagged & 1u) << (corners - 1));
      strip_mask_[x] = flagged | next;
    }
    return true;
  }

  // The corners' directions from the centre, which rise round the polygon
  // but for one step down: in `strip_turns_`, ascending, from corner
  // `strip_lowest_` on. False when they do not.
  bool sort_strip_turns() {
    const std::size_t corners = polygon_.size();
    strip_turns_.resize(corners);
    std::size_t lowest = 0;
    for (std::size_t v = 0; v < corners; ++v) {
      const double turn = diamond_angle(strip_dy_[v], strip_dx_[v]);
      strip_turns_[v] = turn;
      if (turn < strip_turns_[lowest]) lowest = v;
    }
    std::rotate(strip_turns_.begin(), strip_turns_.begin() + static_cast<std::ptrdiff_t>(lowest),
                strip_turns_.end());
    strip_lowest_ = lowest;
    return std::is_sorted(strip_turns_.begin(), strip_turns_.end());
  }

  // The run of edges of near line x on a polygon of many edges, when its
  // value at the centre is `at_centre` and corners below `least` are not
  // flagged (see `edge_strips`). The value at a corner d from the centre is
  // at most at_centre + |(a, b)|·|d|·cos α, α the angle between (a, b) and
  // d, and |d| is at most the farthest corner's distance R; so a flagged
  // corner lies within acos(q) of the direction of (a, b), q = (least −
  // at_centre) / (|(a, b)|·R). The diamond angle moves no faster than the angle, so
  // the corners within that of it by diamond angle, a run round the
  // polygon, hold every flagged corner; the line keeps the edges on either
  // side of them. The window is widened far beyond the rounding of either.
  void strip_run(std::size_t x, double at_centre, double least) {
    const std::size_t i = near_[x];
    const std::size_t corners = polygon_.size();
    const double q = (least - at_centre) / (r_[i] * strip_radius_ * (1.0 + 1e-9));
    if (!(q > 0.0) || !(q < 1.0)) return;
    const double window = std::acos(q) * (1.0 + 1e-6) + 1e-7;
    if (!(window < 1.5)) return;
    const double towards = diamond_angle(b_[i], a_[i]);
    double low = towards - window;
    double high = towards + window;
    // The turns lie in [−2, 2]; a window past either end goes on at the
    // other, four further round.
    const bool wraps = low < -2.0 || high > 2.0;
    if (low < -2.0) low += 4.0;
    if (high > 2.0) high -= 4.0;
    const auto first = static_cast<std::size_t>(
        std::lower_bound(strip_turns_.begin(), strip_turns_.end(), low) - strip_turns_.begin());
    const auto last = static_cast<std::size_t>(
        std::upper_bound(strip_turns_.begin(), strip_turns_.end(), high) - strip_turns_.begin());
    const std::size_t within = wraps ? corners - first + last : (last > first ? last - first : 0);
    if (within == 0 || within + 1 >= corners) return;
    // Corner `first` in sorted order is corner strip_lowest_ + first round
    // the polygon; the run of edges starts with the edge before it.
    const std::size_t start = (strip_lowest_ + first) % corners;
    strip_first_[x] = static_cast<std::uint32_t>(start == 0 ? corners - 1 : start - 1);
    strip_length_[x] = static_cast<std::uint32_t>(within + 1);
  }

  // Whether the edges of near lines x and y share an edge.
  bool strips_meet(std::size_t x, std::size_t y) const {
    if (strip_few_) return (strip_mask_[x] & strip_mask_[y]) != 0;
    const std::uint32_t e = strip_edges_;
    std::uint32_t from_x = strip_first_[y] - strip_first_[x];
    from_x += strip_first_[y] < strip_first_[x] ? e : 0;
    std::uint32_t from_y = strip_first_[x] - strip_first_[y];
    from_y += strip_first_[x] < strip_first_[y] ? e : 0;
    return from_x < strip_length_[x] || from_y < strip_length_[y];
  }

  // Many planes through one corner (all pavilion mains at the culet) meet
  // there in every triple, so a face through it would try every pair of
  // their lines, each meeting only to merge with a corner kept before.
  // Let c be a point that planes k, i and j pass within ρ of, and v a point
  // kept before plane k. Their meeting p lies within |M⁻¹|·|ρ| of c, M the
  // matrix of the three normals, and |M⁻¹| is at most √3 / |det M| for unit
  // normals, so within 3·max ρ / |det M|. Cramer's rule as `Planes::solved`
  // rounds it leaves p within (26 units of the largest offset and 8 of |p|)
  // over |det M|, and one unit of |p|, of the exact meeting, and the merge
  // test rounds by a few units of the distance. So every pair whose
  // determinant with plane k is at least `least_det_` meets within the merge
  // distance of v when |c − v| leaves room: the enumeration drops the
  // meeting whatever else holds, and it need not be evaluated. On plane k
  // that determinant is the cross product of the two lines' (a, b), up to a
  // few roundings.
  // The first meeting kept at such a corner is often ill-conditioned, so c
  // is the meeting of the two lines through it that cross most squarely,
  // and v the kept point nearest c.
  //
  // Marks the near lines through such a corner; false when there is none
  // worth it.
  bool common_corner(std::size_t k) {
    if (!unit_normals_) return false;
    const std::size_t count = near_.size();
    if (count < least_common) return false;
    // The lines through some kept corner on plane k, by its planes.
    std::uint32_t any = no_link;
    double any_spread = std::numeric_limits<double>::infinity();
    for (std::uint32_t link = corner_head_[k]; link != no_link; link = corner_links_[link].next) {
      const std::uint32_t v = corner_links_[link].face;
      if (corner_spread_[v] < any_spread) {
        any = v;
        any_spread = corner_spread_[v];
      }
    }
    if (any == no_link) return false;
    ++near_stamp_;
    for (std::size_t x = 0; x < count; ++x) {
      near_mark_[near_[x]] = near_stamp_;
      near_place_[near_[x]] = static_cast<std::uint32_t>(x);
    }
    corner_lines_.clear();
    std::uint32_t longest = no_link;
    for (std::uint32_t x = kept_on_[any].first; x < kept_on_[any].second; ++x) {
      const std::uint32_t m = on_pool_[x];
      if (near_mark_[m] != near_stamp_) continue;
      corner_lines_.push_back(m);
      if (longest == no_link || r_[m] > r_[longest]) longest = m;
    }
    if (corner_lines_.size() < least_common) return false;
    std::uint32_t square = no_link;
    double squarest = 0.0;
    for (const std::uint32_t m : corner_lines_) {
      const double cross2 = std::fabs(a_[longest] * b_[m] - b_[longest] * a_[m]);
      if (cross2 > squarest) {
        square = m;
        squarest = cross2;
      }
    }
    if (square == no_link) return false;
    const std::optional<Vec3> found = set_.solved(k, longest, square);
    if (!found) return false;
    const Vec3 c = *found;
    const double u = unit_roundoff;
    const double size = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
    // The residual of plane m at c, bounded above with its rounding.
    const auto residual = [&](std::size_t m) {
      const HalfSpace& plane = set_.planes[m];
      return std::fabs(dot(plane.normal, c) - plane.offset) + 5.0 * u * size +
             2.0 * u * std::fabs(plane.offset);
    };
    // Lines through c by far less than the merge distance only.
    const double close = 0.01 * set_.merge;
    double most = residual(k);
    double offsets = std::fabs(set_.planes[k].offset);
    if (!(most <= close)) return false;
    through_corner_.assign(count, 0);
    std::size_t through = 0;
    for (const std::uint32_t m : corner_lines_) {
      const double r = residual(m);
      if (!(r <= close)) continue;
      most = std::max(most, r);
      offsets = std::max(offsets, std::fabs(set_.planes[m].offset));
      through_corner_[near_place_[m]] = 1;
      corner_lines_[through++] = m;
    }
    corner_lines_.resize(through);
    if (through < least_common) return false;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::uint32_t link = corner_head_[k]; link != no_link; link = corner_links_[link].next) {
      const Vec3 d = subtract(kept_.point(corner_links_[link].face), c);
      nearest = std::min(nearest, std::sqrt(dot(d, d)));
    }
    const double reach = size + set_.merge;
    // The merge test itself rounds by a few units of the distance.
    const double room = 0.99 * set_.merge - nearest * (1.0 + 1e-9) - 2.0 * u * reach;
    if (!(room > 0.0)) return false;
    const double least =
        std::max(1e-12, (3.01 * most + 26.0 * u * offsets + 8.0 * u * reach) / room);
    if (!(least < 1.0)) return false;
    // The 2-D cross product stands for the determinant within far less
    // than this pad.
    least_det_ = least * (1.0 + 1e-9) + 1e-13;
    return true;
  }

  // The pairs of lines through the common corner whose 2-D cross product
  // is below `least_det_`. |a_i b_j − b_i a_j| = r_i r_j |sin Δθ| is at
  // least r_i² |sin Δθ| for the shorter line i, so each line looks for its
  // partners no shorter than itself among the lines within asin(least /
  // r_i²) of its direction (modulo a half turn), with the lines sorted by
  // direction.
  void corner_pairs() {
    const std::size_t count = corner_lines_.size();
    by_turn_.clear();
    for (const std::uint32_t m : corner_lines_) {
      double turn = std::atan2(b_[m], a_[m]);
      if (turn < 0.0) turn += pi;
      if (turn >= pi) turn -= pi;
      by_turn_.push_back({turn, m});
    }
    std::sort(by_turn_.begin(), by_turn_.end());
    const double sought = least_det_ * (1.0 + 1e-6) + 1e-15;
    const auto shorter = [&](std::uint32_t i, std::uint32_t j) {
      return r_[i] < r_[j] || (r_[i] == r_[j] && i < j);
    };
    // Each pair as the places of its later and earlier line.
    corner_found_.clear();
    const auto pair_if_small = [&](std::uint32_t i, std::uint32_t j) {
      if (!shorter(i, j)) return;
      const double cross2 = a_[i] * b_[j] - b_[i] * a_[j];
      if (!(std::fabs(cross2) >= least_det_)) {
        const std::uint64_t x = near_place_[std::max(i, j)];
        const std::uint64_t y = near_place_[std::min(i, j)];
        corner_found_.push_back((x << 32) | y);
      }
    };
    for (std::size_t x = 0; x < count; ++x) {
      const auto [turn, i] = by_turn_[x];
      const double ratio = sought / (r_[i] * r_[i]);
      if (!(ratio < 0.5)) {
        for (std::size_t y = 0; y < count; ++y) {
          if (y != x) pair_if_small(i, by_turn_[y].second);
        }
        continue;
      }
      const double window = std::asin(ratio) * (1.0 + 1e-6) + 1e-9;
      // Within half a turn either way; the window is below a sixth of one,
      // so the two sides never meet.
      for (std::size_t step = 1; step < count; ++step) {
        const std::size_t y = (x + step) % count;
        double apart = by_turn_[y].first - turn;
        if (apart < 0.0) apart += pi;
        if (apart > window) break;
        pair_if_small(i, by_turn_[y].second);
      }
      for (std::size_t step = 1; step < count; ++step) {
        const std::size_t y = (x + count - step) % count;
        double apart = turn - by_turn_[y].first;
        if (apart < 0.0) apart += pi;
        if (apart > window) break;
        pair_if_small(i, by_turn_[y].second);
      }
    }
  }

  // Pairs of earlier planes whose determinant with plane k may be below
  // `conditioned`: on plane k that determinant is the cross product of the
  // two lines' normal directions (a, b), so either line is short or the two
  // directions agree modulo a half turn within a small window.
  void nearly_coplanar_pairs(std::size_t k) {
    // The 2-D cross product differs from the computed determinant by a few
    // rounding errors; the pad covers that many times over.
    const double bound = conditioned + 1e-12;
    const double window =
        std::asin(std::min(1.0, bound / (short_line * short_line))) * (1.0 + 1e-9) + 1e-12;
    // A pseudo-angle in [0, 2] over a half turn that never moves faster than
    // the angle, so angles within the window land in the same or a
    // neighbouring cell.
    const std::size_t cells = static_cast<std::size_t>(std::floor(2.0 / window));
    if (cells < 3) {
      for (std::size_t i = 1; i < k; ++i) {
        for (std::size_t j = 0; j < i; ++j) add_coplanar_pair(k, i, j);
      }
      return;
    }
    const double cell_width = 2.0 / static_cast<double>(cells);
    if (cell_head_.size() != cells) {
      cell_head_.assign(cells, 0);
      cell_stamp_.assign(cells, std::numeric_limits<std::size_t>::max());
    }
    cell_next_.resize(n_);
    short_.clear();
    for (std::size_t i = 0; i < k; ++i) {
      double a = a_[i];
      double b = b_[i];
      if (a * a + b * b < short_line * short_line) {
        short_.push_back(i);
        continue;
      }
      if (b < 0.0 || (b == 0.0 && a < 0.0)) {
        a = -a;
        b = -b;
      }
      const double pseudo = a >= 0.0 ? b / (a + b) : 1.0 + (-a) / (-a + b);
      std::size_t cell = static_cast<std::size_t>(std::max(0.0, pseudo) / cell_width);
      if (cell >= cells) cell = cells - 1;
      for (const std::size_t look : {cell == 0 ? cells - 1 : cell - 1, cell,
                                     cell + 1 == cells ? std::size_t{0} : cell + 1}) {
        if (cell_stamp_[look] != k) continue;
        for (std::size_t j = cell_head_[look]; j != none; j = cell_next_[j]) {
          add_coplanar_pair(k, i, j);
        }
      }
      if (cell_stamp_[cell] != k) {
        cell_stamp_[cell] = k;
        cell_head_[cell] = none;
      }
      cell_next_[i] = cell_head_[cell];
      cell_head_[cell] = i;
    }
    for (const std::size_t i : short_) {
      for (std::size_t j = 0; j < k; ++j) {
        if (j != i) add_coplanar_pair(k, std::max(i, j), std::min(i, j));
      }
    }
  }

  void add_pair(std::size_t i, std::size_t j) {
    pairs_.push_back((static_cast<std::uint64_t>(i) << 32) | static_cast<std::uint64_t>(j));
  }

  // Normals that are exactly coplanar (all girdle facets lie in z = 0) give
  // a determinant of exactly zero, which the meeting point refuses first
  // thing; such pairs are not worth sorting.
  void add_coplanar_pair(std::size_t k, std::size_t i, std::size_t j) {
    const double det =
        dot(set_.planes[k].normal, cross(set_.planes[i].normal, set_.planes[j].normal));
    if (std::isnormal(det)) add_pair(i, j);
  }

  // Candidates arrive in enumeration order, so merging is replayed as they
  // come: a point within the merge distance of a final point kept earlier
  // is dropped whatever else holds for it, and needs no further test.
  void evaluate(std::size_t k, std::size_t i, std::size_t j) {
    // A meeting is dropped, with nothing else changed, when it is no point,
    // strays from its planes, leaves the ball or a half-space, or merges;
    // the cheapest of these tests for the commonest outcome comes first.
    if (box_ && unit_normals_ && off_face_on_plane(i, j)) return;
    const std::optional<Vec3> p = set_.solved(k, i, j);
    if (!p || kept_.merges_last(*p) || !set_.on_own_planes(k, i, j, *p)) return;
    // Beyond the ball about the face, outside some half-space; within it,
    // only the planes near the face can cut it off or come near it.
    if (local_) {
      // Squared, with room for the rounding of both sides.
      const Vec3 off = subtract(*p, local_centre_);
      if (dot(off, off) > local_reach_squared_) return;
      if (box_ && outside_box(*p)) return;
    }
    if (set_.outside(violator_, *p)) return;
    // A point off the face is most likely cut off by a plane whose line
    // passes near it.
    if (near_.size() >= least_block) {
      if (near_block_for_ != face_stamp_) {
        near_block_.assign(near_, set_);
        near_block_for_ = face_stamp_;
      }
      const std::size_t out = near_block_.scan(*p, 0.0, nullptr, nullptr, nullptr);
      if (out != PlaneBlock::none) {
        violator_ = near_[out];
        return;
      }
    } else {
      for (const std::size_t m : near_) {
        if (set_.outside(m, *p)) {
          violator_ = m;
          return;
        }
      }
    }
    if (kept_.merges(*p)) return;
    // The planes the point lies on are noted on the way, each written and
    // kept only when it passes, by the same test as `Planes::on_plane`.
    std::size_t on_count = 0;
    double spread = 0.0;
    if (which_.size() >= least_block) {
      if (which_block_for_ != face_stamp_) {
        which_block_.assign(which_, set_);
        which_block_for_ = face_stamp_;
      }
      const std::size_t out =
          which_block_.scan(*p, set_.on_plane_distance, lies_on_.data(), &on_count, &spread);
      if (out != PlaneBlock::none) {
        violator_ = which_[out];
        return;
      }
      for (std::size_t x = 0; x < on_count; ++x) {
        lies_on_[x] = static_cast<std::uint32_t>(which_[lies_on_[x]]);
      }
    } else {
      for (const std::size_t m : which_) {
        const double reach = dot(set_.planes[m].normal, *p);
        if (reach > set_.limit[m]) {
          violator_ = m;
          return;
        }
        lies_on_[on_count] = static_cast<std::uint32_t>(m);
        const double off = std::fabs(reach - set_.planes[m].offset);
        const bool on = off <= set_.on_plane_distance;
        on_count += on ? 1 : 0;
        spread = on ? std::max(spread, off) : spread;
      }
    }
    // A point inside every half-space this near the origin ties the solid
    // to the square (see above).
    if (!anchored_ && length(*p) <= anchor_radius_) anchored_ = true;
    if (!set_.independent(k, i, j)) return;
    kept_.add(*p);
    // A corner on many planes is noted on each of them, for the faces that
    // come later (see `common_corner`).
    corner_spread_.push_back(spread);
    if (on_count >= least_common) {
      const auto v = static_cast<std::uint32_t>(kept_on_.size());
      for (std::size_t x = 0; x < on_count; ++x) {
        const std::uint32_t m = lies_on_[x];
        corner_links_.push_back({v, corner_head_[m]});
        corner_head_[m] = static_cast<std::uint32_t>(corner_links_.size() - 1);
      }
    }
    // A kept point lies within the ball about the face, so a plane that
    // passes within the vertex-plane distance of it comes near the ball by
    // far less than the margin that gathered the face's planes: it is one
    // of them, and the planes noted above are all it lies on.
    const auto first = static_cast<std::uint32_t>(on_pool_.size());
    on_pool_.insert(on_pool_.end(), lies_on_.begin(), lies_on_.begin() + on_count);
    kept_on_.emplace_back(first, static_cast<std::uint32_t>(on_pool_.size()));
  }

  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  // Corners on fewer planes than this, or fewer near lines through them,
  // are not worth the search for a common corner.
  static constexpr std::size_t least_common = 8;
  // Faces with fewer near lines than this try every pair of them.
  static constexpr std::size_t least_strip_lines = 16;
  // Lists of planes shorter than this are tested one plane at a time.
  static constexpr std::size_t least_block = 12;
  static constexpr double pi = 3.14159265358979323846;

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
  // Each near line's run of the polygon's edges (see `edge_strips`).
  std::vector<double> strip_dx_;
  std::vector<double> strip_dy_;
  Point2d strip_centre_;
  double strip_radius_ = 0.0;
  std::vector<double> strip_turns_;
  std::size_t strip_lowest_ = 0;
  std::vector<std::uint32_t> strip_first_;
  std::vector<std::uint32_t> strip_length_;
  std::vector<std::uint64_t> strip_mask_;
  bool strip_few_ = false;
  std::uint32_t strip_edges_ = 0;
};

// ---------------------------------------------------------------------------
// Planes far from the solid.
//
// A plane that every point of the widened solid keeps well away from takes
// no part in any final point: such a point lies inside every half-space, so
// not on that plane, and not within the merge distance of its limit either,
// so no candidate it removes could have hidden a final point. Leaving it out
// changes no final point and no merging among them, and the enumeration of
// the remaining planes (in their given order) gives the same list.
//
// The solid is bounded by a ball about the origin: a few of the planes
// nearest the origin are kept whatever happens, and for every cell of a cube
// map of directions, one of them with a normal well inside the cell's
// hemisphere bounds how far the solid reaches in that cell's directions.

// The planes left after those far from the solid, in their given order; none
// when too few can be left out to pay for a second set.
struct NearSet {
  std::vector<HalfSpace> planes;
  std::vector<std::uint32_t> given;  // each plane's place among those given
};

std::optional<NearSet> without_far_planes(const Planes& set) {
  static const std::vector<DirectionCell> cells = direction_cells(8);
  constexpr std::size_t anchors = 40;
  const std::size_t n = set.size();
  if (n < 2 * anchors) return std::nullopt;
  double scale = set.slack;
  for (const HalfSpace& plane : set.planes) scale = std::max(scale, std::fabs(plane.offset));
  if (!(scale < 1e100) || !std::isfinite(set.slack) || !(set.slack >= 0.0)) return std::nullopt;
  // Well beyond the vertex-plane distance, the merge distance and every
  // rounding of a point within the ball.
  const double margin = 1e-6 * scale + 1e3 * (set.on_plane_distance + set.merge) + 1e-7;

  // The ball found below reaches at least the nearest limit, so only planes
  // beyond that by the margin can be left out; when they are too few (all
  // planes at about one distance), the search for the ball is not made.
  double nearest_limit = std::numeric_limits<double>::infinity();
  for (const double limit : set.limit) nearest_limit = std::min(nearest_limit, limit);
  const double least_radius = std::max(0.0, nearest_limit);
  std::size_t beyond = 0;
  for (const HalfSpace& plane : set.planes) {
    beyond += least_radius < plane.offset - margin ? 1 : 0;
  }
  if ((n - beyond) * 5 > n * 4) return std::nullopt;

  std::vector<std::pair<double, std::size_t>> nearest(n);
  for (std::size_t m = 0; m < n; ++m) nearest[m] = {set.planes[m].offset, m};
  // A fifth of the planes must lie beyond the ball by the margin, so a ball
  // that reaches the offset of the fifth farthest, less the margin, leaves
  // out too few; the search for it ends there (a cut stone, whose planes
  // are all faces).
  const std::size_t fifth = (n + 4) / 5;
  std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(fifth - 1),
                   nearest.end(), std::greater<>());
  const double too_far = nearest[fifth - 1].first - margin;
  // The planes nearest the origin bound the ball; they always stay.
  std::nth_element(nearest.begin(), nearest.begin() + anchors - 1, nearest.end());
  nearest.resize(anchors);

  // x = t·e with e in a cell: n·e >= n·centre − chord, so n·x <= limit gives
  // t <= limit / (n·centre − chord) whenever that is positive.
  double radius = 0.0;
  for (const DirectionCell& cell : cells) {
    const double turn = cell.chord * 1.001 + 1e-12;
    double reach = std::numeric_limits<double>::infinity();
    for (const auto& [offset, m] : nearest) {
      const double facing = dot(set.planes[m].normal, cell.centre) - turn;
      if (facing > 0.01) reach = std::min(reach, std::max(0.0, set.limit[m]) / facing);
    }
    if (!std::isfinite(reach)) return std::nullopt;
    radius = std::max(radius, reach);
    if (!(radius < too_far)) return std::nullopt;
  }
  radius = radius * (1.0 + 1e-9) + 1e-12 * scale;

  std::vector<bool> keep(n, false);
  for (const auto& [offset, m] : nearest) keep[m] = true;
  NearSet kept;
  for (std::size_t m = 0; m < n; ++m) {
    if (keep[m] || !(radius < set.planes[m].offset - margin)) {
      kept.planes.push_back(set.planes[m]);
      kept.given.push_back(static_cast<std::uint32_t>(m));
    }
  }
  if (kept.planes.size() * 5 > n * 4) return std::nullopt;
  return kept;
}

std::optional<NearPlanes> pruned(const Planes& set, Lanes lanes) {
  double largest = set.slack;
  for (const HalfSpace& plane : set.planes) largest = std::max(largest, std::fabs(plane.offset));
  if (!(largest > 0.0) || !(largest < 1e100) || !(set.merge >= 0.0) || !std::isfinite(set.merge) ||
      !std::isfinite(set.slack)) {
    return std::nullopt;
  }
  // First a square that comfortably holds an ordinary stone; if some face
  // reaches its edge, one large enough to hold every well-conditioned
  // meeting point, |p| <= 3·scale / conditioned.
  {
    PrunedEnumeration enumeration(set, 1e4, Square::holds_stone, lanes);
    if (enumeration.run()) return enumeration.kept();
  }
  PrunedEnumeration enumeration(set, 2.0 * (3.1 / conditioned + 1.0),
                                Square::holds_conditioned_points, lanes);
  enumeration.run();
  return enumeration.kept();
}

// The pruned search alone, with the planes near each point.
std::optional<NearPlanes> pruned_near(std::span<const HalfSpace> planes,
                                      const TolerancePolicy& policy, const PredicateKernel& kernel,
                                      Lanes lanes) {
  const Planes set(planes, policy, kernel);
  if (set.size() < 3) return NearPlanes{};
  if (const std::optional<NearSet> kept = without_far_planes(set)) {
    const Planes near(kept->planes, policy, kernel);
    if (std::optional<NearPlanes> found = pruned(near, lanes)) {
      // A plane left out keeps far from every point.
      for (std::uint32_t& m : found->planes) m = kept->given[m];
      return found;
    }
  }
  return pruned(set, lanes);
}

}  // namespace

NearPlanes vertex_candidates_near(std::span<const HalfSpace> planes, const TolerancePolicy& policy,
                                  const PredicateKernel& kernel) {
  const Planes set(planes, policy, kernel);
  if (set.size() < 3) return {};
  if (std::optional<NearPlanes> found = pruned_near(planes, policy, kernel, Lanes::widest)) {
    return std::move(*found);
  }
  // The step-by-step enumeration costs far more than testing each of its
  // points against every plane.
  NearPlanes found{.points = by_triples(set), .near = {}, .planes = {}};
  for (const Vec3& p : found.points) {
    const auto first = static_cast<std::uint32_t>(found.planes.size());
    for (std::size_t m = 0; m < set.size(); ++m) {
      if (set.on_plane(m, p)) found.planes.push_back(static_cast<std::uint32_t>(m));
    }
    found.near.emplace_back(first, static_cast<std::uint32_t>(found.planes.size()));
  }
  return found;
}

std::vector<Vec3> vertex_candidates(std::span<const HalfSpace> planes,
                                    const TolerancePolicy& policy, const PredicateKernel& kernel) {
  return vertex_candidates_near(planes, policy, kernel).points;
}

std::optional<std::vector<Vec3>> pruned_vertex_candidates(std::span<const HalfSpace> planes,
                                                          const TolerancePolicy& policy,
                                                          const PredicateKernel& kernel,
                                                          Lanes lanes) {
  std::optional<NearPlanes> found = pruned_near(planes, policy, kernel, lanes);
  if (!found) return std::nullopt;
  return std::move(found->points);
}

std::vector<Vec3> vertex_candidates_by_triples(std::span<const HalfSpace> planes,
                                               const TolerancePolicy& policy,
                                               const PredicateKernel& kernel) {
  return by_triples(Planes(planes, policy, kernel));
}

}  // namespace orvel::geometry::detail
