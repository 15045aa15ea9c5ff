#pragma once

// Small readers of tiers and designs shared by plans, labels and the gate.

#include <string>

#include "domain/model.hpp"

namespace orvel::domain {

// True without a rounding step; false for a step that is not finite and
// above 0; otherwise the mast angle is a whole number of steps within 1e-6.
bool on_rounding_step(const Tier& tier) noexcept;

// The angle lies within `tolerance` of flat (0) or of upright (π/2) or beyond.
bool flat_or_upright(double angle, double tolerance) noexcept;

// The tier's name, or the name its design file gave it when that is empty.
std::string tier_label(const Tier& tier);

// The first heading when there is one and it is not empty, else the name.
std::string design_title(const Design& design);

}  // namespace orvel::domain
