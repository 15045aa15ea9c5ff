#pragma once

// Designs and their stones for the application tests.

#include <memory>

#include "application/stone_facts.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"

namespace orvel::application::testing {

// The design's reconstructed stone, or an empty pointer when it does not close.
std::shared_ptr<const geometry::Solid> solid_of(const domain::Design& design);

// The stone facts of the design on its own reconstructed stone.
StoneFacts facts_of(const domain::Design& design);

// A small round stone (test_support::round_design) with one more crown tier,
// "lost", cut before the others but lying wholly outside them.
domain::Design round_with_lost_tier();

// A face of the virtual blank: a preform tier on the temporary side.
domain::Tier blank_tier(std::string key, double angle_radians, double offset);

}  // namespace orvel::application::testing

namespace orvel::application::testing {

// The desktop's starter design, "Reference Cut": crown mains, girdle and
// pavilion mains at indexes 96, 24, 48 and 72, 4-fold with a mirror.
domain::Design starter_design();

// The first built-in library design (a classic round brilliant).
domain::Design library_round_brilliant();

}  // namespace orvel::application::testing
