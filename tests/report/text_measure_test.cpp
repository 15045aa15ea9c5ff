// Text measure, wrapping and page sizes.

#include "report/report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/detail/inter_advances.hpp"

namespace orvel::report {
namespace {

using ::testing::ElementsAre;

constexpr double mm_per_unit = 3.5 / 2048.0;

// The rows the typeface is known by; every advance below is Inter Regular's.
TEST(AdvanceTable, HoldsTheTellingRowsOfInterRegular) {
  struct Row {
    const char* text;
    int advance;
  };
  const Row rows[] = {{".", 590},  {",", 590},      {"-", 942},      {"0", 1292},      {"1", 833},
                      {"A", 1413}, {"M", 1850},     {"W", 2018},     {"a", 1150},      {"i", 496},
                      {"m", 1794}, {"\u00b0", 933}, {"\u00b7", 590}, {"\u2014", 2048}, {" ", 576}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_DOUBLE_EQ(text_width(row.text), row.advance * mm_per_unit);
  }
}

TEST(AdvanceTable, HasTheShapeOfTheTypefacesTable) {
  const auto& table = detail::inter_advances;
  ASSERT_EQ(table.size(), 2821u);
  for (std::size_t i = 1; i < table.size(); ++i) {
    ASSERT_LT(table[i - 1].code_point, table[i].code_point) << i;
  }
  const std::pair<int, int> first[] = {{0, 1200}, {32, 576}, {33, 589}, {34, 954}, {35, 1297}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table[i].code_point, first[i].first);
    EXPECT_EQ(table[i].advance, first[i].second);
  }
  const std::pair<int, int> last[] = {
      {61151, 1047}, {61152, 518}, {61153, 745}, {63171, 0}, {65279, 0}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table[table.size() - 5 + i].code_point, last[i].first);
    EXPECT_EQ(table[table.size() - 5 + i].advance, last[i].second);
  }
  std::size_t ascii = 0;
  std::size_t latin1 = 0;
  for (const auto& row : table) {
    if (row.code_point < 0x80) ++ascii;
    if (row.code_point >= 0x80 && row.code_point <= 0xFF) ++latin1;
  }
  EXPECT_EQ(ascii, 96u);
  EXPECT_EQ(latin1, 95u);
}

TEST(TextWidth, MeasuresMissingGlyphsAndOddBytesWithoutFailing) {
  struct Case {
    std::string text;
    double units;
  };
  const Case cases[] = {
      {"", 0},
      {"\u0378", 1344},            // unassigned, outside the table
      {"\xF0\x9F\x98\x80", 1344},  // an emoji above U+FFFF
      {"AW", 1413 + 2018},
      // A stray continuation byte is a two-byte lead: 0x80 then 'A' gives
      // code point (0x80 & 0x1F) << 6 | 0x01 = 1 (missing), and the walk
      // skips the 'A'.
      {"\x80"
       "A",
       1344},
      // A truncated three-byte sequence at the end decodes what is there:
      // 0xE2 0x80 -> (2 << 6) | 0 = 128, which the table does not hold.
      {"\xE2\x80", 1344},
      // The lead keeps only the bits under 0x7F >> length: 0xA0 as a
      // two-byte lead keeps 0xA0 & 0x1F = 0, so 0xA0 0x80 is code point 0
      // (1200 units); 0xF8 as a four-byte lead keeps 0xF8 & 0x07 = 0, so
      // 0xF8 0x80 0x80 0xA0 is 0x20, the space (576).
      {"\xA0\x80", 1200},
      {"\xF8\x80\x80\xA0", 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(text_width(c.text), c.units * mm_per_unit);
  }
  EXPECT_DOUBLE_EQ(text_width(" "), 0.984375);
}

TEST(Glyphs, CountsLeadBytes) {
  EXPECT_EQ(glyphs(""), 0u);
  EXPECT_EQ(glyphs("\u00b0"), 1u);
  EXPECT_EQ(glyphs("a\u2014b"), 3u);
  EXPECT_EQ(glyphs("\xF0\x9F\x98\x80"), 1u);
}

TEST(PageGeometry, A4AndLetterForEveryOtherValue) {
  EXPECT_EQ(page_geometry(PageSize::a4), (PageGeometry{210.0, 297.0}));
  EXPECT_EQ(page_geometry(PageSize::letter), (PageGeometry{215.9, 279.4}));
  EXPECT_EQ(page_geometry(static_cast<PageSize>(7)), (PageGeometry{215.9, 279.4}));
}

TEST(Wrapped, KeepsSpacesInsideLinesAndDropsLeadingOnes) {
  EXPECT_THAT(wrapped("", 210), ElementsAre(""));
  EXPECT_THAT(wrapped("  a", 210), ElementsAre("a"));
  EXPECT_THAT(wrapped("a  b", 210), ElementsAre("a  b"));
  EXPECT_THAT(wrapped("a ", 210), ElementsAre("a"));
  // No other character breaks a line, a newline included.
  EXPECT_THAT(wrapped("a\nb", 210), ElementsAre("a\nb"));
}

TEST(Wrapped, BreaksBetweenWordsAtTheLimit) {
  // Column 10 mm wide (page width 34). "mmm" is 3 x 1794 units = 9.1875 mm.
  // "mmm mmm" would be 18.375 + 0.984375 mm: two lines.
  EXPECT_THAT(wrapped("mmm mmm", 34), ElementsAre("mmm", "mmm"));
  // "ii ii": 4 x 496 + 576 units = 2560 units = 4.375 mm fits in 4.375 + 1e-9
  // only when the limit is above it: a limit of exactly 4.375 (page 28.375)
  // has 1e-9 taken off, so the words part.
  EXPECT_THAT(wrapped("ii ii", 28.375 + 1e-6), ElementsAre("ii ii"));
  EXPECT_THAT(wrapped("ii ii", 28.375), ElementsAre("ii", "ii"));
}

TEST(Wrapped, SplitsAWordWiderThanTheLineBetweenCodePoints) {
  // A 5 mm column (page 29): "m" is 3.0625 mm, so each line takes one "m";
  // "mi" is 3.0625 + 0.84765625 = 3.91015625 mm and fits.
  EXPECT_THAT(wrapped("mmmi", 29), ElementsAre("m", "m", "mi"));
  // Every piece but the last fills its line as far as whole code points
  // allow: "°" is 933 units = 1.5944 mm, three fit in 5 mm (4.7834), four not.
  EXPECT_THAT(wrapped("\u00b0\u00b0\u00b0\u00b0\u00b0\u00b0\u00b0", 29),
              ElementsAre("\u00b0\u00b0\u00b0", "\u00b0\u00b0\u00b0", "\u00b0"));
  // A single code point wider than the limit still gets a line of its own.
  EXPECT_THAT(wrapped("WW", 25), ElementsAre("W", "W"));
  // The rest of a split word shares its line with the next word: in a 6 mm
  // column "mm" (6.125) does not fit, "mi i" (3.91015625 + 0.984375 +
  // 0.84765625 = 5.7421875) does.
  EXPECT_THAT(wrapped("mmmi i", 30), ElementsAre("m", "m", "mi i"));
  EXPECT_THAT(wrapped("mmmi i", 29), ElementsAre("m", "m", "mi", "i"));
}

TEST(Wrapped, WithoutRoomForAnyTextEveryCodePointTakesALineAndTheWrappingEnds) {
  // A page of 24 mm or less leaves a limit below 0: once a word's code
  // points are used up its empty rest must not ask for a further line.
  EXPECT_THAT(wrapped("ab c", 24), ElementsAre("a", "b", "c"));
  EXPECT_THAT(wrapped("a  b", 0), ElementsAre("a", "b"));
  EXPECT_THAT(wrapped("", -5), ElementsAre(""));
  EXPECT_THAT(wrapped(" ", 10), ElementsAre(""));
}

}  // namespace
}  // namespace orvel::report
