// A design exported as GemCad reads back as the same stone: the same
// precision, meet points, proportions, girdle and volume. The files below are
// shaped as GemCad and its users write them: six places with trailing zeros,
// a 4.x file of two-place angles that are all whole degrees, a gear counted
// clockwise, and indexes between notches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "application/cut_plan.hpp"
#include "compatibility/asc/asc.hpp"
#include "geometry/geometry.hpp"
#include "import/design_import.hpp"
#include "plan/plan.hpp"
#include "support/brilliant.hpp"

namespace orvel::application {
namespace {

importing::DesignImportOutcome import_text(const std::string& text, const std::string& key) {
  importing::DesignImportRequest request;
  request.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  request.file_name = key + ".asc";
  request.design_key = key;
  return importing::import_design(request);
}

struct NamedText {
  std::string name;
  std::string text;
};

// Four pavilion mains miss the culet by half a thousandth: at six places
// the stone has more meet points than at the tolerance of one place. Like
// GemCad's own files, the stones fit its starting block, so nothing is
// scaled on the way out.
const NamedText six_places{"six places, trailing zeros",
                           "GemCad 5.0\n"
                           "g 96 0.0\n"
                           "y 4 y\n"
                           "I 1.540000\n"
                           "H Culet that misses\n"
                           "a -41.000000 0.656059 96 n P1 24 48 72\n"
                           "a -41.000000 0.656559 12 n P2 36 60 84\n"
                           "a -42.300000 0.673013 6 18 30 42 54 66 78 90\n"
                           "a 90.000000 1.000000 3 9 15 21 27 33 39 45 51 57 63 69 75 81 87 93\n"
                           "a 35.000000 0.590000 96 12 24 36 48 60 72 84\n"
                           "a 0.000000 0.330000 96 n T\n"};

const std::vector<NamedText>& real_shaped_files() {
  static const std::vector<NamedText> files{
      six_places,
      {"GemCad 4 file of two-place whole degrees",
       "GemCad 4.51\n"
       "g 96 0.0\n"
       "y 8 y\n"
       "I 1.54\n"
       "a -41.00 0.6561 96 12 24 36 48 60 72 84\n"
       "a -64.00 0.9000 6 18 30 42 54 66 78 90\n"
       "a 90.00 1.0000 3 9 15 21 27 33 39 45 51 57 63 69 75 81 87 93\n"
       "a 35.00 0.5900 96 12 24 36 48 60 72 84\n"
       "a 0.00 0.3300 96\n"},
      {"a gear counted clockwise",
       "GemCad 5.0\n"
       "g -96 0.0\n"
       "y 8 n\n"
       "a -40.750000 0.652895 3 15 27 39 51 63 75 87\n"
       "a 90.000000 1.000000 96 12 24 36 48 60 72 84\n"
       "a 34.500000 0.583000 3 15 27 39 51 63 75 87\n"
       "a 0.000000 0.320000 96\n"},
      {"indexes between notches",
       "GemCad 5.0\n"
       "g 96 0.0\n"
       "y 1 n\n"
       "a -41.500000 0.662900 12.50 36.50 60.50 84.50 24 48 72 96\n"
       "a 90.000000 1.000000 6 18 30 42 54 66 78 90\n"
       "a 36.000000 0.600000 12.50 36.50 60.50 84.50 24 48 72 96\n"
       "a 0.000000 0.330000 96\n"},
      // Too large for the block: written at a scale, which makes the whole
      // distances fractions.
      {"every number whole",
       "GemCad 5.0\n"
       "g 96 0.0\n"
       "y 8 y\n"
       "a -41 1 96 12 24 36 48 60 72 84\n"
       "a 90 1 6 18 30 42 54 66 78 90\n"
       "a 35 1 96 12 24 36 48 60 72 84\n"
       "a 0 1 96\n"},
  };
  return files;
}

// The facts the inspector and the plan's header show of a design.
struct StoneFacts {
  double precision = 0.0;
  std::uint64_t meet_points = 0;
  std::uint64_t faces = 0;
  geometry::Dimensions dimensions;
};

StoneFacts facts_of(const domain::Design& design) {
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  StoneFacts facts;
  facts.precision = design.precision;
  facts.meet_points = plan.header.meet_points;
  facts.faces = plan.header.girdle_faces + plan.header.other_faces;
  if (plan.header.dimensions) facts.dimensions = *plan.header.dimensions;
  return facts;
}

// Exported and imported again; fails the test when the export does not
// import.
domain::Design written_back(const domain::Design& design) {
  const compatibility::asc::WriteOutcome written =
      compatibility::asc::write(assemble_cut_plan(design, PlanContext{}));
  const importing::DesignImportOutcome again = import_text(written.text, "again");
  EXPECT_TRUE(again.design) << written.text;
  return again.design ? *again.design : domain::Design{};
}

// The proportions the inspector shows, to the width: a stone written at a
// scale is the same stone.
// `near` is how far a proportion may move: a scaled distance is written to
// the design's places, so within its precision.
void expect_same_stone(const StoneFacts& was, const StoneFacts& is, const std::string& name,
                       double near = 1e-9) {
  EXPECT_EQ(is.meet_points, was.meet_points) << name;
  EXPECT_EQ(is.faces, was.faces) << name;
  const geometry::Ratios a = geometry::ratios(was.dimensions);
  const geometry::Ratios b = geometry::ratios(is.dimensions);
  ASSERT_GT(a.lw, 0.0) << name;
  EXPECT_NEAR(b.lw, a.lw, near) << name;
  EXPECT_NEAR(b.crown, a.crown, near) << name;
  EXPECT_NEAR(b.pavilion, a.pavilion, near) << name;
  EXPECT_NEAR(b.girdle, a.girdle, near) << name;
  EXPECT_NEAR(b.volume, a.volume, near) << name;
  EXPECT_EQ(b.table.has_value(), a.table.has_value()) << name;
  EXPECT_NEAR(b.table.value_or(0.0), a.table.value_or(0.0), near) << name;
}

TEST(GemcadWriteBack, RealShapedFilesKeepTheirPrecisionAndStone) {
  for (const NamedText& file : real_shaped_files()) {
    const importing::DesignImportOutcome first = import_text(file.text, "first");
    ASSERT_TRUE(first.design) << file.name;
    const StoneFacts was = facts_of(*first.design);
    ASSERT_GT(was.meet_points, 0U) << file.name;
    const domain::Design again = written_back(*first.design);
    const StoneFacts is = facts_of(again);
    EXPECT_EQ(is.precision, was.precision) << file.name;
    expect_same_stone(was, is, file.name);
    // And once more: what was written back writes back the same.
    EXPECT_EQ(facts_of(written_back(again)).precision, was.precision) << file.name;
  }
}

// The mains that miss the culet are told apart at the file's precision and
// not at a coarser one: the fixture shows a fault that a coarser export
// would hide.
TEST(GemcadWriteBack, TheCuletThatMissesCountsItsMeetPoints) {
  const importing::DesignImportOutcome six = import_text(six_places.text, "six");
  ASSERT_TRUE(six.design);
  domain::Design coarse = *six.design;
  coarse.precision = 0.1 * 0.017453292519943295;
  EXPECT_GT(facts_of(*six.design).meet_points, facts_of(coarse).meet_points);
}

// A design made here, at the finest precision, is written with the places
// that keep its facts.
TEST(GemcadWriteBack, ADesignMadeHereKeepsItsFacts) {
  for (const domain::Design& design :
       {test_support::brilliant_design(), test_support::brilliant_design(41.2, 33.7)}) {
    const StoneFacts was = facts_of(design);
    ASSERT_GT(was.meet_points, 0U);
    const domain::Design again = written_back(design);
    const StoneFacts is = facts_of(again);
    EXPECT_LE(is.precision, 1e-10);
    expect_same_stone(was, is, design.name);
  }
}

// Every distance of a design times `factor`: the same stone, larger.
domain::Design enlarged(domain::Design design, double factor) {
  for (domain::Tier& tier : design.tiers) tier.generator.offset *= factor;
  return design;
}

// A stone too large for GemCad's starting block is written at a scale below
// 1, which gives its distances more decimals than the design wrote them
// with. It reads back at the design's precision and as the same stone.
TEST(GemcadWriteBack, AStoneWrittenAtAScaleKeepsItsPrecisionAndStone) {
  // Distances to four places carry the precision of 1e-4; the angles are
  // written finer. No distance keeps four decimals once scaled.
  const importing::DesignImportOutcome large_file = import_text(
      "GemCad 5.0\n"
      "g 96 0.0\n"
      "y 8 y\n"
      "a -41.0000 1.1153 96 12 24 36 48 60 72 84\n"
      "a -64.0000 1.5301 6 18 30 42 54 66 78 90\n"
      "a 90.0000 1.7003 3 9 15 21 27 33 39 45 51 57 63 69 75 81 87 93\n"
      "a 35.0000 1.0031 96 12 24 36 48 60 72 84\n"
      "a 0.0000 0.5613 96\n",
      "large");
  // Four pavilion mains miss the culet by a little under a thousandth: one
  // meet point at the file's precision, several at a finer one.
  const importing::DesignImportOutcome culet_file = import_text(
      "GemCad 5.0\n"
      "g 96 0.0\n"
      "y 4 y\n"
      "a -41.0000 1.2466 96 n P1 24 48 72\n"
      "a -41.0000 1.2475 12 n P2 36 60 84\n"
      "a -42.3000 1.2787 6 18 30 42 54 66 78 90\n"
      "a 90.0000 1.9003 3 9 15 21 27 33 39 45 51 57 63 69 75 81 87 93\n"
      "a 35.0000 1.1210 96 12 24 36 48 60 72 84\n"
      "a 0.0000 0.6270 96 n T\n",
      "culet");
  ASSERT_TRUE(large_file.design);
  ASSERT_TRUE(culet_file.design);
  ASSERT_DOUBLE_EQ(large_file.design->precision, 1e-4);
  ASSERT_DOUBLE_EQ(culet_file.design->precision, 1e-4);

  struct Case {
    std::string name;
    domain::Design design;
  };
  const std::vector<Case> cases{
      {"a file at four places, too large", *large_file.design},
      {"a culet that misses, too large", *culet_file.design},
      {"the large file's design at 2.3 times its size", enlarged(*large_file.design, 2.3)},
      {"a brilliant made here, 1.7 times its size", enlarged(test_support::brilliant_design(), 1.7)},
      {"a brilliant made here, 2.9 times its size",
       enlarged(test_support::brilliant_design(41.2, 33.7), 2.9)},
  };
  for (const Case& c : cases) {
    const plan::CutPlan plan = assemble_cut_plan(c.design, PlanContext{});
    ASSERT_LT(plan.written_scale, 1.0) << c.name;
    const StoneFacts was = facts_of(c.design);
    ASSERT_GT(was.meet_points, 0U) << c.name;
    const domain::Design again = written_back(c.design);
    const StoneFacts is = facts_of(again);
    if (c.design.precision > 1e-10) {
      EXPECT_EQ(is.precision, c.design.precision)
          << c.name << "\n" << compatibility::asc::write(plan).text;
    } else {
      // Made here at the finest precision: as fine as twelve digits hold,
      // as when it is written unscaled.
      EXPECT_LE(is.precision, 1e-10) << c.name;
    }
    expect_same_stone(was, is, c.name, std::max(1e-9, 10.0 * c.design.precision));
  }
}

}  // namespace
}  // namespace orvel::application
