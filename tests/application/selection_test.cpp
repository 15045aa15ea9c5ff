// The selection value and the pure functions over it: pruning to what still
// exists, carrying onto a copy, and the facets a selection covers.
#include <gtest/gtest.h>

#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// Facets come back in expansion order. The tests rely on it when they take the second facet of a
// tier in the source and expect the second facet in its copy.
std::vector<domain::FacetSemanticId> facets_of(const domain::Design& design,
                                               const base::TierId& tier) {
  std::vector<domain::FacetSemanticId> facets;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (facet.semantic_id.tier_id == tier) facets.push_back(facet.semantic_id);
  }
  return facets;
}

TEST(SelectionModel, SetExtendsOrReplacesWithoutDuplicates) {
  SelectionModel selection;
  selection.set(SelectionObject(tier_of("a-crown")), SelectionSource::tree, false);
  selection.set(SelectionObject(tier_of("a-table")), SelectionSource::tree, true);
  // Picking an entry again changes the primary object and the source only.
  selection.set(SelectionObject(tier_of("a-crown")), SelectionSource::viewport, true);
  EXPECT_EQ(selection.primary, SelectionObject(tier_of("a-crown")));
  EXPECT_EQ(selection.source, SelectionSource::viewport);
  // Entries keep the order of the first pick: the crown was picked first and stays first, although
  // it was picked again last.
  EXPECT_EQ(selection.entries, (std::vector<SelectionObject>{SelectionObject(tier_of("a-crown")),
                                                             SelectionObject(tier_of("a-table"))}));
  // false replaces the list even when the object is already in it, so the crown drops out.
  selection.set(SelectionObject(tier_of("a-table")), SelectionSource::table, false);
  EXPECT_EQ(selection.entries, (std::vector<SelectionObject>{SelectionObject(tier_of("a-table"))}));
  EXPECT_TRUE(selection.contains(SelectionObject(tier_of("a-table"))));
  EXPECT_FALSE(selection.contains(SelectionObject(tier_of("a-crown"))));
  selection.clear(SelectionSource::accessibility);
  EXPECT_EQ(selection.primary, SelectionObject());
  EXPECT_TRUE(selection.entries.empty());
  EXPECT_EQ(selection.source, SelectionSource::accessibility);
  // The two ids carry the same numbers, 1 and 2, but are of different kinds, and the kind is part
  // of what must match.
  EXPECT_FALSE(detail::same_selection(SelectionObject(base::PlacementId{1, 2}),
                                      SelectionObject(base::RoughId{1, 2})));
  EXPECT_TRUE(detail::same_selection(SelectionObject(), SelectionObject()));
}

TEST(Surviving, DropsWhatIsGoneAndPromotesTheFirstSurvivor) {
  const domain::Design a = round_named("a");
  domain::Design reangled = a;
  test_support::tier_by_key(reangled, "a-crown").generator.mast_angle_radians = 0.7;
  // The facet id is taken from the design before its crown changes angle. A semantic id names the
  // tier and index, not the angle, so the same id must be found in reangled.
  const domain::FacetSemanticId crown_facet = facets_of(a, tier_of("a-crown")).front();
  domain::FacetSemanticId missing_facet = crown_facet;
  missing_facet.index_key = "index-095";  // an index the tier does not lay

  struct Row {
    const char* what;
    std::vector<SelectionObject> picked;  // the last one is primary
    std::vector<domain::Design> designs;
    std::vector<SelectionObject> entries;
    SelectionObject primary;
  };
  const SelectionObject removed_tier(tier_of("gone-tier"));
  const SelectionObject crown(tier_of("a-crown"));
  const SelectionObject placement(base::PlacementId{1, 1});
  const SelectionObject rough(base::RoughId{2, 2});
  // Where the primary object is gone, the first entry left takes its place: in the second row the
  // primary is the missing design, two entries survive, and the placement comes first. Placements
  // and rough stones survive although the function is given designs alone. With no entry left, the
  // primary is empty.
  const std::vector<Row> rows{
      {"removed primary tier", {crown, removed_tier}, {a}, {crown}, crown},
      {"nothing survives but placements and rough stones",
       {placement, removed_tier, rough, SelectionObject(design_id_of("gone"))},
       {a},
       {placement, rough},
       placement},
      {"a facet of a re-angled tier survives",
       {SelectionObject(crown_facet)},
       {reangled},
       {SelectionObject(crown_facet)},
       SelectionObject(crown_facet)},
      {"a facet whose index is not laid does not", {SelectionObject(missing_facet)}, {a}, {}, {}},
      {"a facet of a removed design does not", {SelectionObject(crown_facet)}, {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SelectionModel selection;
    for (const SelectionObject& object : row.picked) selection.set(object, SelectionSource::tree, true);
    const SelectionModel pruned = surviving(row.designs, selection);
    EXPECT_EQ(pruned.entries, row.entries);
    EXPECT_EQ(pruned.primary, row.primary);
    EXPECT_EQ(pruned.source, SelectionSource::tree);
  }
}

TEST(SelectionOnCopy, MapsTiersByStableKeyAndFacetsByTheirKeys) {
  const domain::Design source = round_named("a");
  base::IdGenerator ids;
  domain::Design copy = source;
  copy.id = ids.generate<base::DesignIdTag>();
  // The copy gets a new design id and new tier ids but keeps its tier keys, so the key is what
  // ties a copied tier to its source; matching by id would find nothing.
  for (domain::Tier& tier : copy.tiers) tier.id = ids.generate<base::TierIdTag>();
  const base::TierId copied_crown = test_support::tier_by_key(copy, "a-crown").id;

  SelectionModel tiers;
  tiers.set(SelectionObject(tier_of("a-table")), SelectionSource::tree, false);
  tiers.set(SelectionObject(tier_of("a-crown")), SelectionSource::tree, true);
  const SelectionModel on_tiers = detail::selection_on_copy(tiers, source, copy);
  EXPECT_EQ(on_tiers.primary, SelectionObject(copied_crown));
  ASSERT_EQ(on_tiers.entries.size(), 2u);
  EXPECT_EQ(on_tiers.entries[0],
            SelectionObject(test_support::tier_by_key(copy, "a-table").id));

  SelectionModel facet;
  // The second facet, not the first, so that a mapping which falls back on the tier's first facet
  // would be caught.
  facet.set(SelectionObject(facets_of(source, tier_of("a-crown"))[1]), SelectionSource::table,
            false);
  const SelectionModel on_facet = detail::selection_on_copy(facet, source, copy);
  EXPECT_EQ(on_facet.primary, SelectionObject(facets_of(copy, copied_crown)[1]));
  EXPECT_EQ(on_facet.source, SelectionSource::table);

  SelectionModel rough;
  // A rough stone is no part of the design and has no counterpart in the copy, so the selection
  // falls back to the copied design itself and keeps its source.
  rough.set(SelectionObject(base::RoughId{1, 1}), SelectionSource::viewport, false);
  const SelectionModel on_rough = detail::selection_on_copy(rough, source, copy);
  EXPECT_EQ(on_rough.primary, SelectionObject(copy.id));
  EXPECT_EQ(on_rough.entries, (std::vector<SelectionObject>{SelectionObject(copy.id)}));
  EXPECT_EQ(on_rough.source, SelectionSource::viewport);

  SelectionModel design;
  design.set(SelectionObject(source.id), SelectionSource::tree, false);
  EXPECT_EQ(detail::selection_on_copy(design, source, copy).primary, SelectionObject(copy.id));
}

TEST(SelectedFacets, ListsTheFacetsOfEachSelectedTierOnceSorted) {
  const domain::Design a = round_named("a");
  SelectionModel selection;
  selection.set(SelectionObject(tier_of("a-crown")), SelectionSource::tree, false);
  selection.set(SelectionObject(tier_of("a-table")), SelectionSource::tree, true);
  // This facet belongs to the crown tier, which is selected as a whole already, so it must not
  // appear twice.
  selection.set(SelectionObject(facets_of(a, tier_of("a-crown"))[0]), SelectionSource::tree, true);
  const std::vector<std::string> texts = selected_facets(a, selection);
  std::vector<std::string> expected;
  for (const auto& id : facets_of(a, tier_of("a-crown"))) expected.push_back(id.to_string());
  for (const auto& id : facets_of(a, tier_of("a-table"))) expected.push_back(id.to_string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
  // The crown's and the table's facets together make 17; with the picked facet listed twice it
  // would be 18.
  EXPECT_EQ(texts.size(), 17u);
  // A facet of another design adds nothing.
  EXPECT_TRUE(selected_facets(round_named("b"), selection).empty());
}

TEST(Selection, TheWorksOperationsSettleTheCurrentDesign) {
  Application work = work_of({round_named("a"), round_named("b")});
  work.set_selection(SelectionObject(tier_of("b-crown")), SelectionSource::tree, false);
  // Selecting a tier makes the design that owns it current, here B, though A comes first in the
  // project.
  EXPECT_EQ(impl(work).current_design, design_id_of("b"));
  work.clear_selection(SelectionSource::tree);
  EXPECT_EQ(work.current_design()->id, design_id_of("b")) << "the remembered design stays";

  SelectionModel kept;
  kept.set(SelectionObject(tier_of("gone")), SelectionSource::viewport, false);
  kept.set(SelectionObject(tier_of("a-table")), SelectionSource::viewport, true);
  kept.set(SelectionObject(tier_of("gone")), SelectionSource::viewport, true);
  // The entries are now the missing tier and a-table, with the missing tier primary. Restoring
  // drops it, a-table becomes primary, and with it the current design changes from B to A.
  work.restore_selection(kept);
  EXPECT_EQ(work.selection().primary, SelectionObject(tier_of("a-table")));
  EXPECT_EQ(work.selection().entries.size(), 1u);
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
}

// A report by hand: tier a dropped, tier b split into c and d, one facet moved.
TEST(SelectionAfterTransform, TiersFollowTheirSplitsAndDroppedOnesAreListed) {
  const base::TierId a = testing::tier_of("a"), b = testing::tier_of("b"),
                     c = testing::tier_of("c"), d = testing::tier_of("d"),
                     e = testing::tier_of("e");
  // moved has no tier id set and is listed in facet_map. gone carries the dropped tier's id and is
  // not in the map, so it has nowhere to land.
  domain::FacetSemanticId moved;
  moved.tier_key = "e";
  moved.index_key = "index-001";
  domain::FacetSemanticId landed = moved;
  landed.index_key = "index-002";
  domain::FacetSemanticId gone = moved;
  gone.index_key = "index-003";
  gone.tier_id = a;

  TransformReport report;
  report.dropped = {a};
  report.splits = {{b, {c, d}}};
  report.facet_map = {{moved, landed}};
  // Three cases: a dropped tier gives an empty list, a split tier gives its parts in the report's
  // order, and a tier the report does not mention gives itself.
  EXPECT_TRUE(tiers_after(report, a).empty());
  EXPECT_EQ(tiers_after(report, b), (std::vector<base::TierId>{c, d}));
  EXPECT_EQ(tiers_after(report, e), (std::vector<base::TierId>{e}));
  EXPECT_EQ(facet_after(report, moved)->to_string(), landed.to_string());
  EXPECT_FALSE(facet_after(report, gone));

  SelectionModel selection;
  selection.set(a, SelectionSource::tree, true);
  selection.set(gone, SelectionSource::tree, true);
  selection.set(moved, SelectionSource::tree, true);
  // b is set last and so is the primary object. The four entries become three: a and gone are
  // dropped, moved becomes landed, and b becomes c and d.
  selection.set(b, SelectionSource::tree, true);
  const SelectionPassage passage = selection_after(report, selection);
  EXPECT_EQ(passage.source, SelectionSource::tree);
  ASSERT_EQ(passage.entries.size(), 3u);
  EXPECT_EQ(std::get<domain::FacetSemanticId>(passage.entries[0]).to_string(), landed.to_string());
  // A split primary passes to the first of its parts.
  EXPECT_EQ(std::get<base::TierId>(passage.primary), c);
  // The dropped tier and the facet of the dropped tier have no tier alive.
  ASSERT_EQ(passage.dropped.size(), 2u);
  EXPECT_FALSE(passage.dropped[0].second);
  EXPECT_FALSE(passage.dropped[1].second);

  // While the probe is set a carried facet keeps its old id beside the new
  // one, after it; a facet the transform removed stays dropped, and tiers
  // are carried as before.
  probe_selection_keeps_old_ids(true);
  const SelectionPassage probed = selection_after(report, selection);
  // The probe is set through a free function, not on an object, so it would carry over into later
  // calls. It is cleared before the assertions, because a failing ASSERT leaves the test at once.
  probe_selection_keeps_old_ids(false);
  // The four are landed, moved, c and d.
  ASSERT_EQ(probed.entries.size(), 4u);
  EXPECT_EQ(std::get<domain::FacetSemanticId>(probed.entries[0]).to_string(), landed.to_string());
  EXPECT_EQ(std::get<domain::FacetSemanticId>(probed.entries[1]).to_string(), moved.to_string());
  EXPECT_EQ(std::get<base::TierId>(probed.entries[2]), c);
  EXPECT_EQ(probed.dropped, passage.dropped);
  // Cleared, the next passage is the plain one again.
  EXPECT_EQ(selection_after(report, selection), passage);
}

}  // namespace
}  // namespace orvel::application
