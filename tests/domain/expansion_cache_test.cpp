// The shared expansion: one expansion per design state, never a stale one.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using orvel::test_support::design_of;
using orvel::test_support::orbit_tier;

Design two_tiers(std::uint32_t count, double angle) {
  return design_of("shared", {orbit_tier("mains", FacetSide::pavilion, angle, 1.5, 24, count, false),
                              orbit_tier("crown", FacetSide::crown, 0.6, 1.2, 0, 8, false)});
}

// Each change an expansion reads gives that state's own facets; going back
// to an earlier state (an undo) gives the earlier facets, not the latest.
TEST(Expanded, FollowsEveryStateAnExpansionReads) {
  const Design first = two_tiers(4, 0.72);
  Design angle = first;
  angle.tiers.front().generator.mast_angle_radians = 0.75;
  const Design count = two_tiers(8, 0.72);
  Design renamed = first;
  renamed.stable_key = "other";
  for (Tier& tier : renamed.tiers) tier.stable_key += "-x";
  Design moved_id = first;
  moved_id.id = base::DesignId::from_stable_name("test", "moved");
  Design named = first;
  named.tiers.back().generator.original_names = {"C1", "C2"};

  const std::initializer_list<const Design*> states{&first,    &angle, &count, &renamed,
                                                    &moved_id, &named, &first, &angle};
  for (const Design* design : states) {
    const std::shared_ptr<const Expansion> shared = expanded(*design);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(*shared, expand_facets(*design));
  }
}

// Equal states share one expansion; a copy equal in every part also does.
TEST(Expanded, SharesOneExpansionPerState) {
  const Design design = two_tiers(4, 0.7);
  const std::shared_ptr<const Expansion> a = expanded(design);
  const Design copy = design;
  EXPECT_EQ(expanded(copy).get(), a.get());
  Design other = design;
  other.tiers.front().generator.offset = 1.6;
  EXPECT_NE(expanded(other).get(), a.get());
}

}  // namespace
}  // namespace orvel::domain
