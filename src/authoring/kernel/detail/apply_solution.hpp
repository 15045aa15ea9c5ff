#pragma once

// Carrying a solution back into a tier's stored form (mast angle, offset and
// a listing of notches with fractions) without changing which notches the
// tier is cut on: a solved azimuth may turn the tier by at most half a notch.

#include "authoring/kernel/detail/construction_solving.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

// Writes the solution into the tier: the turn that brings the nearest of its
// facets (turned or mirrored) onto a solved azimuth, the solved angle, the
// depth, and a non-zero branch into its construction. Refused with
// "construction_changes_index" when that takes more than half a notch or the
// tier refuses the turn; the tier is then left exactly as it was.
base::Expected<void> apply(domain::Tier& tier, const Solution& solution);

}  // namespace orvel::authoring
