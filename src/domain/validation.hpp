#pragma once

// The one gate every design passes before it is stored, shown, measured or
// cut. It runs every check, collects every finding, and hands the design back
// in canonical form only when nothing is wrong with it.

#include <vector>

#include "base/base.hpp"
#include "domain/model.hpp"

namespace orvel::domain {

// The design in canonical form (meet references made canonical and sorted,
// an empty RI range dropped, tiers sorted by stable key, then id), or every
// finding in canonical order. A design that passes always expands.
base::Expected<Design> canonicalize_design(Design design);

// The findings about one tier's construction (none when it has none), each
// code at most once. Meet references are compared as they stand, so pass a
// design whose references are already canonical.
std::vector<base::Diagnostic> validate_construction(const Design& design, const Tier& tier);

}  // namespace orvel::domain
