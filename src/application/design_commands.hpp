#pragma once

// The requests that bring designs into the Work and take them out again:
// a new design cut from a rectangular starting block, the rename of a copy
// and the removal of a design.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/id.hpp"

namespace orvel::application {

// A new design whose four preform tiers are the six faces of a block
// centred on the origin.
struct NewDesign {
  std::string key;   // the design's stable key, used as given; required
  std::string name;
  std::uint32_t gear = 96;  // of the design and its tiers; a multiple of 4
  std::array<double, 3> block{};  // extents along x, y and z, millimetres
  std::optional<double> designed_refractive_index;

  friend bool operator==(const NewDesign&, const NewDesign&) = default;
};

struct RenameDesign {
  base::DesignId design{};
  std::string name;  // as typed

  friend bool operator==(const RenameDesign&, const RenameDesign&) = default;
};

struct RemoveDesign {
  base::DesignId design{};

  friend bool operator==(const RemoveDesign&, const RemoveDesign&) = default;
};

}  // namespace orvel::application
