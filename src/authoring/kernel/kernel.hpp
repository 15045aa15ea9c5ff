#pragma once

// The construction kernel: solves the plane of every tier placed through
// meet, between and fixed points, carries a solution back into its tier,
// re-solves the tiers that depend on a changed tier in construction order,
// and answers how a tier is held and which tiers follow it. Every operation
// is a function over the values it is given; nothing is kept between calls.

#include "authoring/kernel/apply_solution.hpp"
#include "authoring/kernel/construction_solving.hpp"
#include "authoring/kernel/facet_copies.hpp"
#include "authoring/kernel/facet_planes.hpp"
#include "authoring/kernel/followers.hpp"
#include "authoring/kernel/resolve.hpp"
#include "authoring/kernel/tolerances.hpp"
