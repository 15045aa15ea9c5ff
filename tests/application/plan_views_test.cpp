// The four drawn views of a plan.

#include "application/plan_views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "application/cut_plan.hpp"
#include "application/stone_fixtures.hpp"
#include "plan/row_codes.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using geometry::ViewKind;
using test_support::tier_id_for;

// Checks what a cutting plan's drawn views hold: which tier a face belongs to, which marks, labels
// and dimension lines a view carries, and how girdle bands are ordered. A fixture design goes
// through assemble_cut_plan and the finished plan.views are read; where a test needs other
// dimensions or a missing step, it changes the header or the plan and calls views_of again on the
// solid already built. letters reduces a view to the letters of its dimension lines, so one
// comparison covers both the letters and their order.
std::vector<std::string> letters(const plan::DiagramView& view) {
  std::vector<std::string> out;
  for (const plan::DimensionLine& line : view.dimension_lines) out.push_back(line.letter);
  return out;
}

TEST(PlanViews, TierOfAFaceByTheKeyInItsSecondPart) {
  const domain::Design design = test_support::round_design();
  // Only the second slash-separated part is looked up: "other/crown-mains/x/index-003" finds its
  // tier under a foreign first part, while "girdle", a real key, has no second part and gives
  // none.
  const struct {
    const char* text;
    std::optional<base::TierId> tier;
  } table[] = {
      {"round/girdle/girdle-generator/index-096", tier_id_for("girdle")},
      {"round/table", tier_id_for("table")},
      {"other/crown-mains/x/index-003", tier_id_for("crown-mains")},
      {"round/unknown/x/index-003", std::nullopt},
      {"round//x", std::nullopt},
      {"girdle", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : table) EXPECT_EQ(tier_of_face(design, row.text), row.tier) << row.text;
}

TEST(PlanViews, WhatEachOfTheFourViewsCarries) {
  const plan::CutPlan plan = assemble_cut_plan(testing::library_round_brilliant(), PlanContext{});
  // The checks below index views 0 to 3, so a wrong count must stop the test here.
  ASSERT_EQ(plan.views.size(), 4u);
  const ViewKind kinds[] = {ViewKind::crown, ViewKind::pavilion, ViewKind::side, ViewKind::end};
  for (std::size_t i = 0; i < 4; ++i) {
    const plan::DiagramView& view = plan.views[i];
    EXPECT_EQ(view.kind, kinds[i]);
    EXPECT_FALSE(view.faces.empty());
    EXPECT_FALSE(view.outline.empty());
    EXPECT_FALSE(view.labels.empty());
    // A default TierId stands for no tier, so each drawn face must have found one.
    for (const plan::DiagramFace& face : view.faces) EXPECT_NE(face.tier_id, base::TierId{});
  }
  const plan::DiagramView& crown = plan.views[0];
  const plan::DiagramView& pavilion = plan.views[1];
  // Index zero straight down from the centre, on the outline.
  ASSERT_TRUE(crown.index_zero);
  EXPECT_NEAR(crown.index_zero->x, 0.0, 1e-9);
  EXPECT_LT(crown.index_zero->y, -0.9);
  ASSERT_TRUE(pavilion.index_zero);
  EXPECT_FALSE(plan.views[2].index_zero);
  EXPECT_FALSE(plan.views[3].index_zero);
  // Only the crown carries GemCad's dial, numbers never repeated in a row.
  EXPECT_FALSE(crown.dial_marks.empty());
  // Starts at 1 because each mark is compared with the one before it; the last and the first are
  // not compared.
  for (std::size_t i = 1; i < crown.dial_marks.size(); ++i) {
    EXPECT_NE(crown.dial_marks[i].dial_number, crown.dial_marks[i - 1].dial_number);
  }
  for (const plan::DialMark& mark : crown.dial_marks) {
    EXPECT_NE(mark.dial_number, 0);
    EXPECT_NEAR(std::hypot(mark.position.x, mark.position.y), 1.0, 0.03);
  }
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(plan.views[i].dial_marks.empty());
  // Dimension lines: none under the pavilion; C, P and H on the side and end.
  EXPECT_EQ(letters(crown).size(), 4u);
  EXPECT_TRUE(pavilion.dimension_lines.empty());
  EXPECT_EQ(letters(plan.views[2]), (std::vector<std::string>{"C", "P", "H"}));
  EXPECT_EQ(letters(plan.views[3]), (std::vector<std::string>{"C", "P", "H"}));
  const geometry::Dimensions& d = *plan.header.dimensions;
  // Compared exactly with the header: the lines must carry its C, P and H unrounded, in the order
  // the letters were checked.
  EXPECT_EQ(plan.views[2].dimension_lines[0].value, d.c());
  EXPECT_EQ(plan.views[2].dimension_lines[1].value, d.p());
  EXPECT_EQ(plan.views[2].dimension_lines[2].value, d.h());
  EXPECT_EQ(plan.views[2].dimension_lines[2].direction, (geometry::Point2{-1.0, 0.0}));
  // Labels are the steps' row codes.
  for (const plan::DiagramLabel& label : crown.labels) {
    EXPECT_EQ(label.text, plan::row_code(plan, label.tier_id));
  }
}

TEST(PlanViews, CrownLettersFollowTheLongerExtents) {
  const domain::Design design = testing::library_round_brilliant();
  const StoneFacts facts = reconstructed_facts(design);
  const plan::CutPlan plan = assemble_cut_plan(design, facts, PlanContext{});
  // A copy of the header to alter: views_of takes the header apart from the plan, so new extents
  // need no new stone.
  plan::DesignHeader header = plan.header;
  ASSERT_TRUE(header.dimensions && header.dimensions->table);
  // The longer outline side is L and the shorter W, the longer table side T and the shorter U; on
  // a tie, as in the last row, x takes L and T.
  const struct {
    double x, y, tx, ty;
    std::vector<std::string> expected;
  } table[] = {
      {2.0, 1.0, 1.0, 0.5, {"L", "W", "T", "U"}},
      {1.0, 2.0, 0.5, 1.0, {"W", "L", "U", "T"}},
      {2.0, 2.0, 1.0, 1.0, {"L", "W", "T", "U"}},
  };
  for (const auto& row : table) {
    header.dimensions->outline = {row.x, row.y};
    header.dimensions->table->x_extent = row.tx;
    header.dimensions->table->y_extent = row.ty;
    const auto views = views_of(design, *facts.solid, plan, header);
    EXPECT_EQ(letters(views[0]), row.expected);
    // The lines keep their order, outline x, outline y, table x, table y, and only the letters
    // move: with x 1.0 and y 2.0 the first line is still x, now lettered W with value 1.0.
    EXPECT_EQ(views[0].dimension_lines[0].value, row.x);
    EXPECT_EQ(views[0].dimension_lines[1].value, row.y);
    EXPECT_EQ(views[0].dimension_lines[2].value, row.tx);
    EXPECT_EQ(views[0].dimension_lines[3].direction, (geometry::Point2{0.0, 0.0}));
  }
}

TEST(PlanViews, GirdleBandsHoldEveryGirdleFacetAndFollowTheSteps) {
  domain::Design design = test_support::round_design();
  // A second girdle tier, cut before the first, at the notches between.
  domain::Tier upper = test_support::orbit_tier("girdle-between", domain::FacetSide::girdle,
                                                test_support::degrees(90.0), 1.0, 3, 16);
  // Last among the tiers but first in the cutting sequence, so bands that followed the tier list
  // would come out in the wrong order.
  design.tiers.push_back(upper);
  design.cutting_sequence.entries.insert(
      design.cutting_sequence.entries.begin(),
      {.id = test_support::entry_id_for("girdle-between"), .tier_id = upper.id, .instruction = ""});
  const StoneFacts facts = reconstructed_facts(design);
  ASSERT_TRUE(facts.solid);
  plan::CutPlan plan = assemble_cut_plan(design, facts, PlanContext{});
  const plan::DiagramView& pavilion = plan.views[1];
  ASSERT_EQ(pavilion.girdles.size(), 2u);
  EXPECT_EQ(pavilion.girdles[0].tier_id, upper.id);  // cut first
  EXPECT_EQ(pavilion.girdles[1].tier_id, tier_id_for("girdle"));
  for (const plan::DiagramGirdle& band : pavilion.girdles) {
    EXPECT_GE(band.points.size(), 16u);  // one per facet from its longest chord
    EXPECT_EQ(band.text, plan::row_code(plan, band.tier_id));
  }

  // A band whose tier has no step comes first.
  plan.steps.erase(plan.steps.begin() + static_cast<std::ptrdiff_t>(plan.step_of(tier_id_for("girdle")) - 1));
  // plan.views still holds the bands made before the erase, so the views are drawn again from the
  // shortened steps.
  const auto views = views_of(design, *facts.solid, plan, plan.header);
  ASSERT_EQ(views[1].girdles.size(), 2u);
  EXPECT_EQ(views[1].girdles[0].tier_id, tier_id_for("girdle"));
  EXPECT_EQ(views[1].girdles[0].text, "girdle");  // no row code: the label
}

}  // namespace
}  // namespace orvel::application
