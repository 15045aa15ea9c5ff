// Tests of the cutting plan's notes.
#include "plan/plan.hpp"

#include <gtest/gtest.h>

#include "plan/plan_builder.hpp"

namespace orvel::plan {
namespace {

using domain::FacetSide;
using fixture::step;
using fixture::tier;

TEST(CutStep, CutsTheIndexOfAnyFacetWhateverItsFraction) {
  // The facet at index 3 is placed half a notch on, so its true position is 3.5, yet cuts(3) must
  // hold: the lookup compares the index alone.
  const CutStep s = step(1, "P1", FacetSide::pavilion).at(3, 0.5).at({27, 51});
  EXPECT_TRUE(s.cuts(3));
  EXPECT_TRUE(s.cuts(51));
  EXPECT_FALSE(s.cuts(4));
  EXPECT_FALSE(s.cuts(0));
}

TEST(CutStep, WithoutFacetsCutsNothing) {
  const CutStep s = step(1, "T", FacetSide::table);
  // Notch 0 and the count notch 96 are tried because they are the likeliest to match a default
  // value by mistake; an empty facet list must match neither.
  for (const std::uint32_t index : {0u, 1u, 96u}) EXPECT_FALSE(s.cuts(index)) << index;
}

TEST(CutPlan, CountsTheFacetsOfAllSteps) {
  // The four pavilion facets and the one table facet make 5; the crown step has no facets and adds
  // nothing.
  const CutPlan plan =
      fixture::plan_of({step(1, "P1", FacetSide::pavilion).at({3, 27, 51, 75}),
                        step(2, "T", FacetSide::table).at({96}), step(3, "X", FacetSide::crown)});
  EXPECT_EQ(plan.facet_count(), 5u);
  EXPECT_EQ(CutPlan{}.facet_count(), 0u);
}

TEST(CutPlan, StepOfIsTheFirstStepOfTheTierCountedFromOne) {
  const CutPlan plan =
      fixture::plan_of({step(1, "P1", FacetSide::pavilion), step(2, "P2", FacetSide::pavilion),
                        step(1, "P1 again", FacetSide::pavilion)});
  // Tier 1 is cut in steps 1 and 3, and the earlier one is returned. Counting from one leaves 0
  // free to mean that no step cuts the tier, as for tier 9.
  EXPECT_EQ(plan.step_of(tier(1)), 1u);
  EXPECT_EQ(plan.step_of(tier(2)), 2u);
  EXPECT_EQ(plan.step_of(tier(9)), 0u);
}

TEST(CutPlan, DefaultsToTheNinetySixGear) {
  const CutPlan plan;
  EXPECT_EQ(plan.gear, 96u);
  EXPECT_EQ(plan.header.gear, 96u);
  EXPECT_EQ(plan.written_scale, 1.0);
}

TEST(BuiltThrough, NoteNumbersPointsOnlyWhenThereAreSeveral) {
  struct Case {
    std::vector<std::string> words;
    std::string note;
  };
  // A lone word gets no point number, since there is nothing to tell it apart from. From two words
  // on, each is followed by its place in the list, and the entries are joined by semicolons.
  const Case cases[] = {
      {{}, ""},
      {{"the meet of P1, P2 and G"}, "Korvand's note: cut to the meet of P1, P2 and G"},
      {{"a", "b"}, "Korvand's note: cut to a (point 1); b (point 2)"},
      {{"a", "b", "c"}, "Korvand's note: cut to a (point 1); b (point 2); c (point 3)"},
  };
  for (const Case& c : cases) {
    BuiltThrough built;
    built.words = c.words;
    EXPECT_EQ(built.orvel_note(), c.note);
  }
}

TEST(BuiltThrough, NumbersTheWordsNotThePoints) {
  // A fixed point has no words, so the second word is still point 2.
  BuiltThrough built;
  built.points = {domain::FixedPoint{0, 0, 1}, domain::MeetPoint{}, domain::MeetPoint{}};
  built.words = {"a", "b"};
  EXPECT_EQ(built.orvel_note(), "Korvand's note: cut to a (point 1); b (point 2)");
}

}  // namespace
}  // namespace orvel::plan
