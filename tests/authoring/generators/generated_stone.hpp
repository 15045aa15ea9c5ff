#pragma once

// What every generated design must be: through the gate, closed, with the
// faces it should show, and symmetric under its fold and its mirror.

#include <cstdint>
#include <optional>
#include <string>

#include "domain/model.hpp"

namespace orvel::authoring::generated_stone {

// Empty when the design is sound and shows `faces` faces; otherwise what is
// wrong with it.
std::string faults(const domain::Design& design, std::uint32_t fold, std::size_t faces);

// How many faces the closed solid shows; none when it does not close.
std::optional<std::size_t> shown_faces(const domain::Design& design);

// How many facets the tiers lay.
std::size_t laid_facets(const domain::Design& design);

}  // namespace orvel::authoring::generated_stone
