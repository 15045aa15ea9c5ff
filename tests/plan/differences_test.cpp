// Tests of comparing two cutting plans.
#include "plan/plan.hpp"

#include <functional>
#include <limits>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan/plan_builder.hpp"

namespace orvel::plan {
namespace {

using domain::FacetSide;
using fixture::place;
using fixture::step;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Baseline plan that the tests below copy and alter. Only the girdle facet carries a file name,
// "G96"; steps 1 and 3 leave theirs unnamed. A change to these values must be carried into the
// expected lines further down, which quote them word for word.
CutPlan written_plan() {
  CutPlan plan = fixture::plan_of({
      step(1, "P 1", FacetSide::pavilion)
          .angle(0.7)
          .offset(1.0)
          .at({3, 15, 27})
          .instruction("cut to center"),
      step(2, "G", FacetSide::girdle).angle(std::numbers::pi / 2).offset(1.2).at(96, 0, "G96"),
      step(3, "T", FacetSide::table).angle(0).offset(0.5).at({96}),
  });
  plan.steps[0].continuation_instructions = {"g"};
  plan.radial_fold = 8;
  plan.bilateral_mirror = true;
  plan.designed_refractive_index = 1.54;
  plan.headings = {"Barion", "by X"};
  plan.continuation_instructions = {"G1"};
  plan.footnotes = {"f1"};
  return plan;
}

// Trailing zeros are dropped, and the exponent form appears for very small values or for more than
// twelve digits before the point. 123456789012345 has fifteen, so it is rounded to
// 1.23456789012e+14.
TEST(Number, TwelveSignificantDigitsInGeneralNotation) {
  EXPECT_EQ(number(1), "1");
  EXPECT_EQ(number(0.7), "0.7");
  EXPECT_EQ(number(1.0 / 3), "0.333333333333");
  EXPECT_EQ(number(-2.5), "-2.5");
  EXPECT_EQ(number(1e-7), "1e-07");
  EXPECT_EQ(number(123456789012345.0), "1.23456789012e+14");
}

// The second check compares plans with no steps and no refractive index, so absent values on both
// sides must count as equal.
TEST(Differences, EqualPlansHaveNone) {
  const CutPlan plan = written_plan();
  EXPECT_THAT(differences(plan, plan), IsEmpty());
  EXPECT_THAT(differences(CutPlan{}, CutPlan{}), IsEmpty());
}

// Each case alters one fact in a copy, and the match is exact, so a change that also spilled into
// a second line would fail here.
TEST(Differences, EachChangedFactGivesExactlyItsLine) {
  struct Case {
    std::string line;  // empty: the change is no difference
    std::function<void(CutPlan&)> change;
  };
  // Some lines show the same text on both sides: losing the mirror still prints symmetry 8 and 8,
  // because only the fold is printed. A NaN index must count as a change although comparisons with
  // NaN are false. A tab for a space in a label is no change, nor is "G 96" for "G96" in a facet
  // name, yet label "G 2" differs from "G". A missing facet gives the count line and no index
  // lines.
  const Case cases[] = {
      {"gear: 96, read back 80", [](CutPlan& p) { p.gear = 80; }},
      {"gear rotation: 0, read back -2", [](CutPlan& p) { p.gear_rotation = -2; }},
      {"symmetry: 8, read back 4", [](CutPlan& p) { p.radial_fold = 4; }},
      {"symmetry: 8, read back 8", [](CutPlan& p) { p.bilateral_mirror = false; }},
      {"RI: 1.54, read back none", [](CutPlan& p) { p.designed_refractive_index.reset(); }},
      {"RI: 1.54, read back 1.55", [](CutPlan& p) { p.designed_refractive_index = 1.55; }},
      {"RI: 1.54, read back nan",
       [](CutPlan& p) { p.designed_refractive_index = std::numeric_limits<double>::quiet_NaN(); }},
      {"", [](CutPlan& p) { p.designed_refractive_index = 1.54 + 5e-10; }},
      {"headings: [Barion | by X], read back [Barion]", [](CutPlan& p) { p.headings.pop_back(); }},
      {"design G lines: [G1], read back []",
       [](CutPlan& p) { p.continuation_instructions.clear(); }},
      {"footnotes: [f1], read back [f1 | f2]", [](CutPlan& p) { p.footnotes.push_back("f2"); }},
      {"", [](CutPlan& p) { p.steps[0].label = "P\t1"; }},
      {"step 2 (G) label: G, read back G 2", [](CutPlan& p) { p.steps[1].label = "G 2"; }},
      {"step 1 (P 1) side: one side, read back another",
       [](CutPlan& p) { p.steps[0].side = FacetSide::crown; }},
      {"step 1 (P 1) angle: 0.7, read back 0.71", [](CutPlan& p) { p.steps[0].mast_angle = 0.71; }},
      {"", [](CutPlan& p) { p.steps[0].mast_angle = 0.7 + 5e-10; }},
      {"step 1 (P 1) distance: 1, read back 1.1", [](CutPlan& p) { p.steps[0].offset = 1.1; }},
      {"step 1 (P 1) facets: 3, read back 2", [](CutPlan& p) { p.steps[0].facets.pop_back(); }},
      {"step 1 (P 1) index: 15, read back 15.5",
       [](CutPlan& p) { p.steps[0].facets[1].position.fraction = 0.5; }},
      {"step 1 (P 1) index: 15, read back 16",
       [](CutPlan& p) { p.steps[0].facets[1].position.index = 16; }},
      {"step 2 (G) name at index 96: G96, read back G95",
       [](CutPlan& p) { p.steps[1].facets[0].file_name = "G95"; }},
      {"", [](CutPlan& p) { p.steps[1].facets[0].file_name = "G 96"; }},
      {"step 1 (P 1) instruction: cut to center, read back cut to centre",
       [](CutPlan& p) { p.steps[0].instruction = "cut to centre"; }},
      {"step 1 (P 1) G lines: [g], read back [g | h]",
       [](CutPlan& p) { p.steps[0].continuation_instructions.push_back("h"); }},
  };
  const CutPlan written = written_plan();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh copy for each case keeps one change from piling onto the next.
    CutPlan read = written;
    c.change(read);
    // An empty string cannot go to ElementsAre, which would then demand one empty line instead of
    // no lines.
    if (c.line.empty()) {
      EXPECT_THAT(differences(written, read), IsEmpty());
    } else {
      EXPECT_THAT(differences(written, read), ElementsAre(c.line));
    }
  }
}

// Values within a billionth are the same; five billionths apart they differ.
TEST(Differences, ABillionthIsTheSameAndFiveBillionthsIsAChange) {
  struct Case {
    const char* what;
    std::function<void(CutPlan&)> change;
    std::vector<std::string> lines;
  };
  // The changed values survive the twelve digits of the printed form: 0.7 + 5e-9 reads 0.700000005
  // and 1 - 5e-9 reads 0.999999995. Without that precision the two halves of a line would look
  // alike.
  const Case cases[] = {
      {"angle within", [](CutPlan& p) { p.steps[0].mast_angle += 5e-10; }, {}},
      {"angle beyond",
       [](CutPlan& p) { p.steps[0].mast_angle += 5e-9; },
       {"step 1 (P 1) angle: 0.7, read back 0.700000005"}},
      {"distance within", [](CutPlan& p) { p.steps[0].offset -= 5e-10; }, {}},
      {"distance beyond",
       [](CutPlan& p) { p.steps[0].offset -= 5e-9; },
       {"step 1 (P 1) distance: 1, read back 0.999999995"}},
      {"place within", [](CutPlan& p) { p.steps[0].facets[0].position.fraction += 5e-10; }, {}},
  };
  for (const Case& c : cases) {
    CutPlan read = written_plan();
    c.change(read);
    EXPECT_EQ(differences(written_plan(), read), c.lines) << c.what;
  }
  // The place beyond the tolerance is checked by the number of lines alone, not by their wording.
  CutPlan moved = written_plan();
  moved.steps[0].facets[0].position.fraction += 5e-9;
  EXPECT_EQ(differences(written_plan(), moved).size(), 1u);
}

// Index 3 is 3/96 of a turn on one gear and 3/48 on the other, twice the angle. The line prints
// the index without its gear, so both halves read 3. The plan's own gear is untouched, hence no
// gear line.
TEST(Differences, IndexOnAnotherGearIsAnotherPlace) {
  const CutPlan written = written_plan();
  CutPlan read = written;
  read.steps[0].facets[0].position.gear = 48;
  EXPECT_THAT(differences(written, read), ElementsAre("step 1 (P 1) index: 3, read back 3"));
}

// Places are compared by their distance round the gear, not by plain subtraction, which would put
// 96 and 0 a whole turn apart.
TEST(Differences, SamePlaceRoundTheGearIsNoChange) {
  const CutPlan written = fixture::plan_of({step(1, "P1", FacetSide::pavilion).at({96, 48})});
  // Index 96 is the same place as index 0, and a hair below the count notch
  // is the count notch.
  for (const domain::IndexPosition& same :
       {place(0), place(96, -1e-12), place(95, 0.999999999999)}) {
    CutPlan read = written;
    read.steps[0].facets[0].position = same;
    EXPECT_THAT(differences(written, read), IsEmpty()) << same.index << " " << same.fraction;
  }
}

// Adding one turn is not enough for such values: -191 + 96 is still -95. The reduction has to work
// for more than one turn below zero.
TEST(Differences, PlacesFarBelowZeroStillCompareRoundTheGear) {
  // Index 0 with fraction -191 is the place 1 on a 96 gear (-191 + 2 * 96),
  // far from 48; a fraction of -144 brings it to 48 itself.
  const CutPlan written = fixture::plan_of({step(1, "P1", FacetSide::pavilion).at({96, 48})});
  CutPlan read = written;
  read.steps[0].facets[1].position = place(0, -191);
  // The place is printed reduced to the gear, as 1, and not as the stored index 0 with its
  // fraction.
  EXPECT_THAT(differences(written, read), ElementsAre("step 1 (P1) index: 48, read back 1"));
  read.steps[0].facets[1].position = place(0, -144);
  EXPECT_THAT(differences(written, read), IsEmpty());
}

// Written offsets are multiplied by the written scale before the comparison: 2, 1.2 and 0.5 become
// 1, 0.6 and 0.25, which the plan read back holds as they are.
TEST(Differences, ComparesOffsetsAtTheWrittenScale) {
  CutPlan written = written_plan();
  written.steps[0].offset = 2;
  written.written_scale = 0.5;
  CutPlan read = written_plan();
  read.steps[0].offset = 1;
  read.steps[1].offset = 0.6;
  read.steps[2].offset = 0.25;
  EXPECT_THAT(differences(written, read), IsEmpty());
  // This equals the stored offset of the written plan but not the scaled one, so it is a
  // difference, and the line quotes the scaled 1.
  read.steps[0].offset = 2;
  EXPECT_THAT(differences(written, read), ElementsAre("step 1 (P 1) distance: 1, read back 2"));
}

// Of five headings the fifth is left out of the comparison, so a plan read back with the first
// four matches. A heading missing from among those is still reported, as the cases above show.
TEST(Differences, OnlyTheWrittenHeadingsAreCompared) {
  CutPlan written = written_plan();
  written.headings = {"1", "2", "3", "4", "5"};
  CutPlan read = written_plan();
  read.headings = {"1", "2", "3", "4"};
  EXPECT_THAT(differences(written, read), IsEmpty());
}

// The change words and the source title are joined into one sentence that counts as a footnote
// after the plan's own. A plan read back has it as an ordinary footnote, so the comparison must
// build it for the written side first.
TEST(Differences, WrittenFootnotesCarryTheProvenanceLines) {
  CutPlan written = written_plan();
  written.change_words = "regeared to 80";
  written.written_clauses = {"regeared to 80"};
  written.newest_clause_count = 1;
  written.source_title = "Barion";
  CutPlan read = written_plan();
  EXPECT_THAT(differences(written, read),
              ElementsAre("footnotes: [f1 | Changed in Korvand from Barion: regeared to 80.], "
                          "read back [f1]"));
  read.footnotes.push_back("Changed in Korvand from Barion: regeared to 80.");
  EXPECT_THAT(differences(written, read), IsEmpty());
}

// A differing step count does not stop the comparison. The two steps both plans have are still
// compared, and the dropped third step gives no line beyond the count.
TEST(Differences, CountsFirstThenCommonStepsInOrder) {
  const CutPlan written = written_plan();
  CutPlan read = written;
  read.gear = 120;
  read.steps.pop_back();
  // After the pop the last step is G, so this alters a step present in both plans.
  read.steps[1].mast_angle = 1.5;
  EXPECT_THAT(differences(written, read),
              ElementsAre("gear: 96, read back 120", "steps: 3, read back 2",
                          "step 2 (G) angle: " + number(std::numbers::pi / 2) + ", read back 1.5"));
}

TEST(Differences, ALoneFacetNamedByItsLabel) {
  // Without file names the written name of a lone facet on a notch is the
  // label and the index; a label change shows in both lines.
  const CutPlan written = fixture::plan_of({step(1, "T", FacetSide::table).at({96})});
  CutPlan read = written;
  // The lines keep the written label T in their prefix even though the label itself is what
  // changed.
  read.steps[0].label = "U";
  EXPECT_THAT(differences(written, read),
              ElementsAre("step 1 (T) label: T, read back U",
                          "step 1 (T) name at index 96: T96, read back U96"));
}

// Step 2 recuts P1 at 3.5 and 15. P1 cuts 3, 9 and 15, so 15 matches exactly, and 3.5 is accepted
// beside 3.
TEST(Consistent, RecutsOfStepsThatCutEveryIndexAreFine) {
  const CutPlan plan = fixture::plan_of({
      step(1, "P1", FacetSide::pavilion).offset(1.0).at({3, 9, 15}),
      step(2, "P2", FacetSide::pavilion).offset(0.9).at(3, 0.5).at({15}).recut(1, "P1", 1.0),
  });
  EXPECT_THAT(consistent(plan), IsEmpty());
}

// Messages come in step order. P0 names a step that comes later and P3 does too, so both get the
// "no earlier" line with no index. P2 names an earlier step that cuts 3 and 9, so its 3 passes
// while 21 and 27 get a line each.
TEST(Consistent, NamesEveryBrokenRecut) {
  const CutPlan plan = fixture::plan_of({
      step(1, "P0", FacetSide::pavilion).at({3}).recut(3, "P9", 1.0),
      step(2, "P1", FacetSide::pavilion).at({3, 9}),
      step(3, "P2", FacetSide::pavilion).at({3, 21, 27}).recut(2, "P1", 1.0),
      step(4, "P3", FacetSide::pavilion).at({3}).recut(5, "P4", 1.0),
      step(5, "P4", FacetSide::pavilion).at({3}),
      step(6, "C1", FacetSide::crown).at({3}),
  });
  EXPECT_THAT(consistent(plan),
              ElementsAre("P0 recuts P9, which no earlier printed step cuts",
                          "P2 recuts P1 \u00B7 21, which its printed step does not cut",
                          "P2 recuts P1 \u00B7 27, which its printed step does not cut",
                          "P3 recuts P4, which no earlier printed step cuts"));
}

}  // namespace
}  // namespace orvel::plan
