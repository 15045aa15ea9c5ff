#pragma once

// The kernel's formulas are written in the stone frame's vector arithmetic,
// which fixes every rounding (see geometry/vector_ops.hpp).

#include "geometry/geometry.hpp"

namespace orvel::authoring {

using geometry::cross;
using geometry::dot;
using geometry::length;
using geometry::subtract;

}  // namespace orvel::authoring
