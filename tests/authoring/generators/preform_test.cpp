#include "authoring/generators/preform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "authoring/generators/generated_stone.hpp"
#include "domain/layout.hpp"
#include "support/scripted_entropy.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;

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
  base::IdGenerator ids(test_support::ScriptedEntropy{});
  auto design = generate_preform(spec, ids);
  if (!design) {
    ADD_FAILURE() << "refused: " << design.error().front().code.string();
    return {};
  }
  return *design;
}

// The tiers in cutting order.
std::vector<const domain::Tier*> in_cutting_order(const domain::Design& design) {
  std::vector<const domain::Tier*> tiers;
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == entry.tier_id) tiers.push_back(&tier);
    }
  }
  return tiers;
}

const domain::Tier* named(const domain::Design& design, const std::string& name) {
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
  for (std::uint32_t i = 3; i <= 93; i += 6) expected.push_back(i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(domain::tier_indexes(*tiers[i]), expected);
  EXPECT_EQ(domain::tier_indexes(*tiers[3]), (std::vector<std::uint32_t>{96}));
  EXPECT_EQ(tiers[0]->name, "Girdle");
  EXPECT_EQ(tiers[0]->generator.original_names.front(), "Girdle3");
  EXPECT_EQ(tiers[3]->authored_instruction, "Cut preform table");
  EXPECT_EQ(design.name, "Round Preform");
  EXPECT_EQ(design.stable_key, "preform-round");
  EXPECT_EQ(design.provenance.format, "Korvand parametric");
  EXPECT_EQ(design.provenance.translator_version, "orvel-parametric-generators-v1");
  EXPECT_TRUE(design.bilateral_mirror);
}

TEST(Preform, RoundFoldIsTwelveSixteenOrEight) {
  const std::pair<std::uint32_t, std::size_t> cases[] = {{10, 16}, {12, 24}, {16, 32}, {3, 16}};
  for (const auto& [fold, facets] : cases) {
    PreformSpec spec = spec_of(PreformKind::round);
    spec.radial_fold = fold;
    const domain::Design design = made(spec);
    ASSERT_FALSE(design.tiers.empty());
    EXPECT_EQ(domain::facet_layout(*named(design, "Girdle")).size(), facets) << fold;
  }
}

TEST(Preform, RefusesABadGearAndAnUnknownKind) {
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
  EXPECT_EQ(design.error().front().subject, "preform-round");
  EXPECT_EQ(design.error().front().message_key, "authoring.generator");
}

TEST(Preform, SquareOutlinesHaveFoldFour) {
  for (const PreformKind kind : {PreformKind::emerald, PreformKind::cushion}) {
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
  spec.outline_bow = 0.015;
  EXPECT_EQ(made(spec).tiers.size(), 7u);
  spec.outline_bow = 0.016;
  const domain::Design bowed = made(spec);
  EXPECT_EQ(bowed.tiers.size(), 10u);
  const domain::Tier* shoulder = named(bowed, "GirdleShoulder");
  ASSERT_NE(shoulder, nullptr);
  // 16 + 14 × 0.016 = 16.224° either side of 0°: 340 - ... notch positions
  // 16.224 / 3.75 = 4.3264 and (360 - 16.224) / 3.75 = 91.6736 on 96.
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(*shoulder);
  ASSERT_EQ(laid.size(), 6u);
  EXPECT_NEAR(laid[0].index + laid[0].fraction, 91.6736, 1e-9);
  EXPECT_NEAR(laid[1].index + laid[1].fraction, 4.3264, 1e-9);
}

TEST(Preform, CushionBowIsHeldWithinItsRange) {
  const auto girdle_depths = [](double bow) {
    PreformSpec spec = spec_of(PreformKind::cushion);
    spec.outline_bow = bow;
    std::vector<double> depths;
    for (const domain::Tier& tier : made(spec).tiers) depths.push_back(tier.generator.offset);
    return depths;
  };
  EXPECT_EQ(girdle_depths(0.0), girdle_depths(0.02));
  EXPECT_EQ(girdle_depths(-3.0), girdle_depths(0.02));
  EXPECT_EQ(girdle_depths(0.5), girdle_depths(0.22));
  EXPECT_NE(girdle_depths(0.1), girdle_depths(0.02));
}

TEST(Preform, AnglesAreHeldWithinTheirRanges) {
  PreformSpec spec = spec_of(PreformKind::round);
  spec.pavilion_angle_degrees = 0;
  spec.crown_angle_degrees = 0;
  domain::Design low = made(spec);
  EXPECT_NEAR(named(low, "PavilionPreform")->generator.mast_angle_radians, 20 * M_PI / 180, 1e-15);
  EXPECT_NEAR(named(low, "CrownPreform")->generator.mast_angle_radians, 12 * M_PI / 180, 1e-15);
  spec.pavilion_angle_degrees = 90;
  spec.crown_angle_degrees = 90;
  domain::Design high = made(spec);
  EXPECT_NEAR(named(high, "PavilionPreform")->generator.mast_angle_radians, 68 * M_PI / 180, 1e-15);
  EXPECT_NEAR(named(high, "CrownPreform")->generator.mast_angle_radians, 62 * M_PI / 180, 1e-15);
}

TEST(Preform, IdentifiersComeFromTheCallersGeneratorInOrder) {
  const PreformSpec spec = spec_of(PreformKind::emerald);
  const domain::Design first = made(spec);
  EXPECT_EQ(first, made(spec));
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
  EXPECT_EQ(made(spec).stable_key, "preform-oval");
  spec.name.clear();
  spec.stable_key = std::string(300, 'k');
  EXPECT_EQ(made(spec).name, "Oval Preform");
  EXPECT_EQ(made(spec).stable_key, std::string(300, 'k'));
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
    PreformSpec low = typical;
    low.length_to_width = 0.0;
    low.corner_bevel = 0.0;
    low.outline_bow = -1.0;
    low.pavilion_angle_degrees = 0.0;
    low.crown_angle_degrees = 0.0;
    low.girdle_percent = 0.0;
    low.table_percent = 0.0;
    PreformSpec high = typical;
    high.length_to_width = 10.0;
    high.corner_bevel = 1.0;
    high.outline_bow = 1.0;
    high.pavilion_angle_degrees = 90.0;
    high.crown_angle_degrees = 90.0;
    high.girdle_percent = 50.0;
    high.table_percent = 100.0;
    for (const PreformSpec& spec : {typical, low, high}) {
      const domain::Design design = made(spec);
      // With shoulders, the triangular preform's shoulder girdles meet in
      // front of its corner girdles (at 1.003 against 1.09 for a bow of
      // 0.1), so its three corner tiers lay facets that show no face.
      const bool corners_hidden = kind == PreformKind::triangular && spec.outline_bow > 0.015;
      const std::size_t faces = generated_stone::laid_facets(design) - (corners_hidden ? 9 : 0);
      EXPECT_EQ(generated_stone::faults(design, fold_of(design), faces), "")
          << preform_label(kind) << " pavilion " << spec.pavilion_angle_degrees;
    }
  }
}

}  // namespace
