// Tests of a plan's symmetry notes.
#include "plan/plan.hpp"

#include <gtest/gtest.h>

#include "plan/plan_builder.hpp"

namespace orvel::plan {
namespace {

using domain::FacetSide;
using fixture::step;

// Every description begins with this sentence, with or without a mirror, so the tests below
// compare against it whole or append the stone's own line to it.
constexpr const char* kinds_sentence =
    "Radial: turns only, no mirror (AFG N.10.3). Mirror-image: turns and a mirror, as GemCad "
    "prints it (p.4).";

// One ring of facets at the given notch positions, on a 96 gear.
CutPlan ring(std::vector<double> places, FacetSide side = FacetSide::pavilion) {
  // All facets share one step, angle and offset, so the places alone decide which symmetry is
  // found.
  auto builder = step(1, "P1", side).angle(0.7).offset(1.0);
  for (const double p : places) {
    // The cast drops the fraction, and the next line hands it back separately: 3.5 becomes index 3
    // and fraction 0.5. Places must not be negative, as the index is unsigned.
    const auto index = static_cast<std::uint32_t>(p);
    builder.at(index, p - index);
  }
  return fixture::plan_of({builder.build()});
}

// The places are not wrapped at the gear: every(3, 12, 8) gives 3, 15, 27 and so on up to 87.
// Callers choose a count that stays within one turn.
std::vector<double> every(double first, double step_size, int count) {
  std::vector<double> places;
  for (int i = 0; i < count; ++i) places.push_back(first + i * step_size);
  return places;
}

TEST(StoneSymmetry, OfNoFacetsIsNone) {
  const StoneSymmetry stone = stone_symmetry(CutPlan{});
  EXPECT_EQ(stone.fold, 1u);
  EXPECT_FALSE(stone.mirror);
  // This asks whether a line is present, not whether it is zero. A line at 0.0 is a real answer,
  // as the table test below shows, so absence needs its own state.
  EXPECT_FALSE(stone.mirror_line);
  const FileSymmetry file = file_symmetry(CutPlan{});
  EXPECT_EQ(file.fold, 1u);
  EXPECT_FALSE(file.mirror);
}

TEST(StoneSymmetry, FacetsSquareToTheAxisKeepEveryTurnAndMirror) {
  // At angle 0 the facet lies square to the axis, so turning or mirroring it changes nothing and
  // its index carries no weight. The fold then reaches the largest value the gear allows, 96.
  const CutPlan table = fixture::plan_of({step(1, "T", FacetSide::table).angle(0).at({96})});
  const StoneSymmetry stone = stone_symmetry(table);
  EXPECT_EQ(stone.fold, 96u);
  EXPECT_TRUE(stone.mirror);
  EXPECT_EQ(stone.mirror_line, 0.0);
  const FileSymmetry file = file_symmetry(table);
  EXPECT_EQ(file.fold, 96u);
  EXPECT_TRUE(file.mirror);
}

TEST(StoneSymmetry, FindsFoldMirrorAndTheSmallestMirrorLine) {
  struct Case {
    std::string what;
    std::vector<double> places;
    std::uint32_t fold;
    std::optional<double> line;
    bool file_mirror;
  };
  const Case cases[] = {
      {"eight on the zero line", {96, 12, 24, 36, 48, 60, 72, 84}, 8, 0.0, true},
      {"eight turned by three", every(3, 12, 8), 8, 3.0, false},
      // Mirror lines at 0, 3, 6, ...: the smallest is taken.
      {"sixteen mirrored about the zero line",
       {3, 15, 27, 39, 51, 63, 75, 87, 93, 81, 69, 57, 45, 33, 21, 9},
       16,
       0.0,
       true},
      {"four between notches", {3.5, 27.5, 51.5, 75.5}, 4, 3.5, false},
      {"four a hundred-thousandth apart from a mirror",
       {3.5, 27.5, 51.5, 75.50001},
       1,
       std::nullopt,
       false},
      {"no symmetry", {1, 2, 4}, 1, std::nullopt, false},
      {"two opposite facets", {10, 58}, 2, 10.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CutPlan plan = ring(c.places);
    const StoneSymmetry stone = stone_symmetry(plan);
    EXPECT_EQ(stone.fold, c.fold);
    // The flag and the optional line must agree: a mirror is reported exactly when a line is
    // given.
    EXPECT_EQ(stone.mirror, c.line.has_value());
    EXPECT_EQ(stone.mirror_line, c.line);
    // The file's symmetry has the same fold as the stone's, but its mirror counts only about the
    // zero line, hence the separate expected value.
    const FileSymmetry file = file_symmetry(plan);
    EXPECT_EQ(file.fold, c.fold);
    EXPECT_EQ(file.mirror, c.file_mirror);
  }
}

TEST(StoneSymmetry, StepsOnDifferentSidesNeverMapOntoEachOther) {
  // Mirror images about the zero line, but one on the crown and one on the
  // pavilion at the same angle and offset.
  const CutPlan plan = fixture::plan_of({step(1, "C1", FacetSide::crown).angle(0.7).at({3}),
                                         step(2, "P1", FacetSide::pavilion).angle(0.7).at({93})});
  // Place 3 mirrors to 93 about the zero line, and both steps have the same angle and the
  // builder's default offset, so the side is all that keeps them apart.
  EXPECT_FALSE(stone_symmetry(plan).mirror);
  EXPECT_FALSE(file_symmetry(plan).mirror);

  // The same two places on one side do mirror, which shows that the refusal above comes from the
  // side and not from the places.
  const CutPlan same_side = fixture::plan_of({step(1, "C1", FacetSide::crown).angle(0.7).at({3}),
                                              step(2, "C2", FacetSide::crown).angle(0.7).at({93})});
  EXPECT_TRUE(file_symmetry(same_side).mirror);
}

TEST(StoneSymmetry, FoldIsADivisorOfTheGear) {
  // Five facets evenly spread on 96 do not turn onto themselves by 96/5.
  const CutPlan plan = ring({96, 19, 38, 58, 77});
  EXPECT_EQ(detail::PrintedFacets(plan).fold(), 1u);
  // One is the sole divisor of a gear of one, so no other fold can be offered. Just the plan's
  // gear is changed here; the facet's own position still names 96.
  CutPlan on_gear_one = ring({1});
  on_gear_one.gear = 1;
  EXPECT_EQ(detail::PrintedFacets(on_gear_one).fold(), 1u);
}

// On a square gear the fold equal to the gear's root pairs with itself; it
// must be tried like every other divisor.
TEST(StoneSymmetry, FoldEqualToTheRootOfASquareGear) {
  for (const std::uint32_t root : {7u, 8u, 9u, 10u}) {
    const std::uint32_t gear = root * root;
    // The gear is set before any facet is added, because at() stamps the builder's current gear on
    // the position it stores.
    auto builder = step(1, "P1", FacetSide::pavilion).gear(gear);
    // For root 7 the gear is 49 and the facets sit at 7, 14 and so on to 49. A turn of 49/7 = 7
    // notches maps them onto themselves, so the fold is 7.
    for (std::uint32_t k = 1; k <= root; ++k) builder.at(k * root);
    const CutPlan plan = fixture::plan_of({builder.build()}, gear);
    EXPECT_EQ(detail::PrintedFacets(plan).fold(), root) << gear;
    EXPECT_EQ(stone_symmetry(plan).fold, root) << gear;
  }
}

TEST(LineWords, NamesTheLineByItsEnds) {
  struct Case {
    double line;
    std::uint32_t gear;
    char separator;
    std::string words;
  };
  // The second end lies half a gear past the first: 3 + 48 = 51, and an odd gear of 75 gives 37.5.
  // A line at 0 is written as the gear's count, a gear of 0 is treated as 1, and fractions stop at
  // five decimals.
  const Case cases[] = {
      {0, 96, '.', "the 96\u201348 line"},
      {3, 96, '.', "the 3\u201351 line"},
      {1.5, 96, ',', "the 1,5\u201349,5 line"},
      {0, 75, '.', "the 75\u201337.5 line"},
      {0, 0, '.', "the 1\u20130.5 line"},
      {1.0 / 3, 96, '.', "the 0.33333\u201348.33333 line"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::line_words(c.line, c.gear, c.separator), c.words);
  }
}

TEST(SymmetryDescription, NamesTheStoneMirrorLine) {
  DesignHeader header;
  // A default header has no mirror, so nothing follows the general sentence.
  EXPECT_EQ(symmetry_description(header, '.'), kinds_sentence);
  header.stone_symmetry = {8, true, 3.0};
  EXPECT_EQ(symmetry_description(header, '.'),
            std::string(kinds_sentence) + " This stone's mirror is about the 3\u201351 line.");
  header.stone_symmetry = {8, true, 1.5};
  EXPECT_EQ(symmetry_description(header, ','),
            std::string(kinds_sentence) + " This stone's mirror is about the 1,5\u201349,5 line.");
}

TEST(FileSymmetryNote, WordsTheDifferenceBetweenFileAndStone) {
  struct Case {
    std::uint32_t file_fold;
    bool file_mirror;
    StoneSymmetry stone;
    std::string note;
  };
  // No note is written when fold and mirror both agree, even if the stone's line is not the zero
  // line. If the file lacks a mirror the stone has, the wording depends on where the line is: away
  // from zero GemCad cannot express it, while at zero the opened file's own y line is named as the
  // source. Other differences are stated plainly with both readings.
  const Case cases[] = {
      {8, false, {8, false, std::nullopt}, ""},
      {8, true, {8, true, 3.0}, ""},
      {8,
       false,
       {8, true, 3.0},
       "The file's y line says 8-fold with no mirror: GemCad mirrors about the 96\u201348 line, and "
       "this stone's mirror is about the 3\u201351 line."},
      {8,
       false,
       {8, true, 0.0},
       "The file's y line says 8-fold with no mirror, as the file it was opened from wrote it, "
       "though this stone's facets are mirrored about the 96\u201348 line, the line GemCad mirrors "
       "about."},
      {4,
       false,
       {8, true, 0.0},
       "The file's y line says 4-fold with no mirror, as the file it was opened from wrote it, "
       "though this stone's facets are mirrored about the 96\u201348 line, the line GemCad mirrors "
       "about; the header reads 8-fold with a mirror."},
      {8,
       true,
       {8, false, std::nullopt},
       "The file's y line says 8-fold with a mirror; the header reads 8-fold with no mirror."},
      {1,
       false,
       {8, false, std::nullopt},
       "The file's y line says 1-fold with no mirror; the header reads 8-fold with no mirror."},
      {4,
       true,
       {8, true, 3.0},
       "The file's y line says 4-fold with a mirror; the header reads 8-fold with a mirror."},
  };
  for (const Case& c : cases) {
    // The plan has no steps, so the note has to come from the stored folds and mirror flags and
    // not from facets worked out afresh.
    CutPlan plan;
    plan.radial_fold = c.file_fold;
    plan.bilateral_mirror = c.file_mirror;
    plan.header.stone_symmetry = c.stone;
    EXPECT_EQ(file_symmetry_note(plan, '.'), c.note);
  }
}

TEST(FileSymmetryNote, WritesLinesWithTheDecimalComma) {
  // The file's mirror flag keeps its default, which the note reads as no mirror. The line's far
  // end is 1.5 + 48 = 49.5, written with the comma.
  CutPlan plan;
  plan.radial_fold = 4;
  plan.header.stone_symmetry = {4, true, 1.5};
  EXPECT_EQ(
      file_symmetry_note(plan, ','),
      "The file's y line says 4-fold with no mirror: GemCad mirrors about the 96\u201348 line, "
      "and this stone's mirror is about the 1,5\u201349,5 line.");
}

}  // namespace
}  // namespace orvel::plan
