// Which tiers are on the stone, the design as cut, recuts and tolerances.

#include "application/stone_facts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "application/stone_fixtures.hpp"
#include "domain/expansion.hpp"
#include "geometry/dimensions.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using domain::FacetSide;
using Presence = StoneFacts::Presence;
using test_support::degrees;
using test_support::tier_id_for;

// The extra crown tier stands at index 1 of both the tier list and the cutting sequence. The facts
// still hold an entry for it, marked cut_away, while as_cut takes it out of both lists and reports
// it by id and by note.
TEST(StoneFacts, TierLyingOutsideTheStoneIsCutAwayAndLeavesTheDesignAsCut) {
  const domain::Design design = testing::round_with_lost_tier();
  const StoneFacts facts = testing::facts_of(design);
  ASSERT_TRUE(facts.solid);

  EXPECT_EQ(facts.tiers.size(), design.tiers.size());
  EXPECT_EQ(facts.tiers.at(tier_id_for("lost")), Presence::cut_away);
  for (const char* key : {"pavilion-mains", "girdle", "crown-mains", "table"}) {
    EXPECT_EQ(facts.tiers.at(tier_id_for(key)), Presence::on_stone) << key;
  }
  // 8 + 8 mirrored pavilion and crown facets, 16 girdle facets and the table.
  EXPECT_EQ(facts.present_facets.size(), 16u + 16u + 16u + 1u);
  // The key is matched between its slashes, so a facet of a tier whose key merely contains the
  // letters "lost" would not trip the check.
  for (const std::string& text : facts.present_facets) {
    EXPECT_EQ(text.find("/lost/"), std::string::npos) << text;
  }

  const AsCut cut = as_cut(design, facts);
  EXPECT_EQ(cut.cut_away, std::vector<base::TierId>{tier_id_for("lost")});
  EXPECT_EQ(cut.notes, std::vector<std::string>{"lost (cut away: no facets on the stone)"});
  // These two sizes are asserted rather than expected because the loop below indexes both lists up
  // to 3; a shorter list would be read past its end. Five tiers less the lost one leave four.
  ASSERT_EQ(cut.design.tiers.size(), design.tiers.size() - 1);
  ASSERT_EQ(cut.design.cutting_sequence.entries.size(), design.tiers.size() - 1);
  const std::vector<std::string> kept{"pavilion-mains", "girdle", "crown-mains", "table"};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(cut.design.tiers[i].stable_key, kept[i]);
    EXPECT_EQ(cut.design.cutting_sequence.entries[i].tier_id, tier_id_for(kept[i]));
  }
  // Everything but the tiers and their entries is the design's own.
  domain::Design rest = cut.design;
  // Putting the two changed lists back lets a single equality cover the remaining fields,
  // including those this test does not name.
  rest.tiers = design.tiers;
  rest.cutting_sequence = design.cutting_sequence;
  EXPECT_EQ(rest, design);
}

// The tier has both a key and a name here, and the note must open with the name.
TEST(StoneFacts, CutAwayNoteUsesTheLabel) {
  domain::Tier tier = test_support::listed_tier("key", FacetSide::crown, 0.5, 1.0, {96});
  tier.name = "Star facets";
  EXPECT_EQ(cut_away_note(tier), "Star facets (cut away: no facets on the stone)");
}

// A preform tier at offset 4 lies well outside the round stone and leaves no facet, just as the
// lost tier does. Its kind gives it a presence value of its own, and as_cut neither removes nor
// notes a tier with that value.
TEST(StoneFacts, BlankFaceLeftWithoutFacetsStaysInTheDesignAsCut) {
  domain::Design design = test_support::round_design();
  design.tiers.push_back(testing::blank_tier("blank", degrees(90.0), 4.0));
  // The tier is last in the list but its entry is first in the sequence. The equality at the end
  // therefore also shows that as_cut leaves two differing orders as they are.
  design.cutting_sequence.entries.insert(design.cutting_sequence.entries.begin(),
                                         {.id = test_support::entry_id_for("blank"),
                                          .tier_id = tier_id_for("blank"),
                                          .kind = domain::TierKind::preform,
                                          .instruction = ""});
  const StoneFacts facts = testing::facts_of(design);
  ASSERT_TRUE(facts.solid);
  EXPECT_EQ(facts.tiers.at(tier_id_for("blank")), Presence::blank_cut_away);

  const AsCut cut = as_cut(design, facts);
  EXPECT_TRUE(cut.cut_away.empty());
  EXPECT_TRUE(cut.notes.empty());
  EXPECT_EQ(cut.design, design);
}

// With a null solid no facet can be found, so each tier is marked as cut away. as_cut must not act
// on that: it would strip a design that does not close of its tiers, and the user would be left
// with nothing to correct.
TEST(StoneFacts, WithoutAStoneNoTierIsOnItAndNothingIsRemoved) {
  domain::Design design = testing::round_with_lost_tier();
  design.tiers.push_back(testing::blank_tier("blank", degrees(90.0), 4.0));
  const StoneFacts facts = stone_facts(design, nullptr);
  EXPECT_FALSE(facts.solid);
  EXPECT_TRUE(facts.present_facets.empty());
  for (const domain::Tier& tier : design.tiers) {
    // The blank is still told from the other tiers although there is no geometry, so the
    // distinction has to come from the design.
    EXPECT_EQ(facts.tiers.at(tier.id),
              tier.stable_key == "blank" ? Presence::blank_cut_away : Presence::cut_away)
        << tier.stable_key;
  }
  const AsCut cut = as_cut(design, facts);
  EXPECT_TRUE(cut.cut_away.empty());
  EXPECT_EQ(cut.design, design);
}

TEST(StoneFacts, FaceOfExactlyTheNegligibleAreaIsNotPresent) {
  // A hand-made stone: the farthest corner lies 2 from the centre, so a face
  // needs more than 1e-6 x 2 x 2 to count.
  const domain::Design design = test_support::round_design();
  // The expansion supplies real facet ids, so that the hand-made faces below stand for facets the
  // design really has.
  const domain::Expansion expansion = domain::expand_facets(design);
  // With a single facet, front and back would give the same id and the two faces could not be told
  // apart.
  ASSERT_GE(expansion.facets.size(), 2u);
  auto solid = std::make_shared<geometry::Solid>();
  solid->vertices.push_back({.position = {2.0, 0.0, 0.0}, .planes = {}});
  solid->vertices.push_back({.position = {0.0, 1.0, 0.0}, .planes = {}});
  // The limit comes to 4e-6. The second vertex is only 1 from the centre, so a limit taken from it
  // would be 1e-6 and would let both faces through.
  const double negligible = 1e-6 * 2.0 * 2.0;
  const std::string on_edge = expansion.facets.front().semantic_id.to_string();
  const std::string above = expansion.facets.back().semantic_id.to_string();
  solid->faces.push_back({.id = on_edge, .loop = {}, .area = negligible});
  // The next double above the limit is the smallest area that may count, which pins the comparison
  // as strictly greater. Areas are written in directly and the loops stay empty, as the stated
  // area is what is compared.
  solid->faces.push_back({.id = above, .loop = {}, .area = std::nextafter(negligible, 1.0)});
  const StoneFacts facts = stone_facts(design, solid);
  EXPECT_EQ(facts.present_facets, (std::set<std::string>{above}));
}

// Recuts: a pavilion tier P and a second pavilion tier R at the same
// indexes and angle, cut after it at another offset.
struct RecutCase {
  const char* name;
  // Measured against the first tier's offset of 1.0; a smaller offset is a deeper cut.
  double recut_offset;
  std::vector<std::uint32_t> recut_indexes;
  double recut_angle_degrees;
  bool recut;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const RecutCase& c, std::ostream* out) { *out << c.name; }

class RecutBoundaries : public ::testing::TestWithParam<RecutCase> {};

// Each case supplies the second tier, while the first stays at 41 degrees, offset 1.0 and four
// indexes. A recut needs the same angle, a matching earlier facet for each of its own facets, and
// a depth greater by more than the tolerance.
TEST_P(RecutBoundaries, DeeperParallelFacetsOnly) {
  const RecutCase& c = GetParam();
  domain::Design design = test_support::design_of(
      "recut", {test_support::listed_tier("mains", FacetSide::pavilion, degrees(41.0), 1.0,
                                          {96, 24, 48, 72}),
                test_support::listed_tier("again", FacetSide::pavilion,
                                          degrees(c.recut_angle_degrees), c.recut_offset,
                                          c.recut_indexes)});
  const domain::Expansion expansion = domain::expand_facets(design);
  const auto recut = recut_of(design, expansion, tier_id_for("again"));
  ASSERT_EQ(recut.has_value(), c.recut);
  if (recut) {
    EXPECT_EQ(recut->earlier_tier_id, tier_id_for("mains"));
    EXPECT_EQ(recut->earlier_label, "mains");
    EXPECT_EQ(recut->earlier_offset, 1.0);
    // Both offsets are compared exactly, since the result is expected to carry the tiers' own
    // numbers and not values worked out again from planes.
    EXPECT_EQ(recut->offset, c.recut_offset);
  }
  // The first tier of the sequence is never a recut.
  EXPECT_FALSE(recut_of(design, expansion, tier_id_for("mains")));
}

// Two cases bracket the depth tolerance: 2e-9 deeper is a recut, 1e-9 deeper is not. Indexes 24
// and 72 show that part of the earlier tier is enough to match, whereas 24 and 12 fail as a whole
// because nothing was cut at 12 before.
INSTANTIATE_TEST_SUITE_P(
    StoneFacts, RecutBoundaries,
    ::testing::Values(RecutCase{"deeper", 0.9, {24, 72}, 41.0, true},
                      RecutCase{"just_deeper", 1.0 - 2e-9, {96, 24, 48, 72}, 41.0, true},
                      RecutCase{"one_e_minus_9_deeper", 1.0 - 1e-9, {96, 24, 48, 72}, 41.0, false},
                      RecutCase{"same_depth", 1.0, {96}, 41.0, false},
                      RecutCase{"shallower", 1.1, {96}, 41.0, false},
                      RecutCase{"one_facet_unmatched", 0.9, {24, 12}, 41.0, false},
                      RecutCase{"other_angle", 0.9, {24}, 42.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The third tier, at 0.9, is deeper than both the first at 1.0 and the second at 0.95, so either
// would qualify. The one cut earliest is reported, not the nearest in depth.
TEST(StoneFacts, RecutOfTwoEarlierTiersIsOfTheFirstInCuttingOrder) {
  domain::Design design = test_support::design_of(
      "recut",
      {test_support::listed_tier("first", FacetSide::pavilion, degrees(41.0), 1.0, {96, 48}),
       test_support::listed_tier("second", FacetSide::pavilion, degrees(41.0), 0.95, {96, 48}),
       test_support::listed_tier("third", FacetSide::pavilion, degrees(41.0), 0.9, {96, 48})});
  const domain::Expansion expansion = domain::expand_facets(design);
  auto recut = recut_of(design, expansion, tier_id_for("third"));
  ASSERT_TRUE(recut);
  EXPECT_EQ(recut->earlier_tier_id, tier_id_for("first"));

  // The cutting order counts,
  // not the order of the tiers.
  std::swap(design.cutting_sequence.entries[0], design.cutting_sequence.entries[1]);
  // The expansion made before the swap is still good, because the tiers and their facets have not
  // changed.
  recut = recut_of(design, expansion, tier_id_for("third"));
  ASSERT_TRUE(recut);
  EXPECT_EQ(recut->earlier_tier_id, tier_id_for("second"));
  EXPECT_EQ(recut->earlier_offset, 0.95);

  // Without entries nothing was cut before the third tier, so there is no recut, even though the
  // tiers themselves are still in the design.
  design.cutting_sequence.entries.clear();
  EXPECT_FALSE(recut_of(design, expansion, tier_id_for("third")));
}

TEST(StoneFacts, RecutPassesOverAPreformTier) {
  domain::Tier blank =
      test_support::listed_tier("blank", FacetSide::pavilion, degrees(41.0), 1.0, {96, 48});
  // Angles, offsets and indexes equal those of the first and third tiers in the test above, which
  // do make a recut. The preform kind alone makes the difference here.
  blank.kind = domain::TierKind::preform;
  const domain::Design design = test_support::design_of(
      "recut", {blank, test_support::listed_tier("again", FacetSide::pavilion, degrees(41.0), 0.9,
                                                 {96, 48})});
  EXPECT_FALSE(recut_of(design, domain::expand_facets(design), tier_id_for("again")));
}

// The working distance follows the design's precision and the size of the stone, but is capped by
// a tolerance taken from the outline. The cases are one far below the cap, one above it, and one
// with no usable outline.
TEST(StoneFacts, CoincidenceTakesTheOutlineToleranceOnlyWhenSmaller) {
  const domain::Design design = test_support::round_design();
  const auto solid = testing::solid_of(design);
  ASSERT_TRUE(solid);
  const Coincidence fine = coincidence(design, *solid);
  // Girdle radius 1: the outline is about 2 across, the deepest point lies
  // further out than the girdle.
  const double extent = geometry::farthest_extent(*solid);
  ASSERT_GT(extent, 1.0);
  EXPECT_DOUBLE_EQ(fine.precision_tolerance, 1e-12 * 100.0 * extent);
  EXPECT_DOUBLE_EQ(fine.girdle_floor, 1e-6 * extent);
  EXPECT_NEAR(fine.outline_tolerance, 0.01, 1e-3);
  EXPECT_FALSE(fine.capped());
  EXPECT_EQ(fine.distance(), fine.precision_tolerance);
  EXPECT_EQ(fine.girdle(), fine.girdle_floor);

  domain::Design coarse_design = design;
  // The precision tolerance becomes 1e-3 x 100 x extent, which is over 0.1 as the extent exceeds
  // 1. That is above the outline tolerance of about 0.01, so the cap takes hold for both
  // distances.
  coarse_design.precision = 1e-3;
  const Coincidence coarse = coincidence(coarse_design, *solid);
  EXPECT_TRUE(coarse.capped());
  EXPECT_EQ(coarse.distance(), coarse.outline_tolerance);
  EXPECT_EQ(coarse.girdle(), coarse.outline_tolerance);

  // An outline tolerance of zero is smaller than 1e-10 but must not cap: both distances would
  // otherwise drop to zero and nothing short of exact equality would coincide.
  const Coincidence flat{.precision_tolerance = 1e-10, .outline_tolerance = 0.0, .girdle_floor = 1e-6};
  EXPECT_FALSE(flat.capped());
  EXPECT_EQ(flat.distance(), 1e-10);
  EXPECT_EQ(flat.girdle(), 1e-6);
}

}  // namespace
}  // namespace orvel::application
