#pragma once

// Settling what a transform leaves behind once its facets are listed again:
// carrying the constructions through the change and clearing rounding steps
// that no longer hold. Used by the transforms alone.

#include <functional>
#include <optional>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/transformed.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring::detail {

// The map that moved a tier, or none for a tier that stayed where it was.
using TierMaps = std::function<std::optional<DesignMap>(const domain::Tier&)>;

// Rewrites every construction's references to the facets' new places, moves
// fixed points with their tier's map, and solves again (nearest) or checks
// (between) each carried construction; one that no longer holds is removed
// and its tier listed in `detached`.
void carry(Transformed& result, IndexPolicy policy, const TierMaps& map_of,
           const Tolerances& tolerances);

// Clears the rounding step of every tier whose mast angle left it.
void unround_moved(Transformed& result);

}  // namespace orvel::authoring::detail
