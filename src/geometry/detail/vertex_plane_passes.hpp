#pragma once

// The passes over many planes at once that the pruned search makes for
// every face: which planes come near a ball or a box, and which plane a
// meeting lies outside of or on. Several planes a step where the processor
// has the registers, one at a time otherwise, and the same planes either
// way. Everything here is inline: the passes run for every face and every
// meeting, inside the loops of the files that use them.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/processor.hpp"
#include "geometry/detail/vertex_planes.hpp"

namespace orvel::geometry::detail::vertex_search {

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

}  // namespace orvel::geometry::detail::vertex_search
