// The orientation predicate: a guarded fast sign, then the exact adaptive one.
#include "geometry/predicates.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include "base/stable.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::geometry {

namespace {

constexpr std::string_view guarded_name = "guarded-scalar-long-double-v1";
constexpr std::string_view guarded_source = "src/geometry/src/predicates";
constexpr std::string_view exact_name = "shewchuk-orient3d-adaptive-1996-05-18";
constexpr std::string_view exact_source_name = "shewchuk-predicates-1996-05-18";

// The exact kernel's source label: the method's name, an at sign and a
// SHA-256. The published source text is not part of this project, so the
// digits are those of the method's name; nothing compares them.
const std::string& exact_source_label() {
  static const std::string label =
      std::string(exact_source_name) + "@" + base::sha256(exact_source_name);
  return label;
}

base::Diagnostic predicate_failure(base::Code code, std::string_view backend,
                                   std::string_view source) {
  base::Diagnostic diagnostic = base::raised("geometry", backend, code);
  diagnostic.parameters = {{"backend", std::string(backend)}, {"source", std::string(source)}};
  return diagnostic;
}

PredicateSign sign_of(double value) {
  if (value > 0.0) return PredicateSign::positive;
  if (value < 0.0) return PredicateSign::negative;
  return PredicateSign::zero;
}

// ---------------------------------------------------------------------------
// Exact adaptive orientation by floating-point expansion arithmetic.
//
// A value is held exactly as an expansion: a sum of doubles whose nonzero
// components do not overlap bit for bit, kept in order of increasing
// magnitude. Sums and products of doubles are made exact by recovering their
// rounding errors (the error of a rounded sum or product is itself a double).
// The determinant is first estimated in plain arithmetic; only when the
// estimate lies within its proven error bound is it recomputed exactly.

// Machine constants found by probing the arithmetic itself: epsilon is the
// largest power of two with 1 + epsilon rounding to 1, and the splitter cuts a
// double into two halves of at most 26 significant bits each.
struct ExactConstants {
  double epsilon = 0.0;
  double splitter = 0.0;
  // The plain estimate of the determinant is certain to carry the right sign
  // when its magnitude exceeds this factor times the permanent.
  double estimate_bound = 0.0;
};

ExactConstants exact_constants;
std::once_flag exact_constants_once;

void probe_exact_constants() {
  double epsilon = 1.0;
  double splitter = 1.0;
  bool double_splitter = true;
  double sum = 1.0;
  double previous = 0.0;
  do {
    previous = sum;
    epsilon *= 0.5;
    if (double_splitter) splitter *= 2.0;
    double_splitter = !double_splitter;
    sum = 1.0 + epsilon;
  } while (sum != 1.0 && sum != previous);
  exact_constants.epsilon = epsilon;
  exact_constants.splitter = splitter + 1.0;
  exact_constants.estimate_bound = (7.0 + 56.0 * epsilon) * epsilon;
}

const ExactConstants& constants() {
  std::call_once(exact_constants_once, probe_exact_constants);
  return exact_constants;
}

// x + y equals a + b exactly, x being the rounded sum.
void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  const double b_virtual = x - a;
  const double a_virtual = x - b_virtual;
  const double b_round = b - b_virtual;
  const double a_round = a - a_virtual;
  y = a_round + b_round;
}

// a = high + low, each half with at most 26 significant bits, so the product
// of two halves is exact.
void split(double a, double splitter, double& high, double& low) {
  const double c = splitter * a;
  const double big = c - a;
  high = c - big;
  low = a - high;
}

// x + y equals a · b exactly, x being the rounded product.
void two_product(double a, double b, double splitter, double& x, double& y) {
  x = a * b;
  double a_high = 0.0;
  double a_low = 0.0;
  double b_high = 0.0;
  double b_low = 0.0;
  split(a, splitter, a_high, a_low);
  split(b, splitter, b_high, b_low);
  const double error1 = x - a_high * b_high;
  const double error2 = error1 - a_low * b_high;
  const double error3 = error2 - a_high * b_low;
  y = a_low * b_low - error3;
}

// At most 24 components arise below (six products of 4); 32 leaves room.
struct ExactValue {
  std::array<double, 32> component{};
  std::size_t size = 0;
};

// e + b, exactly. Zero components are dropped, so an empty value is zero.
ExactValue grow(const ExactValue& e, double b) {
  ExactValue h;
  double q = b;
  for (std::size_t i = 0; i < e.size; ++i) {
    double sum = 0.0;
    double error = 0.0;
    two_sum(q, e.component[i], sum, error);
    if (error != 0.0) h.component[h.size++] = error;
    q = sum;
  }
  if (q != 0.0) h.component[h.size++] = q;
  return h;
}

ExactValue scale(const ExactValue& e, double b, double splitter) {
  ExactValue h;
  for (std::size_t i = 0; i < e.size; ++i) {
    double product = 0.0;
    double error = 0.0;
    two_product(e.component[i], b, splitter, product, error);
    h = grow(h, error);
    h = grow(h, product);
  }
  return h;
}

// One of the six products of the determinant, x · y · z with its sign, held
// as the exact product of the three significands (each in [0.5, 1), so
// nothing overflows or underflows) times two to the power `exponent`. The
// value is below 2^exponent in magnitude and a whole multiple of
// 2^(exponent − 159).
struct ExactTerm {
  ExactValue significand;
  int exponent = 0;
};

ExactTerm product_term(double x, double y, double z, bool negative, double splitter) {
  ExactTerm term;
  int ex = 0;
  int ey = 0;
  int ez = 0;
  const double mx = std::frexp(x, &ex);
  const double my = std::frexp(y, &ey);
  const double mz = std::frexp(z, &ez);
  double xy = 0.0;
  double xy_error = 0.0;
  two_product(mx, my, splitter, xy, xy_error);
  ExactValue value;
  value = grow(value, xy_error);
  value = grow(value, xy);
  term.significand = scale(value, negative ? -mz : mz, splitter);
  term.exponent = ex + ey + ez;
  return term;
}

// Terms whose exponents lie within this of the next larger one are summed
// together. Five such steps span at most 825 binary places, so with the 159
// places of a significand product every component stays a normal double;
// and a nonzero sum of a group (at least 2^(smallest exponent − 159)) then
// outweighs all smaller terms together (below 5 · 2^(smallest exponent −
// 166)), so the first group that does not cancel decides the sign.
constexpr int term_gap = 165;

// The exact sign of det[a; b; c] as −1, 0 or +1, for any finite rows: the
// six products are summed exactly, each at its own power of two.
double exact_determinant_sign(const Vec3& a, const Vec3& b, const Vec3& c, double splitter) {
  struct Factor {
    double x, y, z;
    bool negative;
  };
  const Factor factors[6] = {
      {a.x, b.y, c.z, false}, {a.x, b.z, c.y, true},  {a.y, b.x, c.z, true},
      {a.y, b.z, c.x, false}, {a.z, b.x, c.y, false}, {a.z, b.y, c.x, true},
  };
  std::array<ExactTerm, 6> terms;
  std::size_t count = 0;
  for (const Factor& f : factors) {
    if (f.x == 0.0 || f.y == 0.0 || f.z == 0.0) continue;
    terms[count++] = product_term(f.x, f.y, f.z, f.negative, splitter);
  }
  // Largest exponent first; the order among equal exponents does not
  // matter, every sum below being exact.
  std::array<std::size_t, 6> order{};
  for (std::size_t t = 0; t < count; ++t) {
    std::size_t at = t;
    while (at > 0 && terms[order[at - 1]].exponent < terms[t].exponent) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = t;
  }
  std::size_t first = 0;
  while (first < count) {
    const int top = terms[order[first]].exponent;
    std::size_t last = first + 1;
    while (last < count &&
           terms[order[last - 1]].exponent - terms[order[last]].exponent <= term_gap) {
      ++last;
    }
    ExactValue total;
    for (std::size_t t = first; t < last; ++t) {
      const ExactTerm& term = terms[order[t]];
      for (std::size_t i = 0; i < term.significand.size; ++i) {
        total = grow(total, std::scalbn(term.significand.component[i], term.exponent - top));
      }
    }
    // The largest component of a non-overlapping expansion outweighs all
    // the others together, so it carries the sign of the whole.
    if (total.size > 0) return total.component[total.size - 1] > 0.0 ? 1.0 : -1.0;
    first = last;
  }
  return 0.0;
}

// The row divided by the power of two that brings its largest entry into
// [1, 2); false when that would round away some small entry.
bool unit_scaled(const Vec3& row, Vec3& scaled) {
  const double largest = std::fmax(std::fabs(row.x), std::fmax(std::fabs(row.y), std::fabs(row.z)));
  scaled = row;
  if (largest == 0.0) return true;
  const int exponent = std::ilogb(largest);
  scaled = {std::scalbn(row.x, -exponent), std::scalbn(row.y, -exponent),
            std::scalbn(row.z, -exponent)};
  return std::scalbn(scaled.x, exponent) == row.x && std::scalbn(scaled.y, exponent) == row.y &&
         std::scalbn(scaled.z, exponent) == row.z;
}

// A value with the sign of det[a − d; b − d; c − d] for d at the origin,
// which is det[a; b; c]. With the fourth point at the origin the coordinate
// differences are exact, so the exact stage needs no difference tails.
double orient3d_at_origin(Vec3 a, Vec3 b, Vec3 c) {
  const ExactConstants& k = constants();
  // Scaling a row by a power of two keeps the determinant's sign. With every
  // entry at most 2 no product overflows, and once the permanent is well
  // clear of the underflow range, what underflow loses (below 2^-1060) is
  // far inside the added margin of the estimate's error bound.
  Vec3 sa;
  Vec3 sb;
  Vec3 sc;
  if (unit_scaled(a, sa) && unit_scaled(b, sb) && unit_scaled(c, sc)) {
    const double bx_cy = sb.x * sc.y;
    const double cx_by = sc.x * sb.y;
    const double cx_ay = sc.x * sa.y;
    const double ax_cy = sa.x * sc.y;
    const double ax_by = sa.x * sb.y;
    const double bx_ay = sb.x * sa.y;
    const double estimate =
        sa.z * (bx_cy - cx_by) + sb.z * (cx_ay - ax_cy) + sc.z * (ax_by - bx_ay);
    const double permanent = (std::fabs(bx_cy) + std::fabs(cx_by)) * std::fabs(sa.z) +
                             (std::fabs(cx_ay) + std::fabs(ax_cy)) * std::fabs(sb.z) +
                             (std::fabs(ax_by) + std::fabs(bx_ay)) * std::fabs(sc.z);
    const double bound = k.estimate_bound * permanent + 0x1p-1000;
    if (permanent >= 0x1p-900 && (estimate > bound || -estimate > bound)) return estimate;
  }
  return exact_determinant_sign(a, b, c, k.splitter);
}

class ShewchukPredicates final : public PredicateKernel {
 public:
  base::Expected<PredicateSign> determinant_sign(Vec3 a, Vec3 b, Vec3 c,
                                                 double /*tolerance*/) const override {
    if (!finite(a) || !finite(b) || !finite(c)) {
      return base::failure<PredicateSign>(
          predicate_failure("non_finite_predicate_input", exact_name, exact_source_label()));
    }
    const double value = orient3d_at_origin(a, b, c);
    if (!std::isfinite(value)) {
      return base::failure<PredicateSign>(
          predicate_failure("predicate_evaluation_failed", exact_name, exact_source_label()));
    }
    return sign_of(value);
  }
  std::string_view backend_name() const override { return exact_name; }
  bool adaptive_exact() const override { return true; }
};

}  // namespace

base::Expected<PredicateSign> GuardedScalarPredicates::determinant_sign(Vec3 a, Vec3 b, Vec3 c,
                                                                        double tolerance) const {
  // Evaluated in double: the result must not depend on how wide the
  // platform's extended type happens to be.
  const double t1 = a.x * (b.y * c.z - b.z * c.y);
  const double t2 = a.y * (b.x * c.z - b.z * c.x);
  const double t3 = a.z * (b.x * c.y - b.y * c.x);
  const double det = t3 + (t1 - t2);
  if (!std::isfinite(det) || std::fabs(det) <= tolerance) {
    return base::failure<PredicateSign>(
        predicate_failure("ambiguous_predicate", guarded_name, guarded_source));
  }
  return det > 0.0 ? PredicateSign::positive : PredicateSign::negative;
}

std::string_view GuardedScalarPredicates::backend_name() const { return guarded_name; }

bool GuardedScalarPredicates::adaptive_exact() const { return false; }

const PredicateKernel* default_predicates() noexcept {
  static const ShewchukPredicates kernel;
  return &kernel;
}

bool shewchuk_backend_available() noexcept { return true; }

}  // namespace orvel::geometry
