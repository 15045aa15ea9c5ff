#pragma once

// The two adaptations among the transforms, as the transform entry runs
// them: the per-half maps of a tangent ratio, and the rounding of angles.

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/carry.hpp"
#include "authoring/transform/transform.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring::detail {

// Checks the ratios and gives each half its map about the level where it
// meets the girdle; girdle and temporary tiers get none.
base::Expected<TierMaps> tangent_maps(const domain::Design& design, const TangentRatio& request);

// Rounds the chosen mast angles and solves the dependants again; lists no
// facet again.
base::Expected<Transformed> round_angles(const domain::Design& design, const RoundAngles& request,
                                         const Tolerances& tolerances);

}  // namespace orvel::authoring::detail
