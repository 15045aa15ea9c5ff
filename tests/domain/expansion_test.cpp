// Tests of expanding a design into facet instances.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using orvel::test_support::design_of;
using orvel::test_support::listed_tier;
using orvel::test_support::orbit_tier;

using std::numbers::pi;

// Collects the identity texts in the order the expansion holds them. It must not sort, since the
// tests use it to check that very order.
std::vector<std::string> texts_of(const Expansion& expansion) {
  std::vector<std::string> texts;
  for (const FacetInstance& facet : expansion.facets) {
    texts.push_back(facet.semantic_id.to_string());
  }
  return texts;
}

// The number is filled to the digits of the gear's count, with a minimum of three. Gear 8 still
// gives "007", and 4000000000 has ten digits, so 123456 gets four zeros. Equal widths make text
// order agree with number order on one gear.
TEST(IndexKey, ZeroFillsToTheGearsDigits) {
  EXPECT_EQ(index_key(5, 96), "index-005");
  EXPECT_EQ(index_key(96, 96), "index-096");
  EXPECT_EQ(index_key(5, 1200), "index-0005");
  EXPECT_EQ(index_key(1200, 1200), "index-1200");
  EXPECT_EQ(index_key(7, 8), "index-007");
  EXPECT_EQ(index_key(123456, 4000000000u), "index-0000123456");
}

TEST(ExpandFacets, GivesEachFacetItsIdentityAndPlace) {
  // The orbit starts at 24 with two facets on a gear of 96, a step of 48, so the indexes are 24
  // and 72.
  Tier tier = orbit_tier("mains", FacetSide::pavilion, 0.72, 1.5, 24, 2, false);
  tier.generator.listing.front().fraction = 0.25;
  // One name for two facets: the second facet must come out with an empty name rather than read
  // past the list.
  tier.generator.original_names = {"P1"};
  const Design design = design_of("gem", {tier});

  const Expansion expansion = expand_facets(design);
  EXPECT_TRUE(expansion.diagnostics.empty());
  ASSERT_EQ(expansion.facets.size(), 2u);
  const FacetInstance& first = expansion.facets[0];
  // The text joins the design, tier, generator and index keys. The fraction of 0.25 set above does
  // not appear in it.
  EXPECT_EQ(first.semantic_id.to_string(), "gem/mains/mains-generator/index-024");
  EXPECT_EQ(first.semantic_id.design_id, design.id);
  EXPECT_EQ(first.semantic_id.tier_id, tier.id);
  EXPECT_EQ(first.semantic_id.generator_id, tier.generator.id);
  EXPECT_EQ(first.semantic_id.ordinal, 0u);
  EXPECT_EQ(first.side, FacetSide::pavilion);
  EXPECT_EQ(first.mast_angle_radians, 0.72);
  EXPECT_EQ(first.offset, 1.5);
  EXPECT_EQ(first.index, std::optional<std::uint32_t>(24));
  // Index 24 of 96 is a quarter turn, pi / 2, and the fraction adds a quarter of a notch, where
  // one notch is 2 * pi / 96.
  EXPECT_DOUBLE_EQ(first.azimuth_radians, pi / 2 + 2 * 0.25 * pi / 96);
  EXPECT_EQ(first.file_name, "P1");

  const FacetInstance& second = expansion.facets[1];
  EXPECT_EQ(second.semantic_id.index_key, "index-072");
  EXPECT_EQ(second.semantic_id.ordinal, 1u);
  EXPECT_EQ(second.file_name, "");
}

TEST(ExpandFacets, OrdersFacetsByIdentityText) {
  // The keys "a" and "a-b" are chosen because '-' sorts before '/'. Comparing whole texts puts
  // "a-b" first, while comparing tier keys alone would put "a" first.
  const Design design =
      design_of("gem", {listed_tier("pavilion", FacetSide::pavilion, 0.7, 1.0, {12, 5}),
                        listed_tier("crown", FacetSide::crown, 0.6, 1.0, {48, 96}),
                        listed_tier("a", FacetSide::crown, 0.6, 1.0, {1}),
                        listed_tier("a-b", FacetSide::crown, 0.6, 1.0, {1})});
  const Expansion expansion = expand_facets(design);
  EXPECT_EQ(texts_of(expansion),
            (std::vector<std::string>{
                "gem/a-b/a-b-generator/index-001", "gem/a/a-generator/index-001",
                "gem/crown/crown-generator/index-048", "gem/crown/crown-generator/index-096",
                "gem/pavilion/pavilion-generator/index-005",
                "gem/pavilion/pavilion-generator/index-012"}));
  // The ordinal stays the place in the tier's own layout.
  EXPECT_EQ(expansion.facets[4].semantic_id.ordinal, 1u);
  // Index 12 is first in the tier's listing and keeps ordinal 0, although it sorts after index 5.
  EXPECT_EQ(expansion.facets[5].semantic_id.ordinal, 0u);
}

TEST(ExpandFacets, ReportsAndSkipsWhatCannotBeLaidOut) {
  // Eight indexes, 12 notches apart, are laid out against a declared orbit of 16. The mismatch is
  // reported, but the facets are kept.
  Tier declared =
      listed_tier("listed", FacetSide::crown, 0.6, 1.0, {3, 15, 27, 39, 51, 63, 75, 87});
  declared.expected_orbit_size = 16;
  // The other two tiers fail in different degrees: 5 does not divide 96, so "five" yields nothing,
  // while "wide" loses index 97 and keeps index 3.
  const Design design =
      design_of("gem", {orbit_tier("five", FacetSide::crown, 0.6, 1.0, 3, 5),
                        listed_tier("wide", FacetSide::crown, 0.6, 1.0, {3, 97}), declared});

  const Expansion expansion = expand_facets(design);
  EXPECT_EQ(expansion.facets.size(), 9u);  // 8 listed, 1 of wide, none of five
  // Diagnostics follow their codes, not the order of the tiers: "index" comes before "inexact"
  // because 'd' precedes 'e'.
  ASSERT_EQ(expansion.diagnostics.size(), 3u);
  // Canonical order: by code text first.
  EXPECT_EQ(expansion.diagnostics[0].code, "index_out_of_range");
  EXPECT_EQ(expansion.diagnostics[0].subject, "97");
  EXPECT_EQ(expansion.diagnostics[1].code, "inexact_radial_symmetry_on_gear");
  EXPECT_EQ(expansion.diagnostics[1].subject, "five");
  EXPECT_EQ(expansion.diagnostics[2].code, "listed_indexes_do_not_fill_declared_orbit");
  EXPECT_EQ(expansion.diagnostics[2].subject, "gem/listed");
}

TEST(ExpandFacets, ExpandsTheRoundDesign) {
  const Expansion expansion = expand_facets(orvel::test_support::round_design());
  EXPECT_TRUE(expansion.diagnostics.empty());
  EXPECT_FALSE(expansion.facets.empty());
  const std::vector<std::string> texts = texts_of(expansion);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
  // adjacent_find sees just neighbouring equals, so it proves that the texts are unique only
  // together with the sorted check above.
  EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

// The ordinal takes part in equality but not in the text. Two ids may therefore print alike and
// still differ, and the text cannot stand in for a comparison.
TEST(FacetSemanticId, EqualityComparesEveryField) {
  FacetSemanticId a;
  a.design_key = "d";
  a.tier_key = "t";
  a.generator_key = "g";
  a.index_key = "index-001";
  FacetSemanticId b = a;
  EXPECT_EQ(a, b);
  b.ordinal = 1;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.to_string(), b.to_string());
}

}  // namespace
}  // namespace orvel::domain
