// Cutting plans assembled from real designs.

#include "application/cut_plan.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "application/lineage.hpp"
#include "application/plan_dump.hpp"
#include "application/stone_fixtures.hpp"
#include "base/angle.hpp"
#include "domain/expansion.hpp"
#include "import/design_import.hpp"
#include "plan/plan.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using domain::FacetSide;
using test_support::degrees;
using test_support::tier_id_for;

// Opened in binary mode so that the bytes reach the importer exactly as stored, with no newline
// translation and with non-ASCII bytes intact. A file that can't be opened gives an empty string
// here, not an error.
std::string read_data(const std::string& name) {
  std::ifstream in(std::string(ORVEL_APPLICATION_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a design from raw file bytes under the given key, which serves as the design key and,
// with ".asc" added, as the file name. The bytes are passed on undecoded, so working out the text
// encoding is left to the importer. An outcome without a design throws, which ends the calling
// test at the import instead of letting it go on to plan from nothing.
domain::Design imported(const std::string& bytes, const std::string& key) {
  importing::DesignImportRequest request;
  request.bytes = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  request.file_name = key + ".asc";
  request.design_key = key;
  const importing::DesignImportOutcome outcome = importing::import_design(request);
  if (!outcome.design) throw std::runtime_error("the file did not import: " + key);
  return *outcome.design;
}

// Labels come back in step order, so comparing the result with a list checks the cutting order as
// well as which tiers got a step.
std::vector<std::string> labels_of(const plan::CutPlan& plan) {
  std::vector<std::string> labels;
  for (const plan::CutStep& step : plan.steps) labels.push_back(step.label);
  return labels;
}

// Returns the first step with this label, or null if there is none. The pointer leads into the
// plan's own steps, so it must not be used after that plan is reassigned or destroyed.
const plan::CutStep* step_for(const plan::CutPlan& plan, const std::string& label) {
  for (const plan::CutStep& step : plan.steps) {
    if (step.label == label) return &step;
  }
  return nullptr;
}

TEST(CutPlanGolden, StarterDesign) {
  const plan::CutPlan plan =
      assemble_cut_plan(testing::starter_design(), PlanContext{.revision = 3, .point_words = {}});
  // The revision comes from the context handed to the assembler; the design itself is not given
  // one here.
  EXPECT_EQ(plan.revision, 3u);
  testing::expect_golden("starter.plan.txt", testing::dump(plan));
}

TEST(CutPlanGolden, BuiltInRoundBrilliant) {
  const plan::CutPlan plan = assemble_cut_plan(testing::library_round_brilliant(), PlanContext{});
  testing::expect_golden("round-brilliant.plan.txt", testing::dump(plan));
}

TEST(CutPlanGolden, HandWrittenGemcadFileWithAClockwiseGearAndWindowsText) {
  const domain::Design design = imported(read_data("clockwise-1252.asc"), "clockwise-1252");
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  // The Windows-1252 heading arrives as UTF-8.
  ASSERT_FALSE(plan.headings.empty());
  // The escapes spell the expected title independently of this source file's encoding. The dash is
  // the telling character: Windows-1252 has it in the range 0x80 to 0x9F, where Latin-1 has
  // control codes, so reading the file as Latin-1 would fail here even though the umlauts and the
  // degree sign came out right.
  EXPECT_EQ(plan.title, "Rundschliff f\u00FCr Kl\u00E4rchen \u2013 41\u00B0");
  // The clockwise breaks at 3, 15, ... are the counter-clockwise 93, 81, ...
  const plan::CutStep* breaks = nullptr;
  // The loop runs to the end without stopping at a match, so if several instructions contain
  // "Break" the last such step is the one examined.
  for (const plan::CutStep& step : plan.steps) {
    if (step.instruction.find("Break") != std::string::npos) breaks = &step;
  }
  if (breaks != nullptr) {
    // Turning a clockwise index i into a counter-clockwise one on 96 teeth gives 96 - i: 3 becomes
    // 93 and 15 becomes 81. Both leave 9 when divided by 12, while the unconverted indexes would
    // leave 3, so the remainder shows whether the direction was reversed.
    for (const plan::StepFacet& facet : breaks->facets) EXPECT_EQ(facet.position.index % 12, 9u);
  }
  // An unchanged GemCad file keeps the symmetry it states.
  EXPECT_EQ(plan.radial_fold, 8u);
  EXPECT_FALSE(plan.bilateral_mirror);
  testing::expect_golden("clockwise-1252.plan.txt", testing::dump(plan));
}

TEST(CutPlan, EntriesThatCutNothingGiveNoStepAndCutAwayTiersANote) {
  domain::Design design = testing::round_with_lost_tier();
  // This tier has a sequence entry but lies at 4.0, too far out to touch the stone, so it leaves
  // no face. The header's count of blank faces therefore stays at 0 below.
  design.tiers.push_back(testing::blank_tier("blank", degrees(90.0), 4.0));
  design.cutting_sequence.entries.push_back({.id = test_support::entry_id_for("blank"),
                                             .tier_id = tier_id_for("blank"),
                                             .kind = domain::TierKind::preform,
                                             .instruction = ""});
  // This entry names a tier for which nothing was added to the design. The assembler has to pass
  // over it without a step and without a note.
  design.cutting_sequence.entries.push_back({.id = test_support::entry_id_for("nowhere"),
                                             .tier_id = tier_id_for("nowhere"),
                                             .instruction = ""});
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(labels_of(plan),
            (std::vector<std::string>{"pavilion-mains", "girdle", "crown-mains", "table"}));
  // Just the lost tier earns a note. The blank and the unknown tier also have no step, but neither
  // is reported as cut away.
  EXPECT_EQ(plan.cut_away, std::vector<std::string>{"lost (cut away: no facets on the stone)"});
  // The terms are the pavilion mains, the crown mains and the table, 33 faces together. The
  // girdle's 16 are kept out of this sum and counted on their own.
  EXPECT_EQ(plan.header.other_faces, 16u + 16u + 1u);
  EXPECT_EQ(plan.header.girdle_faces, 16u);
  EXPECT_EQ(plan.header.blank_faces, 0u);
  EXPECT_TRUE(plan.header.closes);
  EXPECT_EQ(plan.views.size(), 4u);
  EXPECT_GT(plan.header.meet_points, 0u);
}

TEST(CutPlan, AnUnreconstructableDesignListsEveryFacetWithoutViews) {
  // A crown alone does not close.
  const domain::Design design = test_support::design_of(
      "open", {test_support::orbit_tier("crown", FacetSide::crown, degrees(35.0), 1.0, 3, 8, true),
               test_support::listed_tier("table", FacetSide::table, 0.0, 0.6, {96})});
  // The facts are worked out separately and passed in, so the test can first confirm that there is
  // no solid. Without that check, a crown that happened to close would make the expectations below
  // test something else.
  const StoneFacts facts = reconstructed_facts(design);
  ASSERT_FALSE(facts.solid);
  const plan::CutPlan plan = assemble_cut_plan(design, facts, PlanContext{});
  ASSERT_EQ(plan.steps.size(), 2u);
  // One listed position becomes 16 facets: index 3 repeated every 12 teeth gives 8, and its mirror
  // image at 93, repeated the same way, gives 8 more.
  EXPECT_EQ(plan.steps[0].facets.size(), 16u);
  EXPECT_EQ(plan.steps[1].facets.size(), 1u);
  // The header counts faces found on a stone, the steps count facets listed by the design. With no
  // solid the header stays at 0 although the two steps hold 17 facets between them.
  EXPECT_EQ(plan.header.other_faces, 0u);
  EXPECT_EQ(plan.header.meet_points, 0u);
  EXPECT_FALSE(plan.header.dimensions);
  EXPECT_FALSE(plan.header.closes);
  EXPECT_TRUE(plan.views.empty());
  EXPECT_EQ(plan.written_scale, 1.0);
}

TEST(CutPlan, RecutOfAnEarlierStepOrAPlainCutWhenThatTierIsGone) {
  // The two tiers share side and angle, and the second one's indexes are a subset of the first
  // one's. It lies deeper, at 0.9 against 1.0, so it goes over facets that are already cut. That
  // combination is what makes the second step a recut.
  const domain::Tier mains = test_support::listed_tier("mains", FacetSide::pavilion, degrees(41.0),
                                                       1.0, {96, 24, 48, 72});
  const domain::Tier again = test_support::listed_tier("again", FacetSide::pavilion, degrees(41.0),
                                                       0.9, {24, 72});
  const domain::Design design = test_support::design_of("recut", {mains, again});
  // Without a stone every facet is listed, and the earlier step cuts 24 and 72.
  const plan::CutPlan open = assemble_cut_plan(design, stone_facts(design, nullptr), PlanContext{});
  ASSERT_EQ(open.steps.size(), 2u);
  // The step's kind is a variant, and get_if gives null for any other alternative. The assertion
  // that follows must therefore come before the fields are read.
  const auto* recut = std::get_if<plan::Recut>(&open.steps[1].kind);
  ASSERT_NE(recut, nullptr);
  EXPECT_EQ(recut->earlier_tier_id, tier_id_for("mains"));
  EXPECT_EQ(recut->earlier_offset, 1.0);
  EXPECT_EQ(recut->offset, 0.9);

  // On a stone where the deeper tier takes every facet of the earlier one,
  // the earlier tier has no step, and the later one is a plain cut.
  domain::Design whole = test_support::round_design();
  // Taken as a copy, not a reference, because the edits below must leave the original tier as it
  // is and because adding to the tiers may move them in memory.
  domain::Tier deeper = test_support::tier_by_key(whole, "pavilion-mains");
  // The copy needs its own id and key. With the old ones, the sequence entry and the lookups below
  // could not tell the two tiers apart.
  deeper.id = tier_id_for("deeper");
  deeper.stable_key = deeper.name = "deeper";
  deeper.generator.offset = 0.95;
  whole.tiers.push_back(deeper);
  whole.cutting_sequence.entries.push_back(
      {.id = test_support::entry_id_for("deeper"), .tier_id = deeper.id, .instruction = ""});
  const plan::CutPlan cut = assemble_cut_plan(whole, PlanContext{});
  // An empty row code is how the plan answers for a tier that has no step.
  EXPECT_EQ(plan::row_code(cut, tier_id_for("pavilion-mains")), "");
  const plan::CutStep* step = step_for(cut, "deeper");
  ASSERT_NE(step, nullptr);
  // The later tier has the same side and angle as the earlier one, yet it is not a recut: the
  // earlier facets are gone from the finished stone, so there is no earlier step to refer back to.
  EXPECT_TRUE(std::holds_alternative<plan::Cut>(step->kind));
  EXPECT_EQ(cut.cut_away,
            std::vector<std::string>{"pavilion-mains (cut away: no facets on the stone)"});
}

TEST(CutPlan, StepsBuiltThroughPointsCarryTheirPointWords) {
  domain::Design design = test_support::round_design();
  // A reference into the design's tiers, so later edits through it change the design that gets
  // planned. It stays valid because no tier is added or removed in this test.
  domain::Tier& crown = test_support::tier_by_key(design, "crown-mains");
  const domain::MeetPoint meet{{domain::FacetReference{tier_id_for("girdle"), 96, 96},
                                domain::FacetReference{tier_id_for("girdle"), 6, 96},
                                domain::FacetReference{tier_id_for("pavilion-mains"), 3, 96}}};
  crown.generator.construction =
      domain::Construction{.points = {domain::FixedPoint{0.0, 0.0, 1.0}}};
  PlanContext context;
  int calls = 0;
  // The callback checks its own arguments: the same design, the crown tier, and a meet point each
  // time it is called. It captures the design and the counter by reference, so the context must
  // not outlive them.
  context.point_words = [&](const domain::Design& d, const domain::ConstructionPoint& point,
                            const domain::Tier& tier) {
    ++calls;
    EXPECT_EQ(d.id, design.id);
    EXPECT_EQ(tier.stable_key, "crown-mains");
    EXPECT_TRUE(std::holds_alternative<domain::MeetPoint>(point));
    return std::string("the girdle's top corner");
  };
  // Fixed points only: a plain cut.
  EXPECT_TRUE(std::holds_alternative<plan::Cut>(
      step_for(assemble_cut_plan(design, context), "crown-mains")->kind));
  // A fixed point needs no wording, so the callback is not consulted, even though the tier has a
  // construction.
  EXPECT_EQ(calls, 0);

  // Adding one meet point beside the fixed point is enough to turn the plain cut into a step built
  // through points.
  crown.generator.construction->points.push_back(meet);
  plan::CutPlan plan = assemble_cut_plan(design, context);
  const auto* built = std::get_if<plan::BuiltThrough>(&step_for(plan, "crown-mains")->kind);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->points.size(), 2u);
  // The words cover the meet point alone, while the points list holds both. The two lists differ
  // in length, so an index into one must not be used for the other.
  EXPECT_EQ(built->words, std::vector<std::string>{"the girdle's top corner"});
  EXPECT_EQ(calls, 1);

  plan = assemble_cut_plan(design, PlanContext{});
  // The earlier pointer led into the plan that was just replaced, so it has to be fetched again
  // before it is read.
  built = std::get_if<plan::BuiltThrough>(&step_for(plan, "crown-mains")->kind);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->points.size(), 2u);
  // Without a callback the step keeps its kind and both points, and merely goes without words. The
  // wording is optional and does not decide how the step is classed.
  EXPECT_TRUE(built->words.empty());
}

TEST(CutPlan, GearZeroPlansOnNinetySix) {
  domain::Design design = test_support::round_design();
  design.gear.count = 0;
  const plan::CutPlan plan = assemble_cut_plan(design, stone_facts(design, nullptr), PlanContext{});
  EXPECT_EQ(plan.gear, 96u);
  EXPECT_EQ(plan.header.gear, 96u);
}

TEST(CutPlan, AnUnchangedGemcadImportKeepsItsStatedSymmetry) {
  domain::Design design = testing::starter_design();
  design.radial_fold = 2;
  design.bilateral_mirror = false;
  // The media type and a source hash together mark the design as an import. The stated symmetry,
  // twofold without mirror, is deliberately at odds with the stone's own fourfold one, so the
  // assertions can tell which of the two the plan used.
  design.provenance.source_media_type = "text/x-gemcad-asc";
  design.provenance.source_hash = "cafe";
  plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(plan.radial_fold, 2u);
  EXPECT_FALSE(plan.bilateral_mirror);
  EXPECT_TRUE(plan.imported);
  // The header still reports the symmetry found on the stone, so within one plan it can differ
  // from the stated fold.
  EXPECT_EQ(plan.header.stone_symmetry.fold, 4u);

  // Even an empty lineage counts as a change. The stated symmetry may no longer hold then, and the
  // plan goes over to the fold and mirror of the stone.
  design.lineage = domain::Lineage{};  // any transform records one
  plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(plan.radial_fold, 4u);
  EXPECT_TRUE(plan.bilateral_mirror);

  design.lineage.reset();
  // With the lineage gone again but no source hash, the GemCad media type by itself is not enough
  // to keep the stated fold of 2.
  design.provenance.source_hash.clear();
  plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(plan.radial_fold, 4u);
}

// The starter design reworked in a way its lineage records: the girdle
// moved out from 0.9 to 1.0.
domain::Design reworked_starter() {
  domain::Design design = testing::starter_design();
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = "Reference";
  // Each source tier starts as a snapshot of the current one, in the same order, so that slot 1 is
  // the girdle. Changing just that offset afterwards leaves a single difference between source and
  // design, and hence a single change clause.
  for (const domain::Tier& tier : design.tiers) lineage.source_tiers.push_back(detail::source_tier_of(tier));
  lineage.source_tiers[1].offset = 0.9;
  design.lineage = lineage;
  return design;
}

TEST(CutPlanGolden, StarterWithALineage) {
  // The starter taken from a source whose girdle lay deeper, then turned by
  // two notches and copied.
  domain::Design design = reworked_starter();
  domain::LineageStage turn;
  turn.kind = domain::LineageStage::Kind::rotated;
  turn.values = {{"notches", 2.0}, {"line_gear", 96.0}, {"meets_lost", 1.0}};
  // The turn has the same tiers before and after, so the girdle's move is a difference from the
  // source and not something this stage did.
  turn.tiers_before = design.lineage->source_tiers;
  turn.tiers_after = design.lineage->source_tiers;
  domain::LineageStage copy;
  copy.kind = domain::LineageStage::Kind::forked;
  copy.names = {"Reference Cut", "Reference"};
  copy.tiers_after = design.lineage->source_tiers;
  design.lineage->stages = {turn, copy};
  design.tiers[0].authored_instruction = "Cut to the girdle corners";
  // The number is an index into the lineage's stages, so 0 means the instruction was written
  // before the turn, the first of the two stages.
  design.tiers[0].instruction_predates_stage = 0;
  const plan::CutPlan plan =
      assemble_cut_plan(design, PlanContext{.revision = 7, .point_words = {}});
  EXPECT_TRUE(plan.copied);
  EXPECT_FALSE(plan.change_words.empty());
  testing::expect_golden("starter-lineage.plan.txt", testing::dump(plan));
}

TEST(CutPlan, ChangeClausesAreWrittenAtTheGemcadScale) {
  const plan::CutPlan plan = assemble_cut_plan(reworked_starter(), PlanContext{});
  // Checked first because at a scale of 1 the written clauses and the design's own figures would
  // agree, and the comparisons below would prove nothing about scaling.
  ASSERT_LT(plan.written_scale, 1.0);
  EXPECT_EQ(plan.written_scale, 0.73);
  // Both offsets are multiplied by the written scale: 0.9 x 0.73 = 0.657 and 1.0 x 0.73 = 0.73.
  EXPECT_EQ(plan.written_clauses, std::vector<std::string>{"Girdle cut shallower (0.657 to 0.73)"});
  EXPECT_EQ(plan.clause_names, std::vector<std::string>{"Girdle"});
  EXPECT_EQ(plan.newest_clause_count, 1u);
  // The change words stay in design units with four decimals, unscaled, unlike the written
  // clauses. The variant below differs just in its decimal comma.
  EXPECT_EQ(plan.change_words, "Girdle cut shallower (0.9000 \u2192 1.0000 design units)");
  EXPECT_EQ(plan.change_words_comma, "Girdle cut shallower (0,9000 \u2192 1,0000 design units)");
}

TEST(CutPlan, BlankFacesOnTheStoneKeepTheGemcadScaleAndTheFirstClauses) {
  domain::Design design = reworked_starter();
  // A face of the blank across each corner of the square girdle.
  design.tiers.push_back(testing::blank_tier("blank", degrees(90.0), 1.3));
  // Index 12 repeated four times around 96 teeth gives 12, 36, 60 and 84. The square girdle's
  // sides lie at 1.0, so its corners reach about 1.414; a face at 1.3 cuts them off and remains on
  // the stone.
  design.tiers.back().generator.listing = {{12, 0.0}};
  design.tiers.back().radial_fold = 4;
  // Inserted at the front so that the blank is shaped before the facets are cut into it.
  design.cutting_sequence.entries.insert(design.cutting_sequence.entries.begin(),
                                         {.id = test_support::entry_id_for("blank"),
                                          .tier_id = tier_id_for("blank"),
                                          .kind = domain::TierKind::preform,
                                          .instruction = ""});
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(plan.header.blank_faces, 4u);
  EXPECT_EQ(plan.written_scale, 1.0);
  // At a scale of 1 the clause gives the design's own figures, 0.9 and 1, instead of 0.657 and
  // 0.73.
  EXPECT_EQ(plan.written_clauses, std::vector<std::string>{"Girdle cut shallower (0.9 to 1)"});
  // The blank's four faces are counted in the header, but its tier still gets no step.
  EXPECT_EQ(labels_of(plan), (std::vector<std::string>{"Crown mains", "Girdle", "Pavilion mains"}));
}

TEST(CutPlan, AnInstructionWrittenBeforeAStageIsMarked) {
  domain::Design design = testing::starter_design();
  domain::LineageStage stage;
  stage.kind = domain::LineageStage::Kind::rotated;
  // The number after the dot is a slot in the stage's lists of tiers that lost meets. Slot 0
  // belongs to the crown mains here, so their mark reports 4 meets before and 2 after.
  stage.values = {{"notches", 2.0}, {"meets_before.0", 4.0}, {"meets_after.0", 2.0}};
  stage.meets_lost_tiers = {"Crown mains"};
  stage.meets_lost_tier_keys = {"tier-1"};
  design.lineage = domain::Lineage{};
  design.lineage->stages = {stage};
  design.tiers[0].authored_instruction = "Cut to the girdle corners";
  design.tiers[0].instruction_predates_stage = 0;
  design.tiers[1].instruction_predates_stage = 0;  // nothing written: no mark
  design.tiers[2].original_instruction = "Level";
  design.tiers[2].instruction_predates_stage = 1;  // no such stage: no mark

  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  ASSERT_EQ(plan.steps.size(), 3u);
  EXPECT_EQ(plan.steps[0].instruction, "Cut to the girdle corners");
  EXPECT_EQ(plan.steps[0].mark,
            plan::instruction_mark("the turn by 2 notches", plan::MarkMeets{4, 2}));
  EXPECT_TRUE(plan.steps[1].mark.empty());
  // This instruction comes from the original text, which the plan shows when the tier has no
  // authored one.
  EXPECT_EQ(plan.steps[2].instruction, "Level");
  EXPECT_TRUE(plan.steps[2].mark.empty());

  // Without keys the slot is found by name; a tier not listed has no counts.
  design.lineage->stages[0].meets_lost_tier_keys.clear();
  // The crown mains now sit in slot 1, so the counts have to come from the keys ending in 1.
  // Replacing the values also drops the notches, which is why the marks below speak of a turn by 0
  // notches.
  design.lineage->stages[0].meets_lost_tiers = {"Girdle", "Crown mains"};
  design.lineage->stages[0].values = {{"meets_before.1", 3.0}, {"meets_after.1", 0.0}};
  EXPECT_EQ(assemble_cut_plan(design, PlanContext{}).steps[0].mark,
            plan::instruction_mark("the turn by 0 notches", plan::MarkMeets{3, 0}));
  design.lineage->stages[0].meets_lost_tiers = {"Girdle"};
  // The counts for slot 1 are still among the values, but with no slot for the crown mains they
  // must not be used. The mark then names the turn without counts.
  EXPECT_EQ(assemble_cut_plan(design, PlanContext{}).steps[0].mark,
            plan::instruction_mark("the turn by 0 notches", std::nullopt));
}

TEST(CutPlan, PlannedSizeWithTheMaterialsGravity) {
  domain::Design design = testing::starter_design();
  design.planning_size = domain::PlanningSize{.width_mm = 8.0, .specific_gravity = std::nullopt};
  design.working_material = domain::WorkingMaterial{.catalog_id = "diamond", .refractive_index = 2.417, .dispersion = std::nullopt};
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  ASSERT_TRUE(plan.planned_size);
  EXPECT_EQ(plan.planned_size->material_name, "Diamond");
  // No gravity was given with the size, so it is taken from the catalogue material, along with a
  // low and high bound and a citation key. The flag tells the two origins apart.
  EXPECT_FALSE(plan.planned_size->gravity_stated);
  EXPECT_FALSE(plan.planned_size->gravity_citation_key.empty());
  EXPECT_GT(plan.planned_size->material_sg_high, plan.planned_size->material_sg_low);
  EXPECT_DOUBLE_EQ(plan.planned_size->size.width_mm, 8.0);
  EXPECT_TRUE(plan.planned_size->size.weight_ct);

  design.planning_size->specific_gravity = 3.0;
  const plan::CutPlan typed = assemble_cut_plan(design, PlanContext{});
  ASSERT_TRUE(typed.planned_size);
  EXPECT_TRUE(typed.planned_size->gravity_stated);
  // A typed gravity takes precedence over the working material, and the plan then no longer names
  // that material as its source.
  EXPECT_TRUE(typed.planned_size->material_name.empty());

  // No stone to measure, no size.
  EXPECT_FALSE(assemble_cut_plan(design, stone_facts(design, nullptr), PlanContext{}).planned_size);
}

TEST(CutPlan, TiersInOrderAndTheDesignAsCut) {
  domain::Design design = testing::round_with_lost_tier();
  // Put at the front of the tiers although it is expected last in the result, which shows that the
  // order does not simply follow the design's tier list.
  design.tiers.insert(design.tiers.begin(), testing::blank_tier("blank", degrees(90.0), 4.0));
  design.tiers.push_back(
      test_support::listed_tier("unsequenced", FacetSide::crown, degrees(30.0), 5.0, {96}));
  // Cut the crown before the pavilion.
  std::swap(design.cutting_sequence.entries[0], design.cutting_sequence.entries[3]);
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  EXPECT_EQ(labels_of(plan),
            (std::vector<std::string>{"crown-mains", "girdle", "pavilion-mains", "table"}));
  // The expected order has four groups: tiers with a step in step order, then tiers in the
  // sequence without a step, then tiers outside the sequence, then tiers of the blank. The blank
  // has no sequence entry either, yet it comes after the other unsequenced tier.
  std::vector<base::TierId> expected;
  for (const plan::CutStep& step : plan.steps) expected.push_back(step.tier_id);
  expected.push_back(tier_id_for("lost"));         // in the sequence, no step
  expected.push_back(tier_id_for("unsequenced"));  // not in the sequence
  expected.push_back(tier_id_for("blank"));        // a face of the blank
  EXPECT_EQ(tiers_in_order(design, plan), expected);

  // The result has one tier and one sequence entry per step, in step order. The size assertions
  // come before the loop because it indexes the tiers, entries and steps with the same counter.
  const domain::Design cut = cut_design(design, plan);
  ASSERT_EQ(cut.tiers.size(), plan.steps.size());
  ASSERT_EQ(cut.cutting_sequence.entries.size(), plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const domain::Tier& tier = cut.tiers[i];
    EXPECT_EQ(tier.id, plan.steps[i].tier_id);
    EXPECT_EQ(cut.cutting_sequence.entries[i].tier_id, tier.id);
    // The facets are written out one by one, so the fold must be 1 and the mirror off. Any other
    // symmetry would multiply facets that are already listed in full.
    EXPECT_EQ(tier.radial_fold, 1u);
    EXPECT_FALSE(tier.bilateral_mirror);
    EXPECT_FALSE(tier.generator.construction);
    EXPECT_EQ(tier.generator.representation, domain::IndexRepresentation::listed);
    ASSERT_EQ(tier.generator.listing.size(), plan.steps[i].facets.size());
    for (std::size_t k = 0; k < tier.generator.listing.size(); ++k) {
      EXPECT_EQ(tier.generator.listing[k].index, plan.steps[i].facets[k].position.index);
    }
  }
  // The design as cut is the same stone, cut by the plan's own steps.
  const plan::CutPlan again = assemble_cut_plan(cut, PlanContext{});
  // Planning the result again closes the circle: equal face counts and a volume within 1e-9 show
  // that flattening the tiers did not alter the stone.
  EXPECT_EQ(again.header.other_faces, plan.header.other_faces);
  EXPECT_EQ(again.header.girdle_faces, plan.header.girdle_faces);
  EXPECT_NEAR(again.header.dimensions->volume, plan.header.dimensions->volume, 1e-9);
}

TEST(CutPlan, TheBenchmarksBrilliantPlansEveryOneOfIts193Facets) {
  const plan::CutPlan plan = assemble_cut_plan(test_support::brilliant_193(), PlanContext{});
  EXPECT_EQ(plan.header.other_faces + plan.header.girdle_faces, 193u);
  // The header counts faces on the stone and this counts facets in the steps. Agreement at 193
  // means that the steps neither miss a face nor list a surplus facet.
  EXPECT_EQ(plan.facet_count(), 193u);
  EXPECT_TRUE(plan.cut_away.empty());
  EXPECT_EQ(plan.views.size(), 4u);
}

}  // namespace
}  // namespace orvel::application
