#pragma once

// Live facet placement: the tier on the mast, the live stone it is placed
// on, the depths at which it reaches each meet, the locks that hold it to
// points of the stone, and what cutting it would do.

#include "authoring/live_facet/cut_outcome.hpp"
#include "authoring/live_facet/live_stone.hpp"
#include "authoring/live_facet/lock_placement.hpp"
#include "authoring/live_facet/mast.hpp"
#include "authoring/live_facet/meet_depths.hpp"
#include "authoring/meets/meets.hpp"
