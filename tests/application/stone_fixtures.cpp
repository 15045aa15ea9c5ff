#include "application/stone_fixtures.hpp"

#include <utility>

#include "geometry/reconstruction.hpp"
#include "support/design_builder.hpp"

namespace orvel::application::testing {

std::shared_ptr<const geometry::Solid> solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) return nullptr;
  return std::make_shared<const geometry::Solid>(std::move(*rebuilt.reconstruction.solid));
}

StoneFacts facts_of(const domain::Design& design) {
  return stone_facts(design, solid_of(design));
}

domain::Design round_with_lost_tier() {
  domain::Design design = test_support::round_design();
  domain::Tier lost = test_support::orbit_tier("lost", domain::FacetSide::crown,
                                               test_support::degrees(20.0), 5.0, 6, 8);
  domain::CuttingSequenceEntry entry;
  entry.id = test_support::entry_id_for("lost");
  entry.tier_id = lost.id;
  design.tiers.insert(design.tiers.begin() + 1, std::move(lost));
  design.cutting_sequence.entries.insert(design.cutting_sequence.entries.begin() + 1,
                                         std::move(entry));
  return design;
}

domain::Tier blank_tier(std::string key, double angle_radians, double offset) {
  domain::Tier tier = test_support::orbit_tier(std::move(key), domain::FacetSide::temporary,
                                               angle_radians, offset, 96, 8);
  tier.kind = domain::TierKind::preform;
  return tier;
}

}  // namespace orvel::application::testing
