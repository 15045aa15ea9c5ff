#pragma once

// Degrees and radians. Designs store radians; people and file formats
// speak degrees. Each conversion is one product and one quotient, in this
// order, wherever it is made, so that the same angle always converts to the
// same bits.

#include <numbers>

namespace orvel::base {

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace orvel::base
