// Tests of the design model's tokens and index gear.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace orvel::domain {
namespace {

// Every token of every stored enumeration round-trips, and the value past
// the last reads "unknown" and parses back to nothing.
TEST(ModelTokens, EveryTokenRoundTripsAndOutsideValuesReadUnknown) {
  // The upper bound is the number of sides, so a side added to the enumeration needs both this
  // bound and the past-the-end value 6 below moved up by one.
  for (std::uint32_t n = 0; n < 6; ++n) {
    const auto side = static_cast<FacetSide>(n);
    // Parsing gives an optional, and an empty one compares unequal to any side, so a name that the
    // parser does not know fails here.
    EXPECT_EQ(parse_facet_side(side_name(side)), side);
    EXPECT_EQ(token(side), side_name(side));
  }
  for (std::uint32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(parse_tier_kind(token(static_cast<TierKind>(n))), static_cast<TierKind>(n));
    EXPECT_EQ(parse_lineage_relation(token(static_cast<LineageRelation>(n))),
              static_cast<LineageRelation>(n));
  }
  for (std::uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(parse_construction_kind(token(static_cast<ConstructionKind>(n))),
              static_cast<ConstructionKind>(n));
  }
  for (std::uint32_t n = 0; n < 11; ++n) {
    const auto kind = static_cast<LineageStage::Kind>(n);
    EXPECT_EQ(parse_lineage_stage_kind(token(kind)), kind);
  }

  // Each cast takes the first number after its loop's range: 6 follows sides 0 to 5, and 3 follows
  // tier kinds 0 to 2.
  EXPECT_EQ(side_name(static_cast<FacetSide>(6)), "unknown");
  EXPECT_EQ(token(static_cast<TierKind>(3)), "unknown");
  EXPECT_EQ(token(static_cast<ConstructionKind>(4)), "unknown");
  EXPECT_EQ(token(static_cast<LineageRelation>(3)), "unknown");
  // A stage kind outside the enumeration must not pass for a real change.
  EXPECT_EQ(token(static_cast<LineageStage::Kind>(11)), "unknown");
  // The largest 32-bit value must take the same path as 11, which rules out a lookup that handles
  // only the next number.
  EXPECT_EQ(token(static_cast<LineageStage::Kind>(0xFFFFFFFFu)), "unknown");
  // The word stands for a bad value on output only. If it parsed, a bad value written as text
  // would come back as a real one.
  EXPECT_EQ(parse_lineage_stage_kind("unknown"), std::nullopt);
  EXPECT_EQ(parse_facet_side("unknown"), std::nullopt);
}

// A round trip still passes when writer and parser share a misspelling, so the literal words are
// pinned here.
TEST(ModelTokens, TheWordsAreExactly) {
  EXPECT_EQ(side_name(FacetSide::temporary), "temporary");
  EXPECT_EQ(side_name(FacetSide::culet), "culet");
  // The enumerator ends in an underscore because float is a C++ keyword; the token leaves it out.
  EXPECT_EQ(token(TierKind::float_), "float");
  EXPECT_EQ(token(ConstructionKind::angle_index_point), "angle_index_point");
  EXPECT_EQ(token(LineageRelation::based_on), "based_on");
  EXPECT_EQ(token(LineageStage::Kind::stretched), "stretched");
  EXPECT_EQ(token(LineageStage::Kind::depth_kept), "depth_kept");
  EXPECT_EQ(token(LineageStage::Kind::ri_restated), "ri_restated");
}

TEST(ModelTokens, ParsingAcceptsOnlyTheExactToken) {
  EXPECT_EQ(parse_construction_kind("three_points"), ConstructionKind::three_points);
  // Each text is one small slip away from a real token: letter case, a space on either end,
  // nothing at all, or a missing last letter. Parsing neither trims nor folds case.
  for (const std::string_view text :
       {"Three_points", "three_points ", " three_points", "", "three_point", "THREE_POINTS"}) {
    // The quotes make a leading or trailing space visible in the failure message.
    EXPECT_EQ(parse_construction_kind(text), std::nullopt) << '"' << text << '"';
  }
  EXPECT_EQ(parse_tier_kind("float"), TierKind::float_);
  EXPECT_EQ(parse_tier_kind("float_"), std::nullopt);
  EXPECT_EQ(parse_lineage_relation("Original"), std::nullopt);
}

TEST(ModelConstructions, RequiredPointsPerKind) {
  EXPECT_EQ(required_points(ConstructionKind::angle_index_point), 1u);
  EXPECT_EQ(required_points(ConstructionKind::index_two_points), 2u);
  EXPECT_EQ(required_points(ConstructionKind::angle_two_points), 2u);
  EXPECT_EQ(required_points(ConstructionKind::three_points), 3u);
  // The four kinds are 0 to 3, so 7 lies outside them and must ask for no points.
  EXPECT_EQ(required_points(static_cast<ConstructionKind>(7)), 0u);
}

TEST(ModelLineage, StageValueTakesTheFirstPairOrTheFallback) {
  LineageStage stage;
  // The name "factor" is stored twice on purpose: the lookup must stop at 1.5 and not go on to
  // 9.0.
  stage.values = {{"factor", 1.5}, {"angle", 0.25}, {"factor", 9.0}};
  EXPECT_EQ(stage_value(stage, "factor", -1.0), 1.5);
  EXPECT_EQ(stage_value(stage, "angle", -1.0), 0.25);
  // Names match by exact case, so this lookup finds nothing and returns the fallback, which
  // differs from all stored values.
  EXPECT_EQ(stage_value(stage, "Factor", -1.0), -1.0);
  EXPECT_EQ(stage_value(LineageStage{}, "factor", 7.0), 7.0);
}

TEST(ModelRefractiveIndex, OnlyAFiniteIndexAboveOneIsUsable) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // The bound is strict and has no tolerance: 1.0 fails while the very next double passes.
  // Infinity is above one, so a comparison alone would let it through, and NaN must fail too.
  const struct {
    double value;
    bool usable;
  } cases[] = {
      {1.0, false},
      {std::nextafter(1.0, 2.0), true},
      {0.5, false},
      {0.0, false},
      {-1.54, false},
      {infinity, false},
      {-infinity, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {2.417, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_refractive_index(c.value), c.usable) << c.value;
  }
}

TEST(ModelDefaults, ADefaultDesignHoldsTheDocumentedValues) {
  const Design design;
  EXPECT_EQ(design.gear.count, 96u);
  EXPECT_EQ(design.gear_rotation, 0);
  EXPECT_EQ(design.radial_fold, 1u);
  EXPECT_FALSE(design.bilateral_mirror);
  EXPECT_EQ(design.geometry_kind, "convex_halfspace");
  EXPECT_EQ(design.cutting_sequence.schema, 1u);
  EXPECT_TRUE(design.cutting_sequence.entries.empty());
  EXPECT_EQ(design.precision, 1e-12);
  EXPECT_EQ(design.id, base::DesignId{});
  EXPECT_TRUE(design.stable_key.empty());
  EXPECT_TRUE(design.tiers.empty());
  // One check covers five optional parts; a default design that sets any of them fails here.
  EXPECT_FALSE(design.designed_refractive_index || design.designed_ri_range ||
               design.working_material || design.planning_size || design.lineage);
  EXPECT_EQ(design.provenance, SourceProvenance{});
}

TEST(ModelReferences, FacetReferencesOrderByTierThenIndexThenGear) {
  const base::TierId low{0, 5};
  const base::TierId high{1, 0};
  // The lower tier wins although its index 90 is greater than 1, so the index counts only between
  // equal tiers.
  EXPECT_LT((FacetReference{low, 90, 96}), (FacetReference{high, 1, 96}));
  // Index 3 against 4 decides before the gears 96 and 10 are compared.
  EXPECT_LT((FacetReference{low, 3, 96}), (FacetReference{low, 4, 10}));
  EXPECT_LT((FacetReference{low, 3, 80}), (FacetReference{low, 3, 96}));
  // The high word decides before the low word, both unsigned.
  EXPECT_LT((FacetReference{base::TierId{0, ~std::uint64_t{0}}, 1, 96}),
            (FacetReference{base::TierId{1, 0}, 1, 96}));
}

TEST(ModelGear, CanonicalIndexReadsZeroAsTheCountAndRefusesTheRest) {
  const IndexGear gear{96};
  // Notches run from 1 to the count, and 0 is a second name for the last notch, so 0 and 96 give
  // the same result.
  EXPECT_EQ(gear.canonical_index(0).value(), 96u);
  EXPECT_EQ(gear.canonical_index(96).value(), 96u);
  EXPECT_EQ(gear.canonical_index(1).value(), 1u);

  // An index past the count does not wrap: 97 is refused, not read as 1.
  const auto above = gear.canonical_index(97);
  ASSERT_FALSE(above);
  ASSERT_EQ(above.error().size(), 1u);
  const base::Diagnostic& refused = above.error().front();
  EXPECT_EQ(refused.code, "index_out_of_range");
  EXPECT_EQ(refused.message_key, "domain.index_out_of_range");
  EXPECT_EQ(refused.subject, "97");
  EXPECT_EQ(refused.component_version, "orvel-domain-v1");
  // The size is asserted first because the lines below index into the list.
  ASSERT_EQ(refused.parameters.size(), 2u);
  EXPECT_EQ(refused.parameters[0].name, "gear");
  EXPECT_EQ(refused.parameters[0].value, "96");
  EXPECT_EQ(refused.parameters[1].name, "value");
  EXPECT_EQ(refused.parameters[1].value, "97");

  // A negative index is not counted back from the end either, and the subject keeps its sign.
  const auto negative = gear.canonical_index(-1);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().front().subject, "-1");

  // Index 5 is also beyond a gear of 0, but the gear is reported first, and the subject is the
  // count, not the index.
  const auto zero_gear = IndexGear{0}.canonical_index(5);
  ASSERT_FALSE(zero_gear);
  EXPECT_EQ(zero_gear.error().front().code, "invalid_gear_count");
  EXPECT_EQ(zero_gear.error().front().subject, "0");
}

TEST(ModelGear, AzimuthIsExactlyZeroAtTheCountNotch) {
  const IndexGear gear{96};
  // Plain scaling of 96/96 would give a full turn, so the count notch needs an exact zero, the
  // same as index 0.
  EXPECT_EQ(gear.azimuth_radians(96).value(), 0.0);
  EXPECT_EQ(gear.azimuth_radians(0).value(), 0.0);
  // 24 of 96 notches is a quarter turn, half of pi; this comparison allows a few units of
  // rounding.
  EXPECT_DOUBLE_EQ(gear.azimuth_radians(24).value(), 1.5707963267948966);
  EXPECT_FALSE(gear.azimuth_radians(97));
}

}  // namespace
}  // namespace orvel::domain
