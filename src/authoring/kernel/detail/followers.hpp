#pragma once

// Two questions about one tier of a design: how is it held in place, and
// which tiers move when it moves.

#include <cstdint>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

enum class ConstraintState : std::uint32_t {
  none = 0,       // not in the design, or no construction
  following = 1,  // its construction follows its points
  held = 2,       // its construction is held where it is
};

struct TierConstraint {
  ConstraintState state = ConstraintState::none;
  std::vector<domain::ConstructionPoint> points;  // the construction's points; none for state none
  // For a held tier only: its points are on the stone again, so it could
  // follow them once more.
  bool meets_on_stone = false;

  friend bool operator==(const TierConstraint&, const TierConstraint&) = default;
};

// How the first tier with this id is held, judged on the whole design with
// the default tolerances.
TierConstraint constraint(const domain::Design& design, const base::TierId& tier);

// The tiers whose following constructions lean on this tier, directly or
// through other followers, in design order. Held constructions neither
// follow nor pass the movement on, and the tier is never its own follower.
std::vector<base::TierId> followers(const domain::Design& design, const base::TierId& tier);

}  // namespace orvel::authoring
