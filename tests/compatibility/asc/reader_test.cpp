// The GemCad ASCII reader: records, refusals with their lines, limits and the
// mends for the files people share (headers, encodings, negative gears,
// repeated indexes).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "compatibility/asc/asc.hpp"
#include "compatibility/asc/asc_fixtures.hpp"
#include "support/mutation.hpp"

namespace orvel::compatibility::asc {
namespace {

using fixture::bytes_of;

// Parses a string as if it were the bytes of a file. Without a second argument the default limits
// apply, and the limit tests pass their own.
ParseOutcome read(std::string_view text, const ParseLimits& limits = {}) {
  return parse(bytes_of(text), limits);
}

std::string file(std::string_view records) {
  return "GemCad 5.0\ng 96 0.0\ny 8 y\n" + std::string(records);
}

// Gives nullptr when the outcome has no diagnostic with this code. Tests that read the found
// diagnostic keep the outcome in a variable, because the pointer is of no use once the outcome is
// gone; the calls on a temporary outcome just compare the result with nullptr.
const base::Diagnostic* find(const ParseOutcome& outcome, std::string_view code) {
  return base::find_diagnostic(outcome.diagnostics, code);
}

TEST(AscReader, ReadsTheRoundPreform) {
  const ParseOutcome outcome = read(fixture::round_preform);
  // An ASSERT and not an EXPECT, because the next line dereferences the optional, which is empty
  // when the status is 2. Status 0 is a plain read and 1 a read with warnings.
  ASSERT_EQ(outcome.status, 0) << outcome.diagnostics.size();
  const ParseIr& ir = *outcome.ir;
  EXPECT_EQ(ir.header, "GemCad 5.0");
  EXPECT_EQ(ir.gear, 96U);
  EXPECT_EQ(ir.gear_rotation, 0);
  EXPECT_EQ(ir.radial_fold, 8U);
  EXPECT_TRUE(ir.bilateral_mirror);
  EXPECT_EQ(ir.refractive_index, 1.54);
  EXPECT_EQ(ir.headings, (std::vector<std::string>{"Round preform", "Written by hand"}));
  EXPECT_EQ(ir.continuation_instructions, std::vector<std::string>{"Cut the pavilion first."});
  EXPECT_EQ(ir.footnotes, std::vector<std::string>{"Footnote one"});
  ASSERT_EQ(ir.tiers.size(), 4U);
  const ParsedTier& pavilion = ir.tiers[0];
  EXPECT_EQ(pavilion.side, "pavilion");
  EXPECT_EQ(pavilion.angle_degrees, -41.5);
  EXPECT_EQ(pavilion.listing.size(), 8U);
  // A listed index is a notch number plus a signed fraction of a notch, so 96 with 0.0 lies
  // exactly on notch 96.
  EXPECT_EQ(pavilion.listing[0], (domain::ListedIndex{96, 0.0}));
  EXPECT_EQ(pavilion.instruction, "Centre point");
  EXPECT_EQ(pavilion.name, "P1");  // its digits do not spell its index, 96
  EXPECT_EQ(pavilion.line, 8U);
  EXPECT_EQ(ir.tiers[1].side, "girdle");
  EXPECT_EQ(ir.tiers[1].name, "Tier-2");
  // A tier in which no index is named keeps an empty list of names, not one empty string per
  // index. Once a single index is named, the list has an entry for each listed index.
  EXPECT_TRUE(ir.tiers[1].index_names.empty());
  EXPECT_EQ(ir.tiers[2].continuation_instructions,
            std::vector<std::string>{"Meet the girdle evenly."});
  EXPECT_EQ(ir.tiers[3].side, "table");
  // The source is kept at its full length, next to the records read from it.
  EXPECT_EQ(ir.source.size(), fixture::round_preform.size());
}

// Sides from the signs of the angle and the distance.
TEST(AscReader, SideFollowsTheSigns) {
  struct Case {
    const char* record;
    const char* side;
  };
  // Near 0 degrees the distance decides between culet and table, near 90 on either side it is the
  // girdle, and elsewhere the sign of the angle decides between pavilion and crown. The minus sign
  // of "-0" must not make a pavilion.
  for (const Case& c :
       {Case{"a -41.5 1.0 96 12 24", "pavilion"}, Case{"a 0 -0.5 96", "culet"},
        Case{"a 0 0.25 96", "table"}, Case{"a -0 0.25 96", "table"}, Case{"a 90 1 24 48", "girdle"},
        // GemCad writes its own girdle at -90.
        Case{"a -90 1 24", "girdle"}, Case{"a -90.0000000000001 1 24", "girdle"},
        Case{"a 30 1 3", "crown"},
        // The tests' own edges: 1e-10 from ±90 is no longer the girdle,
        // 1e-13 from 0 is still the table, a distance of 0 is not below 0.
        Case{"a 90.0000000001 1 24", "crown"}, Case{"a -89.9999999999 1 24", "pavilion"},
        Case{"a 1e-13 -0.5 96", "culet"},
        Case{"a 0 0 96", "table"}}) {
    const ParseOutcome outcome = read(file(std::string(c.record) + "\n"));
    ASSERT_EQ(outcome.status, 0) << c.record;
    // at(0) throws on an empty tier list, where operator[] would be undefined behaviour.
    EXPECT_EQ(outcome.ir->tiers.at(0).side, c.side) << c.record;
  }
}

// One table of malformed files: the code each raises and its source line.
TEST(AscReader, RefusesMalformedFilesWithCodeAndLine) {
  // The line counts from 1. A line of 0 marks a fault of the whole file, such as a record that
  // never appears.
  struct Case {
    std::string text;
    const char* code;
    std::uint64_t line;
  };
  // Each row should break one rule and leave the rest of its text well formed, so that the
  // expected code is the one raised. The large gear rotations lie just outside or well outside a
  // signed 32-bit integer, whose range is -2147483648 to 2147483647. A duplicate is reported on
  // the line of the second record, not the first.
  const std::vector<Case> cases{
      {"GemCad 5.0 \ng 96 0.0\ny 8 y\na 30 1 3\n", "missing_or_incorrect_header", 1},
      {" GemCad 5.0\ng 96 0.0\ny 8 y\na 30 1 3\n", "missing_or_incorrect_header", 1},
      {"GemCad 6.0\ng 96 0.0\ny 8 y\na 30 1 3\n", "missing_or_incorrect_header", 1},
      {"gemcad 5.0\n", "missing_or_incorrect_header", 1},
      {"", "missing_or_incorrect_header", 1},
      {file("g 96 0.0\na 30 1 3\n"), "duplicate_gear_record", 4},
      {"GemCad 5.0\ng 96 0.5\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng 0 0\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng 96\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng +96 0\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng 96 3000000000.0\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng 96 -2147483649\ny 8 y\n", "invalid_gear_record", 2},
      {"GemCad 5.0\ng 96 0.0\ny 0 y\n", "invalid_symmetry_record", 3},
      {file("y 8 y\na 30 1 3\n"), "duplicate_symmetry_record", 4},
      {file("I 1,54\na 30 1 3\n"), "invalid_refractive_index", 4},
      {file("I 0\na 30 1 3\n"), "invalid_refractive_index", 4},
      {file("I -1.5\na 30 1 3\n"), "invalid_refractive_index", 4},
      {file("I 1.54 1.55\na 30 1 3\n"), "invalid_refractive_index", 4},
      {file("I 1.54\nI 1.6\na 30 1 3\n"), "duplicate_refractive_index_record", 5},
      {file("a 30\n"), "invalid_tier_record", 4},
      {file("a 41,5 1.0 3\n"), "locale_comma_numeric_token", 4},
      {file("a 41.5 x 3\n"), "invalid_tier_numeric_token", 4},
      {file("a 41.5 inf 3\n"), "invalid_tier_numeric_token", 4},
      {file("a 41.5 1.0 3,5\n"), "invalid_tier_token", 4},
      {file("a 41.5 1.0 3 x\n"), "invalid_tier_token", 4},
      {file("a 41.5 1.0 96.5\n"), "index_out_of_range", 4},
      {file("a 41.5 1.0 -3\n"), "index_out_of_range", 4},
      {file("a 30 1 n X 3\n"), "invalid_index_name", 4},
      {file("a 30 1 3 n\n"), "invalid_index_name", 4},
      {file("a 30 1 3 n A n B\n"), "invalid_index_name", 4},
      {file("a 30 1 G nothing listed\n"), "empty_index_tier", 4},
      {file("a 30 1 3\nQ what\n"), "unknown_record_prefix", 5},
      // Not UTF-8 and not Windows-1252 either (0x81 is undefined there).
      {file("H bad \xC3\x81\x81\na 30 1 3\n"), "invalid_utf8", 4},
      {"GemCad 5.0\ny 8 y\na 30 1 3\ng 96 0.0\n", "tier_before_gear", 3},
      {"GemCad 5.0\ny 8 y\n", "missing_gear_record", 0},
      {"GemCad 5.0\ng 96 0.0\n", "missing_symmetry_record", 0},
  };
  // The expected code is looked up among the diagnostics without checking how many there are, so a
  // row also passes if its file raises further codes.
  for (const Case& c : cases) {
    const ParseOutcome outcome = read(c.text);
    EXPECT_EQ(outcome.status, 2) << c.text;
    // A refusal gives no partial result: status 2 goes with an empty optional.
    EXPECT_FALSE(outcome.ir.has_value()) << c.text;
    const base::Diagnostic* diagnostic = find(outcome, c.code);
    // The pointer is read on the following lines, so a missing code has to stop here. It ends the
    // whole test, and the rows after the failing one are not run.
    ASSERT_NE(diagnostic, nullptr) << c.code << " for " << c.text;
    EXPECT_EQ(diagnostic->source_line, c.line) << c.text;
    // The message key is the code behind the prefix "asc.", so renaming a code also changes the
    // key its text is found by.
    EXPECT_EQ(diagnostic->message_key, std::string("asc.") + c.code);
    EXPECT_EQ(diagnostic->component_version, "orvel-asc-adapter-v1");
  }
}

TEST(AscReader, HeaderOnlyMissesBothRecordsAtLineZero) {
  const ParseOutcome outcome = read("GemCad 5.0\n");
  ASSERT_EQ(outcome.diagnostics.size(), 2U);
  // There is no source line to point at for a record that is absent, hence 0 for both.
  for (const base::Diagnostic& d : outcome.diagnostics) EXPECT_EQ(d.source_line, 0U);
  EXPECT_NE(find(outcome, "missing_gear_record"), nullptr);
  EXPECT_NE(find(outcome, "missing_symmetry_record"), nullptr);
}

TEST(AscReader, GearRotationAndMirrorWarnings) {
  // Two oddities in one file: a rotation other than 0, and a capital Y where the mirror field
  // takes y or n. Both are warnings, so the status is 1 and the design is still read.
  const ParseOutcome rotated = read("GemCad 5.0\ng 96 2\ny 8 Y\na 30 1 3\n");
  ASSERT_EQ(rotated.status, 1);
  EXPECT_EQ(rotated.ir->gear_rotation, 2);
  // The unknown field is read as no mirror, and the warning below carries the field as it was
  // written.
  EXPECT_FALSE(rotated.ir->bilateral_mirror);
  const base::Diagnostic* orientation = find(rotated, "unconfirmed_gear_orientation");
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->parameters,
            (std::vector<base::DiagnosticParameter>{{"preserved_value", "2"}}));
  const base::Diagnostic* mirror = find(rotated, "mirror_field_not_gemcad");
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->parameters, (std::vector<base::DiagnosticParameter>{{"field", "Y"}}));
}

TEST(AscReader, InvalidGearThenValidGearIsAccepted) {
  // The refused first gear record does not count as the gear, so the second is no duplicate and
  // the tier after it has a gear to refer to. The file as a whole is still refused, with status 2,
  // because the first error stands.
  const ParseOutcome outcome = read("GemCad 5.0\ng 96 0.5\ng 80 0\ny 8 y\na 30 1 3\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(find(outcome, "invalid_gear_record"), nullptr);
  EXPECT_EQ(find(outcome, "duplicate_gear_record"), nullptr);
  EXPECT_EQ(find(outcome, "tier_before_gear"), nullptr);
}

TEST(AscReader, IndexItemsNamesAndInstruction) {
  // An "n" names the index written just before it, so the names line up with the listing: Star
  // belongs to 3 and Kite to 9.
  const ParseOutcome named = read(file("a 30 1 3 n Star 9 n Kite\n"));
  ASSERT_EQ(named.status, 0);
  EXPECT_EQ(named.ir->tiers[0].index_names, (std::vector<std::string>{"Star", "Kite"}));
  // Everything after G is instruction text. The 2 and the 5 in it must not be taken for indexes,
  // which the listing size of 1 checks.
  const ParseOutcome instructed = read(file("a 30 1 3 G polish 2 and 5 last\n"));
  ASSERT_EQ(instructed.status, 0);
  EXPECT_EQ(instructed.ir->tiers[0].instruction, "polish 2 and 5 last");
  EXPECT_EQ(instructed.ir->tiers[0].listing.size(), 1U);
  // Index 0 and the gear count list the same place.
  const ParseOutcome zero = read(file("a 30 1 0\na 31 1 96\n"));
  ASSERT_EQ(zero.status, 0);
  // A written 0 is stored as the gear count, here 96, so both tiers compare equal and later code
  // meets one form of this place.
  EXPECT_EQ(zero.ir->tiers[0].listing, zero.ir->tiers[1].listing);
}

TEST(AscReader, ContinuationLinesAndBlankLines) {
  const ParseOutcome outcome =
      read("GemCad 5.0\n\tg 96 0.0\ny 8 y\na 30 1 3\n\t9 15\n   \t\n 21\nH x\r\n");
  // Status 0 also shows that the tab before the gear record did no harm: right after the header
  // there is no record for that line to continue, and it is read as a record itself.
  ASSERT_EQ(outcome.status, 0);
  const ParsedTier& tier = outcome.ir->tiers.at(0);
  // Continuations are joined with one space whatever blanks led them. The line of blanks between
  // them does not end the tier, so 21 still joins and the listing holds 3, 9, 15 and 21.
  EXPECT_EQ(tier.text, "a 30 1 3 9 15 21");
  EXPECT_EQ(tier.listing.size(), 4U);
  EXPECT_EQ(outcome.ir->headings, std::vector<std::string>{"x"});
}

TEST(AscReader, CrLfAndTrailingBlanksReadAsLf) {
  const ParseOutcome crlf = read("GemCad 5.0\r\ng 96 0.0\r\ny 8 y  \r\na 30 1 3\t\r\n");
  ASSERT_EQ(crlf.status, 0);
  const ParseOutcome lf = read("GemCad 5.0\ng 96 0.0\ny 8 y\na 30 1 3\n");
  // Compares whole tiers, so a carriage return or trailing tab left in any compared field would
  // show up here.
  EXPECT_EQ(crlf.ir->tiers, lf.ir->tiers);
}

TEST(AscReader, ByteAndLineLimits) {
  ParseLimits limits;
  std::string text = file("a 30 1 3\n");
  // The limit is inclusive: a file of exactly this many bytes is read, and one byte more is
  // refused.
  limits.max_bytes = text.size();
  EXPECT_EQ(read(text, limits).status, 0);
  limits.max_bytes = text.size() - 1;
  const ParseOutcome over = read(text, limits);
  ASSERT_EQ(over.diagnostics.size(), 1U);
  EXPECT_EQ(over.diagnostics[0].code, "asc_byte_limit_exceeded");
  EXPECT_EQ(over.diagnostics[0].source_line, 0U);

  // The line holds 4096 bytes before its CR LF, and the line ending is not counted. The file is
  // refused for another reason, so the check that matters is that the line limit code is absent.
  const std::string longest(4096, 'H');
  EXPECT_EQ(read(file("a 30 1 3\n" + longest + "\r\n")).status,
            2);  // 4096 bytes: read, too long a heading
  const ParseOutcome line_ok = read(file("a 30 1 3\n" + longest + "\r\n"));
  EXPECT_EQ(find(line_ok, "asc_line_limit_exceeded"), nullptr);
  const ParseOutcome too_long =
      read(file("a 30 1 3\n" + std::string(4097, ' ') + "\n" + std::string(5000, ' ') + "\n"));
  ASSERT_EQ(too_long.diagnostics.size(), 1U);
  EXPECT_EQ(too_long.diagnostics[0].code, "asc_line_limit_exceeded");
  EXPECT_EQ(too_long.diagnostics[0].source_line, 5U);
}

TEST(AscReader, StringLimitCountsCharacters) {
  // Each round adds one character of two bytes, so the string is 1024 characters and 2048 bytes
  // long. It passes, which a limit counted in bytes would not allow; one more character is
  // refused.
  std::string two_byte;
  for (int i = 0; i < 1024; ++i) two_byte += "\xC3\xA9";
  EXPECT_EQ(read(file("a 30 1 3\nH " + two_byte + "\n")).status, 0);
  const ParseOutcome over = read(file("a 30 1 3\nH " + two_byte + "\xC3\xA9\n"));
  const base::Diagnostic* limit = find(over, "asc_string_limit_exceeded");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->parameters,
            (std::vector<base::DiagnosticParameter>{{"limit_characters", "1024"}}));
}

TEST(AscReader, TierAndIndexCountLimits) {
  // One tier more than the default limit allows. The symmetry record is placed after the tiers on
  // purpose, so that its being reported missing proves the reader gave up before reaching it.
  std::string tiers;
  for (int i = 0; i < 257; ++i) tiers += "a 30 1 3\n";
  const ParseOutcome many = read("GemCad 5.0\ng 96 0.0\n" + tiers + "y 8 y\n");
  EXPECT_NE(find(many, "asc_tier_count_limit_exceeded"), nullptr);
  EXPECT_NE(find(many, "missing_symmetry_record"), nullptr);  // reading stopped before it

  ParseLimits limits;
  limits.max_indexes = 3;
  const ParseOutcome indexes = read(file("a 30 1 3 9\na 40 1 3 9\n"), limits);
  const base::Diagnostic* limit = find(indexes, "asc_index_count_limit_exceeded");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->source_line, 5U);
  // Exactly as many listed indexes as the limit allows is read.
  limits.max_indexes = 4;
  EXPECT_EQ(read(file("a 30 1 3 9\na 40 1 3 9\n"), limits).status, 0);
}

TEST(AscReader, WrittenPlacesOfNumbers) {
  KindPlaces places;
  // The token is passed along with its value because the places are taken from the text: 41.50 has
  // two, though its value has a single digit after the point.
  places.note("41.50", 41.5);
  EXPECT_TRUE(places.has_places);
  EXPECT_EQ(places.places, 2);
  places.note("41", 41);
  EXPECT_EQ(places.places, 2);
  places.note("1.23456789012", 1.23456789012);  // twelve significant digits: no change
  EXPECT_EQ(places.places, 2);
  places.note("1.5e3", 1500);
  // The exponent is taken off the digits after the point: 1.5e3 has one digit less an exponent of
  // 3, which gives -2. Its last written digit stands for hundreds.
  EXPECT_EQ(places.places, -2);
  EXPECT_EQ(places.largest, 1500);
  KindPlaces small;
  small.note("0.0500", 0.05);
  // Trailing zeros count as written places, so this is 4 and not the 2 that the value would need.
  EXPECT_EQ(small.places, 4);
  // Twelve significant digits set nothing even as the first token; eleven do.
  KindPlaces twelve;
  twelve.note("1.23456789012", 1.23456789012);
  EXPECT_FALSE(twelve.has_places);
  // The size of the value is recorded even when its digits are too many to tell how it was
  // written.
  EXPECT_EQ(twelve.largest, 1.23456789012);
  KindPlaces eleven;
  eleven.note("1.2345678901", 1.2345678901);
  EXPECT_TRUE(eleven.has_places);
  EXPECT_EQ(eleven.places, 10);
}

// Files as GemCad 4.x and 5.x write them, and as they are often saved.
TEST(AscReaderMends, AcceptsGemCadFourAndFiveHeaders) {
  // A major version of 4 or 5 passes with one or more minor digits and, optionally, an underscore
  // followed by digits. The header is kept exactly as written.
  for (const char* header : {"GemCad 4.2", "GemCad 4.51", "GemCad 5.0_2017", "GemCad 5.0"}) {
    const ParseOutcome outcome = read(std::string(header) + "\ng 96 0.0\ny 8 y\na 30 1 3\n");
    ASSERT_EQ(outcome.status, 0) << header;
    EXPECT_EQ(outcome.ir->header, header);
  }
  // Each header breaks one part of the form: the major version, the minor digits, the digits after
  // the underscore, or the spacing. A trailing blank is refused here, although the records after
  // the header may end in blanks.
  for (const char* header : {"GemCad 3.1", "GemCad 5", "GemCad 5.", "GemCad 5.0_", "GemCad 5.0b",
                             "GemCad 5.0_20a", "GemCad  5.0", "GemCad 4.2 "}) {
    EXPECT_EQ(read(std::string(header) + "\ng 96 0.0\ny 8 y\na 30 1 3\n").status, 2) << header;
  }
}

TEST(AscReaderMends, SkipsByteOrderMarkAndBlankLinesBeforeHeader) {
  const std::string text = "\xEF\xBB\xBF\n  \r\n\t\nGemCad 5.0\ng 96 0.0\ny 8 y\na 30 1 3\n";
  const ParseOutcome outcome = read(text);
  ASSERT_EQ(outcome.status, 0);
  // The skipped lines are still counted: three blank ones, the first holding the mark, then the
  // header on 4, gear on 5, symmetry on 6 and the tier on 7.
  EXPECT_EQ(outcome.ir->tiers[0].line, 7U);
  // The source keeps every byte, the mark included.
  EXPECT_EQ(outcome.ir->source.size(), text.size());
  EXPECT_EQ(outcome.ir->source[0], 0xEF);
  // Only one mark is skipped.
  EXPECT_EQ(read("\xEF\xBB\xBF\xEF\xBB\xBFGemCad 5.0\ng 96 0.0\ny 8 y\na 30 1 3\n").status, 2);
}

TEST(AscReaderMends, WindowsTextsAreConvertedWithAWarning) {
  // 0xB0 degree sign, 0xBA ordinal, 0xF6 o-umlaut, 0xE5 a-ring, 0x80 euro.
  const ParseOutcome outcome =
      read(file("H 41\xB0 crown\nF Design by J\xF6rg\na 30 1 3 n \xE5 G 2\xBA\x80\n"));
  ASSERT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.ir->headings[0], "41\xC2\xB0 crown");
  EXPECT_EQ(outcome.ir->footnotes[0], "Design by J\xC3\xB6rg");
  EXPECT_EQ(outcome.ir->tiers[0].index_names[0], "\xC3\xA5");
  // 0x80 tells Windows-1252 from Latin-1: here it becomes the three-byte euro sign, while in
  // Latin-1 it would be a control character.
  EXPECT_EQ(outcome.ir->tiers[0].instruction, "2\xC2\xBA\xE2\x82\xAC");
  std::size_t warnings = 0;
  for (const base::Diagnostic& d : outcome.diagnostics) {
    if (d.code == "asc_text_read_as_windows_1252") {
      ++warnings;
      EXPECT_EQ(d.severity, base::Severity::warning);
    }
  }
  // One warning for each converted text, not for each byte or line. Five bytes are converted, but
  // the instruction holds two of them, and the tier line raises two warnings, for its index name
  // and its instruction.
  EXPECT_EQ(warnings, 4U);
  // Valid UTF-8 is left alone, and a byte Windows-1252 leaves undefined still refuses.
  EXPECT_EQ(read(file("H 41\xC2\xB0\na 30 1 3\n")).status, 0);
  EXPECT_NE(find(read(file("H bad \x81\na 30 1 3\n")), "invalid_utf8"), nullptr);
}

TEST(AscReaderMends, NegativeGearNumbersIndexesTheOtherWay) {
  const ParseOutcome outcome = read("GemCad 5.0\ng -96 0.0\ny 8 y\na 30 1 3 -3 12.5 0 -96\n");
  ASSERT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.ir->gear, 96U);
  EXPECT_EQ(outcome.ir->gear_rotation, 0);
  // (-i) mod 96: 3 -> 93, -3 -> 3, 12.5 -> 83.5, 0 -> 96, -96 -> 96.
  const std::vector<domain::ListedIndex> expected{{93, 0.0}, {3, 0.0}, {83, 0.5}, {96, 0.0}};
  // Five positions are written and four listed, because the last two fall on the same place once
  // turned round.
  EXPECT_EQ(outcome.ir->tiers[0].listing, expected);
  EXPECT_NE(find(outcome, "asc_repeated_index"), nullptr);  // 0 and -96 are one place

  const ParseOutcome rotated = read("GemCad 5.0\ng -96 48.0\ny 8 y\na 30 1 3\n");
  ASSERT_EQ(rotated.status, 1);
  // The rotation is turned round like the indexes, but 48 is half of 96 and maps to itself. The
  // next file shows the change: 5 becomes 96 - 5 = 91.
  EXPECT_EQ(rotated.ir->gear_rotation, 48);
  const ParseOutcome turned = read("GemCad 5.0\ng -96 5\ny 8 y\na 30 1 3\n");
  EXPECT_EQ(turned.ir->gear_rotation, 91);
  // Beyond the gear either way is still out of range.
  EXPECT_NE(find(read("GemCad 5.0\ng -96 0\ny 8 y\na 30 1 -97\n"), "index_out_of_range"), nullptr);
  // A minus sign needs a gear count above zero behind it, so neither -0 nor a lone minus is a
  // gear.
  EXPECT_EQ(read("GemCad 5.0\ng -0 0\ny 8 y\na 30 1 3\n").status, 2);
  EXPECT_EQ(read("GemCad 5.0\ng - 0\ny 8 y\na 30 1 3\n").status, 2);
}

TEST(AscReaderMends, TwoPositionsEitherSideOfOneNotchStayOneTier) {
  // 48.2 and 47.8 are two facets either side of notch 48; a tier lays one
  // facet per notch, so the higher one is listed on notch 49, 0.8 below it,
  // as a stretched tier lists them: one tier, as the file wrote it.
  const ParseOutcome outcome = read(file("a -41.5 1 12 48.2 n L 47.8 n R 60 G Cut\nG Evenly.\n"));
  // Moving a position to the next notch raises no warning, since the place it describes is
  // unchanged: 49 - 0.8 is still 48.2.
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.ir->tiers.size(), 1U);
  const ParsedTier& tier = outcome.ir->tiers[0];
  ASSERT_EQ(tier.listing.size(), 4U);
  EXPECT_EQ(tier.listing[0], (domain::ListedIndex{12, 0.0}));
  EXPECT_EQ(tier.listing[1].index, 49U);
  // Compared with a tolerance because 48.2 has no exact binary form, so the difference from 49 is
  // not exactly -0.8.
  EXPECT_NEAR(tier.listing[1].fraction, -0.8, 1e-12);
  EXPECT_EQ(tier.listing[2].index, 48U);
  EXPECT_NEAR(tier.listing[2].fraction, -0.2, 1e-12);
  EXPECT_EQ(tier.listing[3], (domain::ListedIndex{60, 0.0}));
  // The names stay with their positions in the order written, even where the notch was changed.
  // Indexes without a name get an empty string to keep both lists the same length.
  EXPECT_EQ(tier.index_names, (std::vector<std::string>{"", "L", "R", ""}));
  EXPECT_EQ(tier.instruction, "Cut");
  // A G on a line of its own belongs to the tier before it and is kept apart from the instruction
  // on the tier's own line.
  EXPECT_EQ(tier.continuation_instructions, std::vector<std::string>{"Evenly."});
  EXPECT_EQ(find(outcome, "asc_tier_split"), nullptr);
  // Across notch 0: 95.7 and 0.3 share notch 96; going round from 0, 0.3
  // takes it and 95.7 is listed on 95.
  const ParseOutcome wrapped = read(file("a 30 1 95.7 0.3 48\n"));
  ASSERT_EQ(wrapped.ir->tiers.size(), 1U);
  EXPECT_EQ(wrapped.ir->tiers[0].listing[0].index, 95U);
  EXPECT_NEAR(wrapped.ir->tiers[0].listing[0].fraction, 0.7, 1e-12);
  EXPECT_EQ(wrapped.ir->tiers[0].listing[1].index, 96U);
  EXPECT_NEAR(wrapped.ir->tiers[0].listing[1].fraction, 0.3, 1e-12);
}

TEST(AscReaderMends, APositionOnTheNotchANeighbourTookSplitsTheTier) {
  // 47.8 takes notch 48, 0.2 below it; 48 itself has no other side, and on
  // notch 49 it would lie a whole notch from its notch, which is no listing.
  // The tier is split instead, each part listing its position as read.
  const ParseOutcome outcome = read(file("a 30 1 47.8 48\n"));
  ASSERT_EQ(outcome.status, 1);
  ASSERT_EQ(outcome.ir->tiers.size(), 2U);
  ASSERT_EQ(outcome.ir->tiers[0].listing.size(), 1U);
  EXPECT_EQ(outcome.ir->tiers[0].listing[0].index, 48U);
  EXPECT_NEAR(outcome.ir->tiers[0].listing[0].fraction, -0.2, 1e-12);
  EXPECT_EQ(outcome.ir->tiers[1].listing, (std::vector<domain::ListedIndex>{{48, 0.0}}));
  // Both parts must repeat the angle and distance of the record they came from. A fraction must
  // stay below one notch in size, which is the rule that forbids listing 48 on notch 49.
  for (const ParsedTier& tier : outcome.ir->tiers) {
    EXPECT_EQ(tier.angle_degrees, 30.0);
    EXPECT_EQ(tier.distance, 1.0);
    for (const domain::ListedIndex& listed : tier.listing) EXPECT_LT(std::fabs(listed.fraction), 1.0);
  }
  const base::Diagnostic* split = find(outcome, "asc_tier_split");
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(split->parameters.size(), 1U);
  // The parameter gives the number of tiers the record became, not the number of splits.
  EXPECT_EQ(split->parameters[0].value, "2");
}

TEST(AscReaderMends, ThreePositionsAboutOneNotchSplitTheTier) {
  // 48.2, 47.8 and 48.4 cannot each take notch 48 or a neighbour of it: the
  // positions beyond the first on notch 48 go to tiers of their own.
  const ParseOutcome outcome = read(file("a -41.5 1 12 48.2 n L 47.8 n R 60 48.4 G Cut\nG Evenly.\n"));
  ASSERT_EQ(outcome.status, 1);
  ASSERT_EQ(outcome.ir->tiers.size(), 3U);
  const ParsedTier& first = outcome.ir->tiers[0];
  const ParsedTier& second = outcome.ir->tiers[1];
  ASSERT_EQ(first.listing.size(), 3U);
  EXPECT_EQ(first.listing[1].index, 48U);
  // When the positions cannot be rearranged, they keep their own nearest notch: 48.2 is 48 + 0.2
  // here, not 49 - 0.8 as in the case of two positions.
  EXPECT_NEAR(first.listing[1].fraction, 0.2, 1e-12);
  EXPECT_EQ(first.index_names, (std::vector<std::string>{"", "L", ""}));
  EXPECT_EQ(first.instruction, "Cut");
  EXPECT_EQ(first.continuation_instructions, std::vector<std::string>{"Evenly."});
  ASSERT_EQ(second.listing.size(), 1U);
  EXPECT_EQ(second.listing[0].index, 48U);
  EXPECT_NEAR(second.listing[0].fraction, -0.2, 1e-12);
  EXPECT_EQ(second.index_names, std::vector<std::string>{"R"});
  EXPECT_EQ(second.angle_degrees, -41.5);
  EXPECT_EQ(second.distance, 1.0);
  // The instructions stay with the first part, so that splitting a tier does not repeat them.
  EXPECT_TRUE(second.instruction.empty());
  EXPECT_TRUE(second.continuation_instructions.empty());
  ASSERT_EQ(outcome.ir->tiers[2].listing.size(), 1U);
  EXPECT_EQ(outcome.ir->tiers[2].listing[0].index, 48U);
  EXPECT_NEAR(outcome.ir->tiers[2].listing[0].fraction, 0.4, 1e-12);
  const base::Diagnostic* split = find(outcome, "asc_tier_split");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->severity, base::Severity::warning);
  EXPECT_EQ(split->source_line, 4U);
  // Exact repeats are still listed once and split nothing.
  const ParseOutcome repeated = read(file("a 30 1 3 48.2 48.2\n"));
  EXPECT_EQ(repeated.ir->tiers.size(), 1U);
  EXPECT_EQ(find(repeated, "asc_tier_split"), nullptr);
}

TEST(AscReaderMends, EachFurtherPositionOnOneNotchGoesToATierOfItsOwn) {
  const ParseOutcome outcome = read(file("a 30 1 48.2 n A 47.8 n B 48.4 n C 12\n"));
  ASSERT_EQ(outcome.status, 1);
  ASSERT_EQ(outcome.ir->tiers.size(), 3U);
  // The unnamed 12 is written last but stays in the first tier, because its notch is free there.
  // Each inner list is one expected tier.
  const std::vector<std::vector<std::string>> names{{"A", ""}, {"B"}, {"C"}};
  for (std::size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(outcome.ir->tiers[t].index_names, names[t]) << t;
    EXPECT_EQ(outcome.ir->tiers[t].listing.front().index, 48U) << t;
  }
  const base::Diagnostic* split = find(outcome, "asc_tier_split");
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(split->parameters.size(), 1U);
  EXPECT_EQ(split->parameters[0].value, "3");
}

TEST(AscReaderMends, RepeatedIndexIsListedOnce) {
  // The second line starts with a blank and so continues the tier. It repeats 3 and 9 with the
  // same names and adds 15, which is kept.
  const ParseOutcome outcome = read(file("a 30 1 3 n A 9 n B\n 3 n A 9 n B 15\n"));
  ASSERT_EQ(outcome.status, 1);
  const ParsedTier& tier = outcome.ir->tiers[0];
  EXPECT_EQ(tier.listing, (std::vector<domain::ListedIndex>{{3, 0.0}, {9, 0.0}, {15, 0.0}}));
  EXPECT_EQ(tier.index_names, (std::vector<std::string>{"A", "B", ""}));
  std::size_t repeats = 0;
  for (const base::Diagnostic& d : outcome.diagnostics) {
    if (d.code == "asc_repeated_index") {
      ++repeats;
      EXPECT_EQ(d.severity, base::Severity::warning);
      EXPECT_EQ(d.source_line, 4U);
    }
  }
  // One warning for each repeated index, here for 3 and for 9.
  EXPECT_EQ(repeats, 2U);
}

// A refractive index the workstation would refuse to be typed is not taken
// from a file either: the file opens, the design has no index, as when the
// record is missing, and a worded warning names the value. A token that is no
// finite number still refuses the file.
TEST(AscReaderMends, RefractiveIndexOutsideTheRangeIsNotTaken) {
  struct Case {
    std::string token;
    int status;
    std::optional<double> taken;
    std::string_view code;  // the diagnostic raised, or empty
  };
  // The lower bound is exclusive: 1 is not taken but 1.0001 is, and even 1e300 passes at the upper
  // end. 1e999 is too large for a double and so counts as no finite number. Zero and negative
  // values are refused outright, as the table of malformed files shows.
  const std::vector<Case> cases{
      {"0.5", 1, std::nullopt, "refractive_index_out_of_range"},
      {"1.0", 1, std::nullopt, "refractive_index_out_of_range"},
      {"1", 1, std::nullopt, "refractive_index_out_of_range"},
      {"1.0001", 0, 1.0001, ""},
      {"2.417", 0, 2.417, ""},
      {"1e300", 0, 1e300, ""},
      {"1e999", 2, std::nullopt, "invalid_refractive_index"},
      {"nan", 2, std::nullopt, "invalid_refractive_index"},
      {"NaN", 2, std::nullopt, "invalid_refractive_index"},
      {"-inf", 2, std::nullopt, "invalid_refractive_index"},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome = read(file("I " + c.token + "\na 30 1 3\n"));
    EXPECT_EQ(outcome.status, c.status) << c.token;
    if (c.status < 2) {
      ASSERT_TRUE(outcome.ir) << c.token;
      // Compares optionals, so a value that was not taken must be empty and not 0 or the rejected
      // number.
      EXPECT_EQ(outcome.ir->refractive_index, c.taken) << c.token;
    }
    if (c.code.empty()) {
      EXPECT_TRUE(outcome.diagnostics.empty()) << c.token;
      continue;
    }
    const base::Diagnostic* found = find(outcome, c.code);
    ASSERT_NE(found, nullptr) << c.token;
    EXPECT_EQ(found->source_line, 4U) << c.token;
    if (c.status == 1) {
      EXPECT_EQ(found->severity, base::Severity::warning);
      EXPECT_EQ(found->message_key, "asc.refractive_index_out_of_range");
      // The warning repeats the token as typed, so 1.0 and 1 are reported differently although
      // they are the same value.
      EXPECT_EQ(found->parameters,
                (std::vector<base::DiagnosticParameter>{{"value", c.token}}));
    }
  }
  // The record was read: a second one is still a duplicate.
  EXPECT_NE(find(read(file("I 0.5\nI 1.54\na 30 1 3\n")), "duplicate_refractive_index_record"),
            nullptr);
}

TEST(AscDialect, ConstantsAndTokens) {
  const GemcadDialect& dialect = gemcad_dialect();
  EXPECT_EQ(dialect.continuation, " \t");
  EXPECT_EQ(dialect.facts.size(), 10U);
  EXPECT_EQ(read_mirror("y"), true);
  EXPECT_EQ(read_mirror("n"), false);
  // An unknown field gives an empty result, which is not the same as false; this is how the file
  // reader can tell it from "n" and warn.
  EXPECT_FALSE(read_mirror("Y").has_value());
  EXPECT_EQ(write_mirror(true), "y");
  // A line continues a record when it starts with a blank and also holds something else. A line of
  // blanks alone is no continuation.
  EXPECT_TRUE(continues_record("\t9 15"));
  EXPECT_FALSE(continues_record(" \t "));
  EXPECT_FALSE(continues_record("a 30"));
  // The sign comes from the side and the size from the number, so the sign passed in does not
  // matter: -0.7 on the crown comes back as 0.7.
  EXPECT_EQ(signed_angle(domain::FacetSide::pavilion, 0.7), -0.7);
  EXPECT_EQ(signed_angle(domain::FacetSide::crown, -0.7), 0.7);
  EXPECT_EQ(signed_distance(domain::FacetSide::culet, 0.2), -0.2);
  EXPECT_EQ(signed_distance(domain::FacetSide::pavilion, -0.2), 0.2);
}

// Counts worked by hand from the rule: divide a count above 24 by its
// smallest divisor while it has one, then double while at most 11 and
// dividing 120.
TEST(AscDialect, DialLabelCounts) {
  struct Case {
    unsigned gear;
    unsigned count;
  };
  // Worked through: 96 goes to 48 and 24 and stops. 77 is divided by 7 to give 11, which does not
  // divide 120 and so is not doubled. 5 doubles to 10 and 20, and 1 goes through 2, 4 and 8 to 16.
  for (const Case& c : {Case{96, 24}, Case{120, 15}, Case{64, 16}, Case{80, 20}, Case{72, 18},
                        Case{77, 11}, Case{5, 20}, Case{3, 12}, Case{7, 7}, Case{1, 16}}) {
    EXPECT_EQ(GemcadDialect::dial_label_count(c.gear), c.count) << c.gear;
  }
  const std::vector<DialLabel> labels = GemcadDialect::dial_labels(96, 96);
  ASSERT_EQ(labels.size(), 24U);
  for (std::size_t k = 0; k < labels.size(); ++k) {
    // 96 notches over 24 labels are 4 apart, starting at 0. These products are exact in a double,
    // so plain equality will do.
    EXPECT_EQ(labels[k].position, 4.0 * static_cast<double>(k));
    EXPECT_EQ(labels[k].index, 4 * k);
  }
  EXPECT_TRUE(GemcadDialect::dial_labels(0, 96).empty());
  // 100 notches in 24 labels round to the nearest notch, halves up (by hand:
  // 100/24 = 4.17 -> 4, 300/24 = 12.5 -> 13, 500/24 = 20.83 -> 21).
  const std::vector<DialLabel> uneven = GemcadDialect::dial_labels(100, 96);
  ASSERT_EQ(uneven.size(), 24U);
  EXPECT_EQ(uneven[1].index, 4U);
  EXPECT_EQ(uneven[3].position, 12.5);
  EXPECT_EQ(uneven[3].index, 13U);
  EXPECT_EQ(uneven[5].index, 21U);
}

TEST(AscReaderMutation, SurvivesMutatedFiles) {
  // The starting files between them hold most kinds of record and several of the mends, such as
  // the mark, a negative gear, continuations and bytes that are not UTF-8, so that mutations begin
  // from texts that reach those branches.
  const std::vector<std::string> fixtures{
      std::string(fixture::round_preform),
      "\xEF\xBB\xBF\nGemCad 4.51\ng -96 48.0\ny 4 n\na -42 1 -96 n P 24 -48 72\n 24 G x\xB0\n"
      "a 0 -0.1 96\n",
      file("a 30 1 3 n A 9 n B G polish\nG after\nH \xC3\xA9\nF f\nI 1.76\n")};
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x61736301, test_support::mutation_runs(4000), [](std::string_view input) {
        const ParseOutcome outcome = read(input);
        // The rule that callers depend on, checked for whatever the input has become: a result is
        // present exactly when the status is not 2. The ASSERT returns from the lambda and not
        // from the test.
        ASSERT_EQ(outcome.ir.has_value(), outcome.status != 2);
      });
  // Checks that the requested number of runs took place, so the test cannot pass by trying
  // nothing.
  EXPECT_EQ(seen, test_support::mutation_runs(4000));
}

}  // namespace
}  // namespace orvel::compatibility::asc
