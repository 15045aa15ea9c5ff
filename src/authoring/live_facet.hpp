#pragma once

// Live facet placement: the tier on the mast, the live stone it is placed
// on, the depths at which it reaches each meet, the locks that hold it to
// points of the stone, and what cutting it would do.

#include "authoring/cut_outcome.hpp"
#include "authoring/live_stone.hpp"
#include "authoring/lock_placement.hpp"
#include "authoring/mast.hpp"
#include "authoring/meet_depths.hpp"
#include "authoring/meets.hpp"
