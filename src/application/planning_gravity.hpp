#pragma once

// The specific gravity a planned weight is worked out with: the one typed
// into the design's planning size, else the usual one of the design's named
// working material, else none. Made here once for the plan and for the
// command that turns a typed weight into a planning width.

#include <cstdint>
#include <optional>
#include <string>

#include "domain/model.hpp"

namespace orvel::application {

struct PlanningGravity {
  // Where the gravity comes from.
  static constexpr std::uint32_t typed = 0;          // the planning size states it
  static constexpr std::uint32_t from_material = 1;  // the working material's usual gravity
  static constexpr std::uint32_t none = 2;

  std::uint32_t source = none;
  std::optional<double> specific_gravity;
  std::string material;      // source 1: the material's catalog key
  std::string citation;      // source 1: the citation key of its gravity

  friend bool operator==(const PlanningGravity&, const PlanningGravity&) = default;
};

PlanningGravity planning_gravity(const domain::Design& design);

}  // namespace orvel::application
