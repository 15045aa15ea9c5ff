// The one rule by which the construction kernel wraps an angle.
#include "authoring/kernel/detail/tolerances.hpp"

#include <cmath>

namespace orvel::authoring {

double wrap_angle(double angle) noexcept {
  double wrapped = std::remainder(angle, two_pi);
  if (wrapped <= -pi) wrapped += two_pi;
  return wrapped;
}

}  // namespace orvel::authoring
