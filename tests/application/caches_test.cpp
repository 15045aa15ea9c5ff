// The per-design caches: stamped with the revision, recomputed after any
// change, undo or redo, shared solids on a hit, and the design as cut.
#include <gtest/gtest.h>

#include <algorithm>

#include "application/detail/impl.hpp"
#include "application/stone_fixtures.hpp"
#include "support/brilliant.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

std::uint64_t reconstructions(Application& work) {
  return impl(work).cache_reconstructions.load();
}

TEST(FactsCache, ReconstructsOncePerRevisionAndSharesTheSolid) {
  Application work = work_of({test_support::brilliant_design(), round_named("a")});
  const base::DesignId brilliant = work.project().designs[0].id;
  const StoneFacts first = work.stone_facts(brilliant);
  ASSERT_NE(first.solid, nullptr);
  EXPECT_FALSE(first.present_facets.empty());
  const StoneFacts second = work.stone_facts(brilliant);
  EXPECT_EQ(reconstructions(work), 1u);
  EXPECT_EQ(second.solid, first.solid) << "a hit shares the solid instead of copying it";

  // A change of another design makes every entry stale; so do undo and redo.
  commit(work, set_angle(tier_of("a-crown"), 0.5));
  (void)work.stone_facts(brilliant);
  EXPECT_EQ(reconstructions(work), 2u);
  ASSERT_TRUE(work.undo());
  (void)work.stone_facts(brilliant);
  EXPECT_EQ(reconstructions(work), 3u);
  ASSERT_TRUE(work.redo());
  (void)work.stone_facts(brilliant);
  (void)work.stone_facts(brilliant);
  EXPECT_EQ(reconstructions(work), 4u);
}

TEST(FactsCache, AnUnknownDesignGivesEmptyFactsAndStoresNothing) {
  Application work = work_of({round_named("a")});
  const StoneFacts facts = work.stone_facts(design_id_of("unknown"));
  EXPECT_EQ(facts.solid, nullptr);
  EXPECT_TRUE(facts.present_facets.empty());
  EXPECT_TRUE(facts.tiers.empty());
  EXPECT_EQ(reconstructions(work), 0u);
  EXPECT_TRUE(impl(work).facts_cache.empty());
}

// The round stone with its crown mains built through a meet of the girdle
// and the pavilion, so that its plan words a construction point.
domain::Design constructed_round() {
  using test_support::tier_id_for;
  domain::Design design = test_support::round_design();
  domain::Tier& crown = test_support::tier_by_key(design, "crown-mains");
  const domain::MeetPoint meet{{domain::FacetReference{tier_id_for("girdle"), 96, 96},
                                domain::FacetReference{tier_id_for("girdle"), 6, 96},
                                domain::FacetReference{tier_id_for("pavilion-mains"), 3, 96}}};
  crown.generator.construction =
      domain::Construction{.points = {domain::FixedPoint{0.0, 0.0, 1.0}, meet}};
  return design;
}

std::vector<std::string> crown_words(const plan::CutPlan& plan) {
  for (const plan::CutStep& step : plan.steps) {
    if (step.tier_id != test_support::tier_id_for("crown-mains")) continue;
    if (const auto* built = std::get_if<plan::BuiltThrough>(&step.kind)) return built->words;
  }
  return {"no built-through step"};
}

TEST(PlanCache, TwoReadsWithNoChangeReconstructOnce) {
  Application work = work_of({constructed_round(), round_named("a")});
  const base::DesignId id = work.project().designs[0].id;
  const plan::CutPlan first = work.cut_plan(id);
  EXPECT_FALSE(first.steps.empty());
  const plan::CutPlan second = work.cut_plan(id);
  EXPECT_EQ(reconstructions(work), 1u);
  EXPECT_EQ(second.steps.size(), first.steps.size());
  EXPECT_EQ(second.title, first.title);
  (void)work.stone_facts(id);
  EXPECT_EQ(reconstructions(work), 1u) << "the plan's facts come from the facts cache";

  // A change of another design, an undo and a redo each make it recompute.
  commit(work, set_angle(tier_of("a-crown"), 0.5));
  (void)work.cut_plan(id);
  EXPECT_EQ(reconstructions(work), 2u);
  ASSERT_TRUE(work.undo());
  (void)work.cut_plan(id);
  EXPECT_EQ(reconstructions(work), 3u);
  ASSERT_TRUE(work.redo());
  (void)work.cut_plan(id);
  (void)work.cut_plan(id);
  EXPECT_EQ(reconstructions(work), 4u);
}

TEST(PlanCache, APlanReadBeforeAConcurrentEditIsNotServedAfterIt) {
  Application work = work_of({round_named("a")});
  bool edited = false;
  // The edit lands while the first read reconstructs the design it copied.
  edit_during_first_reconstruction(work, edited, set_angle(tier_of("a-crown"), 0.5));
  (void)work.cut_plan(design_id_of("a"));
  ASSERT_TRUE(edited);
  ASSERT_EQ(reconstructions(work), 1u);
  (void)work.cut_plan(design_id_of("a"));
  EXPECT_EQ(reconstructions(work), 2u) << "the plan of the design before the edit is stale";
  (void)work.cut_plan(design_id_of("a"));
  EXPECT_EQ(reconstructions(work), 2u) << "the plan read after the edit is kept";
}

TEST(PlanCache, NewPointWordsRebuildThePlanAndKeepTheFacts) {
  Application work = work_of({constructed_round()});
  const base::DesignId id = work.project().designs[0].id;
  EXPECT_TRUE(crown_words(work.cut_plan(id)).empty()) << "no wording installed yet";
  const std::uint64_t revision = work.revision();
  work.set_point_words([](const domain::Design&, const domain::ConstructionPoint& point,
                          const base::TierId& tier) {
    EXPECT_EQ(tier, test_support::tier_id_for("crown-mains"));
    return std::holds_alternative<domain::MeetPoint>(point) ? std::string("the girdle corner")
                                                            : std::string("elsewhere");
  });
  EXPECT_TRUE(impl(work).plan_cache.empty());
  EXPECT_EQ(impl(work).facts_cache.size(), 1u);
  EXPECT_EQ(crown_words(work.cut_plan(id)), std::vector<std::string>{"the girdle corner"});
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(reconstructions(work), 1u) << "the facts stayed cached";
}

TEST(PlanCache, AnUnknownDesignGivesTheDefaultPlanAndStoresNothing) {
  Application work = work_of({round_named("a")});
  const plan::CutPlan plan = work.cut_plan(design_id_of("unknown"));
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_EQ(plan.title, plan::CutPlan{}.title);
  EXPECT_TRUE(impl(work).plan_cache.empty());
  EXPECT_EQ(reconstructions(work), 0u);
}

TEST(AsCut, ADesignThatDoesNotReconstructStaysAsItIs) {
  domain::Design open = round_named("open");
  open.tiers.erase(open.tiers.begin());  // no pavilion: the body is unbounded
  open.cutting_sequence.entries.erase(open.cutting_sequence.entries.begin());
  Application work = work_of({open});
  std::lock_guard lock(impl(work).document_mutex);
  const AsCut cut = impl(work).as_cut_of(open);
  EXPECT_EQ(cut.design, open);
  EXPECT_TRUE(cut.cut_away.empty());
  EXPECT_TRUE(cut.notes.empty());
}

// The reads the workstation tree makes of a design through the Work: the
// design as cut, its tiers in cutting order and its lineage changes, each
// over the caches, and each empty for a design the Work does not hold.
TEST(WorkReads, AsCutTiersInOrderAndLineageChangesComeFromTheCaches) {
  domain::Design lost = testing::round_with_lost_tier();
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = "Source cut";
  for (const domain::Tier& tier : lost.tiers) {
    if (tier.stable_key != "lost") lineage.source_tiers.push_back(detail::source_tier_of(tier));
  }
  lost.lineage = lineage;
  Application work = work_of({lost});
  const base::DesignId id = work.project().designs[0].id;

  const AsCut cut = work.as_cut(id);
  EXPECT_EQ(cut.cut_away, std::vector<base::TierId>{tier_of("lost")});
  EXPECT_EQ(cut.design.tiers.size(), lost.tiers.size() - 1);

  // The plan cuts the tiers in sequence order; the lost tier has no step and
  // goes after every tier that has one.
  const plan::CutPlan plan = work.cut_plan(id);
  std::vector<base::TierId> stepped;
  for (const plan::CutStep& step : plan.steps) {
    if (std::find(stepped.begin(), stepped.end(), step.tier_id) == stepped.end()) {
      stepped.push_back(step.tier_id);
    }
  }
  std::vector<base::TierId> expected = stepped;
  expected.push_back(tier_of("lost"));
  EXPECT_EQ(work.tiers_in_order(id), expected);

  // The lost tier is new against the source, and cut away.
  const std::vector<LineageChange> changes = work.lineage_changes(id);
  ASSERT_FALSE(changes.empty());
  for (const LineageChange& change : changes) EXPECT_EQ(change.label, "lost");
  EXPECT_EQ(reconstructions(work), 1u) << "the lineage reads the cached facts";
  EXPECT_EQ(work.lineage_changes(id).size(), changes.size());
  EXPECT_EQ(reconstructions(work), 1u) << "a second read reconstructs nothing";

  const base::DesignId unknown = design_id_of("unknown");
  EXPECT_EQ(work.as_cut(unknown).design, domain::Design{});
  EXPECT_TRUE(work.as_cut(unknown).cut_away.empty());
  EXPECT_TRUE(work.tiers_in_order(unknown).empty());
  EXPECT_TRUE(work.lineage_changes(unknown).empty());
}

TEST(IndexedFacets, ListsTheFacetsOnTheStoneAndTheFoldsOfSymmetricTiers) {
  const domain::Design brilliant = test_support::brilliant_design();
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(brilliant);
  ASSERT_TRUE(rebuilt.reconstruction.solid.has_value());
  const detail::IndexedFacets on_stone =
      detail::indexed_facets_on_stone(brilliant, &*rebuilt.reconstruction.solid);
  EXPECT_EQ(on_stone.facets.size(), on_stone.azimuths.size());
  // Every facet but the table (mast angle 0) is listed.
  EXPECT_EQ(on_stone.facets.size(), 56u);
  const detail::IndexedFacets without = detail::indexed_facets_on_stone(brilliant, nullptr);
  EXPECT_TRUE(without.facets.empty());
  EXPECT_TRUE(without.azimuths.empty());
  EXPECT_EQ(without.folds, on_stone.folds);
  EXPECT_EQ(without.folds.size(), brilliant.tiers.size());
  EXPECT_EQ(without.folds.front(), 8);
}

}  // namespace
}  // namespace orvel::application
