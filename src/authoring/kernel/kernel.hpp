#pragma once

// The construction kernel: solves the plane of every tier placed through
// meet, between and fixed points, carries a solution back into its tier,
// re-solves the tiers that depend on a changed tier in construction order,
// and answers how a tier is held and which tiers follow it. Every operation
// is a function over the values it is given; nothing is kept between calls.

#include "authoring/kernel/detail/apply_solution.hpp"
#include "authoring/kernel/detail/construction_solving.hpp"
#include "authoring/kernel/detail/facet_copies.hpp"
#include "authoring/kernel/detail/facet_planes.hpp"
#include "authoring/kernel/detail/followers.hpp"
#include "authoring/kernel/detail/kernel_diagnostics.hpp"
#include "authoring/kernel/detail/resolve.hpp"
#include "authoring/kernel/detail/tolerances.hpp"
#include "authoring/kernel/detail/vector_math.hpp"
