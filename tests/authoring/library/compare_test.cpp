/*
 * Checks the side-by-side comparison of designs: first on a box whose proportions can be worked
 * out by hand, then on designs that are unnamed or open, and last on two library stones. The tests
 * feed a design, a refractive index, a dispersion and a sample count to evaluate_for_compare and
 * read the snapshot it returns. The optical numbers are not worked out here; they are held against
 * a report made directly with the same configuration.
 */
#include "authoring/library/library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "authoring/library/detail/compare_config.hpp"
#include "authoring/optimizer/optimizer.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using domain::FacetSide;
using test_support::design_of;
using test_support::listed_tier;

using std::numbers::pi;

// A box 3 long (x), 2 wide and 2 high about the centre.
domain::Design box() {
  // Each distance is measured from the centre, so a pair of opposite facets at 1.5 gives the
  // length of 3 and the pairs at 1.0 give 2.
  return design_of("box", {listed_tier("ends", FacetSide::girdle, pi / 2, 1.5, {96, 48}),
                           listed_tier("sides", FacetSide::girdle, pi / 2, 1.0, {24, 72}),
                           listed_tier("table", FacetSide::table, 0.0, 1.0, {96}),
                           listed_tier("culet", FacetSide::culet, 0.0, 1.0, {96})});
}

TEST(Compare, MeasuresABoxByHand) {
  const CompareSnapshot snapshot = evaluate_for_compare(box(), 1.54, 0.013, 24);
  EXPECT_TRUE(snapshot.valid);
  EXPECT_EQ(snapshot.title, "box");
  EXPECT_EQ(snapshot.facet_count, 6u);
  EXPECT_NEAR(snapshot.length_to_width, 1.5, 1e-12);
  EXPECT_NEAR(snapshot.height_to_width, 1.0, 1e-12);
  // Volume is 3 × 2 × 2 = 12 and the width cubed is 2³ = 8, which gives 1.5.
  EXPECT_NEAR(snapshot.volume_to_width_cubed, 12.0 / 8.0, 1e-12);
  ASSERT_TRUE(snapshot.solid);
  EXPECT_EQ(snapshot.solid->faces.size(), 6u);
}

TEST(Compare, AnUnnamedOrOpenDesign) {
  domain::Design unnamed = box();
  unnamed.name.clear();
  EXPECT_EQ(evaluate_for_compare(unnamed, 1.54, 0.013, 24).title, "Untitled Design");

  domain::Design open = box();
  // This relies on the culet being the last tier that box() lists.
  open.tiers.pop_back();  // no culet: open below
  const CompareSnapshot snapshot = evaluate_for_compare(open, 1.54, 0.013, 24);
  // Only the title is filled in, so the comparison also requires the other compared fields to keep
  // their defaults when the design does not close.
  CompareSnapshot expected;
  expected.title = "box";
  EXPECT_EQ(snapshot, expected);
}

TEST(Compare, SamplesAreHeldBetweenTwentyFourAndNinetySix) {
  // A request for 10 is raised to 24, 80 passes through unchanged and 500 is lowered to 96.
  EXPECT_EQ(detail::compare_config(1.5, 0.01, 10).grid, 24u);
  EXPECT_EQ(detail::compare_config(1.5, 0.01, 80).grid, 80u);
  EXPECT_EQ(detail::compare_config(1.5, 0.01, 500).grid, 96u);
  const optics::AnalysisConfig config = detail::compare_config(1.76, 0.018, 80);
  EXPECT_EQ(config.refractive_index, 1.76);
  EXPECT_EQ(config.dispersion, 0.018);
  EXPECT_EQ(config.tilt_grid, 16u);
  EXPECT_EQ(config.max_bounces, 16u);
  EXPECT_TRUE(config.with_tilt_views && config.with_fire && config.with_maps);
}

TEST(Compare, TwoLibraryDesignsSideBySide) {
  const std::vector<LibraryEntry> library = builtin_library_entries();
  const CompareSnapshot quartz = evaluate_for_compare(*library[0].design, 1.54, 0.013, 24);
  // Both stones get the same index and dispersion, not the ones they were designed for, so
  // differences between the snapshots come from their shapes.
  const CompareSnapshot diamond = evaluate_for_compare(*library[2].design, 1.54, 0.013, 24);
  for (const CompareSnapshot* s : {&quartz, &diamond}) {
    EXPECT_TRUE(s->valid);
    EXPECT_GT(s->facet_count, 0u);
    EXPECT_NEAR(s->length_to_width, 1.0, 1e-9);  // round stones
    EXPECT_GT(s->height_to_width, 0.0);
    EXPECT_GT(s->volume_to_width_cubed, 0.0);
    EXPECT_GT(s->iso_brightness, 0.0);
    EXPECT_GT(s->cos_brightness, 0.0);
    EXPECT_GT(s->angular_map.width, 0u);
    ASSERT_TRUE(s->solid);
  }
  EXPECT_EQ(quartz.title, "Classic Round Brilliant (Quartz)");
  EXPECT_EQ(diamond.title, "Ideal Fire Round Brilliant (Diamond)");
  EXPECT_NE(quartz.height_to_width, diamond.height_to_width);

  // Each optical measure is the report's own, field by field.
  auto report = evaluate_design_optics(*library[0].design, detail::compare_config(1.54, 0.013, 24));
  // The report must exist before it is dereferenced below. The comparisons are exact, so both
  // evaluations have to use the same settings and arrive at identical values.
  ASSERT_TRUE(report);
  EXPECT_EQ(quartz.cos_brightness, report->cos_brightness);
  EXPECT_EQ(quartz.iso_brightness, report->iso_brightness);
  EXPECT_EQ(quartz.leakage, report->leakage);
  EXPECT_EQ(quartz.tilt_brightness, report->tilt_brightness);
  EXPECT_EQ(quartz.scintillation, report->scintillation);
  EXPECT_EQ(quartz.fire, report->fire);
  EXPECT_EQ(quartz.return_15_to_45, report->return_15_to_45);
  EXPECT_EQ(quartz.return_beyond_45, report->return_beyond_45);
  EXPECT_EQ(quartz.return_within_15, report->return_within_15);
  EXPECT_EQ(quartz.angular_map, report->angular_map);
}

}  // namespace
