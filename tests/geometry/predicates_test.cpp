// Tests of the orientation predicate.
#include "geometry/predicates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace orvel::geometry {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const PredicateKernel& exact() { return *default_predicates(); }

PredicateSign answer(const PredicateKernel& kernel, Vec3 a, Vec3 b, Vec3 c, double tolerance) {
  const auto sign = kernel.determinant_sign(a, b, c, tolerance);
  EXPECT_TRUE(sign.has_value()) << kernel.backend_name();
  return sign.value_or(PredicateSign::zero);
}

// The one finding a refusing kernel returns, checked field by field.
void expect_failure(const PredicateKernel& kernel, Vec3 a, Vec3 b, Vec3 c, double tolerance,
                    const char* code, const std::string& source) {
  const auto sign = kernel.determinant_sign(a, b, c, tolerance);
  ASSERT_FALSE(sign.has_value());
  ASSERT_EQ(sign.error().size(), 1u);
  const base::Diagnostic& d = sign.error().front();
  EXPECT_TRUE(d.code == code);
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.message_key, std::string("geometry.") + code);
  ASSERT_EQ(d.parameters.size(), 2u);
  EXPECT_EQ(d.parameters[0].name, "backend");
  EXPECT_EQ(d.parameters[0].value, kernel.backend_name());
  EXPECT_EQ(d.parameters[1].name, "source");
  EXPECT_EQ(d.parameters[1].value, source);
  EXPECT_TRUE(d.related_semantic_ids.empty());
  EXPECT_EQ(d.subject, "");
  EXPECT_EQ(d.component_version, kernel.backend_name());
  EXPECT_EQ(d.source_line, 0u);
}

std::string exact_source() {
  // Whatever the digits, the label is the source name, "@sha256:" and 64
  // lower-case hexadecimal digits.
  const auto sign = exact().determinant_sign({nan, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0);
  return sign.error().front().parameters[1].value;
}

TEST(Predicates, KernelsNameThemselves) {
  const GuardedScalarPredicates guarded;
  EXPECT_EQ(guarded.backend_name(), "guarded-scalar-long-double-v1");
  EXPECT_FALSE(guarded.adaptive_exact());
  ASSERT_NE(default_predicates(), nullptr);
  EXPECT_EQ(default_predicates(), default_predicates());
  EXPECT_EQ(exact().backend_name(), "shewchuk-orient3d-adaptive-1996-05-18");
  EXPECT_TRUE(exact().adaptive_exact());
  EXPECT_TRUE(shewchuk_backend_available());

  const std::string label = exact_source();
  const std::string prefix = "shewchuk-predicates-1996-05-18@sha256:";
  ASSERT_EQ(label.size(), prefix.size() + 64);
  EXPECT_EQ(label.substr(0, prefix.size()), prefix);
  EXPECT_EQ(label.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos);
}

TEST(Predicates, BothKernelsAgreeOnClearSigns) {
  const GuardedScalarPredicates guarded;
  const Vec3 x{1, 0, 0};
  const Vec3 y{0, 1, 0};
  const Vec3 z{0, 0, 1};
  for (const PredicateKernel* kernel : {static_cast<const PredicateKernel*>(&guarded),
                                        default_predicates()}) {
    EXPECT_EQ(answer(*kernel, x, y, z, 1e-11), PredicateSign::positive);
    EXPECT_EQ(answer(*kernel, y, x, z, 1e-11), PredicateSign::negative);
    EXPECT_EQ(answer(*kernel, x, z, y, 1e-11), PredicateSign::negative);
  }
}

TEST(Predicates, CoplanarRowsAreZeroForTheExactKernelAndRefusedByTheGuardedOne) {
  const GuardedScalarPredicates guarded;
  const Vec3 a{1, 0, 0};
  const Vec3 b{0, 1, 0};
  const Vec3 c{1, 1, 0};
  EXPECT_EQ(answer(exact(), a, b, c, 1e-11), PredicateSign::zero);
  for (const double tolerance : {0.0, 1e-11, 1.0}) {
    expect_failure(guarded, a, b, c, tolerance, "ambiguous_predicate",
                   "src/geometry/src/predicates");
  }
}

TEST(Predicates, GuardedKernelRefusesADeterminantOfExactlyTheTolerance) {
  const GuardedScalarPredicates guarded;
  const Vec3 a{1, 0, 0};
  const Vec3 b{0, 1, 0};
  const double at = 0.25;  // det[a; b; (0, 0, t)] = t, computed exactly
  expect_failure(guarded, a, b, {0, 0, at}, at, "ambiguous_predicate",
                 "src/geometry/src/predicates");
  EXPECT_EQ(answer(guarded, a, b, {0, 0, std::nextafter(at, 1.0)}, at), PredicateSign::positive);
  EXPECT_EQ(answer(guarded, a, b, {0, 0, -std::nextafter(at, 1.0)}, at), PredicateSign::negative);
}

TEST(Predicates, NonFiniteInputIsRefused) {
  const GuardedScalarPredicates guarded;
  const double inf = std::numeric_limits<double>::infinity();
  const std::string source = exact_source();
  for (const Vec3 bad : {Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{0, 0, -inf}}) {
    expect_failure(exact(), bad, {0, 1, 0}, {0, 0, 1}, 0.0, "non_finite_predicate_input", source);
    expect_failure(exact(), {1, 0, 0}, {0, 1, 0}, bad, 0.0, "non_finite_predicate_input", source);
    expect_failure(guarded, bad, {0, 1, 0}, {0, 0, 1}, 1e-11, "ambiguous_predicate",
                   "src/geometry/src/predicates");
  }
}

// det[a; b; c] of integer-valued rows, exactly.
__int128 exact_determinant(const std::int64_t a[3], const std::int64_t b[3], const std::int64_t c[3]) {
  const __int128 bc0 = static_cast<__int128>(b[1]) * c[2] - static_cast<__int128>(b[2]) * c[1];
  const __int128 bc1 = static_cast<__int128>(b[2]) * c[0] - static_cast<__int128>(b[0]) * c[2];
  const __int128 bc2 = static_cast<__int128>(b[0]) * c[1] - static_cast<__int128>(b[1]) * c[0];
  return a[0] * bc0 + a[1] * bc1 + a[2] * bc2;
}

Vec3 as_vec(const std::int64_t v[3]) {
  return {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
}

// Rows a, a + s and 2a + s + r with large a and tiny s, r: the determinant
// det[a; s; r] is small while each product in it is near 2^90, so plain
// double evaluation loses it in rounding and often gets even its sign wrong.
TEST(Predicates, ExactKernelGetsNearlyDegenerateSignsRightWherePlainDoublesFail) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::int64_t> large(-(std::int64_t{1} << 30), std::int64_t{1} << 30);
  std::uniform_int_distribution<std::int64_t> small(-3, 3);
  int plain_wrong = 0;
  int zeros = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::int64_t a[3];
    std::int64_t s[3];
    std::int64_t r[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = large(random);
      s[i] = small(random);
      r[i] = small(random);
    }
    const std::int64_t b[3] = {a[0] + s[0], a[1] + s[1], a[2] + s[2]};
    const std::int64_t c[3] = {2 * a[0] + s[0] + r[0], 2 * a[1] + s[1] + r[1],
                               2 * a[2] + s[2] + r[2]};
    const __int128 truth = exact_determinant(a, b, c);
    const PredicateSign expected = truth > 0   ? PredicateSign::positive
                                   : truth < 0 ? PredicateSign::negative
                                               : PredicateSign::zero;
    const Vec3 va = as_vec(a);
    const Vec3 vb = as_vec(b);
    const Vec3 vc = as_vec(c);
    ASSERT_EQ(answer(exact(), va, vb, vc, 1e-11), expected) << "trial " << trial;
    if (expected == PredicateSign::zero) ++zeros;

    const double plain = va.x * (vb.y * vc.z - vb.z * vc.y) - va.y * (vb.x * vc.z - vb.z * vc.x) +
                         va.z * (vb.x * vc.y - vb.y * vc.x);
    const PredicateSign plain_sign = plain > 0   ? PredicateSign::positive
                                     : plain < 0 ? PredicateSign::negative
                                                 : PredicateSign::zero;
    if (plain_sign != expected) ++plain_wrong;
  }
  // The inputs are hard enough to matter: plain arithmetic misjudges many.
  EXPECT_GT(plain_wrong, 100);
  EXPECT_GT(zeros, 10);
}

TEST(Predicates, ExactKernelHandlesRowsFarOutsideTheUnitRange) {
  // Scaling a row by a positive factor keeps the sign; these magnitudes
  // would overflow or underflow the plain products.
  const Vec3 a{1e300, 0, 0};
  const Vec3 b{0, 1e-300, 0};
  const Vec3 c{0, 0, 1e200};
  EXPECT_EQ(answer(exact(), a, b, c, 0.0), PredicateSign::positive);
  EXPECT_EQ(answer(exact(), b, a, c, 0.0), PredicateSign::negative);
  EXPECT_EQ(answer(exact(), a, {1e300, 1e-300, 0}, {2e300, 1e-300, 0}, 0.0), PredicateSign::zero);
}

// Entries of very different size in one row: a row's largest entry says
// nothing about its others, and the products of small entries fall below
// the range of doubles while the determinant itself does not.
TEST(Predicates, ExactKernelKeepsSmallEntriesBesideLargeOnes) {
  const double tiny = 1e-170;
  struct Case {
    const char* name;
    Vec3 a, b, c;
    PredicateSign expected;
  };
  const Case cases[] = {
      // det = −a.y · b.x = −1e-300 · 1e300
      {"small entry beside a huge one", {1e300, 1e-300, 0}, {1e300, 0, 0}, {0, 0, 1},
       PredicateSign::negative},
      {"the same rows swapped", {1e300, 0, 0}, {1e300, 1e-300, 0}, {0, 0, 1},
       PredicateSign::positive},
      // det = b.x · (c.y − b.y), about 2e-356: every product of two small
      // entries underflows.
      {"products below the double range", {0, 0, 1}, {tiny, tiny, 1},
       {tiny, std::nextafter(tiny, 1.0), 1}, PredicateSign::positive},
      {"their difference exactly zero", {0, 0, 1}, {tiny, tiny, 1}, {tiny, tiny, 1},
       PredicateSign::zero},
      // det = 2^-1074 · 2^1000 · 2^-1000 − 0: a subnormal entry counts.
      {"a subnormal entry", {0x1p-1074, 0, 0}, {0, 0x1p1000, 0}, {0, 0, 0x1p-1000},
       PredicateSign::positive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(exact(), c.a, c.b, c.c, 0.0), c.expected);
  }
}

// Integer matrices of known determinant whose rows and columns are scaled by
// powers of two from 2^-500 to 2^480: such scaling keeps the determinant's
// sign, so the exact kernel must answer as for the integers.
TEST(Predicates, ExactKernelSignSurvivesAnyPowerOfTwoScaling) {
  std::mt19937_64 random(1074);
  std::uniform_int_distribution<std::int64_t> small(-6, 6);
  std::uniform_int_distribution<int> power(-500, 480);
  int nonzero = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::int64_t m[3][3];
    for (auto& row : m) {
      for (std::int64_t& entry : row) entry = small(random);
    }
    const __int128 truth = exact_determinant(m[0], m[1], m[2]);
    const PredicateSign expected = truth > 0   ? PredicateSign::positive
                                   : truth < 0 ? PredicateSign::negative
                                               : PredicateSign::zero;
    if (expected != PredicateSign::zero) ++nonzero;
    const int row_power[3] = {power(random), power(random), power(random)};
    const int column_power[3] = {power(random), power(random), power(random)};
    Vec3 rows[3];
    for (int i = 0; i < 3; ++i) {
      double entry[3];
      for (int j = 0; j < 3; ++j) {
        // Each entry at most 6 · 2^960 and a multiple of 2^-1000: exact.
        entry[j] = std::ldexp(static_cast<double>(m[i][j]), row_power[i] + column_power[j]);
      }
      rows[i] = {entry[0], entry[1], entry[2]};
    }
    ASSERT_EQ(answer(exact(), rows[0], rows[1], rows[2], 0.0), expected) << "trial " << trial;
  }
  EXPECT_GT(nonzero, 10000);
}

}  // namespace
}  // namespace orvel::geometry
