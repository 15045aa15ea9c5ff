// Small readers of tiers and designs shared by plans, labels and the gate.
#include "domain/readers.hpp"

#include <cmath>
#include <numbers>

namespace orvel::domain {

bool on_rounding_step(const Tier& tier) noexcept {
  const std::optional<double>& step = tier.generator.angle_rounding_step_radians;
  if (!step) return true;
  if (!(std::isfinite(*step) && *step > 0.0)) return false;
  // An angle of 0.755 on a step of 0.01 gives x near 75.5, half a step from the nearest whole
  // number, so it fails; 0.75 gives about 75 and passes. The tolerance counts in steps, not
  // radians.
  const double x = tier.generator.mast_angle_radians / *step;
  return std::fabs(x - std::round(x)) <= 1e-6;
}

bool flat_or_upright(double angle, double tolerance) noexcept {
  // Both bounds are inclusive, and a NaN angle fails both comparisons and gives false.
  return angle >= std::numbers::pi / 2 - tolerance || angle <= tolerance;
}

std::string tier_label(const Tier& tier) {
  return tier.name.empty() ? tier.original_name : tier.name;
}

std::string design_title(const Design& design) {
  if (!design.headings.empty() && !design.headings.front().empty()) return design.headings.front();
  return design.name;
}

}  // namespace orvel::domain
