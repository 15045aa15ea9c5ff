// The GemCad ASCII writer: the bytes for a hand-built plan, the account of
// what the file cannot carry, the view of what GemCad will show, and a
// written file read back as the same stone.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "plan/plan_builder.hpp"
#include "compatibility/asc/asc.hpp"
#include "compatibility/asc/asc_fixtures.hpp"
#include "geometry/geometry.hpp"

namespace orvel::compatibility::asc {
namespace {

using domain::FacetSide;
using plan::fixture::plan_of;
using plan::fixture::step;

double deg(double degrees) { return degrees * std::numbers::pi / 180.0; }

plan::CutPlan golden_plan() {
  plan::CutPlan plan = plan_of({step(1, "Pavilion mains", FacetSide::pavilion)
                                    .angle(deg(41.5))
                                    .offset(1.25)
                                    .at({3, 15, 27})
                                    .instruction("Cut first"),
                                step(2, "Culet", FacetSide::culet).angle(0).offset(0.2).at({96}),
                                step(3, "Table", FacetSide::table).angle(0).offset(0.5).at({96}),
                                step(4, "Crown mains", FacetSide::crown)
                                    .angle(deg(40))
                                    .offset(1.1)
                                    .at(6, 0.0, "K1")
                                    .at(18, 0.0, "K 2")
                                    .at(30),
                                step(5, "Ghost", FacetSide::crown).angle(deg(30)).offset(1.0)});
  plan.steps[0].continuation_instructions = {"then polish"};
  plan.radial_fold = 8;
  plan.bilateral_mirror = true;
  plan.designed_refractive_index = 1.54;
  plan.headings = {"H1", "H2", "H3", "H4", "H5"};
  plan.continuation_instructions = {"Start"};
  plan.footnotes = {"Foot"};
  return plan;
}

// Written out by hand from the format: signed angles and distances by side,
// names only where the plan gives them, the fifth heading and the step
// without facets left out. The plan is at the finest precision, so every
// number with a fraction is written to twelve digits (which the reader takes
// for no coarser places); whole numbers stay whole.
constexpr std::string_view golden_text =
    "GemCad 5.0\n"
    "g 96 0.0\n"
    "y 8 y\n"
    "I 1.54\n"
    "H H1\n"
    "H H2\n"
    "H H3\n"
    "H H4\n"
    "G Start\n"
    "a -41.5000000000 1.25000000000 3 n Pavilionmains 15 27 G Cut first\n"
    "G then polish\n"
    "a 0 -0.200000000000 96 n Culet96\n"
    "a 0 0.500000000000 96 n Table96\n"
    "a 40 1.10000000000 6 n K1 18 n K2 30\n"
    "F Foot\n";

TEST(AscWriter, GoldenFileAndAccount) {
  const WriteOutcome outcome = write(golden_plan());
  EXPECT_EQ(outcome.text, golden_text);
  EXPECT_EQ(outcome.changed_names,
            (std::vector<std::string>{"Pavilion mains as Pavilionmains", "K 2 as K2"}));
  EXPECT_TRUE(outcome.unwritten_names.empty());
  EXPECT_EQ(outcome.left_out, (std::vector<std::string>{
                                  "the heading \"H5\" (GemCad prints four headings)",
                                  "the step \"Ghost\" (a tier without facets cannot be read)"}));
  EXPECT_TRUE(outcome.not_ascii.empty());
  EXPECT_TRUE(outcome.changed_texts.empty());
  EXPECT_EQ(outcome.view.long_names, std::vector<std::string>{"Pavilionmains"});
  EXPECT_FALSE(outcome.view.scale.has_value());
  EXPECT_EQ(outcome.view.block, 1.13);
  EXPECT_EQ(outcome.view.line_width, 511U);
  // The written file reads back.
  EXPECT_EQ(parse(fixture::bytes_of(outcome.text), ParseLimits{}).status, 0);
}

TEST(AscWriter, AngleRoundingAndHeadingsLeftOut) {
  plan::CutPlan plan = plan_of({step(1, "A", FacetSide::crown).angle(deg(41.49999999999)).at({96}),
                                step(2, "B", FacetSide::pavilion).angle(-1e-13).at({48})});
  plan.headings = {"1", "2", "3", "4", "5", "6"};
  const WriteOutcome outcome = write(plan);
  EXPECT_NE(outcome.text.find("a 41.5000000000 1 96 n A96\n"), std::string::npos) << outcome.text;
  // Rounded to ten places the pavilion's angle would be 0, read back as a
  // table: it is written exactly instead, and reads back on its side.
  EXPECT_NE(outcome.text.find("a -5.729577951308232e-12 1 48 n B48\n"), std::string::npos)
      << outcome.text;
  EXPECT_TRUE(outcome.changed_tiers.empty());
  EXPECT_EQ(outcome.left_out,
            std::vector<std::string>{"the headings \"5\", \"6\" (GemCad prints four headings)"});
}

// A line break in a free text would end the record and start another; it is
// written as a blank and the account says which texts changed.
TEST(AscWriterMends, ControlCharactersCannotInjectRecords) {
  plan::CutPlan plan = plan_of({step(1, "Main", FacetSide::crown)
                                    .angle(deg(40))
                                    .at(96, 0.0, "bad\nname")
                                    .instruction("polish\ra 10 1 5")});
  plan.headings = {"Title\ng 120 0.0"};
  plan.footnotes = {"note\x1b[0m"};
  plan.continuation_instructions = {"x\ny 3 n"};
  const WriteOutcome outcome = write(plan);
  EXPECT_EQ(outcome.text,
            "GemCad 5.0\ng 96 0.0\ny 1 n\nH Title g 120 0.0\nG x y 3 n\n"
            "a 40 1 96 G polish a 10 1 5\nF note [0m\n");
  EXPECT_EQ(outcome.unwritten_names, std::vector<std::string>{"bad\nname"});
  EXPECT_EQ(outcome.changed_texts, (std::vector<std::string>{"Title\ng 120 0.0", "x\ny 3 n",
                                                             "polish\ra 10 1 5", "note\x1b[0m"}));
  const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.ir->gear, 96U);
  EXPECT_EQ(read.ir->tiers.size(), 1U);
  EXPECT_EQ(read.ir->headings.size(), 1U);
}

// The provenance account in the footnotes GemCad leaves free, and what is
// left out of it.
TEST(AscWriter, ProvenanceLeftOut) {
  plan::CutPlan full = plan_of({step(1, "T", FacetSide::table).angle(0).at({96})});
  full.source_title = "Src";
  full.imported = true;
  full.change_words = "changed";
  full.written_clauses = {"c1", "c2"};
  full.footnotes = {"f1", "f2", "f3", "f4"};
  const WriteOutcome busy = write(full);
  EXPECT_EQ(busy.left_out,
            std::vector<std::string>{
                "the change from Src, \"c1; c2\" (the file's four footnotes are in use)"});

  plan::CutPlan crowded = full;
  crowded.footnotes.clear();
  crowded.written_clauses.clear();
  for (int i = 0; i < 12; ++i) {
    crowded.written_clauses.push_back("clause " + std::to_string(i) + " " + std::string(60, 'w'));
  }
  const WriteOutcome some = write(crowded);
  ASSERT_EQ(some.left_out.size(), 1U);
  EXPECT_TRUE(some.left_out[0].starts_with("the earlier part of the change from Src, \"clause 0 "))
      << some.left_out[0];
  EXPECT_TRUE(some.left_out[0].ends_with("\" (GemCad prints four footnotes)")) << some.left_out[0];
  std::size_t footnote_lines = 0;
  for (std::size_t at = some.text.find("\nF "); at != std::string::npos;
       at = some.text.find("\nF ", at + 1)) {
    ++footnote_lines;
  }
  EXPECT_GE(footnote_lines, 1U);
  EXPECT_LE(footnote_lines, 4U);

  // One footnote place left and a clause too long for it: the account only
  // says that there was a change, so every clause is left out although a
  // provenance line was written.
  plan::CutPlan cramped = full;
  cramped.footnotes = {"f1", "f2", "f3"};
  cramped.written_clauses = {"clause " + std::string(100, 'w')};
  const WriteOutcome bare = write(cramped);
  ASSERT_FALSE(cramped.written_account().lines.empty());
  EXPECT_EQ(bare.left_out,
            std::vector<std::string>{"the change from Src, \"clause " + std::string(100, 'w') +
                                     "\" (GemCad prints four footnotes)"});
}

TEST(AscWriter, NotAsciiTexts) {
  plan::CutPlan plan = plan_of({step(1, "Étoile", FacetSide::crown).angle(deg(30)).at({96})});
  plan.headings = {"Café"};
  const WriteOutcome outcome = write(plan);
  EXPECT_EQ(outcome.not_ascii, (std::vector<std::string>{"Café", "Étoile96"}));

  // The provenance lines are not listed themselves: the source title and the
  // clauses they carry are.
  plan::CutPlan changed = plan_of({step(1, "T", FacetSide::table).at({96})});
  changed.source_title = "Müller";
  changed.imported = true;
  changed.change_words = "changed";
  changed.written_clauses = {"recut the crown", "réduit"};
  const WriteOutcome account = write(changed);
  ASSERT_NE(account.text.find("Müller"), std::string::npos) << account.text;
  EXPECT_EQ(account.not_ascii, (std::vector<std::string>{"Müller", "réduit"}));
}

TEST(AscWriter, ScaleJoinedTiersLongLinesAndIndexPlaces) {
  plan::CutPlan plan =
      plan_of({step(1, "Crown A", FacetSide::crown).angle(deg(40.0000001)).offset(1.25).at({3}),
               step(2, "Crown B", FacetSide::crown).angle(deg(40.0000003)).offset(1.25).at({9}),
               step(3, "Star", FacetSide::crown).angle(deg(20)).offset(1.25).at(12, 0.125)});
  // Records wrap at sixteen indexes, so only a name wider than GemCad's line
  // makes a long line; it stays in its tier's record.
  plan::CutStep wide = step(4, "Wide", FacetSide::pavilion).angle(deg(42));
  for (std::uint32_t i = 1; i <= 40; ++i) {
    wide.facets.push_back({plan::fixture::place(i), "LongerName" + std::to_string(i)});
  }
  wide.facets[20].file_name = std::string(600, 'w');
  plan.steps.push_back(wide);
  plan.written_scale = 0.62;
  const WriteOutcome outcome = write(plan);
  EXPECT_NE(outcome.text.find("a 40.0000001000 0.775000000000 3 n CrownA3\n"), std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.view.scale, 0.62);
  EXPECT_EQ(outcome.view.scale_places, 2);
  EXPECT_EQ(outcome.view.joined, std::vector<std::string>{"Crown A and Crown B"});
  EXPECT_TRUE(outcome.view.index_places_exceeded);
  ASSERT_EQ(outcome.view.long_line_numbers, std::vector<std::uint64_t>{9}) << outcome.text;
  EXPECT_EQ(outcome.view.long_lines, (std::vector<plan::GemcadView::LongLine>{{"Wide", 40}}));
  EXPECT_EQ(outcome.view.long_names.size(), 40U);  // every token passes ten bytes
  // Half a notch and a quarter notch keep within two places.
  plan::CutPlan half = plan_of({step(1, "S", FacetSide::crown).at(12, 0.5)});
  EXPECT_FALSE(write(half).view.index_places_exceeded);
  plan::CutPlan quarter = plan_of({step(1, "S", FacetSide::crown).at(12, 0.25)});
  EXPECT_FALSE(write(quarter).view.index_places_exceeded);
}

// A line of exactly 511 bytes is within GemCad's width; 512 is not. A text
// wraps before a word that would pass the width, so only a word of 511 bytes
// on its continuation line makes a long line. A line that is not a tier line
// gives an empty label and no facets.
TEST(AscWriter, LineWidthBoundary) {
  plan::CutPlan plan = plan_of({step(1, "T", FacetSide::table).at({96})});
  plan.headings = {std::string(509, 'h'), std::string(511, 'h')};  // 511, then "H" and 512
  const WriteOutcome outcome = write(plan);
  EXPECT_NE(outcome.text.find("\nH\n " + std::string(511, 'h') + "\n"), std::string::npos);
  EXPECT_EQ(outcome.view.long_line_numbers, std::vector<std::uint64_t>{6});
  EXPECT_EQ(outcome.view.long_lines, (std::vector<plan::GemcadView::LongLine>{{"", 0}}));
}

// A pavilion and a crown step a ten-millionth of a degree from the table
// print their angles as "-0.000000" and "0.000000": GemCad tells them apart
// by neither, so they join.
TEST(AscWriter, NearTableStepsOfBothSidesJoin) {
  const WriteOutcome outcome =
      write(plan_of({step(1, "Low P", FacetSide::pavilion).angle(deg(1e-7)).at({3}),
                     step(2, "Low C", FacetSide::crown).angle(deg(1e-7)).at({9})}));
  EXPECT_NE(outcome.text.find("a -1e-07 1 3"), std::string::npos) << outcome.text;
  EXPECT_EQ(outcome.view.joined, std::vector<std::string>{"Low P and Low C"});
}

// How a step's label becomes a facet name, and how its change is told:
// only a single facet on a whole notch carries its index in the name.
TEST(AscWriter, LabelNamesAndTheirChanges) {
  struct Case {
    double fraction;
    const char* line;
    const char* change;
    bool long_label;
  };
  for (const Case& c : {Case{0.0, "a 30 1 12 n Crownmain12\n",
                             "Crown main as Crownmain12 (its name, then its index 12)", true},
                        Case{0.5, "a 30 1 12.5000000000 n Crownmain\n", "Crown main as Crownmain", false}}) {
    const WriteOutcome outcome =
        write(plan_of({step(1, "Crown main", FacetSide::crown).angle(deg(30)).at(12, c.fraction)}));
    EXPECT_NE(outcome.text.find(c.line), std::string::npos) << outcome.text;
    EXPECT_EQ(outcome.changed_names, std::vector<std::string>{c.change});
    // "Crownmain12" is eleven bytes although the label alone fits in ten.
    EXPECT_EQ(outcome.view.long_label_names.size(), c.long_label ? 1U : 0U);
    EXPECT_TRUE(outcome.view.long_names.empty());
  }
}

TEST(AscWriter, JoinedLabelsOfThree) {
  const WriteOutcome outcome = write(plan_of({step(1, "P1", FacetSide::pavilion).at({3}),
                                              step(2, "P2", FacetSide::pavilion).at({9}),
                                              step(3, "P3", FacetSide::pavilion).at({15})}));
  EXPECT_EQ(outcome.view.joined, std::vector<std::string>{"P1, P2 and P3"});
}

geometry::Solid solid_of_extent(double extent) {
  geometry::Solid solid;
  solid.vertices.push_back({{extent, 0.0, 0.0}, {}});
  solid.vertices.push_back({{-0.5, 0.2, 0.1}, {}});
  return solid;
}

// Worked by hand: r = 1 / extent rounded down to its shown places.
TEST(AscWriter, GemcadFit) {
  EXPECT_EQ(gemcad_fit(geometry::Solid{}), GemcadFit{});
  struct Case {
    double extent;
    double scale;
  };
  // 1 / (1 / 0.29) is 0.29 but 0.29 / 0.01 is 28.999999999999996 in doubles
  // (checked in Python): the rounding down must not lose the last place.
  // Just past the slack, 1 / 1.130000002 = 0.88495... shows as 0.88.
  for (const Case& c : {Case{1.13, 1.0}, Case{1.13 + 1e-9, 1.0}, Case{1.13 + 2e-9, 0.88},
                        Case{2.0, 0.5}, Case{3.0, 0.33}, Case{1.6, 0.62}, Case{1.0 / 0.29, 0.29}}) {
    const GemcadFit fit = gemcad_fit(solid_of_extent(c.extent));
    EXPECT_TRUE(fit.present);
    EXPECT_EQ(fit.extent, c.extent);
    EXPECT_NEAR(fit.scale, c.scale, 1e-15) << c.extent;
  }
  EXPECT_EQ(gemcad_scale_places(0.62), 2);
  EXPECT_EQ(gemcad_scale_places(0.05), 3);
  EXPECT_EQ(gemcad_scale_places(0.0), 2);
  EXPECT_EQ(gemcad_scale_places(-1.0), 2);
  EXPECT_TRUE(GemcadBlock::block_face("gemcad-block/cube/+x/face"));
  EXPECT_FALSE(GemcadBlock::block_face("asc/step0/facet0/written"));
}

// A box 3 wide and 1 high: GemCad's block of half-size 1.13 cuts all four
// sides away.
TEST(AscWriter, WhatTheStartingBlockCutsAway) {
  const plan::CutPlan plan =
      plan_of({step(1, "Girdle", FacetSide::girdle).angle(deg(90)).offset(1.5).at({96, 24, 48, 72}),
               step(2, "Table", FacetSide::table).angle(0).offset(0.5).at({96}),
               step(3, "Culet", FacetSide::culet).angle(0).offset(0.5).at({96})});
  const std::optional<geometry::Solid> stone = written_stone(plan, 1.0);
  ASSERT_TRUE(stone.has_value());
  EXPECT_NEAR(geometry::farthest_extent(*stone), 1.5, 1e-12);
  const WriteOutcome outcome = write(plan);
  ASSERT_TRUE(outcome.view.differs.has_value());
  const plan::GemcadView::Differs& differs = *outcome.view.differs;
  EXPECT_EQ(differs.written, (std::pair<std::uint64_t, std::uint64_t>{4, 2}));
  EXPECT_EQ(differs.shown, (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  EXPECT_NEAR(differs.written_lw, 1.0, 1e-12);
  EXPECT_EQ(differs.lost, std::vector<std::string>{"Girdle"});
  // At half the scale it fits and nothing differs.
  plan::CutPlan scaled = plan;
  scaled.written_scale = 0.5;
  EXPECT_FALSE(write(scaled).view.differs.has_value());
}

TEST(AscWriter, NameTokens) {
  EXPECT_EQ(name_token("Crown mains"), "Crownmains");
  EXPECT_EQ(name_token(" \t"), "");
  EXPECT_EQ(name_token("a\nb"), "");
  EXPECT_EQ(name_token("a\vb"), "");
  EXPECT_EQ(name_token("a\x01"
                       "b\x7f"),
            "ab");
  EXPECT_EQ(name_token("\x1b"), "");
  EXPECT_TRUE(name_writable("Star"));
  EXPECT_FALSE(name_writable("St ar"));
  EXPECT_FALSE(name_writable(""));
}

// What the writer writes, the reader takes: a tier of 48 indexes wraps
// onto continuation lines sixteen indexes at a time, a long instruction wraps
// between its words, and both read back whole.
TEST(AscWriterMends, WrapsRecordsOntoContinuationLines) {
  plan::CutStep girdle = step(1, "Girdle", FacetSide::girdle).angle(deg(90)).offset(1.0);
  for (std::uint32_t i = 2; i <= 96; i += 2) girdle.facets.push_back({plan::fixture::place(i), ""});
  std::string words;
  for (int i = 0; i < 200; ++i)
    words += (i == 0 ? "" : i % 7 == 0 ? "  " : " ") + std::to_string(i);
  girdle.instruction = words;
  const WriteOutcome outcome = write(plan_of({girdle}));
  EXPECT_NE(
      outcome.text.find("\na 90 1 2 n Girdle 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32\n 34 "),
      std::string::npos)
      << outcome.text;
  EXPECT_TRUE(outcome.view.long_line_numbers.empty());
  EXPECT_TRUE(outcome.changed_texts.empty());
  const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
  ASSERT_EQ(read.status, 0) << outcome.text;
  ASSERT_EQ(read.ir->tiers.size(), 1U);
  EXPECT_EQ(read.ir->tiers[0].listing.size(), 48U);
  EXPECT_EQ(read.ir->tiers[0].instruction, words);
}

// A double blank never becomes a place to wrap: the reader joins a
// continuation line with one blank. The double blank is moved across every
// place a line may end.
TEST(AscWriterMends, ADoubleBlankAtALineWrapReadsBackWhole) {
  // GemCad's lines are 511 bytes wide: the double blank comes after about 500.
  std::string before;
  std::string after;
  for (int i = 0; i < 250; ++i) before += " a";
  for (int i = 0; i < 100; ++i) after += " b";
  for (std::size_t lead = 1; lead <= 120; ++lead) {
    const std::string text = std::string(lead, 'x') + before + " " + after;
    plan::CutPlan plan = plan_of({step(1, "T", FacetSide::table).at(96)});
    plan.footnotes = {text};
    const WriteOutcome outcome = write(plan);
    EXPECT_TRUE(outcome.changed_texts.empty()) << lead;
    const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
    ASSERT_EQ(read.status, 0) << lead;
    ASSERT_EQ(read.ir->footnotes.size(), 1U) << lead;
    EXPECT_EQ(read.ir->footnotes[0], text) << lead << "\n" << outcome.text;
  }
}

// The reader trims every text: one with blanks at either end comes back
// otherwise, and the writer says so.
TEST(AscWriterMends, TextsTheReaderWouldTrimAreListedAsChanged) {
  plan::CutPlan plan = plan_of({step(1, "T", FacetSide::table).at(96)});
  plan.headings = {" leading", "trailing ", "  both  ", "kept as it is"};
  const WriteOutcome outcome = write(plan);
  EXPECT_EQ(outcome.changed_texts,
            (std::vector<std::string>{" leading", "trailing ", "  both  "}));
}

// A tier of 300 named facets once made one line of more than 4096 bytes,
// which the reader refuses; wrapped, every line is within GemCad's width and
// the file reads back with every index and name.
TEST(AscWriterMends, ATierOfVeryManyIndexesReadsBack) {
  plan::CutStep many = step(1, "Many", FacetSide::crown).angle(deg(30)).offset(1.0);
  for (std::uint32_t i = 1; i <= 300; ++i) {
    many.facets.push_back({plan::fixture::place(i, 0.0, 360), "Facet" + std::to_string(i)});
  }
  const WriteOutcome outcome = write(plan_of({many}, 360));
  EXPECT_TRUE(outcome.view.long_line_numbers.empty());
  const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.ir->tiers.size(), 1U);
  ASSERT_EQ(read.ir->tiers[0].listing.size(), 300U);
  EXPECT_EQ(read.ir->tiers[0].listing[299].index, 300U);
  EXPECT_EQ(read.ir->tiers[0].index_names[299], "Facet300");
}

// Texts past the reader's limits: a heading of 1025 characters is cut to
// 1024 and listed; a word of 1024 four-byte characters is longer than a line
// may be, and splitting it would add a blank past the limit, so it is cut to
// 1023; a name token is cut likewise. The file always reads.
TEST(AscWriterMends, TextsPastTheReadersLimitsAreCutAndListed) {
  const std::string long_heading(1025, 'x');
  std::string wide_word;
  for (int i = 0; i < 1024; ++i) wide_word += "\xF0\x9F\x92\x8E";  // a gem stone emoji
  plan::CutPlan plan =
      plan_of({step(1, "T", FacetSide::table).at(96, 0.0, std::string(1100, 'n'))});
  plan.headings = {long_heading, wide_word};
  const WriteOutcome outcome = write(plan);
  // The word is cut to 1023 characters: 4092 bytes fit on one line.
  EXPECT_TRUE(outcome.changed_texts.empty());
  EXPECT_TRUE(outcome.cut_texts == (std::vector<std::string>{long_heading, wide_word}));
  EXPECT_EQ(outcome.changed_names,
            std::vector<std::string>{std::string(1100, 'n') + " as " + std::string(1024, 'n')});
  const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
  ASSERT_EQ(read.status, 0) << read.diagnostics.size();
  EXPECT_EQ(read.ir->headings.at(0), std::string(1024, 'x'));
  EXPECT_TRUE(read.ir->headings.at(1) == wide_word.substr(0, 4092));
  EXPECT_EQ(read.ir->tiers.at(0).index_names, std::vector<std::string>{std::string(1024, 'n')});
}

// A plan with more tiers than the reader takes: the steps past the 256th are
// left out and named, and the file reads.
TEST(AscWriterMends, TiersPastTheReadersCountAreLeftOut) {
  std::vector<plan::CutStep> steps;
  for (std::uint64_t i = 1; i <= 258; ++i) {
    steps.push_back(step(i, "S" + std::to_string(i), FacetSide::crown)
                        .angle(deg(10.0 + static_cast<double>(i) / 10.0))
                        .at({96}));
  }
  const WriteOutcome outcome = write(plan_of(steps));
  EXPECT_EQ(outcome.left_out,
            std::vector<std::string>{"the steps \"S257\", \"S258\" (a GemCad file is read with at "
                                     "most 256 tiers and 4096 indexes)"});
  const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.ir->tiers.size(), 256U);
}

// The side GemCad reads from the signs of a written angle and distance:
// steps that the rounded angle would move to another side are written with
// their exact angle; steps no written form can keep are listed.
TEST(AscWriterMends, EveryTierReadsBackOnItsSideOrIsListed) {
  struct Case {
    FacetSide side;
    double radians;
    double offset;
    FacetSide read_side;
    std::string change;  // empty when the step reads back as it is
  };
  const double hair_under_right = 1.57079632679385;
  const std::vector<Case> cases{
      {FacetSide::pavilion, deg(1e-11), 1.0, FacetSide::pavilion, ""},
      {FacetSide::crown, hair_under_right, 1.0, FacetSide::crown, ""},
      {FacetSide::girdle, hair_under_right, 1.0, FacetSide::girdle, ""},
      {FacetSide::table, deg(1e-11), 1.0, FacetSide::table, ""},
      {FacetSide::crown, deg(89.99999999999), 1.0, FacetSide::crown, ""},
      {FacetSide::girdle, std::numbers::pi / 2, 1.0, FacetSide::girdle, ""},
      {FacetSide::culet, 0.0, 0.3, FacetSide::culet, ""},
      {FacetSide::crown, deg(30), -0.5, FacetSide::crown, "S: depth -0.5 reads back as 0.5"},
      {FacetSide::culet, 0.0, 0.0, FacetSide::table, "S: reads back as a table tier"},
      {FacetSide::crown, 0.0, 1.0, FacetSide::table, "S: reads back as a table tier"},
      {FacetSide::girdle, deg(89), 1.0, FacetSide::crown, "S: reads back as a crown tier"},
      {FacetSide::table, deg(5), 1.0, FacetSide::crown, "S: reads back as a crown tier"},
      {FacetSide::pavilion, 0.0, 1.0, FacetSide::table, "S: reads back as a table tier"},
      // Upright at either sign is a girdle.
      {FacetSide::pavilion, std::numbers::pi / 2, 1.0, FacetSide::girdle,
       "S: reads back as a girdle tier"},
  };
  for (const Case& c : cases) {
    const WriteOutcome outcome =
        write(plan_of({step(1, "S", c.side).angle(c.radians).offset(c.offset).at({12})}));
    const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
    ASSERT_EQ(read.status, 0) << outcome.text;
    const ParsedTier& tier = read.ir->tiers.at(0);
    EXPECT_EQ(tier.side, domain::side_name(c.read_side)) << outcome.text;
    EXPECT_EQ(outcome.changed_tiers,
              c.change.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.change})
        << outcome.text;
    if (c.change.empty()) {
      // Within the written places: ten decimals of a degree, or a
      // billionth of a degree where a girdle or table is snapped to its own.
      EXPECT_NEAR(deg(std::fabs(tier.angle_degrees)), c.radians, deg(1e-9)) << outcome.text;
      EXPECT_EQ(std::fabs(tier.distance), std::fabs(c.offset));
    }
  }
}

// A place half-way between notches reads back on the lower notch. A facet
// listed on the upper one reads back elsewhere, and the account says so.
// Two facets of a tier that the reader finds on one notch are listed apart
// again, as a stretched tier lists them: on the 90 gear, one facet listed as
// 23 less half a notch and one a hair short of that, as 22 and nearly half,
// read back as they are.
TEST(AscWriterMends, AnIndexThatReadsBackOnAnotherNotchIsNamed) {
  const WriteOutcome alone = write(plan_of(
      {step(1, "Girdle", FacetSide::girdle).gear(90).angle(std::numbers::pi / 2).at(23, -0.5)}, 90));
  EXPECT_EQ(alone.changed_tiers, std::vector<std::string>{"Girdle: index 22.5000000000 reads back on notch 22"});

  const WriteOutcome twice = write(plan_of(
      {step(1, "Girdle", FacetSide::girdle).gear(90).angle(std::numbers::pi / 2).at(23, -0.5).at(
          22, 0.4999999857)},
      90));
  EXPECT_NE(twice.text.find("a 90 1 22.5000000000 n Girdle 22.4999999857\n"), std::string::npos)
      << twice.text;
  EXPECT_TRUE(twice.changed_tiers.empty()) << twice.text;
  EXPECT_TRUE(twice.split_tiers.empty()) << twice.text;

  // Listed as the reader lists them, nothing is named.
  const WriteOutcome lower = write(plan_of(
      {step(1, "Girdle", FacetSide::girdle).gear(90).angle(std::numbers::pi / 2).at(22, 0.5).at(
          67, 0.5).at(90, -0.25).at(45, 0.4999999)},
      90));
  EXPECT_TRUE(lower.changed_tiers.empty()) << lower.text;
}

// Three facets about two notches, listed 46.6, 47.4 and 47.6: read back,
// the first two share notch 47 and the third takes 48, the only neighbour
// left, so the tier comes back as two tiers. The account names the step
// the file cannot carry; the other steps are whole.
TEST(AscWriterMends, AStepThatReadsBackAsMoreTiersIsNamed) {
  const WriteOutcome crowded = write(plan_of(
      {step(1, "Mains", FacetSide::pavilion).angle(0.7).at(46, 0.6).at(47, 0.4).at(48, -0.4),
       step(2, "Table", FacetSide::table).angle(0.0).at({96})}));
  EXPECT_EQ(crowded.split_tiers, std::vector<std::string>{"Mains"}) << crowded.text;
  const ParseOutcome read = parse(fixture::bytes_of(crowded.text), ParseLimits{});
  ASSERT_TRUE(read.ir) << crowded.text;
  EXPECT_EQ(read.ir->tiers.size(), 3U) << crowded.text;

  const WriteOutcome apart = write(plan_of(
      {step(1, "Mains", FacetSide::pavilion).angle(0.7).at(46, 0.6).at(48, -0.4),
       step(2, "Table", FacetSide::table).angle(0.0).at({96})}));
  EXPECT_TRUE(apart.split_tiers.empty()) << apart.text;
}

// The reader takes a design's precision from the fewest decimals written;
// the writer adds the zeros that give the plan's precision back: to every
// number of the kind that carries it (whole ones too), and to every number
// with a fraction of the other kinds, enough for no coarser places.
TEST(AscWriterMends, NumbersKeepTheDesignsPrecision) {
  constexpr double degree = 0.017453292519943295;
  const double notch = 2.0 * std::numbers::pi / 96.0;
  struct Case {
    std::string name;
    double precision;
    double fraction;  // of the crown's index
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {"angles to two places, all whole degrees", 0.01 * degree, 0.0,
       {"a -64.00 1 96 n P96\n", "a 42.35 0.8765 24 n C24\n", "a 0.00 0.6000 96 n T96\n"}},
      {"distances to six places", 1e-6, 0.0,
       {"a -64 1.000000 96 n P96\n", "a 42.35000 0.876500 24 n C24\n",
        "a 0 0.600000 96 n T96\n"}},
      {"indexes to two places", 0.01 * notch, 0.5,
       {"a -64 1 96 n P96\n", "a 42.35 0.8765 24.50 n C\n", "a 0 0.6000 96 n T96\n"}},
      {"whole indexes to one place", 0.1 * notch, 0.0,
       {"a -64 1 96.0 n P96\n", "a 42.35 0.8765 24.0 n C24\n", "a 0 0.600 96.0 n T96\n"}},
  };
  for (const Case& c : cases) {
    plan::CutPlan plan =
        plan_of({step(1, "P", FacetSide::pavilion).angle(deg(64)).offset(1.0).at({96}),
                 step(2, "C", FacetSide::crown).angle(deg(42.35)).offset(0.8765).at(24, c.fraction),
                 step(3, "T", FacetSide::table).angle(0).offset(0.6).at({96})});
    plan.precision = c.precision;
    const WriteOutcome outcome = write(plan);
    for (const std::string& line : c.lines) {
      EXPECT_NE(outcome.text.find(line), std::string::npos) << c.name << "\n" << outcome.text;
    }
    const ParseOutcome read = parse(fixture::bytes_of(outcome.text), ParseLimits{});
    ASSERT_TRUE(read.ir) << c.name;
    EXPECT_DOUBLE_EQ(written_precision(read.ir->places, 96), c.precision) << c.name;
  }
}

// A distance scaled to fit the starting block is written at the design's
// precision, rounded to the nearest place: kept whole, the file would read
// back finer than the design; cut short, it would lie up to a whole place off.
TEST(AscWriterMends, ScaledDistancesAreRoundedToTheDesignsPrecision) {
  struct Case {
    double precision;
    double scale;
    double offset;
    const char* line;  // exact: 0.62 x 1.2467 = 0.772954, 0.8 x 1.1111 = 0.88888 ...
  };
  for (const Case& c : {Case{1e-4, 0.62, 1.2467, "a 40 0.7730 96 n C96\n"},
                        Case{1e-3, 0.8, 1.1111, "a 40 0.889 96 n C96\n"},
                        Case{1e-3, 0.8, 1.2341, "a 40 0.987 96 n C96\n"},
                        Case{1e-2, 0.3, 1.2467, "a 40 0.37 96 n C96\n"}}) {
    plan::CutPlan plan =
        plan_of({step(1, "C", FacetSide::crown).angle(deg(40)).offset(c.offset).at({96})});
    plan.precision = c.precision;
    plan.written_scale = c.scale;
    const WriteOutcome outcome = write(plan);
    EXPECT_NE(outcome.text.find(c.line), std::string::npos)
        << c.precision << " at " << c.scale << "\n" << outcome.text;
  }
}

// Two tiers a tenth of a place apart at the fit scale are written with the
// same figures, so GemCad opens them as one tier: they are named as joined.
TEST(AscWriterMends, TiersThatRoundToOneDistanceAreJoined) {
  plan::CutPlan plan =
      plan_of({step(1, "Crown A", FacetSide::crown).angle(deg(40)).offset(1.2466).at({3}),
               step(2, "Crown B", FacetSide::crown).angle(deg(40)).offset(1.2467).at({9})});
  plan.precision = 1e-4;
  plan.written_scale = 0.3;
  const WriteOutcome outcome = write(plan);
  EXPECT_NE(outcome.text.find("a 40 0.3740 3 n CrownA3\n"), std::string::npos) << outcome.text;
  EXPECT_NE(outcome.text.find("a 40 0.3740 9 n CrownB9\n"), std::string::npos) << outcome.text;
  EXPECT_EQ(outcome.view.joined, std::vector<std::string>{"Crown A and Crown B"});
}

// The places each kind needs for a precision, and whether the kind carries it.
TEST(AscWriterMends, KeptPlacesAreTheInverseOfTheWrittenPrecision) {
  constexpr double degree = 0.017453292519943295;
  const double notch = 2.0 * std::numbers::pi / 96.0;
  using Kind = KeptPlaces::Kind;
  struct Case {
    double precision;
    Kind angle;
    Kind distance;
    Kind index;
  };
  for (const Case& c : {Case{0.01 * degree, {2, true}, {4, false}, {3, false}},
                        Case{1e-4, {3, false}, {4, true}, {3, false}},
                        Case{0.5 * notch, {0, false}, {2, false}, {1, false}},
                        Case{0.1 * notch, {1, false}, {3, false}, {1, true}},
                        Case{1e-12, {11, false}, {12, true}, {11, false}},
                        Case{0.5, {0, false}, {1, false}, {0, false}}}) {
    const KeptPlaces kept = kept_places(c.precision, 96);
    EXPECT_EQ(kept.angle, c.angle) << c.precision;
    EXPECT_EQ(kept.distance, c.distance) << c.precision;
    EXPECT_EQ(kept.index, c.index) << c.precision;
  }
  // A precision the design model would not hold counts as the finest.
  EXPECT_EQ(kept_places(std::nan(""), 96), kept_places(1e-12, 96));
  EXPECT_EQ(kept_places(0.0, 96), kept_places(1e-12, 96));
}

// Written and read again: the same tiers and the same stone.
TEST(AscWriter, RoundTripGivesTheSameStone) {
  const plan::CutPlan plan =
      plan_of({step(1, "Pavilion", FacetSide::pavilion)
                   .angle(deg(41.5))
                   .offset(1.0)
                   .at({96, 12, 24, 36, 48, 60, 72, 84}),
               step(2, "Girdle", FacetSide::girdle)
                   .angle(deg(90))
                   .offset(1.05)
                   .at({6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96}),
               step(3, "Crown", FacetSide::crown)
                   .angle(deg(35))
                   .offset(1.1)
                   .at({96, 12, 24, 36, 48, 60, 72, 84}),
               step(4, "Table", FacetSide::table).angle(0).offset(0.6).at({96})});
  const WriteOutcome written = write(plan);
  const ImportOutcome imported = import_design(
      fixture::bytes_of(written.text), ImportOptions{"trip", "", "t.asc", ""}, ParseLimits{});
  ASSERT_EQ(imported.status, 0);
  const domain::Design& design = *imported.design;
  ASSERT_EQ(design.tiers.size(), plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const plan::CutStep& original = plan.steps[i];
    // The cutting sequence keeps the file's order of tiers.
    const base::TierId id = design.cutting_sequence.entries.at(i).tier_id;
    const domain::Tier* tier = nullptr;
    for (const domain::Tier& t : design.tiers) {
      if (t.id == id) tier = &t;
    }
    ASSERT_NE(tier, nullptr);
    EXPECT_EQ(tier->side, original.side);
    EXPECT_NEAR(tier->generator.mast_angle_radians, original.mast_angle, 1e-12);
    EXPECT_EQ(tier->generator.offset, original.offset);
    ASSERT_EQ(tier->generator.listing.size(), original.facets.size());
    for (std::size_t j = 0; j < original.facets.size(); ++j) {
      EXPECT_EQ(tier->generator.listing[j].index, original.facets[j].position.index);
    }
  }
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  const std::optional<geometry::Solid> stone = written_stone(plan, 1.0);
  ASSERT_TRUE(stone.has_value());
  ASSERT_TRUE(rebuilt.reconstruction.solid.has_value());
  EXPECT_NEAR(geometry::volume(*rebuilt.reconstruction.solid), geometry::volume(*stone), 1e-9);
  EXPECT_EQ(rebuilt.reconstruction.solid->faces.size(), stone->faces.size());
}

}  // namespace
}  // namespace orvel::compatibility::asc
