// How a tier is held in place and which tiers follow it.
#include "authoring/kernel/detail/followers.hpp"

#include <algorithm>
#include <set>

#include "authoring/kernel/detail/construction_solving.hpp"
#include "authoring/kernel/detail/facet_planes.hpp"
#include "authoring/kernel/detail/tolerances.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

TierConstraint constraint(const domain::Design& design, const base::TierId& tier_id) {
  const auto found = std::find_if(design.tiers.begin(), design.tiers.end(),
                                  [&](const domain::Tier& tier) { return tier.id == tier_id; });
  if (found == design.tiers.end() || !found->generator.construction) return {};
  const domain::Construction& construction = *found->generator.construction;

  TierConstraint result;
  result.points = construction.points;
  if (domain::follows_points(construction)) {
    result.state = ConstraintState::following;
    return result;
  }
  result.state = ConstraintState::held;
  result.meets_on_stone =
      meets_on_stone(FacetPlanes(design), *found, construction, Tolerances{}, {});
  return result;
}

std::vector<base::TierId> followers(const domain::Design& design, const base::TierId& tier_id) {
  std::set<base::TierId> following;
  // Passes in design order until one adds nothing: a tier early in the
  // design may lean on a follower found late in an earlier pass.
  bool added = true;
  while (added) {
    added = false;
    for (const domain::Tier& tier : design.tiers) {
      if (!tier.generator.construction || !domain::follows_points(*tier.generator.construction) ||
          tier.id == tier_id || following.contains(tier.id)) {
        continue;
      }
      for (const base::TierId& referred : domain::referenced_tiers(*tier.generator.construction)) {
        if (referred == tier_id || following.contains(referred)) {
          following.insert(tier.id);
          added = true;
          break;
        }
      }
    }
  }
  std::vector<base::TierId> result;
  for (const domain::Tier& tier : design.tiers) {
    if (following.contains(tier.id)) result.push_back(tier.id);
  }
  return result;
}

}  // namespace orvel::authoring
