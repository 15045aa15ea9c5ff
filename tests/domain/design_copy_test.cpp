// Tests of copying a design with fresh identities.
#include "domain/domain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/design_builder.hpp"
#include "support/scripted_entropy.hpp"

namespace orvel::domain {
namespace {

using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::round_design;
using test_support::scripted_id;
using test_support::ScriptedEntropy;
using test_support::tier_by_key;
using test_support::tier_id_for;
using ::testing::ElementsAre;

// Tier "b" is constructed from facets of "a"; keys are chosen so that the
// gate keeps the tiers in this order.
Design constructed_pair() {
  // The tier is built as a local first so that its generator can take a construction before the
  // design is put together.
  Tier b = listed_tier("b", FacetSide::crown, 0.5, 1.0, {1, 2});
  // The meet point refers to indexes 1, 2 and 3, the same three that "a" lists, so its references
  // can be resolved. tier_id_for works from the key alone, which lets this tier name "a" before
  // that tier has been made.
  b.generator.construction = Construction{
      ConstructionKind::angle_index_point,
      false,
      {MeetPoint{{FacetReference{tier_id_for("a"), 1, 96}, FacetReference{tier_id_for("a"), 2, 96},
                  FacetReference{tier_id_for("a"), 3, 96}}}},
      0};
  // The order "a", "b" matters to the tests below: the copy draws ids tier by tier, so swapping
  // the two would swap the expected numbers.
  return design_of("pair", {listed_tier("a", FacetSide::pavilion, 0.7, 1.0, {1, 2, 3}), b});
}

// scripted_id(n) stands for the id made from the nth draw, so the expected numbers pin both how
// many ids are drawn and in what order. For two tiers and two sequence entries the count is 1 + 1
// + 2 * 2 + 2 = 8.
TEST(CopyDesign, DrawsFreshIdsInOrderAndCarriesReferencesOver) {
  Design design = constructed_pair();
  // The built design has a zero provenance id, for which nothing is drawn. Without this line the
  // count would be 7 and the ids after the design's own would move down by one.
  design.provenance.id = base::ProvenanceId{0, 7};
  ScriptedEntropy entropy;
  base::IdGenerator ids = entropy.generator();

  const base::Expected<Design> copy = copy_design(design, ids);
  ASSERT_TRUE(copy);
  // design, provenance, (tier, generator) per tier, then one per entry.
  EXPECT_EQ(entropy.draws(), 8u);
  // The design takes the first draw, before its provenance and tiers, so a new draw placed ahead
  // of it shifts the numbers below.
  EXPECT_EQ(copy->id, scripted_id<base::DesignIdTag>(1));
  EXPECT_EQ(copy->provenance.id, scripted_id<base::ProvenanceIdTag>(2));
  const Tier& a = tier_by_key(*copy, "a");
  const Tier& b = tier_by_key(*copy, "b");
  // A tier and its generator draw next to each other: 3 and 4 for "a", then 5 and 6 for "b".
  // Drawing all tier ids first would give "b" the number 4.
  EXPECT_EQ(a.id, scripted_id<base::TierIdTag>(3));
  EXPECT_EQ(a.generator.id, scripted_id<base::FacetGeneratorIdTag>(4));
  EXPECT_EQ(b.id, scripted_id<base::TierIdTag>(5));
  EXPECT_EQ(b.generator.id, scripted_id<base::FacetGeneratorIdTag>(6));

  // The size is asserted because the lines below index into entries, which would be out of bounds
  // on a shorter list.
  ASSERT_EQ(copy->cutting_sequence.entries.size(), 2u);
  EXPECT_EQ(copy->cutting_sequence.entries[0].id, scripted_id<base::SequenceEntryIdTag>(7));
  // An entry's own id is new, but its tier_id has to be translated to the copied tier's id. Left
  // as it was, it would still name the tier of the source design.
  EXPECT_EQ(copy->cutting_sequence.entries[0].tier_id, a.id);
  EXPECT_EQ(copy->cutting_sequence.entries[1].id, scripted_id<base::SequenceEntryIdTag>(8));
  EXPECT_EQ(copy->cutting_sequence.entries[1].tier_id, b.id);

  // std::get throws if the first point is not a MeetPoint, so this also checks that the kind of
  // point survives the copy.
  const MeetPoint& meet = std::get<MeetPoint>(b.generator.construction->points.front());
  // References inside a construction are translated from the old id of "a" to its fresh one, just
  // like those of the cutting sequence.
  for (const FacetReference& reference : meet.facets) EXPECT_EQ(reference.tier_id, a.id);
  // The translation touches the tier id and leaves the facet's index alone.
  EXPECT_EQ(meet.facets[2].index, 3u);

  // Keys, names and everything else come over unchanged.
  EXPECT_EQ(copy->stable_key, design.stable_key);
  EXPECT_EQ(a.stable_key, "a");
  EXPECT_EQ(a.generator.stable_key, tier_by_key(design, "a").generator.stable_key);
}

// A zero provenance id means there is nothing to renew, so the copy leaves it zero and skips that
// draw. The total is then 1 + 2 * 2 + 2 = 7.
TEST(CopyDesign, AZeroProvenanceIdStaysZeroAndIsNotDrawn) {
  ScriptedEntropy entropy;
  base::IdGenerator ids = entropy.generator();
  const base::Expected<Design> copy = copy_design(constructed_pair(), ids);
  ASSERT_TRUE(copy);
  EXPECT_EQ(entropy.draws(), 7u);
  EXPECT_EQ(copy->provenance.id, base::ProvenanceId{});
  // With no provenance draw, "a" follows the design directly and gets draw 2 instead of 3.
  EXPECT_EQ(tier_by_key(*copy, "a").id, scripted_id<base::TierIdTag>(2));
}

// An id that matches no tier of the source has no new id to map to. The copy leaves it in place,
// and the check of the finished copy then turns the whole result into an error instead of a
// design.
TEST(CopyDesign, AReferenceToNoTierStaysAndTheGateRefusesTheCopy) {
  Design design = constructed_pair();
  auto& meet = std::get<MeetPoint>(tier_by_key(design, "b").generator.construction->points[0]);
  // Just the third reference is broken. The other two still lead to "a", so a single diagnostic is
  // expected.
  meet.facets[2].tier_id = tier_id_for("gone");
  ScriptedEntropy entropy;
  base::IdGenerator ids = entropy.generator();
  const base::Expected<Design> copy = copy_design(design, ids);
  ASSERT_FALSE(copy);
  ASSERT_EQ(copy.error().size(), 1u);
  EXPECT_EQ(copy.error()[0].code, "construction_tier_not_found");
}

// The tiers bring out the sorting rules: "p" lists its indexes out of order, the crown tiers
// differ by 3 against 15, and the girdle has no indexes and a gear of its own.
Design topology_sample() {
  return design_of("topology",
                   {listed_tier("p", FacetSide::pavilion, 0.7, 1.0, {15, 3}),
                    listed_tier("c3", FacetSide::crown, 0.5, 1.0, {3}),
                    listed_tier("c15", FacetSide::crown, 0.6, 1.1, {15}),
                    listed_tier("g", FacetSide::girdle, 1.5707963267948966, 1.0, {}, 64)});
}

// The full digests are pinned, so any change to the heading, the line format or the sorting shows
// up here. Inside a line the indexes sort as numbers, {15, 3} giving "3,15,", while the lines
// themselves sort as text.
TEST(TopologyHash, IsTheBareDigestOfTheSortedTierLines) {
  // sha256 of "orvel-design-topology-v1\n" alone.
  EXPECT_EQ(topology_hash(Design{}),
            "fe5adcdccfc260975a6cc05edb269c84eada894454f6ca1e1c47eaa4468d6dde");
  // Lines "crown:96:15,", "crown:96:3,", "girdle:64:", "pavilion:96:3,15,":
  // sorted as text, so 15 comes before 3 between the two crown lines.
  EXPECT_EQ(topology_hash(topology_sample()),
            "aff51a24430a064d6fe941291b5e764fc157d3ed48f81ccbf33bc0cfaa7ef025");
}

TEST(TopologyHash, IgnoresOrderAnglesDepthsFractionsNamesAndConstructions) {
  const std::string hash = topology_hash(topology_sample());
  Design changed = topology_sample();
  // Reversing the tiers leaves the digest alone because their lines are sorted before hashing.
  std::reverse(changed.tiers.begin(), changed.tiers.end());
  for (Tier& tier : changed.tiers) {
    tier.generator.mast_angle_radians += 0.1;
    tier.generator.offset *= 2.0;
    tier.name = "renamed";
    tier.stable_key += "-x";
    for (ListedIndex& entry : tier.generator.listing) entry.fraction = 0.25;
  }
  // This comes after the loop, which has already turned the key "c3" into "c3-x"; a lookup by the
  // old key would not find the tier.
  tier_by_key(changed, "c3-x").generator.construction =
      Construction{ConstructionKind::angle_index_point, false, {FixedPoint{0, 0, 1}}, 0};
  EXPECT_EQ(topology_hash(changed), hash);
}

// One fact changes per design, so a failure names the part that went missing from the digest. The
// lines become "crown:96:4,", "pavilion:96:3," and "girdle:96:" in turn.
TEST(TopologyHash, ChangesWithAnIndexASideOrAGear) {
  const std::string hash = topology_hash(topology_sample());
  Design moved = topology_sample();
  tier_by_key(moved, "c3").generator.listing[0].index = 4;
  Design turned_over = topology_sample();
  tier_by_key(turned_over, "c3").side = FacetSide::pavilion;
  Design regeared = topology_sample();
  tier_by_key(regeared, "g").gear.count = 96;
  EXPECT_NE(topology_hash(moved), hash);
  EXPECT_NE(topology_hash(turned_over), hash);
  EXPECT_NE(topology_hash(regeared), hash);
}

TEST(TopologyHash, AnOrbitCountsItsLaidIndexes) {
  // An orbit of 3 in steps of 32 lays the same facets as their listing.
  const Design orbit = design_of("o", {orbit_tier("t", FacetSide::crown, 0.5, 1.0, 5, 3)});
  // The orbit starts at 5 and gives 5, 37 and 69. The listing holds them in reverse, so equality
  // needs the sorting within a line as well as the laying out of the orbit.
  const Design listed = design_of("l", {listed_tier("t", FacetSide::crown, 0.5, 1.0, {69, 37, 5})});
  EXPECT_EQ(topology_hash(orbit), topology_hash(listed));
}

// The file's facet names belong to the tier as the file named it, so rename clears them along with
// setting the new name.
TEST(FileNames, RenamingDropsTheFilesFacetNames) {
  Tier tier = listed_tier("t", FacetSide::crown, 0.5, 1.0, {1, 2});
  tier.generator.original_names = {"M1", "M2"};
  rename(tier, "Mains");
  EXPECT_EQ(tier.name, "Mains");
  EXPECT_TRUE(tier.generator.original_names.empty());
}

TEST(FileNames, FollowingANewListingKeepsNamesByIndex) {
  FacetGenerator generator;
  generator.original_names = {"a", "b", "c"};
  // The arguments after the generator are the old listing, the new listing and whether names are
  // kept. Index 3 stood third, so its name "c" moves to the front; index 4 is new and gets "".
  follow_file_names(generator, {1, 2, 3}, {3, 4}, true);
  EXPECT_THAT(generator.original_names, ElementsAre("c", ""));

  // A name list shorter than the old listing gives "" past its end.
  generator.original_names = {"a"};
  follow_file_names(generator, {1, 2}, {2, 1}, true);
  EXPECT_THAT(generator.original_names, ElementsAre("", "a"));

  // Equal listings keep the names as they are, even past the listing.
  generator.original_names = {"a", "b", "c"};
  follow_file_names(generator, {1, 2}, {1, 2}, true);
  EXPECT_THAT(generator.original_names, ElementsAre("a", "b", "c"));

  // With the last argument false the names are dropped, even though the listings are equal.
  follow_file_names(generator, {1, 2}, {1, 2}, false);
  EXPECT_TRUE(generator.original_names.empty());
  // The names are already empty here, and a changed listing does not fill the list up with ""
  // entries.
  follow_file_names(generator, {1}, {2}, true);
  EXPECT_TRUE(generator.original_names.empty());
}

TEST(FileNames, SetFileFacetsMakesAListedGenerator) {
  FacetGenerator generator;
  // Starting from an orbit shows that set_file_facets switches the representation itself;
  // otherwise the listing would be read as an orbit.
  generator.representation = IndexRepresentation::orbit;
  set_file_facets(generator, {{5, 0.25}, {7, 0.0}}, {"x", "y"});
  EXPECT_EQ(generator.representation, IndexRepresentation::listed);
  EXPECT_THAT(generator.listing, ElementsAre(ListedIndex{5, 0.25}, ListedIndex{7, 0.0}));
  EXPECT_THAT(generator.original_names, ElementsAre("x", "y"));
}

TEST(FileNames, FromFileSeesAnyOfTheThreeFileFacts) {
  Tier tier;
  EXPECT_FALSE(from_file(tier));
  Tier named = tier;
  named.original_name = "P1";
  Tier instructed = tier;
  instructed.original_instruction = "cut to centre";
  Tier facets = tier;
  // One empty name is enough: what counts is that the list has an entry, not that the entry has
  // text.
  facets.generator.original_names = {""};
  EXPECT_TRUE(from_file(named));
  EXPECT_TRUE(from_file(instructed));
  EXPECT_TRUE(from_file(facets));
}

// Specific gravity must lie strictly between 1 and 25, and a planning width must be above zero and
// finite. NaN is refused too, so a range check rewritten as "not below and not above" would
// wrongly let it through.
TEST(PlanningSize, ValidityTestsExcludeTheirEnds) {
  EXPECT_FALSE(specific_gravity_valid(1.0));
  EXPECT_FALSE(specific_gravity_valid(25.0));
  EXPECT_TRUE(specific_gravity_valid(24.9));
  EXPECT_TRUE(specific_gravity_valid(1.0000001));
  EXPECT_FALSE(specific_gravity_valid(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(planning_width_valid(0.0));
  EXPECT_FALSE(planning_width_valid(-1.0));
  EXPECT_FALSE(planning_width_valid(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(planning_width_valid(0.001));
}

}  // namespace
}  // namespace orvel::domain
