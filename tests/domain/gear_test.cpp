// Tests of index gear arithmetic.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/base.hpp"

namespace orvel::domain {
namespace {


// Index 0 is another name for the count notch and becomes 96. Other values outside 1 to 96 are
// refused, not wrapped: 97 does not turn into 1, nor -1 into 95.
TEST(IndexGearCanonical, WrapsOnlyZero) {
  const IndexGear gear{96};
  EXPECT_EQ(gear.canonical_index(0).value(), 96u);
  EXPECT_EQ(gear.canonical_index(96).value(), 96u);
  EXPECT_EQ(gear.canonical_index(1).value(), 1u);

  for (const std::int64_t bad : {std::int64_t{97}, std::int64_t{-1}}) {
    const auto refused = gear.canonical_index(bad);
    ASSERT_FALSE(refused.has_value());
    ASSERT_EQ(refused.error().size(), 1u);
    const orvel::base::Diagnostic& d = refused.error().front();
    const std::string value = std::to_string(bad);
    EXPECT_EQ(d.code, "index_out_of_range");
    EXPECT_EQ(d.severity, orvel::base::Severity::error);
    EXPECT_EQ(d.message_key, "domain.index_out_of_range");
    // The refused number is reported as it was given, both as the subject and as the "value"
    // parameter.
    EXPECT_EQ(d.subject, value);
    EXPECT_EQ(d.component_version, "orvel-domain-v1");
    ASSERT_EQ(d.parameters.size(), 2u);
    EXPECT_EQ(d.parameters[0].name, "gear");
    EXPECT_EQ(d.parameters[0].value, "96");
    EXPECT_EQ(d.parameters[1].name, "value");
    EXPECT_EQ(d.parameters[1].value, value);
  }

  // A gear without notches is reported under its own code, with the gear as subject and no
  // parameters, although 5 would be out of range as well.
  const auto zero_gear = IndexGear{0}.canonical_index(5);
  ASSERT_FALSE(zero_gear.has_value());
  EXPECT_EQ(zero_gear.error().front().code, "invalid_gear_count");
  EXPECT_EQ(zero_gear.error().front().subject, "0");
  EXPECT_TRUE(zero_gear.error().front().parameters.empty());
}

// The count notch must give exactly 0.0 and not a full turn, hence the exact comparison. Index 24
// is 24/96 of a turn, pi / 2. The errors of canonical_index come back here too.
TEST(IndexGearAzimuth, CountNotchIsExactlyZero) {
  const IndexGear gear{96};
  EXPECT_EQ(gear.azimuth_radians(96).value(), 0.0);
  EXPECT_EQ(gear.azimuth_radians(0).value(), 0.0);
  EXPECT_DOUBLE_EQ(gear.azimuth_radians(24).value(), std::numbers::pi / 2);
  EXPECT_FALSE(gear.azimuth_radians(97).has_value());
  EXPECT_EQ(IndexGear{0}.azimuth_radians(1).error().front().code, "invalid_gear_count");
}

struct ListedCase {
  double position;
  std::uint32_t gear;
  std::uint32_t index;
  double fraction;
};

// A place is brought onto the gear and split at the nearest notch, with place 0 written as the
// count. So 193.25 less two turns is 1.25, giving 1 and 0.25, and -1.25 becomes 94.75, giving 95
// and -0.25. On gear 0, read as 1, 3.5 leaves 0.5, which is notch 1 and +0.5.
TEST(ListedIndex, SplitsAPositionIntoIndexAndFraction) {
  const std::vector<ListedCase> cases = {
      {2.5, 96, 2, 0.5},     {-0.5, 96, 95, 0.5},    {0.0, 96, 96, 0.0},
      {96.0, 96, 96, 0.0},   {95.7, 96, 96, -0.3},   {2.4999999999, 96, 2, 0.5},
      {193.25, 96, 1, 0.25}, {-1.25, 96, 95, -0.25}, {3.5, 0, 1, 0.5},
  };
  for (const ListedCase& c : cases) {
    const ListedIndex listed = listed_index(c.position, c.gear);
    EXPECT_EQ(listed.index, c.index) << c.position;
    // The tolerance is tighter than the 1e-10 by which 2.4999999999 misses the half, so that row
    // passes only if the fraction is snapped.
    EXPECT_NEAR(listed.fraction, c.fraction, 1e-12) << c.position;
  }
  // A half-way place is snapped to exactly +0.5 on the lower notch.
  EXPECT_EQ(listed_index(2.4999999999, 96).fraction, 0.5);
}

// The index falls back to the count so that it stays on the gear, while the fraction carries the
// NaN or infinity on. A fraction of 0 would make bad input look like a real notch.
TEST(ListedIndex, NonFinitePositionStaysVisiblyNonFinite) {
  const ListedIndex listed = listed_index(std::numeric_limits<double>::quiet_NaN(), 96);
  EXPECT_EQ(listed.index, 96u);
  EXPECT_TRUE(std::isnan(listed.fraction));
  // The product overflows to infinity at run time or in constant folding alike, which gives the
  // infinite case.
  EXPECT_TRUE(std::isinf(listed_index(1e300 * 1e300, 72).fraction));
}

TEST(WrappedPlace, ReducesOntoTheGearAndReadsAHairBelowTheCountAsZero) {
  struct Case {
    double x;
    std::uint32_t gear;
    double place;
  };
  // Results lie from 0 up to but not including the count, so 96 gives 0 and -193 gives 95 after
  // three turns are added. A place 5e-10 below the count reads as 0, while one 5e-9 below it
  // stays. Gear 0 is read as 1.
  for (const Case& c : {Case{0, 96, 0}, Case{96, 96, 0}, Case{97.5, 96, 1.5}, Case{-1, 96, 95},
                        Case{-193, 96, 95}, Case{96 - 5e-10, 96, 0}, Case{96 - 5e-9, 96, 96 - 5e-9},
                        Case{2.5, 0, 0.5}, Case{0.25, 1, 0.25}}) {
    EXPECT_EQ(wrapped_place(c.x, c.gear), c.place) << c.x << " on " << c.gear;
  }
  EXPECT_TRUE(std::isnan(wrapped_place(std::nan(""), 96)));
}

// A listed place becomes its share of a full turn. With gear 0 read as 1, place 0.5 is half a
// turn, pi, and there is no division by zero.
TEST(ListedTurn, GuardsAZeroGear) {
  EXPECT_DOUBLE_EQ(listed_turn(24, 96), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(listed_turn(0.5, 0), std::numbers::pi);
}

struct RemapCase {
  IndexPosition from;
  std::uint32_t gear;
  std::uint32_t index;
  double fraction;
  bool between;
};

TEST(Remap, MovesAPlaceToAnotherGear) {
  // The place is scaled by the ratio of the gears and split at the nearest notch. For the third
  // row, 5.25 * 72 / 96 = 3.9375, which is notch 4 with -0.0625.
  const std::vector<RemapCase> cases = {
      {{24, 0.0, 96}, 64, 16, 0.0, false},
      {{96, 0.0, 96}, 80, 80, 0.0, false},
      {{5, 0.25, 96}, 72, 4, -0.0625, true},
      {{1, 0.0, 96}, 120, 1, 0.25, true},
      {{3, 0.0, 96}, 64, 2, 0.0, false},
      {{1, 0.0, 96}, 48, 48, 0.5, true},  // half-way: the count notch with +0.5
      {{7, 0.0, 0}, 4, 4, 0.0, false},    // gear 0 read as 1: index 7 mod 1 is 0
  };
  for (const RemapCase& c : cases) {
    const Remapped r = remap(c.from, c.gear);
    EXPECT_EQ(r.position.index, c.index) << c.from.index << " -> " << c.gear;
    EXPECT_NEAR(r.position.fraction, c.fraction, 1e-12) << c.from.index << " -> " << c.gear;
    EXPECT_EQ(r.position.gear, c.gear);
    EXPECT_EQ(r.between_notches, c.between) << c.from.index << " -> " << c.gear;
    // nearest is the same notch with its fraction dropped, ready for use where a place between
    // notches cannot be cut.
    EXPECT_EQ(r.nearest, (IndexPosition{c.index, 0.0, c.gear}));
  }
}

TEST(Remap, SnapsNearNotchAndHalfWay) {
  // 1e-10 of a notch off: on the notch, fraction exactly 0.
  const Remapped near = remap({24, 1e-10, 96}, 96);
  EXPECT_FALSE(near.between_notches);
  EXPECT_EQ(near.position.fraction, 0.0);
  // Half-way between notches: the lower notch with exactly +0.5.
  const Remapped half = remap({1, 0.0, 96}, 48);
  EXPECT_EQ(half.position.index, 48u);
  EXPECT_EQ(half.position.fraction, 0.5);
  // 3 * 48 / 96 = 1.5, so the lower notch 1 is kept with +0.5 instead of 2 with -0.5.
  const Remapped half_up = remap({3, 0.0, 96}, 48);
  EXPECT_EQ(half_up.position.index, 1u);
  EXPECT_EQ(half_up.position.fraction, 0.5);
}

TEST(BetweenNotches, ShowsAtTwoDecimals) {
  EXPECT_FALSE(between_notches({12, 0.004, 96}));
  EXPECT_TRUE(between_notches({12, 0.005, 96}));
  EXPECT_TRUE(between_notches({12, -0.005, 96}));
  EXPECT_FALSE(between_notches({12, 0.0, 96}));
}

// Order and duplicates are kept in both directions. notches drops the fraction without rounding,
// so {1, -0.5} stays 1.
TEST(Notches, ListAndUnlistIndexes) {
  const std::vector<ListedIndex> listing = on_notches({3, 96, 3});
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[1], (ListedIndex{96, 0.0}));
  EXPECT_EQ(notches({{5, 0.25}, {1, -0.5}}), (std::vector<std::uint32_t>{5, 1}));
}

struct NearestCase {
  std::uint32_t gear;
  std::uint32_t start;
  std::uint32_t count;
  bool mirror;
  std::vector<std::uint32_t> notches;
};

TEST(NearestNotches, RoundsEvenlySpacedPlacesToNotches) {
  // Places are spaced gear / count apart from the start and rounded. For 5 on 96 the step is 19.2,
  // so 57.6 gives 58 and 76.8 gives 77. With mirror, a notch is followed by gear minus itself, 19
  // by 77, and repeats are left out. Nine places on a gear of 4 thus shrink to four notches, and a
  // count of 0 still gives the start.
  const std::vector<NearestCase> cases = {
      {96, 96, 3, false, {96, 32, 64}},
      {96, 96, 5, false, {96, 19, 38, 58, 77}},
      {96, 96, 5, true, {96, 19, 77, 38, 58}},
      {96, 2, 5, true, {2, 94, 21, 75, 40, 56, 60, 36, 79, 17}},
      {96, 10, 0, false, {10}},
      {96, 10, 0, true, {10, 86}},
      {4, 1, 9, false, {1, 2, 3, 4}},
      {0, 5, 3, false, {1}},
  };
  for (const NearestCase& c : cases) {
    EXPECT_EQ(nearest_notches(c.gear, c.start, c.count, c.mirror), c.notches)
        << c.gear << " " << c.start << " " << c.count << " " << c.mirror;
  }
}

TEST(OrderedIndexes, TurnsUpFromTheStart) {
  // The sort key is the distance upward from the start. From 90 on 96 the distances of 90, 95, 96,
  // 1 and 3 are 0, 5, 6, 7 and 9.
  EXPECT_EQ(ordered_indexes({3, 90, 95, 1, 96}, 90, 96),
            (std::vector<std::uint32_t>{90, 95, 96, 1, 3}));
  // Equal keys keep their input order; gear 0 returns the input.
  EXPECT_EQ(ordered_indexes({96, 5, 0}, 96, 96), (std::vector<std::uint32_t>{96, 0, 5}));
  EXPECT_EQ(ordered_indexes({3, 1, 2}, 2, 0), (std::vector<std::uint32_t>{3, 1, 2}));
  // Near the top of the 32-bit range the distance must not wrap.
  const std::uint32_t big = 4000000000u;
  // The distances from the start are 0, 2 and 3, passing over the count notch.
  EXPECT_EQ(ordered_indexes({1, big - 1, 2}, big - 1, big),
            (std::vector<std::uint32_t>{big - 1, 1, 2}));
}

struct LineCase {
  std::uint32_t gear;
  bool second;
  IndexPosition first;
  IndexPosition last;
};

TEST(LineEnds, NameTheGearsReferenceLines) {
  // The first line joins the count notch to the half gear, the second the quarter to the three
  // quarters. Here the index is rounded down, so 18.75 is 18 with 0.75, not 19 with -0.25 as
  // listed_index would split it. Gear 0 is read as 1, which puts the far end at notch 1 with 0.5.
  const std::vector<LineCase> cases = {
      {96, false, {96, 0.0, 96}, {48, 0.0, 96}}, {96, true, {24, 0.0, 96}, {72, 0.0, 96}},
      {75, false, {75, 0.0, 75}, {37, 0.5, 75}}, {75, true, {18, 0.75, 75}, {56, 0.25, 75}},
      {10, true, {2, 0.5, 10}, {7, 0.5, 10}},    {0, false, {1, 0.0, 1}, {1, 0.5, 1}},
  };
  for (const LineCase& c : cases) {
    const auto ends = line_ends(c.gear, c.second);
    EXPECT_EQ(ends[0], c.first) << c.gear << " " << c.second;
    EXPECT_EQ(ends[1], c.last) << c.gear << " " << c.second;
  }
}

// The letters stand in the order Y, X, Z, so code that reads frame_axes by position must not
// assume alphabetical order.
TEST(FrameAxes, DescribeTheStonesFrame) {
  ASSERT_EQ(frame_axes.size(), 3u);
  EXPECT_EQ(frame_axis(frame_axes[0]), (FrameAxis{false, true, 'Y'}));
  EXPECT_EQ(frame_axis(frame_axes[1]), (FrameAxis{true, true, 'X'}));
  EXPECT_EQ(frame_axis(frame_axes[2]), (FrameAxis{false, false, 'Z'}));
}

}  // namespace
}  // namespace orvel::domain
