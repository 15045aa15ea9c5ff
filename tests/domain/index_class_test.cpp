// Tests of the symmetry of facet places and the fit of gears.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using orvel::test_support::listed_tier;
using orvel::test_support::orbit_tier;

// Sets the fold and mirror after listed_tier has built the tier. With the defaults the tier
// declares 1-fold without mirror, so a test that passes only indexes makes classify_indexes find
// the symmetry from the listing alone.
Tier listed(std::vector<std::uint32_t> indexes, std::uint32_t fold = 1, bool mirror = false,
            std::uint32_t gear = 96) {
  Tier tier = listed_tier("t", FacetSide::crown, 0.7, 1.0, std::move(indexes), gear);
  tier.radial_fold = fold;
  tier.bilateral_mirror = mirror;
  return tier;
}

// An irregular result still carries usable fields. With nothing listed, first_index falls back to
// the gear count 96 and start to 0, while the declared fold 4 is passed through.
TEST(ClassifyIndexes, StartsIrregularWithoutFacetsGearOrFold) {
  const IndexSymmetry empty = classify_indexes(listed({}, 4));
  EXPECT_EQ(empty.pattern, IndexPattern::irregular);
  EXPECT_EQ(empty.first_index, 96u);
  EXPECT_EQ(empty.start, 0.0);
  EXPECT_EQ(empty.fold, 4u);

  const IndexSymmetry no_fold = classify_indexes(listed({3, 51}, 0));
  EXPECT_EQ(no_fold.pattern, IndexPattern::irregular);
  EXPECT_EQ(no_fold.fold, 1u);  // at least 1
  EXPECT_EQ(no_fold.start, 0.0);

  // The same two places are half a turn apart on 96 and would form a 2-fold orbit. On a gear of 0
  // there is no turn to divide, so the answer is irregular.
  EXPECT_EQ(classify_indexes(listed({3, 51}, 2, false, 0)).pattern, IndexPattern::irregular);
}

// For an orbit generator only the front entry of the listing sets the start, and the fold is taken
// as declared. The second entry, 7, has no effect, and the 19.2 notches of a 5-fold step do not
// turn the pattern uneven.
TEST(ClassifyIndexes, OrbitGeneratorIsEvenWhateverItLists) {
  Tier tier = orbit_tier("t", FacetSide::crown, 0.7, 1.0, 3, 5);  // 5 does not divide 96
  tier.generator.listing = {{100, 0.5}, {7, 0.0}};
  const IndexSymmetry s = classify_indexes(tier);
  EXPECT_EQ(s.pattern, IndexPattern::even);
  EXPECT_EQ(s.fold, 5u);
  EXPECT_DOUBLE_EQ(s.start, 4.5);  // 100.5 wrapped on 96
}

TEST(ClassifyIndexes, FindsTheDeclaredOrbit) {
  // A 4-fold step on 96 is 24 notches, so the orbit of 3 is 3, 27, 51 and 75.
  const IndexSymmetry plain = classify_indexes(listed({3, 27, 51, 75}, 4));
  EXPECT_EQ(plain.pattern, IndexPattern::even);
  EXPECT_EQ(plain.fold, 4u);
  EXPECT_FALSE(plain.mirror);
  EXPECT_EQ(plain.start, 3.0);

  // The last four are the images across notch 0: 96 - 3 = 93, then 69, 45 and 21.
  const IndexSymmetry mirrored = classify_indexes(listed({3, 27, 51, 75, 93, 69, 45, 21}, 4, true));
  EXPECT_EQ(mirrored.pattern, IndexPattern::even);
  EXPECT_EQ(mirrored.fold, 4u);
  EXPECT_TRUE(mirrored.mirror);
  EXPECT_EQ(mirrored.mirror_line, 0.0);
}

TEST(ClassifyIndexes, FindsAnOrbitTheTierDidNotDeclare) {
  // Declared 1-fold, listed as 8 evenly spaced facets.
  const IndexSymmetry eight = classify_indexes(listed({6, 18, 30, 42, 54, 66, 78, 90}));
  EXPECT_EQ(eight.pattern, IndexPattern::even);
  EXPECT_EQ(eight.fold, 8u);
  // This listing is also its own mirror image, since 6 falls on 90. The eight rotations already
  // account for every facet, so the higher fold without mirror is reported rather than four
  // mirrored pairs.
  EXPECT_FALSE(eight.mirror);

  // Four evenly spaced pairs mirrored about notch position 5.
  const IndexSymmetry pairs = classify_indexes(listed({3, 7, 27, 31, 51, 55, 75, 79}));
  EXPECT_EQ(pairs.pattern, IndexPattern::even);
  EXPECT_EQ(pairs.fold, 4u);
  EXPECT_TRUE(pairs.mirror);
  // The line is half-way between the two places of a pair: (3 + 7) / 2 = 5.
  EXPECT_DOUBLE_EQ(pairs.mirror_line, 5.0);

  // Pairs across the count notch: the line half-way between 90 and 6.
  const IndexSymmetry across = classify_indexes(listed({90, 6, 42, 54}));
  EXPECT_EQ(across.pattern, IndexPattern::even);
  EXPECT_EQ(across.fold, 2u);
  EXPECT_TRUE(across.mirror);
  // (90 + 6) / 2 = 48. A mirror line crosses the whole gear, so the line through 48 also passes
  // through the count notch, which lies between 90 and 6.
  EXPECT_DOUBLE_EQ(across.mirror_line, 48.0);
}

// A 5-fold step on 96 is 19.2 notches. The ideal places 0, 19.2, 38.4, 57.6 and 76.8 round to 96,
// 19, 38, 58 and 77, which is what uneven stands for.
TEST(ClassifyIndexes, NearestNotchesOfAnUnevenFoldAreUneven) {
  const IndexSymmetry five = classify_indexes(listed({96, 19, 38, 58, 77}, 5));
  EXPECT_EQ(five.pattern, IndexPattern::uneven);
  EXPECT_EQ(five.fold, 5u);

  // The rotations of 2 are 2, 21.2, 40.4, 59.6 and 78.8. Their images are 94, 74.8, 55.6, 36.4 and
  // 17.2. Each is listed at its nearest notch.
  const IndexSymmetry mirrored =
      classify_indexes(listed({2, 21, 40, 60, 79, 94, 75, 56, 36, 17}, 5, true));
  EXPECT_EQ(mirrored.pattern, IndexPattern::uneven);
  EXPECT_TRUE(mirrored.mirror);
  EXPECT_EQ(mirrored.first_index, 2u);

  // One fraction off the notch: never uneven, and not an orbit either.
  Tier off = listed({96, 19, 38, 58, 77}, 5);
  // 38.25 is nearer to the ideal 38.4 than 38 is, but uneven needs every facet on a whole notch.
  off.generator.listing[2].fraction = 0.25;
  EXPECT_EQ(classify_indexes(off).pattern, IndexPattern::irregular);
}

// A listing of every notch is the orbit of the whole gear, whatever fold the
// tier declares: one the gear cannot hold or one that divides it.
TEST(ClassifyIndexes, EveryNotchListedIsTheWholeGearsOrbit) {
  struct Case {
    std::uint32_t gear;
    std::uint32_t declared_fold;
  };
  // 3 does not divide 8 and 5 does not divide 12, while 4 divides 8. The last case declares
  // nothing beyond 1-fold. All four must give the gear count as the fold.
  for (const Case& c : {Case{8, 3}, Case{8, 4}, Case{12, 5}, Case{6, 1}}) {
    std::vector<std::uint32_t> every;
    // Notches are numbered from 1 to the count, and the count itself stands for position 0.
    for (std::uint32_t i = 1; i <= c.gear; ++i) every.push_back(i);
    const IndexSymmetry s = classify_indexes(listed(every, c.declared_fold, false, c.gear));
    EXPECT_EQ(s.pattern, IndexPattern::even) << c.gear << " " << c.declared_fold;
    EXPECT_EQ(s.fold, c.gear) << c.gear << " " << c.declared_fold;
    EXPECT_FALSE(s.mirror);
  }
}

// Listed once each, 3 and 51 would be an even 2-fold orbit. The repeats alone make it irregular,
// and the declared fold and the first place are still reported.
TEST(ClassifyIndexes, RepeatedPlaceIsIrregular) {
  const IndexSymmetry s = classify_indexes(listed({3, 3, 51, 51}, 2));
  EXPECT_EQ(s.pattern, IndexPattern::irregular);
  EXPECT_EQ(s.fold, 2u);
  EXPECT_EQ(s.start, 3.0);
}

// NaN compares false with everything, so a test of the form "miss greater than limit" would let it
// through. Without the NaN this listing is an even 2-fold orbit.
TEST(ClassifyIndexes, NonFiniteFractionIsIrregular) {
  Tier tier = listed({3, 51}, 2);
  tier.generator.listing[1].fraction = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(classify_indexes(tier).pattern, IndexPattern::irregular);
}

// Places are positions from 0 up to but not including the gear, so the count notch is 0 here and
// not 96 as in a listing. Rotations come first, then the images that are new.
TEST(OrbitPlaces, ReducesAndKeepsEachPlaceOnce) {
  EXPECT_EQ(orbit_places(3.0, 4, 96, std::nullopt), (std::vector<double>{3, 27, 51, 75}));
  EXPECT_EQ(orbit_places(0.0, 4, 96, 0.0), (std::vector<double>{0, 24, 48, 72}));
  // The image of 3 about 5 is 2 * 5 - 3 = 7. Half a turn of 48 notches takes it to 55.
  EXPECT_EQ(orbit_places(3.0, 2, 96, 5.0), (std::vector<double>{3, 51, 7, 55}));
  EXPECT_TRUE(orbit_places(3.0, 0, 96, std::nullopt).empty());
  // Order does not matter and a miss of 1e-10 is tolerated, but the next check shows that the
  // number of places must agree.
  EXPECT_TRUE(same_places({1.0, 2.0}, {2.0 + 1e-10, 1.0}));
  EXPECT_FALSE(same_places({1.0, 2.0}, {2.0, 1.0, 1.0}));
}

// Turns notch positions into radians, one whole gear being a full turn: 24 notches of 96 give pi /
// 2.
std::vector<double> azimuths_of(const std::vector<double>& notches, double gear) {
  std::vector<double> azimuths;
  for (const double n : notches) azimuths.push_back(n * 2.0 * std::numbers::pi / gear);
  return azimuths;
}

TEST(RankGears, PutsTheBestFittingGearFirst) {
  // Eight facets every 12 notches of 96: on every gear divisible by 8.
  const std::vector<double> azimuths = azimuths_of({0, 12, 24, 36, 48, 60, 72, 84}, 96);
  // The arguments after the azimuths are the gears to try, the folds to check and the current
  // gear. Gears with equal misses are ordered with the current one first and then by rising count,
  // which puts 80 before 120.
  const std::vector<GearFit> fits = rank_gears(azimuths, {120, 0, 96, 80, 96, 75}, {8, 5, 0}, 96);
  ASSERT_EQ(fits.size(), 4u);    // 0 and the repeated 96 are skipped
  EXPECT_EQ(fits[0].gear, 96u);  // the current gear before the smaller 80
  EXPECT_EQ(fits[1].gear, 80u);
  EXPECT_EQ(fits[2].gear, 120u);
  EXPECT_EQ(fits[3].gear, 75u);
  EXPECT_TRUE(fits_exactly(fits[0]));
  EXPECT_EQ(fits[0].on_notches, 8u);
  EXPECT_EQ(fits[0].facets, 8u);
  EXPECT_FALSE(fits[0].worst_at.has_value());
  EXPECT_FALSE(fits[0].relative_miss.has_value());  // the best total is 0
  // Folds that do not divide the gear are listed in rising order, not in the order given. A fold
  // of 0 is held by neither gear checked here.
  EXPECT_EQ(fits[0].unheld_folds, (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(fits[3].unheld_folds, (std::vector<std::uint32_t>{0, 8}));

  // On 75 notches: 12/96 of a turn is 9.375 notches.
  const GearFit& odd = fits[3];
  EXPECT_FALSE(fits_exactly(odd));
  // The multiples of 9.375 from 0 to 65.625 are whole only at 0, so most facets miss.
  EXPECT_LT(odd.on_notches, 8u);
  ASSERT_TRUE(odd.worst_at.has_value());
  EXPECT_GT(odd.worst_miss_degrees, 0.0);
  EXPECT_NEAR(odd.mean_miss_degrees, odd.total_miss_degrees / 8, 1e-12);
}

TEST(RankGears, RelativeMissAgainstTheBest) {
  // 1.5 notches of 32 misses by half a notch on 32 and a quarter on 64.
  const std::vector<double> azimuths = {1.5 * 2.0 * std::numbers::pi / 32.0 + 0.0,
                                        0.1 * 2.0 * std::numbers::pi / 32.0};
  const std::vector<GearFit> fits = rank_gears(azimuths, {32, 64}, {}, 0);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].gear, 64u);
  ASSERT_TRUE(fits[0].relative_miss.has_value());
  // In degrees, 32 notches are 11.25 apart. The first azimuth is 5.625 off on 32 and falls on
  // notch 3 of 64; the second is 1.125 off on both. The best total is therefore above zero, and
  // the ratio exists.
  EXPECT_EQ(*fits[0].relative_miss, 1.0);
  EXPECT_GT(*fits[1].relative_miss, 1.0);
  // worst_at is a position in the azimuths passed in, not a notch.
  EXPECT_EQ(fits[1].worst_at, std::optional<std::uint64_t>(0));
  EXPECT_NEAR(fits[1].worst_miss_degrees, 0.5 * 360.0 / 32.0, 1e-9);
}

// With no facets the means must not divide by zero, so they are 0. All gears then tie, and as the
// current gear 0 is not among them, the smaller count comes first.
TEST(RankGears, NoAzimuthsGiveEmptyFits) {
  const std::vector<GearFit> fits = rank_gears({}, {96, 32}, {}, 0);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].gear, 32u);
  for (const GearFit& fit : fits) {
    EXPECT_EQ(fit.total_miss_degrees, 0.0);
    EXPECT_EQ(fit.mean_miss_degrees, 0.0);
    EXPECT_EQ(fit.mean_miss_notches, 0.0);
    EXPECT_FALSE(fit.worst_at.has_value());
    EXPECT_FALSE(fit.relative_miss.has_value());
    EXPECT_EQ(fit.on_notches, 0u);
    EXPECT_EQ(fit.facets, 0u);
  }
}

// The limit is inclusive and applies to the total over all facets, not to the worst single miss.
TEST(RankGears, FitsExactlyUpToANanoDegree) {
  GearFit fit;
  fit.total_miss_degrees = 1e-9;
  EXPECT_TRUE(fits_exactly(fit));
  fit.total_miss_degrees = 1.0000001e-9;
  EXPECT_FALSE(fits_exactly(fit));
}

TEST(ListGroup, MergesOrSpreadsPositionsOverNotches) {
  const GroupListing merged = list_group({3.1, 3.3}, 96, true);
  EXPECT_EQ(merged.listing, (std::vector<ListedIndex>{{3, 0.0}}));
  // slots has one element per input position and gives its entry in the listing; here both inputs
  // share entry 0.
  EXPECT_EQ(merged.slots, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_FALSE(merged.crowded);

  const GroupListing spread = list_group({3.1, 3.3}, 96, false);
  ASSERT_EQ(spread.listing.size(), 2u);
  EXPECT_EQ(spread.listing[0].index, 3u);
  EXPECT_NEAR(spread.listing[0].fraction, 0.1, 1e-12);
  EXPECT_EQ(spread.listing[1].index, 4u);
  // 3.3 finds notch 3 taken and moves to 4. Index plus fraction keeps the position: 4 - 0.7 = 3.3.
  EXPECT_NEAR(spread.listing[1].fraction, -0.7, 1e-12);
  EXPECT_EQ(spread.slots, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_FALSE(spread.crowded);
}

TEST(ListGroup, ListsInInputOrderAndWrapsTheCount) {
  // Visited 0.2 first (it takes the count notch), 95.9 is pushed down.
  const GroupListing spread = list_group({95.9, 96.2, 50.5}, 96, false);
  ASSERT_EQ(spread.listing.size(), 3u);
  EXPECT_EQ(spread.listing[0].index, 95u);
  // The nearest notch of 95.9 is 96, which 0.2 already holds, so it is written as 95 + 0.9.
  EXPECT_NEAR(spread.listing[0].fraction, 0.9, 1e-9);
  EXPECT_EQ(spread.listing[1].index, 96u);
  EXPECT_NEAR(spread.listing[1].fraction, 0.2, 1e-9);
  // A position half-way between two notches is written from the lower one. 0.5 is exact in binary,
  // so plain equality works.
  EXPECT_EQ(spread.listing[2], (ListedIndex{50, 0.5}));
  EXPECT_EQ(spread.slots, (std::vector<std::uint64_t>{0, 1, 2}));

  const GroupListing merged = list_group({50.2, 12.0, 49.9}, 96, true);
  // 49.9 is visited before 50.2 and takes notch 50; 50.2 merges into it.
  EXPECT_EQ(merged.listing, (std::vector<ListedIndex>{{12, 0.0}, {50, 0.0}}));
  // Inputs 0 and 2 both point at entry 1. Although 50.2 is first in the input, its notch stands
  // second in the listing.
  EXPECT_EQ(merged.slots, (std::vector<std::uint64_t>{1, 0, 1}));
}

TEST(ListGroup, CrowdedPositionsShareANotch) {
  const GroupListing crowded = list_group({3.0, 3.1, 3.2}, 96, false);
  EXPECT_TRUE(crowded.crowded);
  // Without merging every position keeps its own entry, even when two entries name the same notch.
  ASSERT_EQ(crowded.listing.size(), 3u);
  EXPECT_EQ(crowded.listing[0], (ListedIndex{3, 0.0}));
  EXPECT_EQ(crowded.listing[1].index, 4u);
  EXPECT_EQ(crowded.listing[2].index, 3u);
  // 3.0 holds notch 3 and 3.1 holds 4. The next free notches, 2 and 5, are more than a whole notch
  // away from 3.2, so it shares 3 and the crowded flag is set.
  EXPECT_NEAR(crowded.listing[2].fraction, 0.2, 1e-12);
}

}  // namespace
}  // namespace orvel::domain
