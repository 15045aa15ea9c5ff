// The refractive-index, material and planning-size commands and the facts
// the workstation shows beside a design.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "authoring_fixture.hpp"
#include "domain/display.hpp"
#include "optics/optics.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using testing::crown_stone;
using testing::refusal_code;
using testing::work_of;

// The projects in these tests hold a single design, so the front one is the one meant. The tests
// call this again after an edit instead of keeping an earlier reference.
const domain::Design& only_design(const Application& application) {
  return application.project().designs.front();
}

// The crown stone as if it had been imported.
domain::Design imported_stone() {
  // The non-empty source hash is the sole difference from the crown stone, so a lineage that
  // appears on one and not on the other comes from having a source.
  domain::Design design = crown_stone();
  design.provenance.source_hash = "sha256:0123";
  return design;
}

TEST(DesignedRi, RestatesTheLineageOnlyForADesignWithASource) {
  Application imported = work_of({imported_stone()});
  const base::DesignId id = only_design(imported).id;
  // An index of 1.0 is that of empty space and is refused; it lies outside the accepted range, not
  // on its edge.
  EXPECT_EQ(refusal_code(imported.set_designed_ri({id, 1.0})), "ri_invalid");
  ASSERT_TRUE(imported.set_designed_ri({id, 1.54}));
  ASSERT_TRUE(imported.set_designed_ri({id, 1.76}));
  const domain::Design& after = only_design(imported);
  EXPECT_EQ(after.designed_refractive_index, 1.76);
  ASSERT_TRUE(after.lineage);
  const domain::LineageStage& stage = after.lineage->stages.back();
  EXPECT_EQ(stage.kind, domain::LineageStage::Kind::ri_restated);
  // The newest stage runs from the previously set 1.54 to 1.76. The values are an ordered list of
  // pairs, so their order counts in this comparison too.
  EXPECT_EQ(stage.values, (std::vector<std::pair<std::string, double>>{
                              {"designed", 1.0}, {"ri_from", 1.54}, {"ri_to", 1.76}}));
  EXPECT_EQ(imported.undo_label(), "design.setDesignedRi");

  // The same value again, and clearing an absent one, change nothing.
  const std::uint64_t revision = imported.revision();
  // Setting the present value again succeeds instead of being refused, but it leaves the revision
  // alone.
  EXPECT_TRUE(imported.set_designed_ri({id, 1.76}));
  EXPECT_EQ(imported.revision(), revision);

  Application made_here = work_of({crown_stone()});
  // The id taken from the imported design works here as well, because both designs start from the
  // same crown stone.
  EXPECT_TRUE(made_here.set_designed_ri({id, std::nullopt}));
  // The projects set up here start at revision 7, so this number means that nothing was recorded.
  EXPECT_EQ(made_here.revision(), 7u);
  ASSERT_TRUE(made_here.set_designed_ri({id, 1.76}));
  // The new index is stored, but a design without a source has nothing to be compared with, so no
  // lineage is begun.
  EXPECT_FALSE(only_design(made_here).lineage);
}

TEST(RiRange, ChecksItsBoundsAndTreatsAnEmptyRangeAsNone) {
  Application application = work_of({imported_stone()});
  const base::DesignId id = only_design(application).id;
  // Reversed bounds are refused. Equal ones are taken further down, where 1.7 to 1.7 is a valid
  // range of a single index.
  EXPECT_EQ(refusal_code(application.set_ri_range({id, domain::RiRange{1.8, 1.7}})),
            "ri_range_invalid");
  // A range may leave one end open, but the end that is given is still checked by itself.
  EXPECT_EQ(refusal_code(application.set_ri_range({id, domain::RiRange{std::nullopt, 0.9}})),
            "ri_range_invalid");
  EXPECT_TRUE(application.set_ri_range({id, domain::RiRange{}}));  // none already
  EXPECT_EQ(application.revision(), 7u);
  ASSERT_TRUE(application.set_ri_range({id, domain::RiRange{1.7, 1.7}}));
  ASSERT_TRUE(application.set_ri_range({id, domain::RiRange{}}));
  // Clearing removes the range altogether; an empty range object is not kept in its place.
  EXPECT_FALSE(only_design(application).designed_ri_range);
  const domain::LineageStage& stage = only_design(application).lineage->stages.back();
  // The stage lists just the old bounds, because after clearing there are no new ones to record.
  EXPECT_EQ(stage.values, (std::vector<std::pair<std::string, double>>{
                              {"range", 1.0}, {"low_from", 1.7}, {"high_from", 1.7}}));
}

TEST(WorkingRi, ChecksTheMaterialAndRecordsNoStage) {
  Application application = work_of({imported_stone()});
  const base::DesignId id = only_design(application).id;
  const std::uint64_t start = application.revision();
  // A dispersion the preview cannot draw is refused in its own words.
  EXPECT_EQ(refusal_code(application.set_working_ri(
                {id, domain::WorkingMaterial{"quartz", 1.54, -0.01}})),
            "dispersion_invalid");
  // The nextafter call gives the closest double above the limit. Together with the limit itself
  // being accepted further down, this pins the bound exactly, with no gap in which a wrong
  // comparison could hide.
  EXPECT_EQ(refusal_code(application.set_working_ri(
                {id, domain::WorkingMaterial{"", 1.54, std::nextafter(highest_dispersion, 1.0)}})),
            "dispersion_invalid");
  EXPECT_EQ(refusal_code(application.set_working_ri({id, domain::WorkingMaterial{"", 1.54, 1e50}})),
            "dispersion_invalid");
  // This is the negative number closest to zero. It shows that the lower bound is exactly 0, with
  // no tolerance for tiny negative values.
  EXPECT_EQ(refusal_code(application.set_working_ri(
                {id, domain::WorkingMaterial{"", 1.54, std::nextafter(0.0, -1.0)}})),
            "dispersion_invalid");
  // The dispersion of 0.01 is acceptable, so the refusal can come just from the index.
  EXPECT_EQ(refusal_code(application.set_working_ri(
                {id, domain::WorkingMaterial{"", std::nextafter(highest_refractive_index, 11.0), 0.01}})),
            "ri_invalid");
  EXPECT_EQ(application.revision(), start);
  ASSERT_TRUE(application.set_working_ri({id, domain::WorkingMaterial{"", 1.54, highest_dispersion}}));
  ASSERT_TRUE(application.set_working_ri({id, domain::WorkingMaterial{"quartz", 1.54, 0.013}}));
  // Index and dispersion repeat the previous call and just the catalogue id differs, yet this is a
  // change with a revision of its own. The three accepted edits thus add 3.
  ASSERT_TRUE(application.set_working_ri({id, domain::WorkingMaterial{"citrine", 1.54, 0.013}}));
  EXPECT_EQ(application.revision(), start + 3);
  EXPECT_EQ(only_design(application).working_material->catalog_id, "citrine");
  // The design does have a source, so a missing lineage shows that the working material, unlike
  // the designed index, does not count as a change to the design.
  EXPECT_FALSE(only_design(application).lineage);
  // A material without fire: a dispersion of 0 is taken as given.
  ASSERT_TRUE(application.set_working_ri({id, domain::WorkingMaterial{"citrine", 1.54, 0.0}}));
  // Compared with an optional holding 0, so that a stored zero is told apart from a dispersion
  // that was not given.
  EXPECT_EQ(only_design(application).working_material->dispersion, std::optional<double>(0.0));
  EXPECT_EQ(application.revision(), start + 4);
}

TEST(SetDimensions, RefusesInOrder) {
  domain::Design sized = crown_stone();
  // A width without a gravity. The gravity cases need it, or they would be refused for the missing
  // size before their value was looked at.
  sized.planning_size = domain::PlanningSize{8.0, std::nullopt};
  domain::Design open = crown_stone();
  // Without its pavilion the crown stone no longer closes, so it has no dimensions from which a
  // size could be worked out.
  std::erase_if(open.tiers, [](const domain::Tier& t) { return t.side == domain::FacetSide::pavilion; });
  // The entries of the removed tiers go too, so that the sequence does not refer to tiers the
  // design no longer has.
  std::erase_if(open.cutting_sequence.entries, [&](const domain::CuttingSequenceEntry& e) {
    return std::none_of(open.tiers.begin(), open.tiers.end(),
                        [&](const domain::Tier& t) { return t.id == e.tier_id; });
  });
  struct Case {
    const char* what;
    domain::Design design;
    SizeField field;
    std::optional<double> value;
    const char* code;
  };
  // Some cases break two rules at once and so fix the order of the checks. A length that is not a
  // number on the open stone is reported as an invalid size, not as an open stone, and a negative
  // weight without a gravity as an invalid weight, not as a missing gravity.
  const std::vector<Case> cases{
      {"gravity without a size", crown_stone(), SizeField::specific_gravity, 3.5,
       "planning_sg_needs_size"},
      {"gravity of 25", sized, SizeField::specific_gravity, 25.0, "specific_gravity_invalid"},
      {"gravity of 1", sized, SizeField::specific_gravity, 1.0, "specific_gravity_invalid"},
      {"length of 0", crown_stone(), SizeField::length, 0.0, "planning_size_invalid"},
      {"length not finite", open, SizeField::length, std::nan(""), "planning_size_invalid"},
      {"weight below 0", crown_stone(), SizeField::weight, -1.0, "planning_weight_invalid"},
      {"an open stone", open, SizeField::length, 8.0, "planning_size_open_stone"},
      {"weight without gravity", crown_stone(), SizeField::weight, 1.0, "planning_weight_needs_sg"},
  };
  for (const Case& c : cases) {
    // A fresh application for each case keeps one outcome from influencing the next, and lets the
    // revision be compared with the starting value of 7.
    Application application = work_of({c.design});
    base::Expected<AuthoringReport> done =
        application.set_dimensions({c.design.id, c.field, c.value});
    EXPECT_EQ(refusal_code(done), c.code) << c.what;
    EXPECT_EQ(application.revision(), 7u) << c.what;
  }
}

// An index or a size no real stone comes near is refused whoever sends it
// (a field, a script, a replay): the bound itself is taken, the next
// figure past it is not, and 1e308 never is.
TEST(DesignFacts, RefractiveIndexesAndSizesHaveBoundsNoStoneNears) {
  using Edit = std::function<base::Expected<AuthoringReport>(Application&, base::DesignId, double)>;
  const Edit designed = [](Application& a, base::DesignId id, double v) { return a.set_designed_ri({id, v}); };
  const Edit working = [](Application& a, base::DesignId id, double v) {
    return a.set_working_ri({id, domain::WorkingMaterial{"", v, std::nullopt}});
  };
  // The lower end is held at 1.5, a valid index, so the outcome depends on the upper end alone.
  const Edit range_high = [](Application& a, base::DesignId id, double v) {
    return a.set_ri_range({id, domain::RiRange{1.5, v}});
  };
  const Edit width = [](Application& a, base::DesignId id, double v) {
    return a.set_dimensions({id, SizeField::width, v});
  };
  struct Case {
    const char* what;
    Edit edit;
    double value;
    const char* code;  // empty: taken
  };
  // Where a case uses the named constant, its neighbour steps to the next double above it. The
  // literal 10 and 1000 in the descriptions appear in failure messages.
  const std::vector<Case> cases{
      {"designed RI 10", designed, highest_refractive_index, ""},
      {"designed RI past 10", designed, std::nextafter(highest_refractive_index, 11.0), "ri_invalid"},
      {"designed RI 1e308", designed, 1e308, "ri_invalid"},
      {"working RI 10", working, 10.0, ""},
      {"working RI 1e308", working, 1e308, "ri_invalid"},
      {"range up to 10", range_high, 10.0, ""},
      {"range up to 1e308", range_high, 1e308, "ri_range_invalid"},
      {"width 1000 mm", width, widest_planning_width_mm, ""},
      {"width past 1000 mm", width, std::nextafter(widest_planning_width_mm, 2000.0), "planning_size_invalid"},
      {"width 1e308", width, 1e308, "planning_size_invalid"},
  };
  for (const Case& c : cases) {
    Application application = work_of({crown_stone()});
    const base::DesignId id = only_design(application).id;
    const base::Expected<AuthoringReport> done = c.edit(application, id, c.value);
    EXPECT_EQ(refusal_code(done), c.code) << c.what;
    // An accepted edit adds exactly one revision, from 7 to 8, and a refused one leaves it at 7.
    // An edit that was refused but still recorded would be caught here.
    EXPECT_EQ(application.revision(), std::string_view(c.code).empty() ? 8u : 7u) << c.what;
  }
  // A weight that needs a stone wider than the widest is refused as well.
  Application application = work_of({crown_stone()});
  const base::DesignId id = only_design(application).id;
  // Width and gravity are both set first. Without the gravity, the weight below would be refused
  // for lacking one and its size would not be tested.
  ASSERT_TRUE(application.set_dimensions({id, SizeField::width, 8.0}));
  ASSERT_TRUE(application.set_dimensions({id, SizeField::specific_gravity, 2.65}));
  EXPECT_EQ(refusal_code(application.set_dimensions({id, SizeField::weight, 1e308})), "planning_weight_invalid");
  // The refusal must leave the earlier width in place, not a partly applied new one.
  EXPECT_EQ(only_design(application).planning_size->width_mm, 8.0);
}

TEST(SetDimensions, SizesSetTheWidthAndTypingBackTheShownFigureChangesNothing) {
  Application application = work_of({crown_stone()});
  const base::DesignId id = only_design(application).id;
  ASSERT_TRUE(application.set_dimensions({id, SizeField::width, 8.0}));
  EXPECT_EQ(only_design(application).planning_size, (domain::PlanningSize{8.0, std::nullopt}));
  ASSERT_TRUE(application.set_dimensions({id, SizeField::specific_gravity, 3.52}));
  EXPECT_EQ(only_design(application).planning_size->specific_gravity, 3.52);
  const std::uint64_t revision = application.revision();

  // The same width, and the length exactly as the plan shows it.
  EXPECT_TRUE(application.set_dimensions({id, SizeField::width, 8.0}));
  const SizeFieldValue length = size_field_value(application.cut_plan(id), SizeField::length);
  ASSERT_TRUE(length.value);
  // Rounding to two decimals imitates what a user reads and types back: a length of 8.1234 would
  // return as 8.12. It has to be recognised as the figure already shown; taken literally, it would
  // shift the width a little.
  const double shown = std::round(*length.value * 100.0) / 100.0;
  EXPECT_TRUE(application.set_dimensions({id, SizeField::length, shown}));
  EXPECT_EQ(application.revision(), revision);
  EXPECT_EQ(size_field_value(application.cut_plan(id), SizeField::specific_gravity).value, 3.52);

  // A weight gives a width whose plan shows that weight again; the gravity stays.
  ASSERT_TRUE(application.set_dimensions({id, SizeField::weight, 1.25}));
  const SizeFieldValue weight = size_field_value(application.cut_plan(id), SizeField::weight);
  ASSERT_TRUE(weight.value);
  EXPECT_EQ(weight.quantity, domain::display::Quantity::carats);
  EXPECT_TRUE(domain::display::same_shown(weight.quantity, *weight.value, 1.25)) << *weight.value;
  EXPECT_EQ(only_design(application).planning_size->specific_gravity, 3.52);

  // An empty value clears the size.
  ASSERT_TRUE(application.set_dimensions({id, SizeField::height, std::nullopt}));
  EXPECT_FALSE(only_design(application).planning_size);
  EXPECT_FALSE(size_field_value(application.cut_plan(id), SizeField::length).value);
}

TEST(RiFacts, WarningsAndMargins) {
  domain::Design design = crown_stone();
  design.designed_refractive_index = 1.76;
  design.designed_ri_range = domain::RiRange{1.7, 1.8};

  // 1.54 lies below both the designed 1.76 and the range from 1.7 to 1.8, so two separate warnings
  // apply, in this order.
  const RiFacts down = ri_facts(design, nullptr, 1.54);
  ASSERT_TRUE(down.critical_angle);
  EXPECT_DOUBLE_EQ(*down.critical_angle, std::asin(1.0 / 1.54));
  ASSERT_GE(down.warnings.size(), 2u);
  EXPECT_EQ(down.warnings[0].kind, RiWarning::downward);
  EXPECT_EQ(down.warnings[1].kind, RiWarning::outside_range);
  // Only the pavilion (41°) gets a margin; it stands above 40.5° for 1.54.
  ASSERT_EQ(down.margins.size(), 1u);
  EXPECT_EQ(down.margins[0].label, "pavilion");
  // The margin is the tier's angle less the critical angle, in radians. The critical angle at 1.54
  // is about 40.49 degrees, so the pavilion at 41 has roughly half a degree to spare.
  EXPECT_NEAR(down.margins[0].margin, 41.0 * std::numbers::pi / 180.0 - *down.critical_angle,
              1e-15);
  // The exact count rules out a third warning: the small positive margin must not be reported as
  // below the critical angle.
  EXPECT_EQ(down.warnings.size(), 2u);

  design.designed_refractive_index = 1.54;
  design.designed_ri_range.reset();
  // Going up from 1.54 to 1.76 lowers the critical angle to about 34.6 degrees, so the pavilion
  // gains margin and nothing needs a warning.
  const RiFacts up = ri_facts(design, nullptr, 1.76);
  EXPECT_TRUE(up.warnings.empty());

  // Below its critical angle the pavilion is named, after the designed-RI warning.
  const RiFacts leaking = ri_facts(design, nullptr, 1.4);
  ASSERT_EQ(leaking.warnings.size(), 2u);
  EXPECT_EQ(leaking.warnings[0].kind, RiWarning::downward);
  EXPECT_EQ(leaking.warnings[1].kind, RiWarning::below_critical);
  EXPECT_EQ(leaking.warnings[1].label, "pavilion");

  // No critical angle at 1.0: no margins, but the designed-RI warning stays.
  design.designed_refractive_index = 1.76;
  const RiFacts thin = ri_facts(design, nullptr, 1.0);
  EXPECT_FALSE(thin.critical_angle);
  EXPECT_TRUE(thin.margins.empty());
  ASSERT_EQ(thin.warnings.size(), 1u);
  EXPECT_EQ(thin.warnings[0].kind, RiWarning::downward);
  // Without a working index there is nothing to compare, so even the designed index gives no
  // warning.
  EXPECT_TRUE(ri_facts(design, nullptr, std::nullopt).warnings.empty());
}

TEST(DesignFacts, WorkingMaterialWidthAndTangentFills) {
  domain::Design design = crown_stone();
  EXPECT_EQ(working_material(design).source, WorkingRi::none);
  EXPECT_EQ(physical_width(design).unit, PhysicalWidth::design_units);
  design.designed_refractive_index = 1.54;
  // With no working material set, the designed index stands in, and the source records that it
  // did.
  EXPECT_EQ(working_material(design).source, WorkingRi::designed);
  EXPECT_EQ(working_material(design).material->refractive_index, 1.54);
  design.planning_size = domain::PlanningSize{7.5, std::nullopt};
  EXPECT_EQ(physical_width(design), (PhysicalWidth{7.5, PhysicalWidth::millimetres}));

  const base::TierId crown = testing::tier_of("crown");
  const base::TierId pavilion = testing::tier_of("pavilion");
  // The two fills follow different rules. The pavilion gets the critical angle at the target index
  // plus 1.5 degrees, about 34.6 + 1.5 = 36.1. The crown keeps its own angle but has the tangent
  // scaled by 1.54 / 1.76 = 0.875, which brings 35 degrees down to about 31.5.
  const TangentFills fills = tangent_fills(design, crown, pavilion, 1.76);
  ASSERT_TRUE(fills.pavilion && fills.crown);
  EXPECT_NEAR(*fills.pavilion, std::asin(1.0 / 1.76) + 1.5 * std::numbers::pi / 180.0, 1e-15);
  EXPECT_NEAR(std::tan(*fills.crown), std::tan(35.0 * std::numbers::pi / 180.0) * 1.54 / 1.76,
              1e-12);
  EXPECT_EQ(tangent_fills(design, crown, pavilion, 1.0), TangentFills{});
  design.designed_refractive_index.reset();
  // The pavilion's figure depends on the target index alone, yet it is withheld as well when there
  // is no designed index: both fills are given or neither.
  EXPECT_EQ(tangent_fills(design, crown, pavilion, 1.76), TangentFills{});
}

TEST(DesignFacts, OpticsOfAnUnknownDesignIsRefused) {
  Application application = work_of({crown_stone()});
  // A default-constructed id matches no design in the project. The call has to answer with a
  // refusal before any analysis is attempted.
  base::Expected<optics::OpticalReport> report =
      application.analyze_optics(base::DesignId{}, optics::AnalysisConfig{});
  EXPECT_EQ(refusal_code(report), "design_not_found");
}

}  // namespace
}  // namespace orvel::application
