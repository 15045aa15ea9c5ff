// Tests of the depths at which a moving facet reaches each meet.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/live_facet/live_facet.hpp"

namespace orvel::authoring {
namespace {

using authoring::CopyNormal;
using authoring::MeetDepths;
using authoring::MeetTarget;
using authoring::StoneMeet;

constexpr double kTolerance = 1e-8;

StoneMeet meet_at(std::uint64_t place, geometry::Vec3 position,
                  std::vector<std::string> facets = {}) {
  StoneMeet meet;
  meet.vertex = place;
  meet.position = position;
  meet.facets = std::move(facets);
  meet.symmetry_class = place;
  return meet;
}

// Two copies of a facet facing +x (copy 96) and −x (copy 48).
const std::vector<CopyNormal> kTwoCopies{{96, {1, 0, 0}}, {48, {-1, 0, 0}}};

TEST(MeetDepths, WithoutCopiesNothingIsReached) {
  const MeetDepths depths({meet_at(0, {1, 0, 0}), meet_at(1, {0, 1, 0})}, {}, kTolerance);
  EXPECT_EQ(depths.depth_of(0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(depths.copies(1).empty());
  EXPECT_EQ(depths.base(), 0u);
  EXPECT_TRUE(depths.targets(0.0).empty());
  EXPECT_FALSE(depths.removes_material(-1e300));
  EXPECT_FALSE(depths.next(0.0, true));
  EXPECT_FALSE(depths.next(0.0, false));
}

TEST(MeetDepths, WithoutMeetsTouchIsZero) {
  const MeetDepths depths({}, kTwoCopies, kTolerance);
  EXPECT_EQ(depths.touch(), 0.0);
  EXPECT_EQ(depths.base(), 96u);
  EXPECT_TRUE(depths.targets(0.0).empty());
  EXPECT_FALSE(depths.removes_material(0.0));
  EXPECT_TRUE(depths.removes_material(-0.5));  // the missing meets count as depth 0
  EXPECT_THROW((void)depths.depth_of(0), std::out_of_range);
}

TEST(MeetDepths, DepthIsTheHighestCopyAndEveryCopyWithinToleranceReaches) {
  const std::vector<StoneMeet> meets{meet_at(0, {0.5, 0, 0}), meet_at(1, {1e-9, 0, 0}),
                                     meet_at(2, {-0.3, 0, 0})};
  const MeetDepths depths(meets, kTwoCopies, kTolerance);
  EXPECT_EQ(depths.depth_of(0), 0.5);
  EXPECT_EQ(depths.copies(0), (std::vector<std::uint32_t>{96}));
  // On the axis within the tolerance: both copies reach it.
  EXPECT_EQ(depths.copies(1), (std::vector<std::uint32_t>{96, 48}));
  EXPECT_TRUE(depths.on(1, 48));
  EXPECT_FALSE(depths.on(0, 48));
  EXPECT_EQ(depths.depth_of(2), 0.3);
  EXPECT_EQ(depths.copies(2), (std::vector<std::uint32_t>{48}));
  EXPECT_EQ(depths.touch(), 0.5);
  EXPECT_TRUE(depths.removes_material(0.4));
  EXPECT_FALSE(depths.removes_material(0.5 - 0.5 * kTolerance));

  EXPECT_EQ(depths.targets(1e-9), (std::vector<MeetTarget>{{1, 96}, {1, 48}}));
  EXPECT_THROW((void)depths.depth_of(3), std::out_of_range);
  EXPECT_THROW((void)depths.on(3, 96), std::out_of_range);
  EXPECT_THROW((void)depths.copies(3), std::out_of_range);
}

TEST(MeetDepths, NextStepsBetweenMeetDepthsButNeverOntoTheCentre) {
  const std::vector<StoneMeet> meets{meet_at(0, {0.5, 0, 0}), meet_at(1, {0.2, 1, 0}),
                                     meet_at(2, {0.0, 2, 0}), meet_at(3, {0.8, 3, 0}),
                                     meet_at(4, {-5, 4, 0})};
  const MeetDepths depths(meets, {{96, {1, 0, 0}}}, kTolerance);
  struct Case {
    double depth;
    bool outward;
    std::optional<double> next;
  };
  const Case cases[] = {
      {0.5, true, 0.8},
      {0.5, false, 0.2},
      {0.5 + 0.5 * kTolerance, false, 0.2},
      {0.8, true, std::nullopt},
      {0.2, false, std::nullopt},  // 0 and −5 are never a place to stop inward
      {0.5 - 0.5 * kTolerance, true, 0.8},
      {-10, true, -5.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(depths.next(c.depth, c.outward), c.next) << c.depth << c.outward;
}

TEST(MeetDepths, TargetsListTheBaseFacetFirstEachGroupInStoneOrder) {
  // Four meets on the plane x = 1 of the base copy or the plane x = −1 of
  // the other, listed out of stone order (x, then y, then z).
  const std::vector<StoneMeet> meets{meet_at(0, {1, 2, 0}), meet_at(1, {-1, 1, 0}),
                                     meet_at(2, {1, -2, 0}), meet_at(3, {-1, -1, 0}),
                                     meet_at(4, {0.5, 0, 0})};
  const MeetDepths depths(meets, kTwoCopies, kTolerance);
  EXPECT_EQ(depths.targets(1.0), (std::vector<MeetTarget>{{2, 96}, {0, 96}, {3, 48}, {1, 48}}));
  EXPECT_EQ(depths.targets(0.5), (std::vector<MeetTarget>{{4, 96}}));
  EXPECT_TRUE(depths.targets(0.7).empty());
}

TEST(StoneOrder, CoordinatesWithinToleranceFallToTheNextKeyThenToTheFacets) {
  const std::vector<StoneMeet> meets{
      meet_at(0, {0.0, 0.0, 1.0}, {"b"}),
      meet_at(1, {0.5e-8, 0.0, 0.0}, {"z"}),  // equal to 0 on x and y within tolerance: by z
      meet_at(2, {0.0, 0.5e-8, 1.0}, {"a"}),  // equal on all three to meet 0: by facets
      meet_at(3, {-1.0, 5.0, 5.0}, {"c"}),
      meet_at(4, {0.0, 0.0, 1.0}, {"a", "b"}),  // "a" is a prefix: it goes first
  };
  EXPECT_EQ(authoring::stone_order(meets, kTolerance), (std::vector<std::uint64_t>{3, 1, 2, 4, 0}));
}

}  // namespace
}  // namespace orvel::authoring
