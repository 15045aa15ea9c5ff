#pragma once
// Which tier of a design comes first: the one cut first. A design keeps its
// list of tiers in an order of its own (by their keys), so the first of
// that list is not the first the cutter meets.
#include "domain/domain.hpp"

namespace orvel::shell {

// The tier of the design's first cutting step that names one of its tiers;
// failing that (no cutting sequence), the first of its tiers; none for a
// design without tiers.
const domain::Tier* first_tier(const domain::Design& design);

}  // namespace orvel::shell
