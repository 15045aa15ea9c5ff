#pragma once

// A Project as the history keeps it: immutable, reference-counted pieces, so
// that the states of many steps share every design (and the rest of the
// Project) that a step left as it was. A step then costs memory in
// proportion to what it changed, not to the size of the Work.

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "project/project.hpp"

namespace orvel::application::detail {

struct SharedProject {
  // The Project without its designs and with revision 0.
  std::shared_ptr<const project::Project> frame;
  std::vector<std::shared_ptr<const domain::Design>> designs;
  std::uint64_t revision = 0;
};

// The shared form of `project`, taking over the pieces of `like` that equal
// the project's own. `project` is left exactly as it was on return (it is
// taken by reference only to compare without copying).
SharedProject share(project::Project& project, const SharedProject* like);

// The plain Project the shared form stands for.
project::Project materialize(const SharedProject& shared);

// The shared form of a solid, taking over `like` when it is equal.
std::shared_ptr<const geometry::Solid> share(const std::optional<geometry::Solid>& solid,
                                             const std::shared_ptr<const geometry::Solid>& like);

}  // namespace orvel::application::detail
