// Tests of the design validation gate.
#include "domain/domain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::domain {
namespace {

using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::round_design;
using test_support::tier_by_key;
using test_support::tier_id_for;

// The cases put these into number fields to show that non-finite input is refused.
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The id comes from the key text alone, so a reference can be made without a design, even to a key
// that no tier has. The gear is part of the reference and defaults to the 96 used by the round
// design's references.
FacetReference ref(std::string_view tier_key, std::uint32_t index, std::uint32_t gear = 96) {
  return FacetReference{tier_id_for(tier_key), index, gear};
}

// A meet on the crown and girdle of the round design that the table may be
// constructed from.
MeetPoint crown_meet() {
  // Indexes 3 and 93 lie three notches either side of 96, where the girdle facet sits.
  return MeetPoint{{ref("crown-mains", 3), ref("crown-mains", 93), ref("girdle", 96)}};
}
// This is the first meet turned by 12 notches: 3 becomes 15, 93 becomes 105 and so 9, and 96
// becomes 12. The two meets share no facet, so they count as different points.
MeetPoint other_crown_meet() {
  return MeetPoint{{ref("crown-mains", 15), ref("crown-mains", 9), ref("girdle", 12)}};
}

// Only the table's construction is replaced; its angle, offset and listing stay as the round
// design set them. No count or branch is checked here, so cases can build invalid constructions
// with it.
void construct_table(Design& d, ConstructionKind kind, std::vector<ConstructionPoint> points,
                     std::int8_t branch = 0) {
  tier_by_key(d, "table").generator.construction =
      Construction{kind, false, std::move(points), branch};
}

using Finding = std::pair<std::string, std::string>;  // code, subject

// A case is one change to a fresh round design together with the full list of findings it must
// cause. The name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
struct GateCase {
  const char* name;
  std::function<void(Design&)> mutate;
  std::vector<Finding> findings;  // in canonical order; empty: passes
};

// A design that passes gives an empty list, which is what cases without findings compare with.
// Order and repeats are kept, so a case that expects a finding twice must list it twice.
std::vector<Finding> findings_of(const base::Expected<Design>& result) {
  std::vector<Finding> found;
  if (result) return found;
  for (const base::Diagnostic& d : result.error()) found.emplace_back(d.code.string(), d.subject);
  return found;
}

class Gate : public ::testing::TestWithParam<GateCase> {};

// The change is made after the design is built, so parts built from the tiers, such as the cutting
// sequence, still describe the unchanged design. That is why a case that adds a tier also expects
// a finding about the sequence.
TEST_P(Gate, OneMutationGivesExactlyItsFindings) {
  Design design = round_design();
  GetParam().mutate(design);
  const base::Expected<Design> result = canonicalize_design(design);
  // The whole list is compared, so a side effect that raises one more finding fails the case as
  // surely as a missing one.
  EXPECT_EQ(findings_of(result), GetParam().findings);
  if (!result) {
    // Every refusal must have the same shape whatever the check: error severity, a message key
    // made from the code, and the component version.
    for (const base::Diagnostic& d : result.error()) {
      EXPECT_EQ(d.severity, base::Severity::error);
      EXPECT_EQ(d.message_key, "domain." + d.code);
      EXPECT_EQ(d.component_version, "orvel-domain-v1");
    }
  }
}

// Findings about a single sequence entry name the tier by its id text, not by its key, so the
// expected subjects are built from the ids. No tier has the key "nowhere".
const std::string entry_of_unknown = tier_id_for("nowhere").to_string();
const std::string girdle_id_text = tier_id_for("girdle").to_string();

// The first case changes nothing and is the baseline: if it fails, the round design itself is
// refused and the other cases tell little. Where a change trips two checks, both findings are
// listed in order of code.
INSTANTIATE_TEST_SUITE_P(
    Checks, Gate,
    ::testing::Values(
        GateCase{"round_design_passes", [](Design&) {}, {}},
        // Design checks.
        GateCase{"missing_design_key", [](Design& d) { d.stable_key.clear(); },
                 {{"missing_design_key", ""}}},
        GateCase{"unsupported_geometry_kind", [](Design& d) { d.geometry_kind = "mesh"; },
                 {{"unsupported_geometry_kind", "mesh"}}},
        GateCase{"design_gear_zero", [](Design& d) { d.gear.count = 0; },
                 {{"invalid_gear_count", "design"}}},
        GateCase{"precision_nan", [](Design& d) { d.precision = not_a_number; },
                 {{"numeric_value_out_of_range", "precision"}}},
        GateCase{"precision_zero", [](Design& d) { d.precision = 0.0; },
                 {{"numeric_value_out_of_range", "precision"}}},
        GateCase{"precision_infinite", [](Design& d) { d.precision = infinite; },
                 {{"numeric_value_out_of_range", "precision"}}},
        // First pass over the tiers.
        GateCase{"missing_tier_key",
                 [](Design& d) { tier_by_key(d, "girdle").stable_key.clear(); },
                 {{"missing_tier_key", "girdle"}}},
        GateCase{"duplicate_tier_key",
                 [](Design& d) { tier_by_key(d, "girdle").stable_key = "table"; },
                 {{"duplicate_tier_identity", "table"}}},
        GateCase{"duplicate_tier_id",
                 [](Design& d) {
                   // The new tier has a key of its own, so only the id set on the next line
                   // repeats.
                   Tier extra = listed_tier("extra", FacetSide::crown, 0.5, 1.0, {5});
                   // The sequence does hold an entry for this id, the girdle's, yet the added tier
                   // still leaves the sequence incomplete.
                   extra.id = tier_id_for("girdle");
                   d.tiers.push_back(extra);
                 },
                 {{"duplicate_tier_identity", "extra"}, {"incomplete_cutting_sequence", "round"}}},
        GateCase{"duplicate_key_does_not_claim_its_id",
                 [](Design& d) {
                   // The repeated key is refused before its id is recorded, so
                   // the later tier that owns that id is not a duplicate.
                   Tier twin = listed_tier("later", FacetSide::crown, 0.5, 1.0, {5});
                   // Only the key changes here; the id made for "later" stays on the tier.
                   twin.stable_key = "table";
                   d.tiers.push_back(twin);
                   // If the twin had claimed the id, this tier would add a second identity finding
                   // with the subject "later". Neither added tier has a sequence entry, but the
                   // incomplete sequence is reported once, for the design.
                   d.tiers.push_back(listed_tier("later", FacetSide::crown, 0.5, 1.0, {7}));
                 },
                 {{"duplicate_tier_identity", "table"}, {"incomplete_cutting_sequence", "round"}}},
        GateCase{"mast_angle_nan",
                 [](Design& d) { tier_by_key(d, "table").generator.mast_angle_radians = not_a_number; },
                 {{"non_finite_authoring_value", "table"}}},
        GateCase{"mast_angle_infinite",
                 [](Design& d) { tier_by_key(d, "table").generator.mast_angle_radians = infinite; },
                 {{"mast_angle_out_of_range", "table"}, {"non_finite_authoring_value", "table"}}},
        GateCase{"mast_angle_negative",
                 [](Design& d) { tier_by_key(d, "table").generator.mast_angle_radians = -1e-9; },
                 {{"mast_angle_out_of_range", "table"}}},
        GateCase{"mast_angle_above_upright",
                 [](Design& d) { tier_by_key(d, "girdle").generator.mast_angle_radians = 1.5707963267948968; },
                 {{"mast_angle_out_of_range", "girdle"}}},
        GateCase{"mast_angle_upright_and_negative_zero",
                 [](Design& d) {
                   // This is the double nearest to half of pi and is still allowed; the case above
                   // uses the next double up, which is refused.
                   tier_by_key(d, "girdle").generator.mast_angle_radians = 1.5707963267948966;
                   // Negative zero compares equal to zero, so it is not below the range, unlike
                   // the -1e-9 used earlier.
                   tier_by_key(d, "table").generator.mast_angle_radians = -0.0;
                 },
                 {}},
        GateCase{"offset_infinite",
                 [](Design& d) { tier_by_key(d, "table").generator.offset = -infinite; },
                 {{"non_finite_authoring_value", "table"}}},
        GateCase{"fraction_nan",
                 [](Design& d) { tier_by_key(d, "table").generator.listing[0].fraction = not_a_number; },
                 {{"non_finite_authoring_value", "table"}}},
        GateCase{"index_above_gear",
                 [](Design& d) { tier_by_key(d, "table").generator.listing[0].index = 97; },
                 {{"index_out_of_range", "97"}}},
        GateCase{"fraction_whole_notch",
                 [](Design& d) {
                   // A fraction must stay strictly inside one notch either way. Both 1.0 and -1.0
                   // are refused, each with its own finding under the same subject, while 0.999 is
                   // allowed.
                   tier_by_key(d, "table").generator.listing = {{96, 1.0}, {48, -1.0}, {24, 0.999}};
                 },
                 {{"index_fraction_out_of_range", "table"}, {"index_fraction_out_of_range", "table"}}},
        GateCase{"duplicate_index_zero_and_count",
                 [](Design& d) { tier_by_key(d, "table").generator.listing = {{0, 0.0}, {96, 0.0}}; },
                 {{"duplicate_tier_index", "table"}}},
        GateCase{"duplicate_index_not_searched_after_index_finding",
                 [](Design& d) {
                   // Index 96 is listed twice, but the whole-notch fraction on index 5 already
                   // spoils the listing, so the search for repeats does not run and one finding
                   // remains.
                   tier_by_key(d, "table").generator.listing = {{96, 0.0}, {96, 0.0}, {5, 1.0}};
                 },
                 {{"index_fraction_out_of_range", "table"}}},
        GateCase{"mirror_with_fraction_repeats_indexes",
                 [](Design& d) { tier_by_key(d, "girdle").generator.listing[0].fraction = 0.25;
                                 // Neither change adds an entry to the listing, and the unchanged
                                 // girdle passes, so the repeated index comes from mirroring an
                                 // entry that is off its notch.
                                 tier_by_key(d, "girdle").bilateral_mirror = true; },
                 {{"duplicate_tier_index", "girdle"}}},
        GateCase{"orbit_fold_not_dividing_gear",
                 [](Design& d) { tier_by_key(d, "girdle").radial_fold = 5; },
                 {{"inexact_radial_symmetry_on_gear", "girdle"}}},
        GateCase{"orbit_fold_zero",
                 [](Design& d) { tier_by_key(d, "girdle").radial_fold = 0; },
                 {{"inexact_radial_symmetry_on_gear", "girdle"}}},
        GateCase{"listed_fold_not_dividing_gear_is_fine",
                 [](Design& d) { tier_by_key(d, "table").radial_fold = 5; }, {}},
        GateCase{"tier_gear_zero_with_listing",
                 [](Design& d) { tier_by_key(d, "girdle").gear.count = 0; },
                 {{"invalid_gear_count", "0"}}},
        GateCase{"tier_gear_zero_without_listing",
                 [](Design& d) {
                   // With a listing, a zero gear is reported with the subject "0", as the index
                   // conversion does it. With the listing cleared there is no index to convert, so
                   // the finding names the tier instead. Either way it is raised once.
                   tier_by_key(d, "table").gear.count = 0;
                   tier_by_key(d, "table").generator.listing.clear();
                 },
                 {{"invalid_gear_count", "table"}}},
        // Second pass: rounding steps.
        GateCase{"rounding_step_zero",
                 [](Design& d) {
                   // The angle is not measured against a step that is itself refused, so no
                   // finding about 0.65 being off the step joins this one.
                   tier_by_key(d, "girdle").generator.mast_angle_radians = 0.65;
                   tier_by_key(d, "girdle").generator.angle_rounding_step_radians = 0.0;
                 },
                 {{"invalid_angle_rounding_step", "girdle"}}},
        GateCase{"rounding_step_nan",
                 [](Design& d) { tier_by_key(d, "girdle").generator.angle_rounding_step_radians = not_a_number; },
                 {{"invalid_angle_rounding_step", "girdle"}}},
        GateCase{"angle_on_rounding_step",
                 [](Design& d) {
                   // 0.6 is three steps of 0.2, but in doubles 0.6 / 0.2 falls just below 3 and 3
                   // * 0.2 lands just above 0.6. The case passes only if the check allows for
                   // rounding.
                   tier_by_key(d, "girdle").generator.mast_angle_radians = 0.6;
                   tier_by_key(d, "girdle").generator.angle_rounding_step_radians = 0.2;
                 },
                 {}},
        GateCase{"angle_off_rounding_step",
                 [](Design& d) {
                   // 0.65 is 3.25 steps of 0.2, a quarter step off, far more than rounding can
                   // explain.
                   tier_by_key(d, "girdle").generator.mast_angle_radians = 0.65;
                   tier_by_key(d, "girdle").generator.angle_rounding_step_radians = 0.2;
                 },
                 {{"angle_not_on_rounding_step", "girdle"}}},
        // Constructions.
        GateCase{"valid_construction",
                 [](Design& d) { construct_table(d, ConstructionKind::angle_index_point, {crown_meet()}); },
                 {}},
        GateCase{"construction_tier_has_no_facets",
                 [](Design& d) {
                   // The construction itself is the one that passes in the case above, so the
                   // finding comes only from the tier having no facets to place.
                   tier_by_key(d, "table").generator.listing.clear();
                   construct_table(d, ConstructionKind::angle_index_point, {crown_meet()});
                 },
                 {{"construction_tier_has_no_facets", "table"}}},
        GateCase{"construction_point_count",
                 [](Design& d) {
                   // This kind takes exactly one point. Both points are valid and differ, so a
                   // surplus is refused just as a lack would be.
                   construct_table(d, ConstructionKind::angle_index_point, {crown_meet(), other_crown_meet()});
                 },
                 {{"construction_point_count", "table"}}},
        GateCase{"branch_out_of_range",
                 [](Design& d) {
                   // The kind and its two points are in order; only the branch value 2 is wrong.
                   // The same construction with branch -1 passes below.
                   construct_table(d, ConstructionKind::angle_two_points, {crown_meet(), other_crown_meet()}, 2);
                 },
                 {{"invalid_construction_branch", "table"}}},
        GateCase{"branch_on_three_points",
                 [](Design& d) {
                   // Three points leave no choice of solution, so even 1 is refused for this kind.
                   // The fixed point makes up the required three, which keeps the point count from
                   // raising a finding of its own.
                   construct_table(d, ConstructionKind::three_points,
                                   {crown_meet(), other_crown_meet(), FixedPoint{0, 0, 1}}, 1);
                 },
                 {{"invalid_construction_branch", "table"}}},
        GateCase{"branch_minus_one_on_two_points",
                 [](Design& d) {
                   // A negative branch is a real choice for a two-point kind, so the field has to
                   // stay signed.
                   construct_table(d, ConstructionKind::angle_two_points, {crown_meet(), other_crown_meet()}, -1);
                 },
                 {}},
        GateCase{"ratio_out_of_range",
                 [](Design& d) {
                   // A between point counts as one point however many meets it is made of, so the
                   // count is right for this kind and only the ratio is at fault.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {BetweenPoint{crown_meet(), other_crown_meet(), 1.5}});
                 },
                 {{"construction_ratio_out_of_range", "table"}}},
        GateCase{"ratio_nan",
                 [](Design& d) {
                   // NaN makes every ordered comparison false. A check that only asks whether the
                   // ratio is below or above its limits would let it pass.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {BetweenPoint{crown_meet(), other_crown_meet(), not_a_number}});
                 },
                 {{"construction_ratio_out_of_range", "table"}}},
        GateCase{"meet_repeats_facet_raised_once",
                 [](Design& d) {
                   // The first meet becomes crown-mains 3, 3 and girdle 96, the second crown-mains
                   // 15, 9 and 9. Both repeat a facet, yet the construction gets a single finding.
                   // The meets still differ, so they are not reported as coinciding.
                   MeetPoint a = crown_meet();
                   a.facets[1] = a.facets[0];
                   MeetPoint b = other_crown_meet();
                   b.facets[2] = b.facets[1];
                   construct_table(d, ConstructionKind::index_two_points, {a, b});
                 },
                 {{"construction_meet_repeats_facet", "table"}}},
        GateCase{"between_meets_coincide",
                 [](Design& d) {
                   // The same three facets in another order are the same meet. The gate has to
                   // compare them without regard to order, or this pair would pass as two ends of
                   // a line that has no length.
                   MeetPoint shuffled = crown_meet();
                   std::swap(shuffled.facets[0], shuffled.facets[2]);
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {BetweenPoint{crown_meet(), shuffled, 0.5}});
                 },
                 {{"construction_points_coincide", "table"}}},
        GateCase{"fixed_point_not_finite",
                 [](Design& d) {
                   // One coordinate that is not finite is enough to refuse the point, though the
                   // other two are fine.
                   construct_table(d, ConstructionKind::angle_index_point, {FixedPoint{0, infinite, 1}});
                 },
                 {{"non_finite_construction_value", "table"}}},
        GateCase{"two_equal_points",
                 [](Design& d) {
                   // The same code covers equal points given side by side and equal ends inside a
                   // between point.
                   construct_table(d, ConstructionKind::index_two_points, {crown_meet(), crown_meet()});
                 },
                 {{"construction_points_coincide", "table"}}},
        GateCase{"reference_to_own_tier",
                 [](Design& d) {
                   // A tier that refers to itself gets this finding alone; it is not reported as a
                   // cycle as well.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {MeetPoint{{ref("crown-mains", 3), ref("girdle", 96), ref("table", 96)}}});
                 },
                 {{"construction_references_own_tier", "table"}}},
        GateCase{"reference_to_missing_tier",
                 [](Design& d) {
                   // The subject is the tier that holds the construction, not the one that could
                   // not be found. The same goes for the missing facet and gear cases below.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {MeetPoint{{ref("crown-mains", 3), ref("girdle", 96), ref("nowhere", 1)}}});
                 },
                 {{"construction_tier_not_found", "table"}}},
        GateCase{"reference_to_missing_facet",
                 [](Design& d) {
                   // The girdle exists but has no facet at index 3, which gives a different code
                   // from a missing tier.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {MeetPoint{{ref("crown-mains", 3), ref("girdle", 96), ref("girdle", 3)}}});
                 },
                 {{"construction_facet_not_found", "table"}}},
        GateCase{"reference_on_another_gear",
                 [](Design& d) {
                   // Index 6 of 72 is the same angle as index 8 of 96, but the reference is not
                   // converted. A different gear gets its own code and is not reported as a
                   // missing facet.
                   construct_table(d, ConstructionKind::angle_index_point,
                                   {MeetPoint{{ref("crown-mains", 3), ref("girdle", 96), ref("girdle", 6, 72)}}});
                 },
                 {{"construction_reference_gear_mismatch", "table"}}},
        GateCase{"rounded_angle_solved",
                 [](Design& d) {
                   // This kind fixes the index and solves the angle from two points, and a solved
                   // angle cannot also be held to a rounding step.
                   tier_by_key(d, "table").generator.angle_rounding_step_radians = 0.1;
                   construct_table(d, ConstructionKind::index_two_points, {crown_meet(), other_crown_meet()});
                 },
                 {{"rounded_angle_is_solved", "table"}}},
        GateCase{"construction_cycle",
                 [](Design& d) {
                   // The table now depends on the crown mains through the meet at 3 and 93.
                   construct_table(d, ConstructionKind::angle_index_point, {crown_meet()});
                   // The reference to table 96 closes the loop. The girdle and pavilion mains have
                   // no construction, so following them ends at once. Each tier on the loop gets
                   // its own finding.
                   tier_by_key(d, "crown-mains").generator.construction = Construction{
                       ConstructionKind::angle_index_point, false,
                       {MeetPoint{{ref("table", 96), ref("girdle", 96), ref("pavilion-mains", 3)}}}, 0};
                 },
                 {{"construction_cycle", "crown-mains"}, {"construction_cycle", "table"}}},
        GateCase{"tier_leaning_on_a_cycle_is_not_on_it",
                 [](Design& d) {
                   construct_table(d, ConstructionKind::angle_index_point, {crown_meet()});
                   tier_by_key(d, "crown-mains").generator.construction = Construction{
                       ConstructionKind::angle_index_point, false,
                       {MeetPoint{{ref("table", 96), ref("girdle", 96), ref("girdle", 12)}}}, 0};
                   // The pavilion mains depend on both tiers of the loop, but nothing on the loop
                   // depends on them, so they are not reported. A search that marks every tier
                   // from which a loop can be reached would wrongly list three.
                   tier_by_key(d, "pavilion-mains").generator.construction = Construction{
                       ConstructionKind::angle_index_point, false,
                       {MeetPoint{{ref("crown-mains", 3), ref("girdle", 96), ref("table", 96)}}}, 0};
                 },
                 {{"construction_cycle", "crown-mains"}, {"construction_cycle", "table"}}},
        // Design facts.
        GateCase{"ri_range_reversed",
                 [](Design& d) { d.designed_ri_range = RiRange{1.5, 1.4}; },
                 {{"invalid_ri_range", "round"}}},
        GateCase{"ri_range_with_equal_ends_passes",
                 [](Design& d) { d.designed_ri_range = RiRange{1.6, 1.6}; }, {}},
        GateCase{"ri_range_low_not_above_one",
                 [](Design& d) { d.designed_ri_range = RiRange{1.0, std::nullopt}; },
                 {{"invalid_ri_range", "round"}}},
        GateCase{"ri_range_high_not_finite",
                 [](Design& d) { d.designed_ri_range = RiRange{std::nullopt, infinite}; },
                 {{"invalid_ri_range", "round"}}},
        GateCase{"working_refractive_index",
                 [](Design& d) { d.working_material = WorkingMaterial{"quartz", 1.0, std::nullopt}; },
                 {{"invalid_working_refractive_index", "round"}}},
        GateCase{"working_dispersion_negative",
                 [](Design& d) { d.working_material = WorkingMaterial{"quartz", 1.54, -0.01}; },
                 {{"invalid_working_material", "round"}}},
        GateCase{"working_dispersion_negative_zero",
                 [](Design& d) { d.working_material = WorkingMaterial{"quartz", 1.54, -0.0}; }, {}},
        GateCase{"planning_width_zero",
                 [](Design& d) { d.planning_size = PlanningSize{0.0, std::nullopt}; },
                 {{"invalid_planning_size", "round"}}},
        GateCase{"specific_gravity_twenty_five",
                 [](Design& d) { d.planning_size = PlanningSize{8.0, 25.0}; },
                 {{"invalid_specific_gravity", "round"}}},
        GateCase{"specific_gravity_one",
                 [](Design& d) { d.planning_size = PlanningSize{8.0, 1.0}; },
                 {{"invalid_specific_gravity", "round"}}},
        GateCase{"lineage_lost_meet_keys_miscounted",
                 [](Design& d) {
                   // The bad stage names two lost tiers but only one key, so the lists cannot be
                   // matched up. It appears twice, and the finding is still raised once, for the
                   // design.
                   d.lineage = Lineage{};
                   LineageStage good;
                   good.meets_lost_tiers = {"a"};
                   LineageStage bad;
                   bad.meets_lost_tiers = {"a", "b"};
                   bad.meets_lost_tier_keys = {"a"};
                   d.lineage->stages = {good, bad, bad};
                 },
                 {{"invalid_lineage", "round"}}},
        GateCase{"instruction_mark_without_lineage",
                 [](Design& d) { tier_by_key(d, "girdle").instruction_predates_stage = 0; },
                 {{"instruction_mark_stage_not_found", "girdle"}}},
        GateCase{"instruction_mark_within_stages",
                 [](Design& d) {
                   // Stages are counted from zero, so with two of them 1 is the last valid mark.
                   // Without a lineage even mark 0 points at nothing, as the case above shows.
                   d.lineage = Lineage{};
                   d.lineage->stages.resize(2);
                   tier_by_key(d, "girdle").instruction_predates_stage = 1;
                 },
                 {}},
        // Lineage relation.
        GateCase{"based_on_without_source_key",
                 [](Design& d) {
                   // The topology hash is filled in so that the missing source key is the only
                   // thing left to report.
                   d.lineage = Lineage{};
                   d.lineage->relation = LineageRelation::based_on;
                   d.lineage->source_topology_hash = topology_hash(d);
                 },
                 {{"lineage_source_missing", "round"}}},
        GateCase{"reangled_with_own_topology",
                 [](Design& d) {
                   // The hash is taken from the design itself and nothing changes afterwards, so
                   // it must match when the gate works it out again. Setting the lineage does not
                   // disturb it.
                   d.lineage = Lineage{};
                   d.lineage->relation = LineageRelation::reangled;
                   d.lineage->source_design_key = "source";
                   d.lineage->source_topology_hash = topology_hash(d);
                 },
                 {}},
        GateCase{"reangled_with_changed_topology",
                 [](Design& d) {
                   // The order matters: the hash is stored first and the table's index moved after
                   // it. Taken after the move, the hash would match and the case would pass the
                   // gate.
                   d.lineage = Lineage{};
                   d.lineage->relation = LineageRelation::reangled;
                   d.lineage->source_design_key = "source";
                   d.lineage->source_topology_hash = topology_hash(d);
                   // Moving a facet to another index changes the topology, which a design that
                   // claims to be only reangled may not do.
                   tier_by_key(d, "table").generator.listing[0].index = 48;
                 },
                 {{"lineage_reangled_topology_changed", "round"}}},
        GateCase{"original_with_source",
                 [](Design& d) {
                   // A fresh lineage has the relation original, so none is set here. A single
                   // source field, the id alone, is enough to contradict it.
                   d.lineage = Lineage{};
                   d.lineage->source_design_id = base::DesignId{0, 1};
                 },
                 {{"lineage_original_has_source", "round"}}},
        GateCase{"original_with_source_hash_only",
                 [](Design& d) {
                   // The hash alone counts as a source too, so the check cannot stop at the id and
                   // the key.
                   d.lineage = Lineage{};
                   d.lineage->source_hash = "sha256:00";
                 },
                 {{"lineage_original_has_source", "round"}}},
        GateCase{"reangled_without_source_topology",
                 [](Design& d) {
                   // Being reangled is a claim about the source's topology, so the key does not
                   // suffice: without the hash there is nothing to compare with.
                   d.lineage = Lineage{};
                   d.lineage->relation = LineageRelation::reangled;
                   d.lineage->source_design_key = "source";
                 },
                 {{"lineage_source_missing", "round"}}},
        GateCase{"original_but_imported",
                 [](Design& d) {
                   // The hash goes into the design's provenance, not its lineage. The lineage
                   // names no source, so the contradiction is found by comparing the two records.
                   d.lineage = Lineage{};
                   d.provenance.source_hash = "sha256:00";
                 },
                 {{"lineage_original_was_imported", "round"}}},
        // Cutting sequence.
        GateCase{"sequence_schema",
                 [](Design& d) { d.cutting_sequence.schema = 2; },
                 {{"unsupported_cutting_sequence_schema", "2"}}},
        GateCase{"sequence_entry_zero_id",
                 [](Design& d) { d.cutting_sequence.entries[1].id = base::SequenceEntryId{}; },
                 {{"duplicate_sequence_entry_identity", "round"}}},
        GateCase{"sequence_entry_repeated_id",
                 [](Design& d) { d.cutting_sequence.entries[1].id = d.cutting_sequence.entries[0].id; },
                 {{"duplicate_sequence_entry_identity", "round"}}},
        GateCase{"sequence_tier_not_found",
                 [](Design& d) {
                   // The entry is appended with an id no other entry uses, so no identity finding
                   // joins in. The real tiers keep their entries, so the sequence is not called
                   // incomplete either.
                   CuttingSequenceEntry extra;
                   extra.id = base::SequenceEntryId{9, 9};
                   extra.tier_id = tier_id_for("nowhere");
                   d.cutting_sequence.entries.push_back(extra);
                 },
                 {{"sequence_tier_not_found", entry_of_unknown}}},
        GateCase{"sequence_tier_twice",
                 [](Design& d) {
                   // Entry 1 belongs to the girdle. The copy gets a new id, so it repeats the tier
                   // but not the entry identity.
                   CuttingSequenceEntry extra = d.cutting_sequence.entries[1];
                   extra.id = base::SequenceEntryId{9, 9};
                   // The copy's kind no longer agrees with the girdle's. Both findings are
                   // expected, so finding a repeated tier must not cut short the kind check for
                   // that entry.
                   extra.kind = TierKind::preform;
                   d.cutting_sequence.entries.push_back(extra);
                 },
                 {{"duplicate_sequence_tier", girdle_id_text},
                  {"sequence_tier_kind_mismatch", girdle_id_text}}},
        GateCase{"sequence_kind_mismatch",
                 [](Design& d) { tier_by_key(d, "girdle").kind = TierKind::preform; },
                 {{"sequence_tier_kind_mismatch", girdle_id_text}}},
        GateCase{"sequence_missing_a_tier",
                 [](Design& d) { d.cutting_sequence.entries.pop_back(); },
                 {{"incomplete_cutting_sequence", "round"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A key is all that a default design lacks. With no tiers, an empty cutting sequence is complete,
// and canonical form has nothing to sort or drop, so the result equals the input.
TEST(GatePasses, AnEmptyDesignPassesUnchanged) {
  Design design;
  design.stable_key = "empty";
  const base::Expected<Design> result = canonicalize_design(design);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, design);
}

// An empty sequence is fine only when there are no tiers. Here four tiers lack an entry, and one
// finding covers them all.
TEST(GatePasses, TiersWithoutASequenceFail) {
  Design design = round_design();
  design.cutting_sequence.entries.clear();
  const auto result = canonicalize_design(design);
  ASSERT_FALSE(result);
  EXPECT_THAT(findings_of(result),
              ::testing::ElementsAre(Finding{"incomplete_cutting_sequence", "round"}));
}

TEST(GatePasses, TheCanonicalDesignSortsTiersAndMeetReferencesAndDropsAnEmptyRange) {
  Design design = round_design();
  // A range with neither end set says nothing, so canonical form removes it. The design then
  // equals one that never had a range.
  design.designed_ri_range = RiRange{};
  // The references are given out of order, and the girdle's index is written as 0. The gate must
  // read 0 as 96 before it looks for the facet.
  construct_table(design, ConstructionKind::angle_index_point,
                  {MeetPoint{{ref("girdle", 0), ref("crown-mains", 93), ref("crown-mains", 3)}}});
  const base::Expected<Design> result = canonicalize_design(design);
  // The streamed part runs only when the assertion fails, so taking the front of the list is not
  // attempted for a design that passes.
  ASSERT_TRUE(result) << findings_of(result).front().first;

  std::vector<std::string> keys;
  for (const Tier& tier : result->tiers) keys.push_back(tier.stable_key);
  EXPECT_THAT(keys, ::testing::ElementsAre("crown-mains", "girdle", "pavilion-mains", "table"));
  EXPECT_FALSE(result->designed_ri_range);

  // Sorting has moved the tiers, so the table is looked up by key and not by its old position.
  const auto& point = tier_by_key(*result, "table").generator.construction->points.front();
  const MeetPoint& meet = std::get<MeetPoint>(point);
  // The girdle reference is expected as 96, the canonical form of the 0 given above.
  std::array<FacetReference, 3> expected{ref("girdle", 96), ref("crown-mains", 93),
                                         ref("crown-mains", 3)};
  // References sort by tier id first, and the order of ids cannot be read from the keys. The
  // expected order is therefore worked out with the type's own comparison instead of being written
  // down.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(meet.facets, expected);
  // The caller's design is not touched.
  EXPECT_EQ(
      std::get<MeetPoint>(tier_by_key(design, "table").generator.construction->points[0]).facets[0],
      ref("girdle", 0));
}

TEST(GatePasses, TiersSortBytewiseByKey) {
  // Keys differ only by a proper prefix: the shorter sorts first.
  Design design = design_of("d", {listed_tier("ab", FacetSide::crown, 0.5, 1, {1}),
                                  listed_tier("a", FacetSide::crown, 0.5, 1, {1}),
                                  listed_tier("B", FacetSide::crown, 0.5, 1, {1})});
  // The input order is ab, a, B, the reverse of the result, and the tiers match in everything else
  // passed in, so the key alone decides.
  const base::Expected<Design> result = canonicalize_design(design);
  ASSERT_TRUE(result);
  // Capital B has a smaller byte value than small a, so it comes first. Sorting by alphabet
  // without regard to case would put it last.
  EXPECT_EQ(result->tiers[0].stable_key, "B");
  EXPECT_EQ(result->tiers[1].stable_key, "a");
  EXPECT_EQ(result->tiers[2].stable_key, "ab");
}

// Four unrelated checks are tripped at once, which also shows that the gate collects findings
// instead of stopping at the first.
TEST(GateFails, TheListIsOrderedByCodeTextNotByCheck) {
  Design design = round_design();
  design.cutting_sequence.schema = 3;                       // check 26
  // Findings about the design as a whole use its key as their subject, so clearing it leaves the
  // planning size finding below with an empty one.
  design.stable_key.clear();                                // check 1
  tier_by_key(design, "girdle").generator.offset = not_a_number;     // check 6
  design.planning_size = PlanningSize{-1.0, std::nullopt};  // check 18
  const auto result = canonicalize_design(design);
  EXPECT_THAT(findings_of(result),
              ::testing::ElementsAre(Finding{"invalid_planning_size", ""},
                                     Finding{"missing_design_key", ""},
                                     Finding{"non_finite_authoring_value", "girdle"},
                                     Finding{"unsupported_cutting_sequence_schema", "3"}));
}

// Whatever the gear, fold, mirror and representation of a tier, a design
// the gate lets through expands without an error.
TEST(GatePasses, APassingDesignAlwaysExpands) {
  // Refused designs are skipped below, so without this count the test would also succeed if the
  // gate let nothing through.
  int passed = 0;
  // The nested loops make 5 gears, 7 folds, 2 mirror settings, 2 representations and 3 listings,
  // 420 designs in all. Many are meant to be refused, such as a gear of 0, or an orbit whose fold
  // of 5 does not divide 96.
  for (const std::uint32_t gear : {0u, 1u, 5u, 64u, 96u}) {
    for (const std::uint32_t fold : {0u, 1u, 2u, 3u, 5u, 8u, 96u}) {
      for (const bool mirror : {false, true}) {
        for (const auto representation :
             {IndexRepresentation::listed, IndexRepresentation::orbit}) {
          // The listings cover a tier without facets, one plain index, and index 0 with a
          // fraction, which needs both the reading of 0 as the count and the handling of positions
          // off the notch.
          for (const std::vector<ListedIndex>& listing :
               {std::vector<ListedIndex>{}, std::vector<ListedIndex>{{1, 0.0}},
                std::vector<ListedIndex>{{0, 0.25}}}) {
            // The helper makes an orbit tier, but the next two lines replace its representation
            // and listing. Its key, side, numbers, fold, mirror and gear are what remains of it.
            Tier tier = orbit_tier("t", FacetSide::crown, 0.5, 1.0, 1, fold, mirror, gear);
            tier.generator.representation = representation;
            tier.generator.listing = listing;
            const Design design = design_of("d", {tier});
            const auto result = canonicalize_design(design);
            // Which designs are refused is not judged here; the promise concerns only those that
            // pass.
            if (!result) continue;
            ++passed;
            // The canonical result is expanded, not the design put in. Diagnostics below error
            // severity are allowed; the message names gear and fold to help find the failing
            // combination.
            for (const base::Diagnostic& d : expand_facets(*result).diagnostics) {
              EXPECT_NE(d.severity, base::Severity::error)
                  << d.code.text() << " gear " << gear << " fold " << fold;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace orvel::domain
