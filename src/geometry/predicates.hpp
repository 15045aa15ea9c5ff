#pragma once

// The orientation predicate: the sign of the determinant of three vectors,
// det[a; b; c] = a · (b × c). The reconstruction asks it whether three facet
// planes meet in a single point. Two kernels answer: a guarded scalar one that
// refuses near-zero determinants, and the exact adaptive one that answers for
// every finite input and is the process-wide default. Each kernel names itself;
// that name is recorded in every reconstruction and predicate finding.

#include <cstdint>
#include <string_view>

#include "base/diagnostic.hpp"
#include "geometry/vec3.hpp"

namespace orvel::geometry {

enum class PredicateSign : std::int32_t {
  negative = -1,
  zero = 0,
  positive = 1,
};

// A kernel keeps no state between calls; every operation is const and may be
// called from any thread at once.
class PredicateKernel {
 public:
  virtual ~PredicateKernel() = default;

  // The sign of a · (b × c), or one error finding when the kernel cannot
  // answer. `tolerance` is read only by kernels that refuse near-zero values.
  virtual base::Expected<PredicateSign> determinant_sign(Vec3 a, Vec3 b, Vec3 c,
                                                         double tolerance) const = 0;
  virtual std::string_view backend_name() const = 0;
  // Whether the answer is exact for every finite input.
  virtual bool adaptive_exact() const = 0;

 protected:
  PredicateKernel() = default;
  PredicateKernel(const PredicateKernel&) = default;
  PredicateKernel& operator=(const PredicateKernel&) = default;
};

// Plain double evaluation that refuses ("ambiguous_predicate") a determinant
// that is not finite or whose magnitude is at most the tolerance; it never
// answers zero.
class GuardedScalarPredicates final : public PredicateKernel {
 public:
  base::Expected<PredicateSign> determinant_sign(Vec3 a, Vec3 b, Vec3 c,
                                                 double tolerance) const override;
  std::string_view backend_name() const override;
  bool adaptive_exact() const override;
};

// The single exact kernel, a constant object that lives for the whole run.
// Never null.
const PredicateKernel* default_predicates() noexcept;

// The exact kernel is always built in.
bool shewchuk_backend_available() noexcept;

}  // namespace orvel::geometry
