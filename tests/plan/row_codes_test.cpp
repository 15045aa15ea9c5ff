// Tests of row codes, index columns and tier names.
#include "plan/plan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domain/domain.hpp"
#include "plan/plan_builder.hpp"

namespace orvel::plan {
namespace {

using domain::FacetSide;
using fixture::step;
using fixture::tier;
using ::testing::ElementsAre;

// The row codes of every step of a plan whose sides are given in order.
std::vector<std::string> codes_of(std::vector<FacetSide> sides) {
  std::vector<CutStep> steps;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    steps.push_back(step(i + 1, "s", sides[i]));
  }
  const CutPlan plan = fixture::plan_of(steps);
  std::vector<std::string> codes;
  for (const CutStep& s : plan.steps) codes.push_back(row_code(plan, s));
  return codes;
}

TEST(RowCode, CountsEachLetterThroughThePlan) {
  using S = FacetSide;
  struct Case {
    std::vector<FacetSide> sides;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {{S::pavilion, S::pavilion, S::culet, S::girdle, S::crown, S::table, S::crown},
       {"P1", "P2", "P3", "G", "C1", "C2", "C3"}},
      {{S::girdle, S::pavilion, S::girdle}, {"G1", "P1", "G2"}},
      {{S::temporary, S::crown, S::temporary}, {"B1", "C1", "B2"}},
      {{S::table, S::crown}, {"C1", "C2"}},
      {{static_cast<FacetSide>(9), S::pavilion}, {"P1", "P2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(codes_of(c.sides), c.codes);
}

TEST(RowCode, IsEmptyForATierNoStepCuts) {
  EXPECT_EQ(row_code(CutPlan{}, tier(1)), "");
  const CutPlan plan = fixture::plan_of({step(1, "P1", FacetSide::pavilion)});
  EXPECT_EQ(row_code(plan, tier(2)), "");
}

TEST(RowCode, NamesTheFirstStepOfARepeatedTier) {
  const CutPlan plan =
      fixture::plan_of({step(1, "a", FacetSide::pavilion), step(2, "b", FacetSide::pavilion),
                        step(1, "c", FacetSide::pavilion)});
  EXPECT_EQ(row_code(plan, tier(1)), "P1");
}

// Two tiers called "C" are told apart by their row codes; a unique label,
// and a tier no step cuts, get none.
TEST(SharedLabelCodes, NameOnlyTiersThatShareALabelByTheirRowCodes) {
  domain::Design design;
  const auto add = [&](std::uint64_t n, std::string name, std::string original = {}) {
    domain::Tier t;
    t.id = tier(n);
    t.name = std::move(name);
    t.original_name = std::move(original);
    design.tiers.push_back(std::move(t));
  };
  add(1, "C");
  add(2, "C");
  add(3, "P");
  add(4, "", "G");  // labelled by the file's name
  add(5, "C");      // no step cuts it
  const CutPlan plan = fixture::plan_of({step(3, "P", FacetSide::pavilion), step(1, "C", FacetSide::table),
                                         step(4, "G", FacetSide::girdle), step(2, "C", FacetSide::crown)});
  EXPECT_TRUE(labels_shared(design));
  const std::map<base::TierId, std::string> expected = {{tier(1), "C1"}, {tier(2), "C2"}};
  EXPECT_EQ(shared_label_codes(plan, design), expected);

  design.tiers[1].name = "M";
  design.tiers[4].name = "T";
  EXPECT_FALSE(labels_shared(design));
  EXPECT_TRUE(shared_label_codes(plan, design).empty());
  design.tiers[4].name = "G";  // the same label as tier 4's file name
  EXPECT_TRUE(labels_shared(design));
  EXPECT_EQ(shared_label_codes(plan, design), (std::map<base::TierId, std::string>{{tier(4), "G"}}));
}

TEST(ProvenanceOpening, FirstRuleThatApplies) {
  struct Case {
    bool created;
    bool adapted;
    std::string source;
    bool plain_copy;
    std::string opening;
  };
  const Case cases[] = {
      {true, true, "Barion", true, "Created in Korvand; "},
      {false, true, "Barion", true, "Copied in Korvand from Barion"},
      {false, false, "", true, "Changed in Korvand; "},
      {false, true, "", true, "Adapted in Korvand; "},
      {false, true, "Barion", false, "Adapted in Korvand from Barion: "},
      {false, false, "Barion", false, "Changed in Korvand from Barion: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(provenance_opening(c.created, c.adapted, c.source, c.plain_copy), c.opening);
  }
}

TEST(InstructionMark, TailFollowsTheMeetCounts) {
  struct Case {
    std::optional<MarkMeets> meets;
    std::string tail;
  };
  const Case cases[] = {
      {MarkMeets{5, 3}, "'s facets now sit at meets 2 fewer times"},
      {MarkMeets{5, 4}, "'s facets now sit at meets 1 fewer time"},
      {MarkMeets{5, 0}, " now meets at no point"},
      {MarkMeets{0, 0}, " now meets at no point"},
      {MarkMeets{2, 2}, "'s facets now sit at meets fewer times"},
      {MarkMeets{2, 7}, "'s facets now sit at meets fewer times"},
      {std::nullopt, "'s facets now sit at meets fewer times"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(instruction_mark("the stretch", c.meets),
              "the designer wrote this before the stretch; this tier" + c.tail);
  }
}

TEST(MarkBeside, BracketsTheNote) { EXPECT_EQ(mark_beside("see P2"), " (Korvand: see P2)"); }

TEST(SplitLine, BreaksAtTheLastBlankWithinTheWidth) {
  EXPECT_THAT(split_line("", 10), ElementsAre());
  EXPECT_THAT(split_line("short", 10), ElementsAre("short"));
  EXPECT_THAT(split_line("exactly10!", 10), ElementsAre("exactly10!"));
  // The blank just past the first w bytes still breaks there.
  EXPECT_THAT(split_line("aaaa bbbbb ccc", 10), ElementsAre("aaaa bbbbb", "ccc"));
  EXPECT_THAT(split_line("aa bb cc dd", 5), ElementsAre("aa bb", "cc dd"));
  // Only one blank is dropped at a break; the rest stay.
  EXPECT_THAT(split_line("aaaa   bb", 4), ElementsAre("aaaa", "  bb"));
}

TEST(SplitLine, CutsLongWordsAtTheWidthButNeverInsideACharacter) {
  EXPECT_THAT(split_line("abcdefghij", 4), ElementsAre("abcd", "efgh", "ij"));
  // A blank at position 0 is no break point.
  EXPECT_THAT(split_line(" abcdef", 3), ElementsAre(" ab", "cde", "f"));
  // "é" is two bytes; the cut at 3 would fall between them.
  EXPECT_THAT(split_line("ab\xC3\xA9xy", 3), ElementsAre("ab", "\xC3\xA9x", "y"));
  // Never fewer than one byte, even inside a run of continuation bytes.
  EXPECT_THAT(split_line("\x80\x80\x80", 1), ElementsAre("\x80", "\x80", "\x80"));
}

TEST(SplitLine, AWidthOfZeroActsAsOne) {
  EXPECT_EQ(split_line("ab c", 0), split_line("ab c", 1));
  EXPECT_THAT(split_line("ab", 0), ElementsAre("a", "b"));
}

TEST(WrittenName, DropsBlanksAndTabsAnywhere) {
  EXPECT_EQ(written_name(" Main\tpav 1 "), "Mainpav1");
  EXPECT_EQ(written_name(""), "");
}

TEST(WrittenName, OfAStepFacet) {
  const CutStep named =
      step(1, "P 1", FacetSide::pavilion).at(3, 0, "P103").at(9, 0, "").at(15, 0, "x");
  EXPECT_EQ(written_name(named, 0), "P103");
  EXPECT_EQ(written_name(named, 1), "");
  EXPECT_EQ(written_name(named, 2), "x");
  EXPECT_EQ(written_name(named, 3), "");

  const CutStep unnamed = step(1, "P1", FacetSide::pavilion).at({3, 9});
  EXPECT_EQ(written_name(unnamed, 0), "P1");
  EXPECT_EQ(written_name(unnamed, 1), "");

  // A lone facet on a notch carries its index; the count notch reads as the
  // count even when given as 0.
  EXPECT_EQ(written_name(step(1, "T", FacetSide::table).at(0), 0), "T96");
  EXPECT_EQ(written_name(step(1, "C", FacetSide::crown).at(7), 0), "C7");
  EXPECT_EQ(written_name(step(1, "C", FacetSide::crown).at(7, 0.5), 0), "C");
  EXPECT_EQ(written_name(step(1, "C", FacetSide::crown), 0), "C");
}

TEST(TierNameFromFile, RecoversTheTierNameFromItsFacetNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::uint32_t> indexes;
    unsigned position;
    std::string name;
  };
  const Case cases[] = {
      {{"P103", "P109"}, {3, 9}, 0, "P1"},
      {{"C", "C"}, {1, 2}, 0, "C"},
      {{"T96"}, {96}, 0, "T"},
      {{"", ""}, {1, 2}, 4, "Tier-5"},
      {{}, {}, 0, "Tier-1"},
      // A single facet is never named by the equal-names rule.
      {{"C"}, {1}, 0, "C"},
      {{"", "G12", "G12"}, {6, 12, 18}, 0, "G12"},
      // The first named facet is matched against its own index.
      {{"", "M24", "M36"}, {12, 24, 36}, 0, "M"},
      // One named facet among several: the equal-names rule keeps it whole.
      {{"", "M24"}, {12, 24}, 0, "M24"},
      // No split reads as the index: the name stays whole.
      {{"P17", "P29"}, {3, 9}, 0, "P17"},
      // More names than indexes: no index to match.
      {{"A5", "B6"}, {}, 0, "A5"},
      // All digits: the split starts after the first byte.
      {{"1203", "1209"}, {3, 9}, 0, "12"},
      // A name of digits alone that is just the index keeps its digits:
      // a tier's name is never empty.
      {{"3", "9"}, {3, 9}, 0, "3"},
      {{"96", "12"}, {96, 12}, 2, "96"},
      // A number far too large is not read beyond a million.
      {{"X99999999999999999999", "Y1"}, {5, 6}, 0, "X99999999999999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tier_name_from_file(c.names, c.indexes, c.position), c.name);
  }
}

domain::Design design_with_named_facets() {
  domain::Design design;
  design.stable_key = "d";
  domain::Tier tier_a;
  tier_a.id = tier(1);
  tier_a.stable_key = "a";
  tier_a.generator.stable_key = "g";
  tier_a.generator.listing = {{3, 0}, {27, 0}};
  tier_a.generator.original_names = {"A03", "A27"};
  domain::Tier tier_b = tier_a;
  tier_b.id = tier(2);
  tier_b.stable_key = "b";
  tier_b.generator.original_names = {"B03"};
  design.tiers = {tier_a, tier_b};
  return design;
}

TEST(FacetFileName, NamesTheFacetOfTheTierAtTheIndex) {
  const domain::Design design = design_with_named_facets();
  EXPECT_EQ(facet_file_name(design, tier(1), 27), "A27");
  EXPECT_EQ(facet_file_name(design, tier(2), 3), "B03");
  EXPECT_EQ(facet_file_name(design, tier(2), 27), "");
  EXPECT_EQ(facet_file_name(design, tier(1), 4), "");
  EXPECT_EQ(facet_file_name(design, tier(3), 3), "");
}

}  // namespace
}  // namespace orvel::plan
