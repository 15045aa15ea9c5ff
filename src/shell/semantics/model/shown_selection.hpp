#pragma once

// What the workstation marks as worked on, in the view, the tree and the
// focus, gathered once so every reader of a frame sees the same answer.

#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::shell {

struct ShownSelection {
  struct Mark {
    geometry::Vec3 position;  // on the stone before the transform
    std::string label;        // "Meet lost, 2 of 3"
    friend bool operator==(const Mark&, const Mark&) = default;
  };
  std::optional<base::DesignId> design;
  std::vector<base::TierId> tiers;
  std::vector<std::string> facets;  // facet id texts of the current design
  std::vector<std::string> marked;  // facet id texts of the drawn design
  bool selection_hidden = false;
  std::string focus;
  std::optional<domain::FacetSide> side;
  std::vector<Mark> lost_meets;
  friend bool operator==(const ShownSelection&, const ShownSelection&) = default;
};

}  // namespace orvel::shell
