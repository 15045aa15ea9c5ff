#pragma once

// What every generated design must be: through the gate, closed, with the
// faces it should show, and symmetric under its fold and its mirror; and the
// small readings of a generated design the generator tests share.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring::generated_stone {

// Empty when the design is sound and shows `faces` faces; otherwise what is
// wrong with it.
std::string faults(const domain::Design& design, std::uint32_t fold, std::size_t faces);

// How many faces the closed solid shows; none when it does not close.
std::optional<std::size_t> shown_faces(const domain::Design& design);

// How many facets the tiers lay.
std::size_t laid_facets(const domain::Design& design);

// The generated design, or an empty one after failing the test with the
// code of the refusal.
domain::Design accepted(base::Expected<domain::Design> design);

// The tiers in cutting order.
std::vector<const domain::Tier*> in_cutting_order(const domain::Design& design);

// The request with every proportion the generators share put below its range,
// where each generator must fall back to its lowest.
template <class Request>
Request below_every_range(Request spec) {
  spec.length_to_width = 0.0;
  spec.corner_bevel = 0.0;
  spec.outline_bow = -1.0;
  spec.pavilion_angle_degrees = 0.0;
  spec.crown_angle_degrees = 0.0;
  spec.girdle_percent = 0.0;
  spec.table_percent = 0.0;
  return spec;
}

// The request with every proportion the generators share put above its range,
// where each generator must hold to its highest.
template <class Request>
Request above_every_range(Request spec) {
  spec.length_to_width = 10.0;
  spec.corner_bevel = 1.0;
  spec.outline_bow = 1.0;
  spec.pavilion_angle_degrees = 90.0;
  spec.crown_angle_degrees = 90.0;
  spec.girdle_percent = 50.0;
  spec.table_percent = 100.0;
  return spec;
}

}  // namespace orvel::authoring::generated_stone
