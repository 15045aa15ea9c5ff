#pragma once

// Live facet placement: the tier on the mast, the live stone it is placed
// on, the depths at which it reaches each meet, the locks that hold it to
// points of the stone and the references to those points, and what
// cutting it would do.

#include "authoring/live_facet/detail/cut_outcome.hpp"
#include "authoring/live_facet/detail/live_stone.hpp"
#include "authoring/live_facet/detail/lock_placement.hpp"
#include "authoring/live_facet/detail/mast.hpp"
#include "authoring/live_facet/detail/meet_depths.hpp"
#include "authoring/live_facet/detail/point_refs.hpp"
#include "authoring/meets/meets.hpp"
