/*
 * Builds preform requests, runs them through generate_preform and compares the designs or refusals
 * with expected indexes, angles, depths, names and identifiers. The tests start from one typical
 * request and change only the fields they are about. Where a design is expected, made unwraps it
 * and fails the test on a refusal; tests of refusals call the generator directly to read the
 * diagnostics. Each generation gets its own identifier generator on fresh scripted entropy, so
 * equal requests give equal designs and the identifiers can be predicted. Tiers are looked up by
 * name or in cutting order, because the design's own list is sorted by key text.
 */
#include "authoring/generators/generators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "authoring/generators/generated_stone.hpp"
#include "domain/domain.hpp"
#include "support/scripted_entropy.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;

// The golden angles and depths below were computed for these proportions, so changing a number
// here invalidates them. The values also select cases: a ratio of 1.4 keeps the outlines from
// being square, and a bow of 0.1 is enough to give the triangular preform its shoulders.
PreformSpec spec_of(PreformKind kind) {
  PreformSpec spec;
  spec.kind = kind;
  spec.gear = 96;
  spec.radial_fold = 8;
  spec.length_to_width = 1.4;
  spec.corner_bevel = 0.2;
  spec.outline_bow = 0.1;
  spec.pavilion_angle_degrees = 42;
  spec.crown_angle_degrees = 35;
  spec.girdle_percent = 3;
  spec.table_percent = 55;
  spec.refractive_index = 1.54;
  return spec;
}

domain::Design made(const PreformSpec& spec) {
  // A new generator for each call restarts the scripted sequence; sharing one would make two
  // designs from the same request differ in their identifiers.
  base::IdGenerator ids(test_support::ScriptedEntropy{});
  return generated_stone::accepted(generate_preform(spec, ids));
}

using generated_stone::in_cutting_order;

// The result points into the design, so the design must be held in a variable while it is used.
// Null means that no tier has the name.
const domain::Tier* tier_named(const domain::Design& design, const std::string& name) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.name == name) return &tier;
  }
  return nullptr;
}

std::uint32_t fold_of(const domain::Design& design) { return design.radial_fold; }

TEST(Preform, RoundOnNinetySixNotchesHasSixteenFacetsPerTierOnTheOddThirds) {
  const domain::Design design = made(spec_of(PreformKind::round));
  const std::vector<const domain::Tier*> tiers = in_cutting_order(design);
  ASSERT_EQ(tiers.size(), 4u);
  std::vector<std::uint32_t> expected;
  // Sixteen facets on 96 notches are 6 apart, and the first sits half a step in: 3, 9, 15 and so
  // on to 93.
  for (std::uint32_t i = 3; i <= 93; i += 6) expected.push_back(i);
  // The girdle and the two tiers cut after it share these indexes, so their facets line up one
  // above the other. The table, cut last, is listed at 96 and not at 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(domain::tier_indexes(*tiers[i]), expected);
  EXPECT_EQ(domain::tier_indexes(*tiers[3]), (std::vector<std::uint32_t>{96}));
  // 11.25° + k·22.5° falls on notches up to rounding error: listed exactly.
  for (const domain::Tier* tier : tiers) {
    for (const domain::ListedIndex& entry : tier->generator.listing) {
      EXPECT_EQ(entry.fraction, 0.0) << tier->name << " " << entry.index;
    }
  }
  EXPECT_EQ(tiers[0]->name, "Girdle");
  EXPECT_EQ(tiers[0]->generator.original_names.front(), "Girdle3");
  EXPECT_EQ(tiers[3]->authored_instruction, "Cut preform table");
  EXPECT_EQ(design.name, "Round Preform");
  EXPECT_EQ(design.stable_key, "preform-round");
  EXPECT_EQ(design.provenance.format, "Korvand parametric");
  EXPECT_EQ(design.provenance.translator_version, "orvel-parametric-generators-v1");
  EXPECT_TRUE(design.bilateral_mirror);
}

// Angles and depths at the typical proportions (and the triangular table at a
// table size held at 75 %), from the Python transcription of the
// constructions in preform_golden_values.py beside this file.
TEST(Preform, TiersMatchTheirTranscribedConstructions) {
  struct Golden {
    PreformKind kind;
    double table_percent;
    const char* tier;
    double angle;
    double depth;
  };
  // Angles are in radians: 1.5708 is the girdle's 90°, 0.7330 is 42° and 0.6109 is 35°. Each
  // pavilion depth follows from the girdle depth beside it as sin(angle) × girdle + 0.03 ×
  // cos(angle). For the oval's first pair, 0.66913 × 1.42853 + 0.03 × 0.74314 = 0.97817. This is a
  // quick check when a row has to be recomputed.
  const Golden cases[] = {
      {PreformKind::round, 55, "Table", 0, 0.34509339219436935},
      {PreformKind::oval, 55, "Girdle1", 1.5707963267948966, 1.4285329462657848},
      {PreformKind::oval, 55, "Pavilion1", 0.73303828583761843, 0.97816946130275262},
      {PreformKind::oval, 55, "Girdle2", 1.5707963267948966, 1.3221009495006506},
      {PreformKind::oval, 55, "Pavilion2", 0.73303828583761843, 0.90695255477131431},
      {PreformKind::oval, 55, "Girdle3", 1.5707963267948966, 1.1549598181992546},
      {PreformKind::oval, 55, "Pavilion3", 0.73303828583761843, 0.79511330823610571},
      {PreformKind::oval, 55, "Girdle4", 1.5707963267948966, 1.0203806759041321},
      {PreformKind::oval, 55, "Pavilion4", 0.73303828583761843, 0.70506228514891534},
      {PreformKind::oval, 55, "Table", 0, 0.35151520850021634},
      {PreformKind::emerald, 55, "GirdleCorner", 1.5707963267948966, 1.4142135623730951},
      {PreformKind::emerald, 55, "PavilionCorner", 0.73303828583761843, 0.96858792327595189},
      {PreformKind::emerald, 55, "CrownEnd", 0.6108652381980153, 0.82758157222013418},
      {PreformKind::cushion, 55, "GirdleShoulderE", 1.5707963267948966, 1.4573169691599819},
      {PreformKind::cushion, 55, "CrownCorner", 0.6108652381980153, 0.82752317862719971},
      {PreformKind::cushion, 55, "GirdleEnd", 1.5707963267948966, 1.3999999999999999},
      {PreformKind::triangular, 55, "GirdleShoulder", 1.5707963267948966, 0.73872000000000004},
      {PreformKind::triangular, 55, "GirdleCorner", 1.5707963267948966, 1.0908},
      {PreformKind::triangular, 55, "PavilionCorner", 0.73303828583761843, 0.75218201018056441},
      {PreformKind::triangular, 55, "Table", 0, 0.25686724237994596},
      {PreformKind::triangular, 100, "Table", 0, 0.15603735687774775},
  };
  for (const Golden& golden : cases) {
    SCOPED_TRACE(golden.tier);
    // Each case starts from a fresh request, so the table size of one row cannot leak into the
    // next.
    PreformSpec spec = spec_of(golden.kind);
    spec.table_percent = golden.table_percent;
    const domain::Design design = made(spec);
    const domain::Tier* tier = tier_named(design, golden.tier);
    // A renamed or dropped tier must stop the test here, before the pointer is dereferenced.
    ASSERT_NE(tier, nullptr);
    EXPECT_NEAR(tier->generator.mast_angle_radians, golden.angle, 1e-12);
    EXPECT_NEAR(tier->generator.offset, golden.depth, 1e-12);
  }
}

TEST(Preform, RoundFoldIsTwelveSixteenOrEight) {
  // A supported fold lays twice as many girdle facets as its number: 12 gives 24 and 16 gives 32.
  // Folds of 10 and 3 are not supported and come out as 8, hence 16 facets.
  const std::pair<std::uint32_t, std::size_t> cases[] = {{10, 16}, {12, 24}, {16, 32}, {3, 16}};
  for (const auto& [fold, facets] : cases) {
    PreformSpec spec = spec_of(PreformKind::round);
    spec.radial_fold = fold;
    const domain::Design design = made(spec);
    // A refused request yields a design without tiers, and tier_named would then return null for
    // the dereference below.
    ASSERT_FALSE(design.tiers.empty());
    EXPECT_EQ(domain::facet_layout(*tier_named(design, "Girdle")).size(), facets) << fold;
  }
}

TEST(Preform, RefusesABadGearAndAnUnknownKind) {
  // 98 and 2 each leave a remainder of 2 when divided by four. 0 leaves none, so it needs a
  // refusal of its own, under the same code.
  for (const std::uint32_t gear : {0u, 98u, 2u}) {
    PreformSpec spec = spec_of(PreformKind::round);
    spec.gear = gear;
    base::IdGenerator ids(test_support::ScriptedEntropy{});
    auto design = generate_preform(spec, ids);
    ASSERT_FALSE(design);
    ASSERT_EQ(design.error().size(), 1u);
    const base::Diagnostic& d = design.error().front();
    EXPECT_EQ(d.code, "starting_block_needs_gear_divisible_by_four");
    EXPECT_EQ(d.subject, std::to_string(gear));
    EXPECT_EQ(d.message_key, "authoring.generator");
    EXPECT_EQ(d.component_version, "orvel-parametric-generators-v1");
  }
  PreformSpec spec = spec_of(PreformKind::round);
  // 5 matches no preform kind. The generator must refuse it, while preform_label, which has no way
  // to refuse, falls back to a general name.
  spec.kind = static_cast<PreformKind>(5);
  base::IdGenerator ids(test_support::ScriptedEntropy{});
  auto design = generate_preform(spec, ids);
  ASSERT_FALSE(design);
  EXPECT_EQ(design.error().front().code, "invalid_starting_block");
  EXPECT_EQ(design.error().front().subject, "");
  EXPECT_EQ(preform_label(static_cast<PreformKind>(5)), "Preform");
  EXPECT_EQ(preform_label(PreformKind::emerald), "Emerald / Octagon Preform");
}

TEST(Preform, ANaNAngleDropsItsTiersAndAnOpenStoneIsRefused) {
  // The clamps keep a NaN, so every pavilion tier is left out and the stone
  // is open below.
  PreformSpec spec = spec_of(PreformKind::round);
  spec.pavilion_angle_degrees = NAN;
  base::IdGenerator ids(test_support::ScriptedEntropy{});
  auto design = generate_preform(spec, ids);
  ASSERT_FALSE(design);
  ASSERT_EQ(design.error().size(), 1u);
  EXPECT_EQ(design.error().front().code, "design_not_drawable");
  // The subject here is the stable key of the design that failed to close, whereas a gear refusal
  // names the gear.
  EXPECT_EQ(design.error().front().subject, "preform-round");
  EXPECT_EQ(design.error().front().message_key, "authoring.generator");
}

TEST(Preform, SquareOutlinesHaveFoldFour) {
  for (const PreformKind kind : {PreformKind::emerald, PreformKind::cushion}) {
    // A ratio of 0.5 is treated as square, just like 1.0, and does not give an outline wider than
    // it is long. 1.0002 is already far enough from square to drop the fold to 2, so the tolerance
    // for squareness must stay below 0.0002.
    for (const auto& [ratio, fold] :
         std::vector<std::pair<double, std::uint32_t>>{{1.0, 4}, {0.5, 4}, {1.0002, 2}}) {
      PreformSpec spec = spec_of(kind);
      spec.length_to_width = ratio;
      EXPECT_EQ(made(spec).radial_fold, fold) << int(kind) << " " << ratio;
    }
  }
}

TEST(Preform, TriangularShouldersAppearAboveTheirBow) {
  PreformSpec spec = spec_of(PreformKind::triangular);
  // 0.015 is the largest bow tested without shoulders. The step to 0.016 adds three tiers, taking
  // the count from 7 to 10. The last test in this file relies on the same limit.
  spec.outline_bow = 0.015;
  EXPECT_EQ(made(spec).tiers.size(), 7u);
  spec.outline_bow = 0.016;
  const domain::Design bowed = made(spec);
  EXPECT_EQ(bowed.tiers.size(), 10u);
  const domain::Tier* shoulder = tier_named(bowed, "GirdleShoulder");
  ASSERT_NE(shoulder, nullptr);
  // 16 + 14 × 0.016 = 16.224° either side of 0°: 340 - ... notch positions
  // 16.224 / 3.75 = 4.3264 and (360 - 16.224) / 3.75 = 91.6736 on 96.
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(*shoulder);
  // Six facets are three pairs, and the first pair straddles index 0. The facet just below 96 is
  // laid first, so the order is not by rising index.
  ASSERT_EQ(laid.size(), 6u);
  EXPECT_NEAR(laid[0].index + laid[0].fraction, 91.6736, 1e-9);
  EXPECT_NEAR(laid[1].index + laid[1].fraction, 4.3264, 1e-9);
}

TEST(Preform, CushionBowIsHeldWithinItsRange) {
  const auto girdle_depths = [](double bow) {
    PreformSpec spec = spec_of(PreformKind::cushion);
    spec.outline_bow = bow;
    std::vector<double> depths;
    // Every tier's depth is collected, not only the girdle's. The loop may read from the temporary
    // design because binding to its member keeps the whole object alive until the loop ends.
    for (const domain::Tier& tier : made(spec).tiers) depths.push_back(tier.generator.offset);
    return depths;
  };
  // The comparison is exact on purpose: a bow outside 0.02 to 0.22 is replaced by the limit
  // itself, so both designs are computed from the same number.
  EXPECT_EQ(girdle_depths(0.0), girdle_depths(0.02));
  EXPECT_EQ(girdle_depths(-3.0), girdle_depths(0.02));
  EXPECT_EQ(girdle_depths(0.5), girdle_depths(0.22));
  // Without this the equalities above would also hold for a generator that ignored the bow.
  EXPECT_NE(girdle_depths(0.1), girdle_depths(0.02));
}

TEST(Preform, AnglesAreHeldWithinTheirRanges) {
  PreformSpec spec = spec_of(PreformKind::round);
  spec.pavilion_angle_degrees = 0;
  spec.crown_angle_degrees = 0;
  domain::Design low = made(spec);
  // The pavilion is held to 20° to 68° and the crown to 12° to 62°; requests of 0° and 90° land on
  // those ends.
  EXPECT_NEAR(tier_named(low, "PavilionPreform")->generator.mast_angle_radians, 20 * M_PI / 180, 1e-15);
  EXPECT_NEAR(tier_named(low, "CrownPreform")->generator.mast_angle_radians, 12 * M_PI / 180, 1e-15);
  spec.pavilion_angle_degrees = 90;
  spec.crown_angle_degrees = 90;
  domain::Design high = made(spec);
  EXPECT_NEAR(tier_named(high, "PavilionPreform")->generator.mast_angle_radians, 68 * M_PI / 180, 1e-15);
  EXPECT_NEAR(tier_named(high, "CrownPreform")->generator.mast_angle_radians, 62 * M_PI / 180, 1e-15);
}

TEST(Preform, IdentifiersComeFromTheCallersGeneratorInOrder) {
  const PreformSpec spec = spec_of(PreformKind::emerald);
  const domain::Design first = made(spec);
  EXPECT_EQ(first, made(spec));
  // Identifiers are drawn in a fixed order: the design takes 1, its provenance 2, and then each
  // tier in cutting order takes three, for itself, its facet generator and its sequence entry. The
  // second tier therefore has 6, 7 and 8. Drawing one more identifier anywhere shifts all the
  // later ones.
  EXPECT_EQ(first.id, test_support::scripted_id<base::DesignIdTag>(1));
  EXPECT_EQ(first.provenance.id, test_support::scripted_id<base::ProvenanceIdTag>(2));
  const std::vector<const domain::Tier*> tiers = in_cutting_order(first);
  for (std::size_t i = 0; i < tiers.size(); ++i) {
    EXPECT_EQ(tiers[i]->stable_key, "gen-tier-" + std::to_string(i + 1));
    EXPECT_EQ(tiers[i]->id, test_support::scripted_id<base::TierIdTag>(3 + 3 * i));
    EXPECT_EQ(tiers[i]->generator.id,
              test_support::scripted_id<base::FacetGeneratorIdTag>(4 + 3 * i));
    EXPECT_EQ(first.cutting_sequence.entries[i].id,
              test_support::scripted_id<base::SequenceEntryIdTag>(5 + 3 * i));
  }
  // The tier list is sorted by key text: gen-tier-10 before gen-tier-2.
  EXPECT_EQ(first.tiers[1].stable_key, "gen-tier-10");
}

TEST(Preform, NamesKeysAndIndexAreKeptOrDefaulted) {
  PreformSpec spec = spec_of(PreformKind::oval);
  spec.name = "My oval";
  EXPECT_EQ(made(spec).name, "My oval");
  // The default key comes from the kind and not from the name, so renaming a design leaves its key
  // alone.
  EXPECT_EQ(made(spec).stable_key, "preform-oval");
  spec.name.clear();
  // A long key must come through whole, without being cut short.
  spec.stable_key = std::string(300, 'k');
  EXPECT_EQ(made(spec).name, "Oval Preform");
  EXPECT_EQ(made(spec).stable_key, std::string(300, 'k'));
  // An index is kept only when it is greater than 1: 1.0 itself is dropped, and so is NaN. The
  // design is still made, just without a designed index.
  for (const double ri : {1.0, 0.0, -2.0, double(NAN)}) {
    spec.refractive_index = ri;
    EXPECT_FALSE(made(spec).designed_refractive_index) << ri;
  }
  spec.refractive_index = 1.76;
  EXPECT_EQ(made(spec).designed_refractive_index, std::optional<double>(1.76));
}

TEST(Preform, EveryKindAtTypicalAndExtremeProportionsIsASoundSymmetricStone) {
  const PreformKind kinds[] = {PreformKind::round, PreformKind::oval, PreformKind::emerald,
                               PreformKind::cushion, PreformKind::triangular};
  for (const PreformKind kind : kinds) {
    PreformSpec typical = spec_of(kind);
    // Only the shared proportions are replaced; kind, gear, fold and refractive index stay
    // typical, so no variant is refused for its gear.
    const PreformSpec low = generated_stone::below_every_range(typical);
    const PreformSpec high = generated_stone::above_every_range(typical);
    for (const PreformSpec& spec : {typical, low, high}) {
      const domain::Design design = made(spec);
      // With shoulders, the triangular preform's shoulder girdles meet in
      // front of its corner girdles (at 1.003 against 1.09 for a bow of
      // 0.1), so its three corner tiers lay facets that show no face.
      const bool corners_hidden = kind == PreformKind::triangular && spec.outline_bow > 0.015;
      // The 9 hidden facets are three corner tiers of three facets each. For other stones every
      // laid facet must show as a face.
      const std::size_t faces = generated_stone::laid_facets(design) - (corners_hidden ? 9 : 0);
      EXPECT_EQ(generated_stone::faults(design, fold_of(design), faces), "")
          << preform_label(kind) << " pavilion " << spec.pavilion_angle_degrees;
    }
  }
}

}  // namespace
