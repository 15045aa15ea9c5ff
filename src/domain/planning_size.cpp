// The validity tests of the size a design is planned at.
#include "domain/planning_size.hpp"

#include <cmath>

namespace orvel::domain {

bool planning_width_valid(double width) noexcept { return std::isfinite(width) && width > 0.0; }

bool specific_gravity_valid(double specific_gravity) noexcept {
  return std::isfinite(specific_gravity) && specific_gravity > 1.0 && specific_gravity < 25.0;
}

}  // namespace orvel::domain
