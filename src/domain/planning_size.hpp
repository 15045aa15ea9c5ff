#pragma once

// The two validity tests of the physical size a design is planned at.

namespace orvel::domain {

// Finite and above 0 (millimetres).
bool planning_width_valid(double width) noexcept;

// Finite and strictly between 1 and 25.
bool specific_gravity_valid(double specific_gravity) noexcept;

}  // namespace orvel::domain
