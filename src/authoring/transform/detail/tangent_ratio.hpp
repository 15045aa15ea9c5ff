#pragma once

// The arithmetic around the tangent ratio: the ratio that brings a
// reference tier to a wanted angle, the angle a ratio gives a tier, and the
// tier of a half that serves as reference when the user names none. The
// ratio itself and the rounding of angles are applied by `transform`.

#include <optional>

#include "authoring/transform/detail/transformed.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

struct HalfRatio {
  double ratio = 1.0;  // tan(wanted angle) / tan(the tier's angle)

  friend bool operator==(const HalfRatio&, const HalfRatio&) = default;
};

// The ratio that brings the tier to `angle` (radians, strictly between 0
// and π/2). Refuses a tier that cannot serve as reference
// ("tangent_reference_flat") and an angle out of range
// ("tangent_ratio_invalid").
base::Expected<HalfRatio> half_ratio(const domain::Tier& tier, double angle);

// The angle the ratio gives the tier: atan(tan(angle) × ratio). Refuses as
// `half_ratio` does, and a ratio that is not above 0 and finite.
base::Expected<double> ratio_angle(const domain::Tier& tier, double ratio);

// The crown tier with the largest face seen from above, or the pavilion
// tier with the smallest angle; none for `whole` or when no face counts.
std::optional<base::TierId> default_reference(const domain::Design& design,
                                              const geometry::Solid& solid, DesignHalf half);

}  // namespace orvel::authoring
