// Tests of a plan's header and size section.
#include "plan/plan.hpp"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan/plan_builder.hpp"

namespace orvel::plan {
namespace {

using domain::FacetSide;
using fixture::step;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A measured stone: W 1 (along y), L 1.2, crown 0.28, pavilion 0.49, total
// height 0.8 so a girdle of 0.03 between 0.025 and 0.035 thick, a table of
// 0.55 by 0.5 and a volume of 0.3.
geometry::Dimensions measured() {
  geometry::Dimensions d;
  d.outline.x_extent = 1.2;
  d.outline.y_extent = 1.0;
  // The header derives its heights from these levels: crown 0.3 - 0.02 = 0.28, pavilion -0.01 -
  // (-0.5) = 0.49, girdle 0.02 - (-0.01) = 0.03. They add up to the full 0.8, so moving one datum
  // shifts two of the parts.
  d.top = 0.3;
  d.bottom = -0.5;
  d.crown_datum = 0.02;
  d.pavilion_datum = -0.01;
  // The thinnest and thickest values are stored separately and do not follow from the datums, so a
  // test can change one without the other.
  d.girdle_thinnest = 0.025;
  d.girdle_thickest = 0.035;
  geometry::TableExtents table;
  table.x_extent = 0.55;
  table.y_extent = 0.5;
  d.table = table;
  d.volume = 0.3;
  return d;
}

// Header of a stone that closes, with enough data for the nine header lines. The number of blank
// faces affects the wording and not the counts or ratios.
CutPlan closed_plan(std::uint64_t blank_faces) {
  CutPlan plan;
  DesignHeader& h = plan.header;
  h.designed_refractive_index = 1.54;
  h.designed_ri_range = domain::RiRange{1.5, 1.7};
  h.girdle_faces = 16;
  h.other_faces = 41;
  h.meet_points = 120;
  h.stone_symmetry = {8, true, 0.0};
  h.gear = 96;
  h.dimensions = measured();
  h.blank_faces = blank_faces;
  // Without this flag the counts are withheld, as the open stone below shows even though its
  // girdle faces are set.
  h.closes = true;
  return plan;
}

// Keys are compared apart from texts, so a failure tells whether a line is missing or out of
// order, or merely worded differently.
std::vector<std::string> keys_of(const std::vector<KeyedLine>& lines) {
  std::vector<std::string> keys;
  for (const KeyedLine& line : lines) keys.push_back(line.key);
  return keys;
}

std::vector<std::string> texts_of(const std::vector<KeyedLine>& lines) {
  std::vector<std::string> texts;
  for (const KeyedLine& line : lines) texts.push_back(line.text);
  return texts;
}

// Begins with a space and the word "lines" because it is joined straight onto the pair of gear
// lines in the expected text. The escapes are a no-break space and a true minus sign, which a
// plain space and hyphen would not match.
const std::string convention_tail =
    " lines. C to the lowest crown-girdle point, P to the highest pavilion-girdle point (GemCad's "
    "convention, not GIA's). H is the full height, and the girdle H\u00A0\u2212\u00A0C\u00A0\u2212"
    "\u00A0P.";

// An open stone loses its depths, volume and convention lines, while the facet, meetpoint and
// outline lines stay and say why they have no figures. The range has no lower limit here, which
// gives the words "up to".
TEST(HeaderLines, OpenStoneGivesSixLines) {
  CutPlan plan;
  plan.header.designed_ri_range = domain::RiRange{std::nullopt, 1.7};
  plan.header.stone_symmetry = {1, false, std::nullopt};
  plan.header.gear = 120;
  plan.header.girdle_faces = 16;  // not counted: the stone does not close
  const auto lines = header_lines(plan, '.');
  EXPECT_THAT(keys_of(lines), ElementsAre("header.ri", "header.facets", "header.meetpoints",
                                          "header.symmetry", "header.gear", "header.outline"));
  EXPECT_THAT(
      texts_of(lines),
      ElementsAre("R.I. not stated (range up to 1.70)",
                  "Facets not counted: the stone does not close",
                  "Meetpoints not counted: the stone does not close", "1-fold symmetry (none)",
                  "120 index", "The stone does not close: no dimensions, so no ratios."));
  // The first line is the one checked with a comma, as it holds the one decimal number in this
  // header.
  EXPECT_EQ(header_lines(plan, ',')[0].text, "R.I. not stated (range up to 1,70)");
}

// W is the shorter extent, 1.0, so the ratios equal the stored lengths: L/W is 1.2 / 1.0, and P/C
// is 0.49 / 0.28 = 1.75. The blank's faces stay out of the 57 facets, and the outline, depths and
// volume lines each repeat that the stone is only partly cut.
TEST(HeaderLines, ClosedStoneWithBlankFacesWithTheDecimalPoint) {
  const auto lines = header_lines(closed_plan(4), '.');
  EXPECT_THAT(keys_of(lines), ElementsAre("header.ri", "header.facets", "header.meetpoints",
                                          "header.symmetry", "header.gear", "header.outline",
                                          "header.depths", "header.volume", "header.convention"));
  EXPECT_THAT(
      texts_of(lines),
      ElementsAre(
          "Angles for R.I. = 1.540 (range 1.50\u20131.70)",
          "41 + 16 girdles = 57 facets; 4 faces of the blank still on the stone, not counted",
          "120 meetpoints", "8-fold, mirror-image symmetry", "96 index",
          "L/W 1.200 T/W 0.550 U/W 0.500 (the stone as cut so far: 4 faces of the blank remain)",
          "P/W 0.490 C/W 0.280 P/C 1.750 (P over C) H/W 0.800; girdle 3.0% of W (thinnest 2.5%, "
          "thickest 3.5%; the stone as cut so far: 4 faces of the blank remain)",
          "Vol./W\u00B3 0.300 (volume over W\u00B3: a design property, not recovery from rough; "
          "the stone as cut so far: 4 faces of the blank remain)",
          "Fractions of W, the shorter of the stone's extents along the 96\u201348 and 24\u201372" +
              convention_tail));
}

// Same plan as above. The separator changes the decimals alone; whole numbers, punctuation and the
// order of the lines stay as they were.
TEST(HeaderLines, ClosedStoneWithBlankFacesWithTheDecimalComma) {
  EXPECT_THAT(
      texts_of(header_lines(closed_plan(4), ',')),
      ElementsAre(
          "Angles for R.I. = 1,540 (range 1,50\u20131,70)",
          "41 + 16 girdles = 57 facets; 4 faces of the blank still on the stone, not counted",
          "120 meetpoints", "8-fold, mirror-image symmetry", "96 index",
          "L/W 1,200 T/W 0,550 U/W 0,500 (the stone as cut so far: 4 faces of the blank remain)",
          "P/W 0,490 C/W 0,280 P/C 1,750 (P over C) H/W 0,800; girdle 3,0% of W (thinnest 2,5%, "
          "thickest 3,5%; the stone as cut so far: 4 faces of the blank remain)",
          "Vol./W\u00B3 0,300 (volume over W\u00B3: a design property, not recovery from rough; "
          "the stone as cut so far: 4 faces of the blank remain)",
          "Fractions of W, the shorter of the stone's extents along the 96\u201348 and 24\u201372" +
              convention_tail));
}

// Positions 1, 5 and 7 are the facets, outline and volume lines in the key order checked above.
// With no blank faces the facets line also loses its semicolon and what follows it.
TEST(HeaderLines, ClosedStoneWithoutBlankHasNoAsCutWords) {
  const auto lines = header_lines(closed_plan(0), '.');
  EXPECT_EQ(lines[1].text, "41 + 16 girdles = 57 facets");
  EXPECT_EQ(lines[5].text, "L/W 1.200 T/W 0.550 U/W 0.500");
  EXPECT_EQ(lines[7].text,
            "Vol./W\u00B3 0.300 (volume over W\u00B3: a design property, not recovery from rough)");
}

// Both noun and verb must agree with the number: "1 face remains" against "4 faces remain".
TEST(HeaderLines, OneBlankFaceRemains) {
  const auto lines = header_lines(closed_plan(1), '.');
  EXPECT_EQ(lines[1].text,
            "41 + 16 girdles = 57 facets; 1 face of the blank still on the stone, not counted");
  EXPECT_EQ(lines[5].text,
            "L/W 1.200 T/W 0.550 U/W 0.500 (the stone as cut so far: 1 face of the blank remains)");
}

// "Girdle" follows the number of girdle faces and "facet" follows the sum, so the two are chosen
// separately. Zero takes the plural.
TEST(HeaderLines, CountsTakeTheirSingularForOne) {
  CutPlan plan = closed_plan(0);
  plan.header.girdle_faces = 1;
  plan.header.other_faces = 0;
  plan.header.meet_points = 1;
  auto lines = header_lines(plan, '.');
  EXPECT_EQ(lines[1].text, "0 + 1 girdle = 1 facet");
  EXPECT_EQ(lines[2].text, "1 meetpoint");
  plan.header.girdle_faces = 0;
  plan.header.meet_points = 0;
  lines = header_lines(plan, '.');
  EXPECT_EQ(lines[1].text, "0 + 0 girdles = 0 facets");
  EXPECT_EQ(lines[2].text, "0 meetpoints");
}

// A range with neither limit set prints nothing, just like no range. A limit keeps a third decimal
// when it needs one, 1.544, though 1.7 is padded to 1.70.
TEST(HeaderLines, RefractiveIndexWords) {
  struct Case {
    std::optional<double> index;
    std::optional<domain::RiRange> range;
    std::string line;
  };
  const Case cases[] = {
      {1.54, std::nullopt, "Angles for R.I. = 1.540"},
      {std::nullopt, std::nullopt, "R.I. not stated"},
      {std::nullopt, domain::RiRange{1.544, std::nullopt},
       "R.I. not stated (range 1.544 and above)"},
      {1.76, domain::RiRange{}, "Angles for R.I. = 1.760"},
  };
  for (const Case& c : cases) {
    CutPlan plan;
    plan.header.designed_refractive_index = c.index;
    plan.header.designed_ri_range = c.range;
    // These plans are open stones, but the refractive index line comes first whether or not the
    // stone closes.
    EXPECT_EQ(header_lines(plan, '.')[0].text, c.line);
  }
}

// Fold 0 is worded like fold 1. The word "none" appears only when there is no mirror either, since
// one fold with a mirror is still a symmetry.
TEST(HeaderLines, SymmetryWords) {
  struct Case {
    StoneSymmetry symmetry;
    std::string line;
  };
  const Case cases[] = {
      {{0, false, std::nullopt}, "1-fold symmetry (none)"},
      {{1, false, std::nullopt}, "1-fold symmetry (none)"},
      {{1, true, 0.0}, "1-fold, mirror-image symmetry"},
      {{6, false, std::nullopt}, "6-fold radial symmetry"},
  };
  for (const Case& c : cases) {
    CutPlan plan;
    plan.header.stone_symmetry = c.symmetry;
    EXPECT_EQ(header_lines(plan, '.')[3].text, c.line);
  }
}

TEST(HeaderLines, TableAndCrownAlternatives) {
  CutPlan plan = closed_plan(0);
  plan.header.dimensions->table.reset();
  // The datum now equals the top, so P/C would divide by zero and is given in words. The girdle
  // takes up the lost crown: 0.3 - (-0.01) = 0.31, or 31.0% of W, while thinnest and thickest keep
  // their own values.
  plan.header.dimensions->crown_datum = 0.3;  // no crown: C is 0
  const auto lines = header_lines(plan, '.');
  EXPECT_EQ(lines[5].text, "L/W 1.200; no table, so no T/W or U/W");
  EXPECT_EQ(lines[6].text,
            "P/W 0.490 C/W 0.000 P/C none (C is 0) H/W 0.800; girdle 31.0% of W (thinnest 2.5%, "
            "thickest 3.5%)");
}

TEST(HeaderLines, GirdleNotes) {
  struct Case {
    std::string what;
    std::optional<double> thinnest;
    std::optional<double> thickest;
    double pavilion_datum;
    std::string girdle_words;
  };
  // The percentage comes from the datums and the bracketed note from the thicknesses. The even
  // girdle's two values differ by 1e-7, so no note is added. One missing value is enough for the
  // knife-edge words. With the pavilion datum at 0.03 the girdle is 0.02 - 0.03 = -0.01, printed
  // as -1.0%.
  const Case cases[] = {
      {"even girdle", 0.03, 0.0300001, -0.01, "; girdle 3.0% of W"},
      {"knife edge", std::nullopt, std::nullopt, -0.01,
       "; girdle 3.0% of W (no girdle faces: a knife edge)"},
      {"one of the two missing", 0.03, std::nullopt, -0.01,
       "; girdle 3.0% of W (no girdle faces: a knife edge)"},
      // Crown and pavilion meet at one line: no girdle at all, which is
      // not a girdle that dips.
      {"knife-edge stone", std::nullopt, std::nullopt, 0.02,
       "; girdle 0.0% of W (no girdle faces: a knife edge)"},
      {"dipping girdle line", 0.03, 0.04, 0.03,
       "; girdle -1.0% of W (thinnest 3.0%, thickest 4.0%; the girdle line dips more than the "
       "band is thick)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CutPlan plan = closed_plan(0);
    plan.header.dimensions->girdle_thinnest = c.thinnest;
    plan.header.dimensions->girdle_thickest = c.thickest;
    plan.header.dimensions->pavilion_datum = c.pavilion_datum;
    const std::string depths = header_lines(plan, '.')[6].text;
    // The ratios in front are cut away because P moves with the pavilion datum. If the girdle
    // words were absent, substr would throw and fail the test.
    EXPECT_EQ(depths.substr(depths.find("; girdle")), c.girdle_words);
  }
}

// The pairs are the full gear with its half, and its quarter with three quarters. On a 10 gear the
// quarters fall between notches, 2.5 and 7.5, so the separator matters here too.
TEST(WidthWords, NamesTheGearLines) {
  EXPECT_EQ(width_words(96, '.'),
            "the shorter of the stone's extents along the 96\u201348 and 24\u201372 lines");
  EXPECT_EQ(width_words(10, ','),
            "the shorter of the stone's extents along the 10\u20135 and 2,5\u20137,5 lines");
}

// The closed stone planned at a width of 8 mm.
CutPlan sized_plan(std::uint64_t blank_faces, bool with_gravity) {
  CutPlan plan = closed_plan(blank_faces);
  // The weight is worked out here, once, from the gravity passed in. The material fields set
  // further down serve the wording and do not change it.
  const auto size = size_and_weight(plan.header, domain::PlanningSize{8.0, std::nullopt},
                                    with_gravity ? std::optional<double>(2.65) : std::nullopt);
  PlannedSize planned;
  // Reading the optional without a check relies on closed_plan giving dimensions; without them
  // there would be no size to read.
  planned.size = *size;
  planned.material_name = "Quartz (rock crystal)";
  planned.gravity_citation_key = "afg-sg";
  planned.gravity_citation = "AFG table 4";
  // The middle of 2.6 and 2.7 is 2.65, the gravity used above, which is what brings out the words
  // "the middle of". Changing either limit changes that wording.
  planned.material_sg_low = 2.6;
  planned.material_sg_high = 2.7;
  plan.planned_size = planned;
  return plan;
}

// With W at 1.0 units, 8 mm makes each unit 8 mm: L is 1.2 × 8 = 9.6, C is 0.28 × 8 = 2.24 and the
// girdle is 0.03 × 8 = 0.24.
TEST(SizeAndWeight, ScalesTheRatiosToThePlanningWidth) {
  const auto size =
      size_and_weight(closed_plan(0).header, domain::PlanningSize{8.0, std::nullopt}, 2.65);
  ASSERT_TRUE(size);
  EXPECT_DOUBLE_EQ(size->length_mm, 9.6);
  EXPECT_DOUBLE_EQ(size->width_mm, 8.0);
  EXPECT_DOUBLE_EQ(size->crown_mm, 2.24);
  EXPECT_DOUBLE_EQ(size->pavilion_mm, 3.92);
  EXPECT_NEAR(size->girdle_mm, 0.24, 1e-12);
  EXPECT_NEAR(size->girdle_fraction, 0.03, 1e-12);
  EXPECT_DOUBLE_EQ(size->height_mm, 6.4);
  EXPECT_EQ(size->specific_gravity, 2.65);
  // The assertion stops the test before an empty optional is read on the line after.
  ASSERT_TRUE(size->weight_ct);
  // 0.3 × 8³ mm³ × 2.65 × 0.005 ct.
  EXPECT_NEAR(*size->weight_ct, 2.0352, 1e-12);
}

TEST(SizeAndWeight, PrefersThePlanningSizesOwnGravity) {
  const auto size = size_and_weight(closed_plan(0).header, domain::PlanningSize{8.0, 4.0}, 2.65);
  EXPECT_EQ(size->specific_gravity, 4.0);
  EXPECT_DOUBLE_EQ(*size->weight_ct, 0.3 * 512 * 0.005 * 4.0);
}

// The two gaps differ in effect. Lacking a gravity still leaves the lengths usable, but lacking
// dimensions gives no result at all, even with a gravity at hand.
TEST(SizeAndWeight, WithoutGravityHasNoWeightAndWithoutDimensionsNothing) {
  const auto size =
      size_and_weight(closed_plan(0).header, domain::PlanningSize{8.0, std::nullopt}, std::nullopt);
  ASSERT_TRUE(size);
  EXPECT_FALSE(size->specific_gravity);
  EXPECT_FALSE(size->weight_ct);
  EXPECT_FALSE(size_and_weight(DesignHeader{}, domain::PlanningSize{8.0, 2.65}, 2.65));
}

// One SG unit weighs 0.3 × 512 × 0.005 = 0.768 ct, so 2.65 gives 2.04 ct, and the ends of the
// range, 2.60 and 2.70, give 2.00 and 2.07 ct.
TEST(SizeLines, GoldenWithTheMaterialsGravity) {
  const CutPlan plan = sized_plan(4, true);
  const auto lines = size_lines(plan, '.', Medium::screen);
  EXPECT_THAT(keys_of(lines), ElementsAre("size.dimensions", "size.weight", "size.claim"));
  EXPECT_THAT(
      texts_of(lines),
      ElementsAre(
          "At W 8.00 mm: L 9.60 mm, C 2.24 mm, P 3.92 mm, girdle 0.24 mm (3.0% of W), "
          "H 6.40 mm (the stone as cut so far: 4 faces of the blank remain).",
          "Ideal weight 2.04 ct at SG 2.65, the middle of quartz's 2.60\u20132.70 (AFG table "
          "4); 2.00 ct to 2.07 ct over that range: volume in mm\u00B3 \u00D7 SG \u00D7 "
          "0.005 (GemCad's formula), no allowances (the stone as cut so far: 4 faces of the "
          "blank remain).",
          "A size to plan with, not a measured stone."));
  // With a gravity known, the report uses the same words as the screen. The comma also reaches the
  // constant in the formula, 0,005.
  EXPECT_THAT(
      texts_of(size_lines(plan, ',', Medium::report)),
      ElementsAre(
          "At W 8,00 mm: L 9,60 mm, C 2,24 mm, P 3,92 mm, girdle 0,24 mm (3,0% of W), "
          "H 6,40 mm (the stone as cut so far: 4 faces of the blank remain).",
          "Ideal weight 2,04 ct at SG 2,65, the middle of quartz's 2,60\u20132,70 (AFG table "
          "4); 2,00 ct to 2,07 ct over that range: volume in mm\u00B3 \u00D7 SG \u00D7 "
          "0,005 (GemCad's formula), no allowances (the stone as cut so far: 4 faces of the "
          "blank remain).",
          "A size to plan with, not a measured stone."));
}

TEST(SizeLines, GravityWords) {
  struct Case {
    std::string what;
    std::function<void(PlannedSize&)> change;
    std::string words;
  };
  // A gravity marked as stated drops the material and its range. Raising the upper limit to 2.8
  // moves the middle to 2.7, so 2.65 is merely "within", and the top weight becomes 0.768 × 2.8 =
  // 2.15 ct. Equal limits leave no range to weigh over. The citation key stands in when the
  // citation text is empty. "Quartz (rock crystal)" is shortened and put in lower case, while
  // "YAG" is kept.
  const Case cases[] = {
      {"stated", [](PlannedSize& p) { p.gravity_stated = true; }, " (as entered)"},
      {"within the range", [](PlannedSize& p) { p.material_sg_high = 2.8; },
       ", within quartz's 2.60\u20132.80 (AFG table 4); 2.00 ct to 2.15 ct over that range"},
      {"one usual value", [](PlannedSize& p) { p.material_sg_low = p.material_sg_high = 2.65; },
       ", quartz's usual SG (AFG table 4)"},
      {"citation key without wording",
       [](PlannedSize& p) {
         p.gravity_citation.clear();
         p.material_sg_low = p.material_sg_high = 2.65;
       },
       ", quartz's usual SG (afg-sg)"},
      {"acronym keeps its capitals",
       [](PlannedSize& p) {
         p.material_name = "YAG";
         p.material_sg_low = p.material_sg_high = 2.65;
       },
       ", YAG's usual SG (AFG table 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CutPlan plan = sized_plan(0, true);
    // The size is already computed, so the weight stays at 2.04 ct in each case and just the words
    // after the SG vary.
    c.change(*plan.planned_size);
    const std::string weight = size_lines(plan, '.', Medium::screen)[1].text;
    EXPECT_EQ(weight, "Ideal weight 2.04 ct at SG 2.65" + c.words +
                          ": volume in mm\u00B3 \u00D7 SG \u00D7 0.005 (GemCad's formula), no "
                          "allowances.");
  }
}

// The weight line is kept even with no weight to show, so the claim stays third. The screen tells
// the reader what to type, while the report, which takes no input, just states the gap.
TEST(SizeLines, WithoutGravityTheMediumChoosesTheWords) {
  const CutPlan plan = sized_plan(4, false);
  const auto screen = size_lines(plan, '.', Medium::screen);
  // Checked as an assertion because the next lines index into the vector.
  ASSERT_EQ(screen.size(), 3u);
  EXPECT_EQ(screen[1].text,
            "No weight: no SG is known; type an SG, or a material's name in Working RI.");
  EXPECT_EQ(size_lines(plan, '.', Medium::report)[1].text, "No weight: no SG given.");
  EXPECT_EQ(screen[2].text, "A size to plan with, not a measured stone.");
}

// The stone has dimensions here, but sizes in millimetres need a planned size as well.
TEST(SizeLines, EmptyWithoutAPlannedSize) {
  EXPECT_THAT(size_lines(closed_plan(0), '.', Medium::report), IsEmpty());
}

TEST(PrintedIndexes, PadsToTheDigitsOfTheGear) {
  struct Case {
    std::uint32_t gear;
    std::vector<std::pair<std::uint32_t, double>> places;
    char separator;
    std::string printed;
  };
  // The whole part is padded to the width of the gear number, two digits for 96 and three for 120,
  // and a fraction follows it unpadded: 3.5 becomes 03.5. On gear 0 the index is left out and just
  // the fraction is printed. The hyphen between places does not depend on the separator.
  const Case cases[] = {
      {96, {{3, 0}, {27, 0}, {51, 0}, {75, 0}}, '.', "03-27-51-75"},
      {96, {{3, 0.5}, {96, 0}}, '.', "03.5-96"},
      {96, {{3, 0.5}}, ',', "03,5"},
      {120, {{7, 0}, {100, 0}}, '.', "007-100"},
      {1, {{1, 0}}, '.', "1"},
      {0, {{5, 0.25}}, '.', "0.25"},
      {96, {}, '.', ""},
  };
  for (const Case& c : cases) {
    auto builder = step(1, "P1", FacetSide::pavilion).gear(c.gear);
    for (const auto& [index, fraction] : c.places) builder.at(index, fraction);
    EXPECT_EQ(printed_indexes(builder.build(), c.separator), c.printed);
  }
}

// The plan has no steps of its own: the old label and depth come from the recut step, and the plan
// supplies the planned size. The change is 1.0 - 0.95 = 0.05 units, or 0.40 mm at 8 mm per unit.
TEST(RecutWords, OnlyForARecutStep) {
  CutPlan plan = sized_plan(0, true);
  const CutStep recut =
      step(2, "P2", FacetSide::pavilion).offset(0.95).at({3, 27}).at(51, 0.5).recut(1, "P1", 1.0);
  EXPECT_EQ(
      recut_words(plan, recut, '.'),
      "P1 \u00B7 3, 27, 51.5 deeper (1.0000 \u2192 0.9500 design units; 0.40 mm at W 8.00 mm)");
  // With a decimal comma the list switches to semicolons, otherwise 51,5 could be read as two
  // indexes.
  EXPECT_EQ(
      recut_words(plan, recut, ','),
      "P1 \u00B7 3; 27; 51,5 deeper (1,0000 \u2192 0,9500 design units; 0,40 mm at W 8,00 mm)");
  EXPECT_EQ(recut_words(plan, step(1, "P1", FacetSide::pavilion).at({3}), '.'), "");
  CutStep built = step(3, "P3", FacetSide::pavilion).at({3});
  // A step built through meets is not a recut either, so another kind of step must also give empty
  // text and not just a plain one.
  built.kind = BuiltThrough{{}, {"the meet"}};
  EXPECT_EQ(recut_words(plan, built, '.'), "");
}

TEST(DepthWords, MarksRoundedDepthsAndAddsMillimetresOnlyWithAPlannedSize) {
  const CutPlan sized = sized_plan(0, true);
  EXPECT_EQ(depth_words(sized, 1.23456, 1.2, '.'),
            "\u2248 1.2346 \u2192 1.2000 design units; 0.28 mm at W 8.00 mm");
  EXPECT_EQ(depth_words(closed_plan(0), 1.0, 0.95, '.'), "1.0000 \u2192 0.9500 design units");
  // Cut shallower than before: the distance between the depths is still a
  // length, never negative.
  EXPECT_EQ(depth_words(sized, 1.2, 1.23456, '.'),
            "1.2000 \u2192 \u2248 1.2346 design units; 0.28 mm at W 8.00 mm");
  // A planned size alone is not enough. The millimetres also need the stone's width, so without
  // dimensions that part is dropped and the depths remain.
  CutPlan no_dimensions = sized;
  no_dimensions.header.dimensions.reset();
  EXPECT_EQ(depth_words(no_dimensions, 1.0, 0.95, ','), "1,0000 \u2192 0,9500 design units");
}

// Half a unit on a stone one unit wide, planned at 8 mm, is 0.5 × 8 / 1.0 = 4 mm.
TEST(Millimetres, AtThePlanningWidth) {
  const CutPlan sized = sized_plan(0, true);
  ASSERT_TRUE(millimetres(sized, 0.5));
  EXPECT_DOUBLE_EQ(*millimetres(sized, 0.5), 4.0);
  EXPECT_FALSE(millimetres(closed_plan(0), 0.5));
  CutPlan no_width = sized;
  // The shorter extent is now zero, so there is no width to divide by and the result is empty, not
  // infinite.
  no_width.header.dimensions->outline.y_extent = 0;
  EXPECT_FALSE(millimetres(no_width, 0.5));
}

// The function takes no plan, so the sentence cannot vary with the header's contents or with the
// decimal separator.
TEST(HeaderNotInFile, IsTheFixedSentence) {
  EXPECT_EQ(header_not_in_file(),
            "The header and dimensions are Korvand's; of the header, a GemCad file holds only the "
            "R.I., gear and symmetry.");
}

}  // namespace
}  // namespace orvel::plan
