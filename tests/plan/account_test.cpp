// Tests of a plan's account of each step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan/plan.hpp"

namespace orvel::plan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A plan with recorded changes, worded as `clauses`, and `footnotes` of the
// design's own.
CutPlan changed_plan(std::vector<std::string> clauses, std::uint64_t newest, std::size_t footnotes,
                     std::string source = "Barion") {
  CutPlan plan;
  plan.change_words = "regeared to 80";
  // The suffix marks the comma wording, so a test can tell which of the two fields provenance()
  // picked.
  plan.change_words_comma = "regeared to 80 (comma)";
  plan.written_clauses = std::move(clauses);
  // Counted from the end of the clauses: with 1, only the last clause belongs to the newest
  // change.
  plan.newest_clause_count = newest;
  plan.source_title = std::move(source);
  for (std::size_t i = 0; i < footnotes; ++i) plan.footnotes.push_back("note " + std::to_string(i));
  return plan;
}

// Blanks go only between words, so a count of one or more gives 5 × count − 1 bytes: words(9) is
// 44 and words(15) is 74. The line-width sums below depend on this.
std::string words(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "abcd" : " abcd";
  return text;
}

TEST(Provenance, SentenceByFirstRuleThatApplies) {
  CutPlan plan = changed_plan({"regeared to 80"}, 1, 0);
  EXPECT_EQ(plan.provenance('.'), "Changed in Korvand from Barion: regeared to 80.");
  // The argument selects the wording of the changes, not the closing mark: the sentence ends in a
  // full stop either way.
  EXPECT_EQ(plan.provenance(','), "Changed in Korvand from Barion: regeared to 80 (comma).");
  plan.copied = true;
  EXPECT_EQ(plan.provenance('.'), "Adapted in Korvand from Barion: regeared to 80.");
  // copied is still set here, so this also shows that created takes precedence over it. The source
  // is then left out of the sentence.
  plan.created = true;
  EXPECT_EQ(plan.provenance('.'), "Created in Korvand; regeared to 80.");

  CutPlan unchanged;
  unchanged.source_title = "Barion";
  // A source title alone does not make a plan count as imported; without that flag the sentence
  // ignores the title.
  EXPECT_EQ(unchanged.provenance('.'), "Created in Korvand.");
  unchanged.imported = true;
  EXPECT_EQ(unchanged.provenance(','), "From Barion, unchanged.");
}

TEST(WrittenAccount, IsEmptyWithoutChangeWordsOrClauses) {
  CutPlan no_words = changed_plan({"a"}, 1, 0);
  no_words.change_words.clear();
  CutPlan no_clauses = changed_plan({}, 0, 0);
  for (const CutPlan& plan : {no_words, no_clauses}) {
    const WrittenAccount account = plan.written_account();
    EXPECT_THAT(account.lines, IsEmpty());
    EXPECT_EQ(account.sentence, "");
    EXPECT_THAT(account.unwritten_clauses, IsEmpty());
    EXPECT_EQ(plan.written_footnotes(), plan.footnotes);
  }
}

TEST(WrittenAccount, OneClauseThatFitsIsWrittenWhole) {
  const CutPlan plan = changed_plan({"regeared to 80"}, 1, 0);
  const WrittenAccount account = plan.written_account();
  EXPECT_THAT(account.lines, ElementsAre("Changed in Korvand from Barion: regeared to 80."));
  EXPECT_EQ(account.sentence, "Changed in Korvand from Barion: regeared to 80.");
  EXPECT_THAT(account.unwritten_clauses, IsEmpty());
  EXPECT_THAT(plan.written_footnotes(),
              ElementsAre("Changed in Korvand from Barion: regeared to 80."));
}

// "Changed in Korvand from Barion: " is 32 bytes. A line holds at most 77
// bytes: exactly 77 is one line, whether one piece or two joined by a blank
// fill it, and a piece of exactly 77 after another keeps a line of its own.
TEST(WrittenAccount, LinesOfExactly77BytesAreKeptWhole) {
  const std::string opening = "Changed in Korvand from Barion: ";
  ASSERT_EQ(opening.size(), 32u);
  struct Case {
    const char* what;
    std::vector<std::string> clauses;
    std::size_t footnotes;
    std::vector<std::string> lines;
  };
  const std::string c44 = words(9);           // 9 × "abcd" and 8 blanks
  const std::string c38 = words(7) + "wxyz";  // 34 + 4
  const std::string c76 = words(15) + "ab";   // 74 + 2
  // The sums, with the full stop: 32 + 44 + 1 = 77; 37 + 1 + 39 = 77; 76 + 1 = 77; 32 + 45 + 1 =
  // 78. The footnote counts leave exactly as many of the four places free as lines are expected,
  // so a layout needing one more line would start dropping text.
  const Case cases[] = {
      {"one piece of 77", {c44}, 3, {opening + c44 + "."}},
      {"two pieces of 37 and 39 joined to 77", {"abcd", c38}, 3, {opening + "abcd; " + c38 + "."}},
      {"a second piece of 77 on its own line", {"abcd", c76}, 2, {opening + "abcd;", c76 + "."}},
      {"one piece of 78 breaks at its last blank", {c44 + "e"}, 2, {opening + words(8), "abcde."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WrittenAccount account = changed_plan(c.clauses, 1, c.footnotes).written_account();
    EXPECT_EQ(account.lines, c.lines);
    EXPECT_THAT(account.unwritten_clauses, IsEmpty());
    for (const std::string& line : account.lines) EXPECT_LE(line.size(), 77u);
  }
}

TEST(WrittenAccount, FourFootnotesLeaveNoRoom) {
  // Four is the exact limit and six lies beyond it. In both cases the design's own footnotes come
  // back uncut, and every clause is reported as unwritten rather than lost.
  for (const std::size_t footnotes : {4u, 6u}) {
    const CutPlan plan = changed_plan({"regeared to 80", "rotated 3"}, 1, footnotes);
    const WrittenAccount account = plan.written_account();
    EXPECT_THAT(account.lines, IsEmpty());
    EXPECT_EQ(account.sentence, "");
    EXPECT_THAT(account.unwritten_clauses, ElementsAre("regeared to 80", "rotated 3"));
    EXPECT_EQ(plan.written_footnotes(), plan.footnotes);
    EXPECT_EQ(plan.unwritten_provenance(), account.unwritten_clauses);
  }
}

// With three footnotes of its own a design leaves one line; a provenance that
// needs more drops the oldest clauses, then the source's name, then all but
// a pointer to the rest.
TEST(WrittenAccount, OneFreeLineFallsBackStepByStep) {
  // The dash takes three bytes in UTF-8, so this is 40 bytes but 38 characters; widths are counted
  // in bytes.
  const std::string stretched = "stretched by 1.25 along the 96\u201348 line";  // 40 bytes
  const std::string long_title(60, 'T');
  struct Case {
    std::string what;
    CutPlan plan;
    std::string sentence;
    std::vector<std::string> unwritten;
  };
  // In the second case the whole sentence needs 32 + 40 + 2 + 9 + 1 = 84 bytes, and replacing the
  // oldest clause brings it to 70. In the third both clauses are the newest change, so the source
  // goes instead: 20 + 40 + 2 + 9 + 1 = 72. In the fourth that is still too long, and then even
  // clauses of the newest change are dropped. A 60-byte clause fits neither opening, 93 or 81
  // bytes, which leaves the pointer.
  const Case cases[] = {
      {"every clause with the source",
       changed_plan({"regeared to 80", "rotated 3"}, 1, 3),
       "Changed in Korvand from Barion: regeared to 80; rotated 3.",
       {}},
      {"oldest clause dropped, source kept",
       changed_plan({stretched, "rotated 3"}, 1, 3),
       "Changed in Korvand from Barion: earlier changes in Korvand; rotated 3.",
       {stretched}},
      {"newest change kept whole: the source goes first",
       changed_plan({stretched, "rotated 3"}, 2, 3),
       "Changed in Korvand; " + stretched + "; rotated 3.",
       {}},
      {"without the source, oldest clauses dropped",
       changed_plan({"one one one", "two two two two two", stretched, "rotated 3"}, 4, 3),
       "Changed in Korvand; earlier changes in Korvand; rotated 3.",
       {"one one one", "two two two two two", stretched}},
      {"only the opening with the source",
       changed_plan({std::string(60, 'c')}, 1, 3),
       "Changed in Korvand from Barion; more in Korvand.",
       {std::string(60, 'c')}},
      {"only the short opening",
       changed_plan({std::string(60, 'c')}, 1, 3, long_title),
       "Changed in Korvand; more in Korvand.",
       {std::string(60, 'c')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WrittenAccount account = c.plan.written_account();
    EXPECT_EQ(account.sentence, c.sentence);
    EXPECT_THAT(account.lines, ElementsAre(c.sentence));
    EXPECT_EQ(account.unwritten_clauses, c.unwritten);
    // Three footnotes of the design's own plus the single account line fill all four places.
    EXPECT_EQ(c.plan.written_footnotes().size(), 4u);
  }
}

TEST(WrittenAccount, OpeningAloneDropsItsTrailingPunctuation) {
  CutPlan plan = changed_plan({std::string(80, 'c')}, 1, 3);
  plan.created = true;
  // The opening normally ends in a semicolon and a blank. Both must go before the pointer is
  // added, or the semicolon would appear twice.
  EXPECT_EQ(plan.written_account().sentence, "Created in Korvand; more in Korvand.");
}

TEST(WrittenAccount, LongClausesBreakAtBlanks) {
  // 30 words of 4 letters: 149 bytes.
  CutPlan plan = changed_plan({words(30)}, 1, 0);
  plan.created = true;
  // The opening takes 20 bytes and eleven words 54, making 74; a twelfth would need 79. A full
  // line likewise stops at fifteen words, 74 bytes, and the remaining four words take the full
  // stop.
  EXPECT_THAT(plan.written_account().lines,
              ElementsAre("Created in Korvand; " + words(11), words(15), words(4) + "."));
}

// A piece that fits on a line of its own moves there whole, as the 77-byte case above shows. This
// one is too long for any single line, so it starts right after "one;": 25 + 49 = 74 bytes with
// ten words.
TEST(WrittenAccount, ALongPieceFirstFillsTheCurrentLine) {
  CutPlan plan = changed_plan({"one", words(30)}, 2, 0);
  plan.created = true;
  const WrittenAccount account = plan.written_account();
  EXPECT_THAT(account.lines,
              ElementsAre("Created in Korvand; one; " + words(10), words(15), words(5) + "."));
  // The sentence is the unbroken text: the lines joined by single blanks, with nothing lost at the
  // breaks.
  EXPECT_EQ(account.sentence, "Created in Korvand; one; " + words(30) + ".");
  for (const std::string& line : account.lines) EXPECT_LE(line.size(), 77u);
}

// With no blank to break at, the word starts on a fresh line and is split 77 + 23. The opening's
// trailing blank is dropped at the break.
TEST(WrittenAccount, AWordLongerThanALineIsCutAtTheWidth) {
  CutPlan plan = changed_plan({std::string(100, 'x')}, 1, 0);
  plan.created = true;
  EXPECT_THAT(plan.written_account().lines,
              ElementsAre("Created in Korvand;", std::string(77, 'x'), std::string(23, 'x') + "."));
}

// The two lists split the headings at four, in order and without overlap. Exactly four leaves
// nothing unwritten, and a shorter list is returned as it is, without padding.
TEST(WrittenHeadings, FirstFourAreWrittenTheRestAreNot) {
  CutPlan plan;
  plan.headings = {"1", "2", "3", "4", "5", "6"};
  EXPECT_THAT(plan.written_headings(), ElementsAre("1", "2", "3", "4"));
  EXPECT_THAT(plan.unwritten_headings(), ElementsAre("5", "6"));
  plan.headings = {"1", "2", "3", "4"};
  EXPECT_THAT(plan.written_headings(), ElementsAre("1", "2", "3", "4"));
  EXPECT_THAT(plan.unwritten_headings(), IsEmpty());
  plan.headings = {"1"};
  EXPECT_THAT(plan.written_headings(), ElementsAre("1"));
  EXPECT_THAT(plan.unwritten_headings(), IsEmpty());
}

}  // namespace
}  // namespace orvel::plan
