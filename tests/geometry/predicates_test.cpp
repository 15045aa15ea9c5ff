// Tests of the orientation predicate.
#include "geometry/predicates.hpp"

#include <gtest/gtest.h>

#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>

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
  for (const PredicateKernel* kernel :
       {static_cast<const PredicateKernel*>(&guarded), default_predicates()}) {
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
__int128 exact_determinant(const std::int64_t a[3], const std::int64_t b[3],
                           const std::int64_t c[3]) {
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
  std::uniform_int_distribution<std::int64_t> large(-(std::int64_t{1} << 30),
                                                    std::int64_t{1} << 30);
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
      {"small entry beside a huge one",
       {1e300, 1e-300, 0},
       {1e300, 0, 0},
       {0, 0, 1},
       PredicateSign::negative},
      {"the same rows swapped",
       {1e300, 0, 0},
       {1e300, 1e-300, 0},
       {0, 0, 1},
       PredicateSign::positive},
      // det = b.x · (c.y − b.y), about 2e-356: every product of two small
      // entries underflows.
      {"products below the double range",
       {0, 0, 1},
       {tiny, tiny, 1},
       {tiny, std::nextafter(tiny, 1.0), 1},
       PredicateSign::positive},
      {"their difference exactly zero",
       {0, 0, 1},
       {tiny, tiny, 1},
       {tiny, tiny, 1},
       PredicateSign::zero},
      // det = 2^-1074 · 2^1000 · 2^-1000 − 0: a subnormal entry counts.
      {"a subnormal entry",
       {0x1p-1074, 0, 0},
       {0, 0x1p1000, 0},
       {0, 0, 0x1p-1000},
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

// ---------------------------------------------------------------------------
// Against an exact oracle: GMP integers. Every double is m · 2^e with m a
// 53-bit integer; scaling a row by a power of two keeps the determinant's
// sign, so each row is brought to whole numbers and the determinant is
// computed without any rounding.

namespace oracle {

struct Integer {
  mpz_t value;
  Integer() { mpz_init(value); }
  ~Integer() { mpz_clear(value); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
};

// The row's entries as integers, all scaled by one power of two.
void whole_row(const Vec3& row, Integer (&out)[3]) {
  const double entries[3] = {row.x, row.y, row.z};
  std::int64_t significand[3] = {0, 0, 0};
  int exponent[3] = {0, 0, 0};
  int lowest = std::numeric_limits<int>::max();
  for (int i = 0; i < 3; ++i) {
    if (entries[i] == 0.0) continue;
    int e = 0;
    const double m = std::frexp(entries[i], &e);  // entries[i] = m · 2^e, 0.5 ≤ |m| < 1
    significand[i] = static_cast<std::int64_t>(std::ldexp(m, 53));
    exponent[i] = e - 53;
    lowest = std::min(lowest, exponent[i]);
  }
  for (int i = 0; i < 3; ++i) {
    mpz_set_si(out[i].value, significand[i]);
    if (significand[i] != 0) mpz_mul_2exp(out[i].value, out[i].value, exponent[i] - lowest);
  }
}

PredicateSign sign(const Vec3& a, const Vec3& b, const Vec3& c) {
  Integer ra[3], rb[3], rc[3];
  whole_row(a, ra);
  whole_row(b, rb);
  whole_row(c, rc);
  Integer minor, term, total;
  // total = a0 (b1 c2 − b2 c1) − a1 (b0 c2 − b2 c0) + a2 (b0 c1 − b1 c0)
  const auto cofactor = [&](int i, int j, int k, bool negative) {
    mpz_mul(minor.value, rb[j].value, rc[k].value);
    mpz_submul(minor.value, rb[k].value, rc[j].value);
    mpz_mul(term.value, ra[i].value, minor.value);
    if (negative) {
      mpz_sub(total.value, total.value, term.value);
    } else {
      mpz_add(total.value, total.value, term.value);
    }
  };
  cofactor(0, 1, 2, false);
  cofactor(1, 0, 2, true);
  cofactor(2, 0, 1, false);
  const int s = mpz_sgn(total.value);
  return s > 0 ? PredicateSign::positive : s < 0 ? PredicateSign::negative : PredicateSign::zero;
}

}  // namespace oracle

TEST(Predicates, OracleAgreesWithHandWorkedDeterminants) {
  // The oracle itself, on determinants worked out by hand.
  EXPECT_EQ(oracle::sign({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), PredicateSign::positive);
  EXPECT_EQ(oracle::sign({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), PredicateSign::negative);
  EXPECT_EQ(oracle::sign({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), PredicateSign::zero);
  // det = 2^-1074 · 2^1000 · (−3) < 0, entries two thousand binary orders apart.
  EXPECT_EQ(oracle::sign({0x1p-1074, 0, 0}, {0, 0x1p1000, 0}, {0, 0, -3}), PredicateSign::negative);
  // det = 0.1 · 0.2 − 0.02 over the exact binary values: positive (Python:
  // Fraction(0.1) * Fraction(0.2) > Fraction(0.02)).
  EXPECT_EQ(oracle::sign({0.1, 0.02, 0}, {1, 0.2, 0}, {0, 0, 1}), PredicateSign::positive);
}

// Rows c = λa + μb + a few units in the last place: the plain estimate lies
// inside its error bound for most of them, so the filter passes them to the
// exact stage, whose sign must be the oracle's.
TEST(Predicates, ExactKernelMatchesTheOracleInsideTheFiltersUncertainBand) {
  std::mt19937_64 random(7741);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-40, 40);
  std::uniform_int_distribution<int> nudge(-2, 2);
  constexpr int trials = 1'000'000;
  int uncertain = 0;
  int zeros = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const int s = scale(random);
    const Vec3 a{std::ldexp(entry(random), s), std::ldexp(entry(random), s),
                 std::ldexp(entry(random), s)};
    const Vec3 b{entry(random), entry(random), entry(random)};
    const double lambda = entry(random);
    const double mu = entry(random);
    Vec3 c{lambda * a.x + mu * b.x, lambda * a.y + mu * b.y, lambda * a.z + mu * b.z};
    // Some rows are moved off their rounded place by a few ulps, others kept.
    if (trial % 2 == 0) {
      c.x = std::nextafter(c.x, nudge(random) > 0 ? 2.0 : -2.0);
      c.z = std::nextafter(c.z, nudge(random) > 0 ? 2.0 : -2.0);
    }
    // Exactly coplanar rows now and then: c = 2a − b with small whole entries.
    Vec3 aa = a;
    Vec3 bb = b;
    if (trial % 97 == 0) {
      aa = {static_cast<double>(nudge(random)), 3, static_cast<double>(nudge(random))};
      bb = {1, static_cast<double>(nudge(random)), 5};
      c = {2 * aa.x - bb.x, 2 * aa.y - bb.y, 2 * aa.z - bb.z};
    }
    // Inside the band by the textbook bound of plain evaluation: |det| no
    // more than 8ε times the permanent.
    const double plain = aa.x * (bb.y * c.z - bb.z * c.y) - aa.y * (bb.x * c.z - bb.z * c.x) +
                         aa.z * (bb.x * c.y - bb.y * c.x);
    const double permanent = std::fabs(aa.x) * (std::fabs(bb.y * c.z) + std::fabs(bb.z * c.y)) +
                             std::fabs(aa.y) * (std::fabs(bb.x * c.z) + std::fabs(bb.z * c.x)) +
                             std::fabs(aa.z) * (std::fabs(bb.x * c.y) + std::fabs(bb.y * c.x));
    if (std::fabs(plain) <= 8 * std::numeric_limits<double>::epsilon() * permanent) ++uncertain;

    const PredicateSign expected = oracle::sign(aa, bb, c);
    if (expected == PredicateSign::zero) ++zeros;
    const auto got = exact().determinant_sign(aa, bb, c, 0.0);
    ASSERT_TRUE(got.has_value()) << "trial " << trial;
    ASSERT_EQ(*got, expected) << "trial " << trial << " a=(" << aa.x << "," << aa.y << "," << aa.z
                              << ") b=(" << bb.x << "," << bb.y << "," << bb.z << ") c=(" << c.x
                              << "," << c.y << "," << c.z << ")";
  }
  // The rows were built to fall in the band; most of them must.
  EXPECT_GT(uncertain, trials / 2);
  EXPECT_GT(zeros, trials / 200);
}

// Rows whose six products lie hundreds of binary orders apart: the largest
// products cancel exactly (a and b share their x : y ratio), so the sign is
// decided by products far below them, which the exact stage must not lose
// to the order in which it sums its terms.
TEST(Predicates, ExactKernelMatchesTheOracleWhenProductsHundredsOfOrdersApartCancel) {
  std::mt19937_64 random(90210);
  std::uniform_real_distribution<double> significand(0.5, 1.0);
  std::uniform_int_distribution<int> big(150, 400);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> permutation(0, 5);
  int positive = 0;
  int negative = 0;
  int zero = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const auto signed_value = [&](double v) { return coin(random) ? v : -v; };
    const int high = big(random);
    const int low = -big(random);
    const double m1 = signed_value(significand(random));
    const double m2 = signed_value(significand(random));
    const int shift = big(random) - 275;
    // a.x b.y − a.y b.x = 0 exactly, with products near 2^(2·high).
    Vec3 a{std::ldexp(m1, high), std::ldexp(m2, high), 0};
    Vec3 b{std::ldexp(m1, high + shift), std::ldexp(m2, high + shift), 0};
    // The z entries hundreds of orders below; sometimes in the exact ratio
    // that cancels the next level as well.
    a.z = std::ldexp(signed_value(significand(random)), low);
    b.z = trial % 5 == 0 ? std::ldexp(a.z, shift)
                         : std::ldexp(signed_value(significand(random)), low + shift);
    Vec3 c{signed_value(significand(random)), signed_value(significand(random)),
           std::ldexp(signed_value(significand(random)), high)};
    if (trial % 7 == 0) c.y = c.x * (m2 / m1);  // sometimes c nearly shares the ratio too
    // Any order of rows and columns: the predicate must not depend on it.
    Vec3 rows[3] = {a, b, c};
    const int p = permutation(random);
    std::swap(rows[0], rows[p % 3]);
    if (p >= 3) std::swap(rows[1], rows[2]);
    if (coin(random)) {
      for (Vec3& r : rows) std::swap(r.x, r.z);
    }
    const PredicateSign expected = oracle::sign(rows[0], rows[1], rows[2]);
    switch (expected) {
      case PredicateSign::positive:
        ++positive;
        break;
      case PredicateSign::negative:
        ++negative;
        break;
      case PredicateSign::zero:
        ++zero;
        break;
    }
    const auto got = exact().determinant_sign(rows[0], rows[1], rows[2], 0.0);
    ASSERT_TRUE(got.has_value()) << "trial " << trial;
    ASSERT_EQ(*got, expected) << "trial " << trial;
  }
  // Every answer occurs, so no constant answer passes.
  EXPECT_GT(positive, 1000);
  EXPECT_GT(negative, 1000);
  EXPECT_GT(zero, 1000);
}

}  // namespace
}  // namespace orvel::geometry
