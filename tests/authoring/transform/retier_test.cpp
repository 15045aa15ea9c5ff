/*
 * Tests the two steps that take a design through a linear map: each facet is first mapped on its
 * own, then the mapped facets are gathered into tiers again on a given gear. The identity tests
 * chain both steps on whole designs and expect the input back. The harder cases hand retier a
 * made-up facet list instead, so that angles, depths and positions can be set exactly. Mapping can
 * refuse with diagnostics, so its result is checked before use; retier returns a design directly,
 * along with the splits, the moves and the name of a crowded tier.
 */
#include "authoring/transform/transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <numbers>

#include "authoring/transform/transform_fixtures.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_by_key;
using test_support::tier_id_for;

using std::numbers::pi;

// A mapped facet of tier `key` laid at `index`, with the given angle and
// depth, listed from `position`.
MappedFacet mapped(const char* key, std::uint32_t index, double angle, double offset,
                   double position, FacetSide side = FacetSide::crown) {
  // `index` says which facet of the source tier this was, `position` where it ends up, so the two
  // may differ: index 13 can be sent to position 12.3. The azimuth is derived from the position on
  // a 96 gear, whatever gear retier is given later; position 24 gives 24 × 2π / 96 = π/2.
  MappedFacet facet;
  facet.tier = tier_id_for(key);
  facet.facet = {index, 0.0, false};
  facet.side = side;
  facet.mast_angle = angle;
  facet.offset = offset;
  facet.azimuth = position * 2 * pi / 96;
  facet.position = position;
  return facet;
}

// There is no digit for zero, so 52 is 1 × 26 + 26 and reads "az", and 53 is 2 × 26 + 1 and reads
// "ba". The pairs stand on both sides of each change of length, 26 to 27 and 702 to 703, where
// counting from the wrong start would show.
TEST(Letters, CountInBijectiveBaseTwentySix) {
  const std::pair<std::uint64_t, const char*> cases[] = {{1, "a"},   {2, "b"},    {26, "z"},
                                                         {27, "aa"}, {28, "ab"},  {52, "az"},
                                                         {53, "ba"}, {702, "zz"}, {703, "aaa"}};
  for (const auto& [k, text] : cases) EXPECT_EQ(letters(k), text) << k;
}

TEST(MapFacets, TheIdentityKeepsEveryFacetAsItWas) {
  const domain::Design design = transform_fixture::brilliant();
  auto facets = map_facets(design, DesignMap{});
  ASSERT_TRUE(facets);
  // The mapped facets form one flat list, tier by tier in design order and in layout order within
  // a tier, so a single counter pairs both sides. The assertion stops the test before it reads
  // past a short list; the count after the loops catches a long one.
  std::size_t i = 0;
  for (const domain::Tier& tier : design.tiers) {
    for (const domain::LaidFacet& laid : domain::facet_layout(tier)) {
      ASSERT_LT(i, facets->size());
      const MappedFacet& facet = (*facets)[i++];
      EXPECT_EQ(facet.tier, tier.id);
      EXPECT_EQ(facet.facet, laid);
      EXPECT_EQ(facet.side, tier.side);
      EXPECT_EQ(facet.mast_angle, tier.generator.mast_angle_radians);
      EXPECT_EQ(facet.offset, tier.generator.offset);
      // Mapping gives a facet an azimuth but leaves its position unset, unlike the hand-made
      // facets above.
      EXPECT_FALSE(facet.position);
      // Azimuths are compared modulo a whole turn. Index 96 gives 2π here, which is the same
      // direction as 0, and the remainder brings the difference to the nearest multiple of 2π, so
      // either form passes.
      const double expected = (laid.index + laid.fraction) * 2 * pi / 96;
      EXPECT_NEAR(std::remainder(facet.azimuth - expected, 2 * pi), 0.0, 1e-12) << tier.stable_key;
    }
  }
  EXPECT_EQ(i, facets->size());
}

TEST(MapFacets, AFlipTurnsSidesOverAndKeepsTheGirdle) {
  const domain::Design design = transform_fixture::brilliant();
  auto facets = map_facets(design, DesignMap{geometry::Mat3::diagonal(1, 1, -1), {}});
  ASSERT_TRUE(facets);
  for (const MappedFacet& facet : *facets) {
    // The mapped facet carries its new side, so the old one has to be looked up through the tier
    // id, which mapping leaves unchanged.
    const FacetSide before = [&] {
      for (const domain::Tier& tier : design.tiers) {
        if (tier.id == facet.tier) return tier.side;
      }
      return FacetSide::temporary;
    }();
    // Negating z swaps up and down, so the named sides trade places in pairs. Girdle normals are
    // horizontal and have no z to negate, which is why the girdle falls through to the last
    // branch.
    const FacetSide expected = before == FacetSide::crown      ? FacetSide::pavilion
                               : before == FacetSide::pavilion ? FacetSide::crown
                               : before == FacetSide::table    ? FacetSide::culet
                                                               : before;
    EXPECT_EQ(facet.side, expected);
  }
}

TEST(MapFacets, AFacetTurnedOntoTheAxisKeepsItsAzimuth) {
  // A quarter turn about the x axis turns the girdle facet facing +y (index
  // 24) to face up the axis; its azimuth then means nothing and is kept.
  const domain::Design design =
      design_of("d", {listed_tier("g", FacetSide::girdle, pi / 2, 1.0, {24})});
  DesignMap quarter;
  // Read by rows, this takes (x, y, z) to (x, -z, y), so a normal along +y ends along +z with
  // nothing left in x and y to take an azimuth from. The expected π/2 is therefore the old
  // azimuth, 24 of 96 notches.
  quarter.linear = geometry::Mat3{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
  auto facets = map_facets(design, quarter);
  ASSERT_TRUE(facets);
  ASSERT_EQ(facets->size(), 1u);
  EXPECT_NEAR(facets->front().mast_angle, 0.0, 1e-12);
  EXPECT_NEAR(facets->front().azimuth, pi / 2, 1e-12);
}

// Moving the stone by t changes the distance of a facet with unit normal n from the centre by n ·
// t. Pavilion normals point down, so a lift of 3 shortens their distance by 3 times the cosine of
// the angle, until it is no longer positive.
TEST(MapFacets, RefusesAMapThatPutsTheCentreOutsideAFacet) {
  const domain::Design design = test_support::round_design();
  auto facets = map_facets(design, DesignMap{{}, {0.0, 0.0, 3.0}});
  ASSERT_FALSE(facets);
  ASSERT_EQ(facets.error().size(), 1u);
  EXPECT_EQ(facets.error().front().code, "transform_moves_origin_outside");
  // Lifting the stone by 3 takes the centre out below the pavilion first;
  // the pavilion mains are the first tier.
  EXPECT_EQ(facets.error().front().subject, "pavilion-mains");
}

TEST(Retier, AnUnchangedDesignComesBackAsItWas) {
  domain::Design design = transform_fixture::step_cut();
  // Facet names survive here because the tier stays in one piece; the splitting test below shows
  // them dropped.
  tier_by_key(design, "girdle-ends").generator.original_names = {"GE1", "GE2"};
  auto facets = map_facets(design, DesignMap{});
  ASSERT_TRUE(facets);
  const Transformed result = retier(design, *facets, IndexPolicy::between, 96, Tolerances{});
  EXPECT_TRUE(result.splits.empty());
  EXPECT_FALSE(result.overfull_tier);
  ASSERT_EQ(result.design.tiers.size(), design.tiers.size());
  for (std::size_t i = 0; i < design.tiers.size(); ++i) {
    EXPECT_EQ(result.design.tiers[i].id, design.tiers[i].id);
    EXPECT_EQ(result.design.tiers[i].generator.listing, design.tiers[i].generator.listing);
    EXPECT_EQ(result.design.tiers[i].generator.original_names,
              design.tiers[i].generator.original_names);
  }
  EXPECT_EQ(result.design.cutting_sequence, design.cutting_sequence);
  for (const FacetMove& move : result.moves) {
    EXPECT_EQ(move.from, move.to);
    EXPECT_FALSE(move.merged);
  }
}

// An empty facet list does not remove the tier. Its listed indexes are rescaled instead, and both
// the design and the tier take the new gear, since an index means nothing without its gear count.
// No facet was mapped, so no move is reported.
TEST(Retier, ATierWithoutMappedFacetsIsCopiedOntoTheNewGear) {
  const domain::Design design =
      design_of("d", {listed_tier("t", FacetSide::crown, degrees(40), 1.0, {12, 36})});
  const Transformed result = retier(design, {}, IndexPolicy::between, 64, Tolerances{});
  ASSERT_EQ(result.design.tiers.size(), 1u);
  EXPECT_EQ(result.design.gear.count, 64u);
  EXPECT_EQ(result.design.tiers[0].gear.count, 64u);
  // 12 × 64 / 96 = 8, 36 × 64 / 96 = 24.
  EXPECT_EQ(result.design.tiers[0].generator.listing,
            (std::vector<domain::ListedIndex>{{8, 0.0}, {24, 0.0}}));
  EXPECT_TRUE(result.moves.empty());
}

TEST(Retier, ATierWhoseFacetsDifferSplitsIntoLetteredTiersWithDerivedIds) {
  domain::Design design =
      design_of("split", {listed_tier("t", FacetSide::crown, degrees(40), 1.0, {12, 36})});
  design.tiers[0].generator.original_names = {"T12", "T36"};
  // Only the angles differ, 40 against 45 degrees. A tier has a single mast angle, so that alone
  // forces two tiers.
  std::vector<MappedFacet> facets = {mapped("t", 12, degrees(40), 1.0, 12),
                                     mapped("t", 36, degrees(45), 1.0, 36)};
  facets[0].name = "T12";
  facets[1].name = "T36";
  const Transformed result = retier(design, facets, IndexPolicy::between, 96, Tolerances{});
  ASSERT_EQ(result.design.tiers.size(), 2u);
  const domain::Tier& a = result.design.tiers[0];
  const domain::Tier& b = result.design.tiers[1];
  // The parts are renamed, so the file's facet names no longer apply.
  EXPECT_TRUE(a.generator.original_names.empty());
  EXPECT_TRUE(b.generator.original_names.empty());
  // Keys join the letter with a hyphen. The identifiers below are derived from these keys, so
  // another spelling of the key would change them too.
  EXPECT_EQ(a.stable_key, "t-a");
  EXPECT_EQ(b.stable_key, "t-b");
  EXPECT_EQ(a.name, "t a");
  EXPECT_EQ(b.name, "t b");
  // Golden identifiers from a short Python transcription of the two-lane
  // mix over "split/t-a" and "split/t-b" from the tier and generator lanes.
  EXPECT_EQ(a.id.to_string(), "c961b0e7474332df4adc1a1f82568b89");
  EXPECT_EQ(b.id.to_string(), "c961b3e7474306364cdc1d1feb8495c6");
  EXPECT_EQ(a.generator.id.to_string(), "b21a3b833169b8b1180da97606711399");
  EXPECT_EQ(a.generator.mast_angle_radians, degrees(40));
  EXPECT_EQ(b.generator.mast_angle_radians, degrees(45));
  EXPECT_EQ(domain::tier_indexes(a), (std::vector<std::uint32_t>{12}));
  EXPECT_EQ(domain::tier_indexes(b), (std::vector<std::uint32_t>{36}));
  ASSERT_EQ(result.splits.size(), 1u);
  EXPECT_EQ(result.splits[0].from, tier_id_for("t"));
  // The parts are listed in letter order, which lets a caller trace the old tier id to its
  // successors.
  EXPECT_EQ(result.splits[0].to, (std::vector<base::TierId>{a.id, b.id}));
  // The sequence entry follows, one per part, with ids derived (the same
  // Python script) from the entry's id text and the letter.
  ASSERT_EQ(result.design.cutting_sequence.entries.size(), 2u);
  EXPECT_EQ(result.design.cutting_sequence.entries[0].tier_id, a.id);
  EXPECT_EQ(result.design.cutting_sequence.entries[0].id.to_string(),
            "1c31b50be056a2f7afe40972b6c34556");
  EXPECT_EQ(result.design.cutting_sequence.entries[1].id.to_string(),
            "1c31b80be056a7deb5e40872bc912b01");
  // The second facet keeps its notch but now belongs to the second part, so its move has to name
  // the new tier id. References to the old tier can be rewritten from this.
  EXPECT_EQ(result.moves[1].to, (domain::FacetReference{b.id, 36, 96}));
}

TEST(Retier, SplitNamesAndKeysAvoidWhatTheDesignHas) {
  // The second tier already owns the key that the first part of "t" would get, although it comes
  // later in the list. Taken keys must therefore be known before any part is named.
  domain::Design design =
      design_of("d", {listed_tier("t", FacetSide::crown, degrees(40), 1.0, {12, 36}),
                      listed_tier("t-a", FacetSide::pavilion, degrees(40), 1.0, {12})});
  design.tiers[0].name = "Star 1";
  const std::vector<MappedFacet> facets = {
      mapped("t", 12, degrees(40), 1.0, 12), mapped("t", 36, degrees(45), 1.0, 36),
      mapped("t-a", 12, degrees(40), 1.0, 12, FacetSide::pavilion)};
  const Transformed result = retier(design, facets, IndexPolicy::between, 96, Tolerances{});
  ASSERT_EQ(result.design.tiers.size(), 3u);
  // "t-a" is taken, so the part gets a number after its letter; "t-b" is free and needs none.
  EXPECT_EQ(result.design.tiers[0].stable_key, "t-a-2");
  EXPECT_EQ(result.design.tiers[1].stable_key, "t-b");
  // After a digit the letter follows directly, whereas "t" above became "t a" with a space.
  EXPECT_EQ(result.design.tiers[0].name, "Star 1a");
  EXPECT_EQ(result.design.tiers[1].name, "Star 1b");
  // The tier that was there first keeps its key, and it still follows the parts, which stand where
  // their source tier stood.
  EXPECT_EQ(result.design.tiers[2].stable_key, "t-a");
}

TEST(Retier, NearestNotchesMergeAndBetweenReportsACrowdedTier) {
  const domain::Design design =
      design_of("d", {listed_tier("t", FacetSide::crown, degrees(40), 1.0, {12, 13})});
  const std::vector<MappedFacet> facets = {mapped("t", 12, degrees(40), 1.0, 12.2),
                                           mapped("t", 13, degrees(40), 1.0, 12.3)};
  const Transformed nearest = retier(design, facets, IndexPolicy::nearest, 96, Tolerances{});
  // Positions 12.2 and 12.3 both round to notch 12. The second facet is merged into the first, yet
  // it still has a move, so there is one move per mapped facet even when the listing is shorter.
  ASSERT_EQ(nearest.moves.size(), 2u);
  EXPECT_FALSE(nearest.moves[0].merged);
  EXPECT_TRUE(nearest.moves[1].merged);
  EXPECT_EQ(nearest.design.tiers[0].generator.listing,
            (std::vector<domain::ListedIndex>{{12, 0.0}}));
  EXPECT_FALSE(nearest.overfull_tier);

  // Between notches both keep a place of their own: the second one moves to
  // the free neighbouring notch.
  const Transformed between = retier(design, facets, IndexPolicy::between, 96, Tolerances{});
  EXPECT_FALSE(between.overfull_tier);
  EXPECT_EQ(between.design.tiers[0].generator.listing.size(), 2u);

  // Three facets near notch 12: the first takes 12, the second the free
  // neighbour 13, the third finds both taken.
  const std::vector<MappedFacet> three = {mapped("t", 12, degrees(40), 1.0, 12.0),
                                          mapped("t", 13, degrees(40), 1.0, 12.1),
                                          mapped("t", 14, degrees(40), 1.0, 12.2)};
  // Crowding is no error at this level: retier still returns a result, and a caller has to look at
  // overfull_tier to learn that a facet found no place.
  const Transformed crowded = retier(design, three, IndexPolicy::between, 96, Tolerances{});
  EXPECT_EQ(crowded.overfull_tier, std::optional<std::string>("t"));
}

// A gear without notches has no place for any index, so the count is raised to one. The facet at
// 96 of 96 stands at a whole turn, which such a gear can still hold.
TEST(Retier, GearZeroCountsAsOneNotch) {
  const domain::Design design =
      design_of("d", {listed_tier("t", FacetSide::crown, degrees(40), 1.0, {96})});
  auto facets = map_facets(design, DesignMap{});
  ASSERT_TRUE(facets);
  const Transformed result = retier(design, *facets, IndexPolicy::nearest, 0, Tolerances{});
  EXPECT_EQ(result.design.gear.count, 1u);
  EXPECT_EQ(result.design.tiers[0].gear.count, 1u);
}

// A list of the same indexes would lay the same facets, so only the representation shows whether
// the orbit form was kept. The table is the opposite check: a listed tier must not turn into an
// orbit.
TEST(Retier, AnOrbitThatStaysWholeKeepsItsOrbitForm) {
  const domain::Design design = test_support::round_design();
  auto facets = map_facets(design, DesignMap{});
  ASSERT_TRUE(facets);
  const Transformed result = retier(design, *facets, IndexPolicy::between, 96, Tolerances{});
  EXPECT_EQ(tier_by_key(result.design, "crown-mains").generator.representation,
            domain::IndexRepresentation::orbit);
  EXPECT_EQ(tier_by_key(result.design, "table").generator.representation,
            domain::IndexRepresentation::listed);
}

}  // namespace
