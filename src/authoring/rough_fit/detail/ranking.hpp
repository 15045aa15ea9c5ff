#pragma once

// The score that ranks library cuts for a rough, and the order it gives.

#include <cstddef>
#include <span>
#include <vector>

namespace orvel::authoring::detail {

// Yield against the heaviest fitted stone blended with the optics, less a
// penalty for heavy leakage; in [0, 1].
double rough_cut_score(double stone_carats, double heaviest_carats, double cos_brightness,
                       double leakage, double fire);

// Positions best first: higher score first; scores within 1e-9 of each
// other count as equal, and then the heavier stone comes first. That rule
// is no strict weak order (closeness does not carry over: a ~ b and b ~ c
// without a ~ c), so sorting by it directly is undefined. The order is made
// by a total order (score, then carats, then position) and then settled
// between neighbours whose scores tie within 1e-9, heavier first. Where the
// rule itself is consistent the result is the one it gives.
std::vector<std::size_t> rough_cut_order(std::span<const double> scores,
                                         std::span<const double> carats);

}  // namespace orvel::authoring::detail
