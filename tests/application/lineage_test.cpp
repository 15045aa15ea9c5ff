// Lineage changes of a design against its source.

#include "application/lineage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/stone_fixtures.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using domain::FacetSide;
using Kind = LineageChange::Kind;
using test_support::degrees;
using test_support::listed_tier;

// Keeps the order of the changes, so one comparison of the result checks their number, kinds and
// sequence.
std::vector<Kind> kinds_of(const std::vector<LineageChange>& changes) {
  std::vector<Kind> kinds;
  for (const LineageChange& change : changes) kinds.push_back(change.kind);
  return kinds;
}

// The design with a lineage whose source is the design as it is now.
domain::Design with_source(domain::Design design) {
  // Because the source is recorded from the design itself, the result has no tier changes yet.
  // Tests edit the design or its lineage afterwards, and those edits are what gets reported.
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = "Source cut";
  for (const domain::Tier& tier : design.tiers) {
    // Preform tiers stay out of the source, just as a blank added to a design later gives no
    // change.
    if (tier.kind != domain::TierKind::preform) {
      lineage.source_tiers.push_back(detail::source_tier_of(tier));
    }
  }
  design.lineage = lineage;
  return design;
}

std::vector<LineageChange> changes_of(const domain::Design& design) {
  // The cut is worked out from the design as passed in, so a test must finish its edits before
  // calling this.
  return lineage_changes_of(design, as_cut(design, testing::facts_of(design)));
}

TEST(LineageChanges, NoneWithoutALineageOrWithAnUnchangedSource) {
  EXPECT_TRUE(changes_of(test_support::round_design()).empty());
  EXPECT_TRUE(changes_of(with_source(test_support::round_design())).empty());
}

TEST(LineageChanges, StagesWithoutSourceTiersGiveOneRecordEach) {
  domain::Design design = test_support::round_design();
  domain::Lineage lineage;
  domain::LineageStage first;
  first.kind = domain::LineageStage::Kind::rotated;
  // The snapshots are filled here so that finding them empty in the record shows they were left
  // out on purpose, not absent from the start.
  first.tiers_before = {detail::source_tier_of(design.tiers[0])};
  first.tiers_after = first.tiers_before;
  domain::LineageStage second;
  second.kind = domain::LineageStage::Kind::centered;
  lineage.stages = {first, second};
  design.lineage = lineage;
  design.tiers[0].generator.offset = 0.5;  // not compared without source tiers

  const std::vector<LineageChange> changes = changes_of(design);
  ASSERT_EQ(kinds_of(changes), (std::vector<Kind>{Kind::stage, Kind::stage}));
  EXPECT_EQ(changes[0].stage->kind, domain::LineageStage::Kind::rotated);
  EXPECT_TRUE(changes[0].stage->tiers_before.empty());
  EXPECT_TRUE(changes[0].stage->tiers_after.empty());
  EXPECT_EQ(changes[1].stage->kind, domain::LineageStage::Kind::centered);
  EXPECT_TRUE(changes[0].label.empty());
}

TEST(LineageChanges, TierChangesInOrderAndAboveTheirThresholds) {
  domain::SourceTier before{.stable_key = "k",
                            .name = "Mains",
                            .side = FacetSide::pavilion,
                            .mast_angle_radians = 0.7,
                            .offset = 1.0,
                            .listing = {{3, 0.0}, {27, 0.0}}};
  // Angle, index fraction and offset each move by 1e-13, which is below the thresholds, so none of
  // them gives a record.
  domain::SourceTier hair = before;
  hair.mast_angle_radians += 1e-13;
  hair.listing[1].fraction = 1e-13;
  hair.offset += 1e-13;
  std::vector<LineageChange> out;
  tier_changes(before, hair, "Mains", out);
  EXPECT_TRUE(out.empty());

  // Three real changes at once: the angle goes from 0.7 to 0.75, index 51 joins the listing and
  // the offset shrinks from 1.0 to 0.9. The smaller offset counts as a deeper cut, and the records
  // come in that order.
  domain::SourceTier all = before;
  all.mast_angle_radians = 0.75;
  all.listing.push_back({51, 0.0});
  all.offset = 0.9;
  // The records take their label from this argument, not from the name in the tiers, which is
  // still Mains.
  tier_changes(before, all, "Label", out);
  ASSERT_EQ(kinds_of(out), (std::vector<Kind>{Kind::reangled, Kind::reindexed, Kind::recut_deeper}));
  EXPECT_EQ(out[0].before, 0.7);
  EXPECT_EQ(out[0].after, 0.75);
  // A listing change has no single number to show, so before stays at zero.
  EXPECT_EQ(out[1].before, 0.0);
  EXPECT_EQ(out[2].before, 1.0);
  EXPECT_EQ(out[2].after, 0.9);
  for (const LineageChange& change : out) EXPECT_EQ(change.label, "Label");

  // tier_changes appends to the list, so the three earlier records have to go first.
  out.clear();
  domain::SourceTier shallower = before;
  // The opposite case: 1.1 against 1.0 is a larger offset, so the cut is shallower.
  shallower.offset = 1.1;
  tier_changes(before, shallower, "Mains", out);
  EXPECT_EQ(kinds_of(out), std::vector<Kind>{Kind::cut_shallower});
}

TEST(LineageChanges, DesignAgainstItsSourceTiers) {
  // The lost tier starts out in both the design and its source. Erasing it from the source makes
  // it a tier that is new and also cut away, so it gives two records.
  domain::Design design = with_source(testing::round_with_lost_tier());
  // The lost tier is new; the source had a tier since removed.
  std::erase_if(design.lineage->source_tiers,
                [](const domain::SourceTier& tier) { return tier.stable_key == "lost"; });
  // No tier of the design has this key, which is what makes a source tier count as removed. Its
  // record comes after those of the design's own tiers.
  design.lineage->source_tiers.push_back({.stable_key = "gone",
                                          .name = "Gone tier",
                                          .side = FacetSide::crown,
                                          .mast_angle_radians = 0.5,
                                          .offset = 1.0,
                                          .listing = {{96, 0.0}}});
  // Tiers are paired by stable key, so the new name does not turn this one into a removed and an
  // added tier. The rename has no record of its own; the angle change from 35 to 36 degrees does.
  test_support::tier_by_key(design, "crown-mains").generator.mast_angle_radians = degrees(36.0);
  test_support::tier_by_key(design, "crown-mains").name = "Crown mains";
  // The blank gives no record: the four expected below all belong to other tiers.
  design.tiers.push_back(testing::blank_tier("blank", degrees(90.0), 4.0));

  const std::vector<LineageChange> changes = changes_of(design);
  ASSERT_EQ(kinds_of(changes),
            (std::vector<Kind>{Kind::added, Kind::cut_away, Kind::reangled, Kind::removed}));
  EXPECT_EQ(changes[0].label, "lost");
  EXPECT_EQ(changes[1].label, "lost");
  EXPECT_EQ(changes[2].label, "Crown mains");  // the tier's present label
  EXPECT_EQ(changes[2].before, degrees(35.0));
  EXPECT_EQ(changes[2].after, degrees(36.0));
  EXPECT_EQ(changes[3].label, "Gone tier");
}

TEST(LineageChanges, ATierThatWasInTheSourceButIsNowCutAway) {
  // Nothing differs from the source here, yet the tier is reported because it does not survive in
  // the cut stone.
  domain::Design design = with_source(testing::round_with_lost_tier());
  const std::vector<LineageChange> changes = changes_of(design);
  ASSERT_EQ(kinds_of(changes), std::vector<Kind>{Kind::cut_away});
  EXPECT_EQ(changes[0].label, "lost");
}

// A pavilion tier "mains" in the source, and a new tier cut after it.
domain::Design recut_design(std::vector<std::uint32_t> new_indexes, double new_offset = 0.9) {
  // The source is taken while the design holds mains alone, so the tier pushed afterwards is new
  // to the comparison. With the default offset of 0.9 against 1.0 it cuts deeper at the same
  // angle.
  domain::Tier mains =
      listed_tier("mains", FacetSide::pavilion, degrees(41.0), 1.0, {96, 24, 48, 72});
  // One name per index, in listing order: 96 is M96 and 48 is M48. The records for single facets
  // take their file_name from here.
  mains.generator.original_names = {"M96", "M24", "M48", "M72"};
  domain::Design design = with_source(test_support::design_of("recut", {mains}));
  design.tiers.push_back(
      listed_tier("deeper", FacetSide::pavilion, degrees(41.0), new_offset, new_indexes));
  return design;
}

TEST(LineageChanges, NewTierTakingEveryFacetOfASourceTierIsOneWholeTierRecut) {
  // The same four indexes in another order: what counts is that the source tier is covered, not
  // how the new one is listed.
  const std::vector<LineageChange> changes = changes_of(recut_design({24, 96, 72, 48}));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::recut_deeper);
  EXPECT_EQ(changes[0].label, "mains");
  EXPECT_EQ(changes[0].other_label, "deeper");
  // A record for a whole tier points at no single facet, so index and file_name stay empty, while
  // before and after hold the two offsets.
  EXPECT_FALSE(changes[0].index);
  EXPECT_TRUE(changes[0].file_name.empty());
  EXPECT_EQ(changes[0].before, 1.0);
  EXPECT_EQ(changes[0].after, 0.9);
}

TEST(LineageChanges, NewTierTakingSomeFacetsGivesOneRecordPerFacet) {
  // Two of the four mains facets are taken, so the tier is not recut as a whole. They are listed
  // as 96, 48 but reported as 48, 96.
  const std::vector<LineageChange> changes = changes_of(recut_design({96, 48}));
  ASSERT_EQ(kinds_of(changes), (std::vector<Kind>{Kind::recut_deeper, Kind::recut_deeper}));
  // In expansion order: by the facets' identity texts.
  EXPECT_EQ(changes[0].index, (domain::IndexPosition{48, 0.0, 96}));
  EXPECT_EQ(changes[0].file_name, "M48");
  EXPECT_EQ(changes[1].index, (domain::IndexPosition{96, 0.0, 96}));
  EXPECT_EQ(changes[1].file_name, "M96");
  for (const LineageChange& change : changes) {
    EXPECT_EQ(change.label, "mains");
    EXPECT_EQ(change.other_label, "deeper");
  }
}

TEST(LineageChanges, NewTierWithOneFacetRecuttingNothingIsAdded) {
  // 12 has no source facet; not deeper at all; no facets at all.
  for (const auto& design : {recut_design({96, 24, 12}), recut_design({96}, 1.0 - 1e-9),
                             recut_design({})}) {
    // One record for the tier as a whole. In the first design 96 and 24 do have source facets, but
    // the unmatched 12 makes the entire tier count as added. In the second, an offset of
    // 0.999999999 against 1.0 is too small a step to be a recut.
    const std::vector<LineageChange> changes = changes_of(design);
    ASSERT_EQ(kinds_of(changes), std::vector<Kind>{Kind::added});
    EXPECT_EQ(changes[0].label, "deeper");
  }
}

TEST(LineageChanges, TwoSourceTiersOfOneNameAreToldApartByTheirKeys) {
  // The keys a and b differ while the name is shared, so matching by name would mix the two tiers
  // up.
  domain::Tier first = listed_tier("a", FacetSide::pavilion, degrees(41.0), 1.0, {96, 48});
  domain::Tier second = listed_tier("b", FacetSide::pavilion, degrees(41.0), 1.0, {24, 72});
  first.name = second.name = "Mains";
  const domain::Design source = with_source(test_support::design_of("twins", {first, second}));

  // One facet of each: both bear the name "Mains" and two facets were cut,
  // as many as the first "Mains" lists, yet neither tier was recut whole.
  domain::Design across = source;
  across.tiers.push_back(listed_tier("deeper", FacetSide::pavilion, degrees(41.0), 0.9, {96, 24}));
  std::vector<LineageChange> changes = changes_of(across);
  ASSERT_EQ(kinds_of(changes), (std::vector<Kind>{Kind::recut_deeper, Kind::recut_deeper}));
  // Index 24 belongs to the second tier and 96 to the first: the records follow the facets, not
  // the order of the tiers.
  EXPECT_EQ(changes[0].index->index, 24u);
  EXPECT_EQ(changes[1].index->index, 96u);

  // Every facet of the second tier: one whole-tier recut.
  domain::Design whole = source;
  // 24 and 72 are the complete listing of key b, so both facets fold into a single record without
  // an index.
  whole.tiers.push_back(listed_tier("deeper", FacetSide::pavilion, degrees(41.0), 0.9, {24, 72}));
  changes = changes_of(whole);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].label, "Mains");
  EXPECT_FALSE(changes[0].index);
}

TEST(LineageChanges, StageSnapshotsAreComparedWithTheOnesBefore) {
  domain::Design design = with_source(test_support::round_design());
  domain::LineageStage stage;
  stage.kind = domain::LineageStage::Kind::regeared;
  stage.values = {{"gear", 80.0}};
  // Starts from the source tiers and then edits them, because the source is compared with the
  // state the stage began from. The edits stand for changes made before the regear.
  stage.tiers_before = design.lineage->source_tiers;
  stage.tiers_before[0].offset = 0.95;                         // changed before the stage
  stage.tiers_before.erase(stage.tiers_before.begin() + 1);    // girdle gone
  // A copy under a key of its own, so it is taken for a new tier although its geometry equals that
  // of the last one.
  domain::SourceTier extra = stage.tiers_before.back();
  extra.stable_key = "extra";
  extra.name = "Extra";
  stage.tiers_before.push_back(extra);
  // Equal to the source and so to the present design, which leaves nothing to report after the
  // stage.
  stage.tiers_after = design.lineage->source_tiers;
  design.lineage->stages = {stage};

  const std::vector<LineageChange> changes = changes_of(design);
  // Changes made on the way to the stage come ahead of the stage's own record: edited tiers first,
  // then added ones, then removed ones.
  ASSERT_EQ(kinds_of(changes),
            (std::vector<Kind>{Kind::recut_deeper, Kind::added, Kind::removed, Kind::stage}));
  EXPECT_EQ(changes[0].label, "pavilion-mains");
  EXPECT_EQ(changes[1].label, "Extra");
  EXPECT_EQ(changes[2].label, "girdle");
}

TEST(LineageChanges, ACopyStageNamingTheSourceTitleKeepsOnlyItsFirstName) {
  domain::Design design = test_support::round_design();
  domain::Lineage lineage;
  lineage.source_name = "Source cut";
  domain::LineageStage fork;
  fork.kind = domain::LineageStage::Kind::forked;
  // The second name repeats source_name, so the record leaves it out. The design's own stage keeps
  // both names, which the edit of names[1] below relies on.
  fork.names = {"My copy", "Source cut"};
  lineage.stages = {fork};
  design.lineage = lineage;
  EXPECT_EQ(source_title(design), "Source cut");
  // The forked stage is what makes this design a copy.
  EXPECT_TRUE(is_copy(design));
  std::vector<LineageChange> changes = changes_of(design);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].stage->names, std::vector<std::string>{"My copy"});

  // A second name that differs from the source title tells the reader something new and is kept.
  design.lineage->stages[0].names[1] = "Another";
  changes = changes_of(design);
  EXPECT_EQ(changes[0].stage->names, (std::vector<std::string>{"My copy", "Another"}));
}

TEST(LineageChanges, SourceTitle) {
  domain::Design design = test_support::round_design();
  design.name = "Name";
  // Without a lineage the design's own name serves as the title.
  EXPECT_EQ(source_title(design), "Name");
  design.lineage = domain::Lineage{};
  design.lineage->source_name = "Source";
  EXPECT_EQ(source_title(design), "Source");  // no headings
  // The heading now wins over source_name, since the design has a lineage but no forked stage.
  design.headings = {"Heading"};
  EXPECT_EQ(source_title(design), "Heading");  // not a copy
  EXPECT_FALSE(is_copy(design));
  // With a forked stage the title goes back to source_name, although the heading is still there.
  domain::LineageStage forked;
  forked.kind = domain::LineageStage::Kind::forked;
  design.lineage->stages.push_back(forked);
  EXPECT_EQ(source_title(design), "Source");
}

}  // namespace
}  // namespace orvel::application
