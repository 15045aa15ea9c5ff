#pragma once

// Stone geometry: a stone's convex solid reconstructed from its facet
// planes under one named set of tolerances, the vectors and matrices of the
// stone's frame, the orientation predicate, the four standard views of a
// faceting diagram, what is said of a stone's size and proportions, and
// ordering by several keys within a tolerance.

#include "geometry/dimensions.hpp"
#include "geometry/mat3.hpp"
#include "geometry/order.hpp"
#include "geometry/predicates.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/solid.hpp"
#include "geometry/tolerance.hpp"
#include "geometry/vec3.hpp"
#include "geometry/vector_ops.hpp"
#include "geometry/views.hpp"
