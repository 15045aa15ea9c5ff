// Tests of laying a tier's facets.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using orvel::test_support::listed_tier;
using orvel::test_support::orbit_tier;

using std::numbers::pi;

// Keeps the layout's order, so comparisons through this helper check the order of facets as well
// as their notches.
std::vector<std::uint32_t> indexes_of(const std::vector<LaidFacet>& layout) {
  std::vector<std::uint32_t> indexes;
  for (const LaidFacet& facet : layout) indexes.push_back(facet.index);
  return indexes;
}

std::vector<bool> mirrored_of(const std::vector<LaidFacet>& layout) {
  std::vector<bool> flags;
  for (const LaidFacet& facet : layout) flags.push_back(facet.mirrored);
  return flags;
}

// The fraction goes on the front entry, which orbit_tier must have made: front() on an empty
// listing is undefined. Tests of an empty listing clear it afterwards.
Tier orbit(std::uint32_t first, std::uint32_t fold, bool mirror, double fraction = 0.0,
           std::uint32_t gear = 96) {
  Tier tier = orbit_tier("t", FacetSide::crown, 0.7, 1.0, first, fold, mirror, gear);
  tier.generator.listing.front().fraction = fraction;
  return tier;
}

// Leaves the gear to the default of listed_tier. The tests below count on it being 96, where 97 is
// the first index refused.
Tier crown_listed(std::vector<std::uint32_t> indexes, std::uint32_t fold = 1, bool mirror = false) {
  Tier tier = listed_tier("t", FacetSide::crown, 0.7, 1.0, std::move(indexes));
  tier.radial_fold = fold;
  tier.bilateral_mirror = mirror;
  return tier;
}

// The step is 96 / 8 = 12 notches. Each image is 96 minus its rotation, in the same order, so the
// second half runs downwards: 93 from 3, 81 from 15.
TEST(FacetLayout, MirroredOrbitAddsTheImagesAfterTheRotations) {
  const std::vector<LaidFacet> layout = facet_layout(orbit(3, 8, true));
  EXPECT_EQ(indexes_of(layout), (std::vector<std::uint32_t>{3, 15, 27, 39, 51, 63, 75, 87, 93, 81,
                                                            69, 57, 45, 33, 21, 9}));
  for (std::size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ(layout[i].mirrored, i >= 8) << i;
    EXPECT_EQ(layout[i].fraction, 0.0);
    // An image has the negated fraction, and negating 0.0 gives -0.0. The equality above accepts
    // that, so the sign bit is checked separately.
    EXPECT_FALSE(std::signbit(layout[i].fraction)) << i;
  }
}

TEST(FacetLayout, ImagesOnLaidNotchesAreSkippedOnlyOnWholeNotches) {
  // 96 and 0 name the same notch, and both must give the same layout written with 96. Every image
  // falls on a rotation here, 12 on 84 for example, so eight facets remain.
  for (const std::uint32_t first : {96u, 0u}) {
    const std::vector<LaidFacet> layout = facet_layout(orbit(first, 8, true));
    EXPECT_EQ(indexes_of(layout), (std::vector<std::uint32_t>{96, 12, 24, 36, 48, 60, 72, 84}))
        << first;
  }

  const Tier turned = orbit(96, 8, true, 0.25);
  const std::vector<LaidFacet> layout = facet_layout(turned);
  ASSERT_EQ(layout.size(), 16u);
  // A quarter notch off, rotations lie at +0.25 and images at -0.25, so no two places coincide and
  // all 16 are kept. The image keeps the name 96 with a negative fraction instead of becoming
  // 95.75.
  EXPECT_EQ(layout[8], (LaidFacet{96, -0.25, true}));
  EXPECT_EQ(layout[9], (LaidFacet{84, -0.25, true}));
  const std::vector<std::uint32_t> indexes = tier_indexes(turned);
  EXPECT_EQ(indexes.size(), 16u);
  // Two facets share the name of notch 96 and differ only in fraction, so tier_indexes may hold
  // repeats.
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 96u), 2);
}

TEST(FacetLayout, OrbitTheGearCannotHoldLaysNothing) {
  // A 5-fold step on 96 is not whole, a fold of 0 has no step and a gear of 0 has no notches. The
  // readers below must all answer such a tier with nothing, and without dividing by zero.
  for (const Tier& tier : {orbit(3, 5, false), orbit(3, 0, false), orbit(3, 4, false, 0.0, 0)}) {
    EXPECT_TRUE(facet_layout(tier).empty());
    EXPECT_TRUE(tier_indexes(tier).empty());
    EXPECT_TRUE(listed_indexes(tier).empty());
    EXPECT_TRUE(symmetry_operations(tier).empty());
    EXPECT_EQ(generator_turn(tier), 0.0);
  }
  // An empty orbit listing starts at the count notch.
  Tier empty = orbit(3, 4, false);
  empty.generator.listing.clear();
  EXPECT_EQ(indexes_of(facet_layout(empty)), (std::vector<std::uint32_t>{96, 24, 48, 72}));
}

TEST(FacetLayout, OrbitOnAVeryLargeGearDoesNotWrap) {
  const std::uint32_t gear = 4000000000u;
  const std::vector<LaidFacet> layout = facet_layout(orbit(gear - 1, 2, false, 0.0, gear));
  // 3999999999 plus half the gear is 5999999999, beyond 32 bits. Added in that width it would come
  // out as 1705032703 instead of 1999999999.
  EXPECT_EQ(indexes_of(layout), (std::vector<std::uint32_t>{gear - 1, gear / 2 - 1}));
}

TEST(FacetLayout, ListedIndexesAreMadeCanonicalOrDropped) {
  // 0 is rewritten as 96, and the repeat that results is kept.
  EXPECT_EQ(indexes_of(facet_layout(crown_listed({0, 96}))), (std::vector<std::uint32_t>{96, 96}));
  // An index above the gear is dropped without disturbing its neighbours, so a layout can be
  // shorter than its listing.
  EXPECT_EQ(indexes_of(facet_layout(crown_listed({5, 97, 7}))), (std::vector<std::uint32_t>{5, 7}));
  EXPECT_EQ(tier_indexes(crown_listed({5, 97, 0})), (std::vector<std::uint32_t>{5, 96}));
  // Unlike tier_indexes, this gives a listed tier's entries as written, including the 97 that is
  // not laid and the 0 that is laid as 96.
  EXPECT_EQ(listed_indexes(crown_listed({5, 97, 0})), (std::vector<std::uint32_t>{5, 97, 0}));
}

// Flags stand in listing order, whatever the order of rotations and images in it. Which facets
// count as images is judged from the first one: in the pairs about 5, 7 is the image of 3 because
// 2 * 5 - 3 = 7.
TEST(FacetLayout, ListedMirrorImagesAreFoundFromTheClassification) {
  // Declared 4-fold mirrored orbit.
  EXPECT_EQ(mirrored_of(facet_layout(crown_listed({3, 27, 51, 75, 93, 69, 45, 21}, 4, true))),
            (std::vector<bool>{false, false, false, false, true, true, true, true}));
  // Found as four pairs about notch position 5: the rotations of 3 are
  // not mirrored, their images are.
  EXPECT_EQ(mirrored_of(facet_layout(crown_listed({3, 7, 27, 31, 51, 55, 75, 79}))),
            (std::vector<bool>{false, true, false, true, false, true, false, true}));
  // Uneven mirrored 5-fold: the nearest notches of the rotations stay.
  EXPECT_EQ(mirrored_of(facet_layout(crown_listed({2, 21, 40, 60, 79, 94, 75, 56, 36, 17}, 5, true))),
            (std::vector<bool>{false, false, false, false, false, true, true, true, true, true}));
  // Irregular, or without mirror: nothing is mirrored.
  EXPECT_EQ(mirrored_of(facet_layout(crown_listed({1, 2, 5}, 1, true))),
            (std::vector<bool>{false, false, false}));
  EXPECT_EQ(mirrored_of(facet_layout(crown_listed({3, 27, 51, 75}, 4))),
            (std::vector<bool>{false, false, false, false}));
}

TEST(ListedIndexes, OrbitNamesRotationsThenNewImages) {
  EXPECT_EQ(listed_indexes(orbit(3, 4, true)),
            (std::vector<std::uint32_t>{3, 27, 51, 75, 93, 69, 45, 21}));
  // The images of 96, 24, 48 and 72 are the same four notches, so none is named twice.
  EXPECT_EQ(listed_indexes(orbit(96, 4, true)), (std::vector<std::uint32_t>{96, 24, 48, 72}));
  // 50 + 48 = 98 wraps to 2.
  EXPECT_EQ(listed_indexes(orbit(50, 2, false)), (std::vector<std::uint32_t>{50, 2}));
}

// A rotation's angle is the facet's place minus the first facet's place. A mirrored operation's
// angle is their sum, because reflecting in a line at angle m takes a place p to 2m - p. The sum
// is thus twice the line's angle, taken within one turn.
TEST(SymmetryOperations, CarryTheFirstFacetOntoEachFacet) {
  const std::vector<SymmetryOp> ops = symmetry_operations(orbit(3, 8, true));
  ASSERT_EQ(ops.size(), 16u);
  EXPECT_EQ(ops[0], (SymmetryOp{0.0, false}));
  EXPECT_NEAR(ops[1].angle_radians, pi / 4, 1e-15);  // 12 notches
  EXPECT_FALSE(ops[1].mirrored);
  EXPECT_EQ(ops[8], (SymmetryOp{0.0, true}));                  // 93 + 3 is the count
  EXPECT_NEAR(ops[9].angle_radians, 84 * 2 * pi / 96, 1e-14);  // 81 + 3
  EXPECT_TRUE(ops[9].mirrored);

  // The places are 3.25 and 51.25 with images 92.75 and 44.75. The fraction must enter the sums,
  // or the images would miss the count by half a notch.
  const std::vector<SymmetryOp> turned = symmetry_operations(orbit(3, 2, true, 0.25));
  ASSERT_EQ(turned.size(), 4u);
  EXPECT_NEAR(turned[1].angle_radians, pi, 1e-15);
  // 92.75 + 3.25 is the count: twice a mirror line through notch 0.
  EXPECT_EQ(turned[2], (SymmetryOp{0.0, true}));
  EXPECT_NEAR(turned[3].angle_radians, pi, 1e-15);  // 44.75 + 3.25
  EXPECT_TRUE(turned[3].mirrored);
}

// Names are matched to facets by position in the layout. Too few are filled up with empty names
// and surplus ones are cut, so the result can be read side by side with facet_layout.
TEST(FacetFileNames, OnePerLaidFacet) {
  Tier tier = orbit(3, 4, false);
  tier.generator.original_names = {"a", "b"};
  EXPECT_EQ(facet_file_names(tier), (std::vector<std::string>{"a", "b", "", ""}));
  tier.generator.original_names = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(facet_file_names(tier).size(), 4u);
}

TEST(GeneratorTurn, IsTheFirstFractionAsRadians) {
  // This is an exact comparison of doubles. Multiplying and dividing in another order could change
  // the last bit and fail it.
  EXPECT_EQ(generator_turn(orbit(3, 4, false, 0.5)), 0.5 * 2.0 * pi / 96.0);
  EXPECT_EQ(generator_turn(orbit(3, 4, false)), 0.0);
}

TEST(IndexPosition, TakesTheFractionOfTheLaidFacet) {
  const Tier tier = orbit(96, 4, false, 0.25);
  // The last argument is a substitute gear count, unused while the tier has a gear of its own.
  EXPECT_EQ(index_position(tier, 24, 80), (IndexPosition{24, 0.25, 96}));
  // 0 is looked up as the count notch, which gives it the fraction 0.25, but the position keeps
  // the index as it was passed.
  EXPECT_EQ(index_position(tier, 0, 80), (IndexPosition{0, 0.25, 96}));
  // No facet is laid on 5, so there is no fraction to take over.
  EXPECT_EQ(index_position(tier, 5, 80), (IndexPosition{5, 0.0, 96}));
  Tier no_gear = tier;
  no_gear.gear.count = 0;
  // Without a gear nothing is laid, so the fraction is 0 and the substitute 80 becomes the gear.
  EXPECT_EQ(index_position(no_gear, 3, 80), (IndexPosition{3, 0.0, 80}));
}

TEST(SetGeneratorTurn, RefusesWithoutChangingTheTier) {
  // The turn is passed in radians; one notch of 96 is 2 pi / 96.
  const double notch = 2.0 * pi / 96.0;
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Tier tier = orbit(3, 4, true, 0.25);
    // Comparing the whole tier with a copy shows that a refusal leaves no half-made change, such
    // as only some of the fractions moved.
    const Tier before = tier;
    EXPECT_FALSE(set_generator_turn(tier, bad));
    EXPECT_EQ(tier, before);
  }
  Tier no_gear = crown_listed({3, 51});
  no_gear.gear.count = 0;
  const Tier before = no_gear;
  EXPECT_FALSE(set_generator_turn(no_gear, notch * 0.5));
  EXPECT_EQ(no_gear, before);

  // A whole notch or more is refused; the listing keeps its fractions.
  Tier far = crown_listed({3, 27, 51, 75, 93, 69, 45, 21}, 4, true);
  const Tier far_before = far;
  EXPECT_FALSE(set_generator_turn(far, notch * 1.0));
  EXPECT_EQ(far, far_before);
}

TEST(SetGeneratorTurn, TurnsOrbitAndListedTiers) {
  const double notch = 2.0 * pi / 96.0;

  Tier tier = orbit(3, 4, true, 0.25);
  // The angle is the turn to reach, not one to add: from 0.25 a call with 0.5 ends at 0.5, not
  // 0.75.
  EXPECT_TRUE(set_generator_turn(tier, notch * 0.5));
  EXPECT_NEAR(tier.generator.listing.front().fraction, 0.5, 1e-12);
  EXPECT_TRUE(set_generator_turn(tier, 0.0));
  // Going back to 0 through radians can leave a remainder near 1e-17. Exactly 0 matters because
  // facet_layout skips coinciding images only on whole notches.
  EXPECT_EQ(tier.generator.listing.front().fraction, 0.0);  // tiny rest snapped

  Tier empty = orbit(3, 4, false);
  empty.generator.listing.clear();
  EXPECT_TRUE(set_generator_turn(empty, notch * 0.25));
  ASSERT_EQ(empty.generator.listing.size(), 1u);
  // An empty orbit listing stands for a start at the count notch, so turning it has to write that
  // entry out to have somewhere to keep the fraction.
  EXPECT_EQ(empty.generator.listing.front().index, 96u);
  EXPECT_NEAR(empty.generator.listing.front().fraction, 0.25, 1e-12);

  Tier refused_empty = orbit(3, 4, false);
  refused_empty.generator.listing.clear();
  const Tier before_refusal = refused_empty;
  // The entry for the count notch must not be left behind when the turn of three notches is
  // refused.
  EXPECT_FALSE(set_generator_turn(refused_empty, notch * 3.0));
  EXPECT_EQ(refused_empty, before_refusal);  // a refused turn leaves the tier as it was

  // Mirror images turn the other way.
  Tier mirrored = crown_listed({3, 27, 51, 75, 93, 69, 45, 21}, 4, true);
  EXPECT_TRUE(set_generator_turn(mirrored, notch * 0.25));
  for (std::size_t i = 0; i < 8; ++i) {
    // The first four entries are rotations and move by +0.25; the four images move by -0.25, which
    // keeps the tier symmetric about the same line.
    EXPECT_NEAR(mirrored.generator.listing[i].fraction, i < 4 ? 0.25 : -0.25, 1e-12) << i;
  }

  // A listing with a refused index does not match its layout: not turned.
  Tier partial = crown_listed({3, 97});
  const Tier partial_before = partial;
  EXPECT_FALSE(set_generator_turn(partial, notch * 0.25));
  EXPECT_EQ(partial, partial_before);

  Tier nothing = crown_listed({});
  // With no facets there is nothing that could leave its notch, so even a whole notch, refused
  // elsewhere, succeeds.
  EXPECT_TRUE(set_generator_turn(nothing, notch));
}

TEST(SetGeneratorTurn, NonFiniteFractionIsNotTurnedIntoAValue) {
  Tier tier = orbit(3, 4, false);
  tier.generator.listing.front().fraction = std::numeric_limits<double>::quiet_NaN();
  // NaN plus any step stays NaN, so no turn can be reached, not even 0.
  EXPECT_FALSE(set_generator_turn(tier, 0.0));
}

// list_and_turn first turns with the fractions already in the listing. If that is refused, it
// starts again from the given notches with all fractions at 0.
TEST(ListAndTurn, RetriesFromWholeNotches) {
  const double notch = 2.0 * pi / 96.0;
  Tier tier = crown_listed({3, 51});
  tier.generator.listing[0].fraction = 0.75;
  tier.generator.listing[1].fraction = 0.75;
  // From 0.75, a turn of 0.5 notch needs -0.25 more: fine without retry.
  EXPECT_TRUE(list_and_turn(tier, {3, 51}, notch * 0.5));
  EXPECT_NEAR(tier.generator.listing[1].fraction, 0.5, 1e-12);

  // New notches replace the listing before turning.
  EXPECT_TRUE(list_and_turn(tier, {4, 52}, notch * 0.5));
  EXPECT_EQ(notches(tier.generator.listing), (std::vector<std::uint32_t>{4, 52}));
  EXPECT_NEAR(tier.generator.listing[0].fraction, 0.5, 1e-12);

  // Irregular fractions the same turn cannot keep: retried from notches.
  Tier odd = crown_listed({3, 51, 70});
  // Adding 0.5 to 0.9 gives 1.4, more than a notch, so the first try is refused. From whole
  // notches all three facets reach 0.5.
  odd.generator.listing[1].fraction = 0.9;
  EXPECT_TRUE(list_and_turn(odd, {3, 51, 70}, notch * 0.5));
  for (const ListedIndex& entry : odd.generator.listing) EXPECT_NEAR(entry.fraction, 0.5, 1e-12);

  // Two facets are always a mirror pair: the second turns the other way.
  Tier pair = crown_listed({3, 51});
  pair.generator.listing[1].fraction = 0.9;
  EXPECT_TRUE(list_and_turn(pair, {3, 51}, notch * 0.5));
  // 0.9 - 0.5 = 0.4 stays within a notch, so the first try succeeds and the old fraction still
  // shows in the result. A retry would have given -0.5.
  EXPECT_NEAR(pair.generator.listing[1].fraction, 0.4, 1e-12);

  Tier never = crown_listed({3, 51});
  // A turn of two notches cannot be held as a fraction even from whole notches, so the retry fails
  // too. The listing then holds the given notches with fractions of 0.
  EXPECT_FALSE(list_and_turn(never, {3, 51}, notch * 2.0));
  EXPECT_EQ(never.generator.listing, (std::vector<ListedIndex>{{3, 0.0}, {51, 0.0}}));
}

// The subject names what is wrong: the tier for a fold that does not divide the gear, the count
// for a missing gear, and the index itself for one out of range.
TEST(LayoutFindings, ReportWhatCannotBeLaidOut) {
  const std::vector<orvel::base::Diagnostic> inexact = layout_findings(orbit(3, 5, false), "d");
  ASSERT_EQ(inexact.size(), 1u);
  EXPECT_EQ(inexact[0].code, "inexact_radial_symmetry_on_gear");
  EXPECT_EQ(inexact[0].message_key, "domain.inexact_radial_symmetry_on_gear");
  EXPECT_EQ(inexact[0].subject, "t");
  EXPECT_EQ(inexact[0].component_version, "orvel-domain-v1");
  EXPECT_EQ(inexact[0].severity, orvel::base::Severity::error);

  EXPECT_EQ(layout_findings(orbit(3, 0, false), "d")[0].code, "inexact_radial_symmetry_on_gear");
  const auto no_gear = layout_findings(orbit(3, 4, false, 0.0, 0), "d");
  // A gear of 0 is reported once, without a second finding about the fold.
  ASSERT_EQ(no_gear.size(), 1u);
  EXPECT_EQ(no_gear[0].code, "invalid_gear_count");
  EXPECT_EQ(no_gear[0].subject, "0");

  const auto refused = layout_findings(crown_listed({3, 97, 98}), "d");
  // Each refused index gets its own finding, in listing order, while the valid 3 gets none.
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].code, "index_out_of_range");
  EXPECT_EQ(refused[1].subject, "98");

  EXPECT_TRUE(layout_findings(orbit(3, 8, true), "d").empty());
}

TEST(LayoutFindings, WarnsWhenTheListingMissesTheDeclaredOrbit) {
  Tier tier = crown_listed({3, 15, 27, 39, 51, 63, 75, 87});
  // The eight facets are a complete 8-fold orbit in themselves. The warning comes only from
  // comparing their number with the expected 16.
  tier.expected_orbit_size = 16;
  const auto found = layout_findings(tier, "round");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].code, "listed_indexes_do_not_fill_declared_orbit");
  EXPECT_EQ(found[0].severity, orvel::base::Severity::warning);
  EXPECT_EQ(found[0].message_key, "domain.listed_indexes_do_not_fill_declared_orbit");
  // This finding joins the second argument of layout_findings to the tier name, while the fold
  // error above gives the tier name alone.
  EXPECT_EQ(found[0].subject, "round/t");
  ASSERT_EQ(found[0].parameters.size(), 2u);
  EXPECT_EQ(found[0].parameters[0].name, "actual");
  EXPECT_EQ(found[0].parameters[0].value, "8");
  EXPECT_EQ(found[0].parameters[1].name, "declared");
  EXPECT_EQ(found[0].parameters[1].value, "16");

  tier.expected_orbit_size = 8;
  EXPECT_TRUE(layout_findings(tier, "round").empty());
}

TEST(Readers, RoundingStepFlatnessAndNames) {
  Tier tier = crown_listed({3});
  // A tier with no rounding step set counts as being on it.
  EXPECT_TRUE(on_rounding_step(tier));
  tier.generator.mast_angle_radians = 0.6;
  tier.generator.angle_rounding_step_radians = 0.2;
  // 0.6 / 0.2 comes out slightly below 3 in doubles, so the check needs a tolerance and not an
  // exact remainder. With 0.25 below, the quotient is 2.4, which is clearly off.
  EXPECT_TRUE(on_rounding_step(tier));
  tier.generator.angle_rounding_step_radians = 0.25;
  EXPECT_FALSE(on_rounding_step(tier));
  // None of these steps can be counted in: 0 would divide by zero, a negative step is refused, and
  // an infinite one would give a quotient of 0, which looks whole.
  for (const double bad : {0.0, -0.2, std::numeric_limits<double>::infinity()}) {
    tier.generator.angle_rounding_step_radians = bad;
    EXPECT_FALSE(on_rounding_step(tier)) << bad;
  }

  EXPECT_TRUE(flat_or_upright(0.0, 0.0));
  EXPECT_TRUE(flat_or_upright(pi / 2, 0.0));
  EXPECT_FALSE(flat_or_upright(0.5, 0.1));
  // The second argument is the tolerance in radians, inclusive of an exact hit when it is 0. pi /
  // 2 - 1.5 is about 0.071, within 0.1, while 0.5 above is far from both 0 and pi / 2.
  EXPECT_TRUE(flat_or_upright(1.5, 0.1));

  tier.name = "";
  tier.original_name = "M1";
  // original_name is used only while name is empty.
  EXPECT_EQ(tier_label(tier), "M1");
  tier.name = "Mains";
  EXPECT_EQ(tier_label(tier), "Mains");

  Design design;
  design.name = "Name";
  // Only the first heading counts. It is empty here, so the title falls back to the design's name
  // and "X" is passed over.
  design.headings = {"", "X"};
  EXPECT_EQ(design_title(design), "Name");
  design.headings = {"Title"};
  EXPECT_EQ(design_title(design), "Title");
  design.headings.clear();
  EXPECT_EQ(design_title(design), "Name");
}

}  // namespace
}  // namespace orvel::domain
