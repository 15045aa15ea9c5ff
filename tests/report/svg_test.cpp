// SVG pages: golden bytes, the fixed pieces of the format, escaping, and the
// printout test.

#include "report/report.hpp"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report_fixtures.hpp"
#include "support/mutation.hpp"

namespace orvel::report {
namespace {

using fixture::golden_report;
using fixture::read_file;
using fixture::text_element;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks the SVG text that encode_svg makes from a TypedReport, one string per page. Fixed reports
// are compared with stored pages or with exact fragments, while odd bytes and mutated texts are
// checked for well-formed output. Some pages also go through a scratch folder to outside tools,
// and is_printout_page is tried on real pages and on hand-made strings. The folder of stored pages
// comes from a macro that must be defined when the test is compiled.
const std::filesystem::path data_folder{ORVEL_REPORT_TEST_DATA};

// The golden pages are written by tests/report/data/make_golden_pages.py from
// the font file and the format's written rules, without this code.
TEST(EncodeSvg, GoldenReportMatchesItsPagesByteForByte) {
  const auto pages = encode_svg(golden_report());
  ASSERT_TRUE(pages.has_value());
  // The size is asserted before the loop so that a missing or extra page stops the test here; the
  // loop itself only visits pages that were produced.
  ASSERT_EQ(pages->size(), 3u);
  for (std::size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE(i + 1);
    const std::string golden =
        read_file(data_folder / ("golden-a4-page-" + std::to_string(i + 1) + ".svg"));
    // read_file gives an empty string for a file it cannot open, so this tells a missing golden
    // page apart from one that differs.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ((*pages)[i], golden);
  }
}

TEST(EncodeSvg, PagesAreWellFormedAndRender) {
  TypedReport report = golden_report();
  // A design name imported from a file may hold any bytes.
  report.title = std::string("Bad \x01\x1b name \xff\xc3(") + "\xed\xa0\x80 \xef\xbf\xbe end";
  const auto pages = encode_svg(report);
  ASSERT_TRUE(pages.has_value());
  // Lives until the test ends, so the pages and pictures of all rounds stay available to the tools
  // and are then removed together.
  const fixture::ScratchFolder scratch;
  for (std::size_t i = 0; i < pages->size(); ++i) {
    const auto file = scratch.path() / ("page-" + std::to_string(i + 1) + ".svg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. A named stream would have to be closed first.
    std::ofstream(file, std::ios::binary) << (*pages)[i];
    EXPECT_EQ(fixture::run_tool("xmllint --noout '" + file.string() + "'"), 0) << file;
    const auto png = scratch.path() / ("page-" + std::to_string(i + 1) + ".png");
    // A page can be well-formed XML and still fail to draw, so a second tool has to turn it into a
    // picture. The quotes keep a temporary path with spaces in one argument.
    EXPECT_EQ(fixture::run_tool("rsvg-convert -o '" + png.string() + "' '" + file.string() + "'"),
              0);
    EXPECT_GT(std::filesystem::file_size(png), 0u);
  }
}

TEST(EncodeSvg, ReplacesControlBytesAndIllFormedUtf8) {
  TypedReport report;
  report.page_size = PageSize::a4;
  // Tab, a valid "é" and "😀" stay; 0x01, 0x7F (allowed), a lone 0xFF, a
  // truncated "\xC3", an encoded surrogate and U+FFFE do not.
  report.elements = {text_element("report.k\x02y",
                                  "a\tb\x01"
                                  "c \xc3\xa9 \xff \xc3 \xed\xa0\x80 "
                                  "\xef\xbf\xbe \xf0\x9f\x98\x80")};
  const auto pages = encode_svg(report);
  ASSERT_TRUE(pages.has_value());
  const std::string& page = pages->front();
  // The same replacement applies inside an attribute: the byte 0x02 in the key becomes U+FFFD,
  // written EF BF BD.
  EXPECT_THAT(page, HasSubstr("<text id=\"report.k\xEF\xBF\xBDy\""));
  // The encoded surrogate ED A0 80 yields three replacements, one for each byte, because ED may
  // not be followed by A0. EF BF BE is well-formed UTF-8 for a character XML does not allow, so it
  // yields just one. After the lone C3 the space survives: a broken sequence does not swallow the
  // byte that follows it.
  EXPECT_THAT(page,
              HasSubstr(">a\tb\xEF\xBF\xBD"
                        "c \xc3\xa9 \xEF\xBF\xBD \xEF\xBF\xBD "
                        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xf0\x9f\x98\x80<"));
}

TEST(EncodeSvg, ReplacesOverlongForms) {
  // "/" written in three and in four bytes, and NUL in two: each decodes to a
  // character that has a shorter form, so none is well-formed UTF-8.
  for (const std::string overlong : {"\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xC0\x80"}) {
    TypedReport report;
    report.elements = {text_element("report.a" + overlong + "b", "x")};
    const auto pages = encode_svg(report);
    ASSERT_TRUE(pages.has_value());
    const std::string& page = pages->front();
    EXPECT_THAT(page, Not(HasSubstr(overlong)));
    // Only the first replacement is pinned, so the test holds however many of them one overlong
    // form turns into.
    EXPECT_THAT(page, HasSubstr("<text id=\"report.a\xEF\xBF\xBD"));
  }
}

TEST(EncodeSvg, WritesTheFixedPiecesOfTheFormat) {
  TypedReport report;  // Letter
  Figure figure;
  figure.height = 10;
  // Three shapes of path: a closed one that ends in Z, one without points that is left out, and
  // one with a single point that gets only its M command. The last has width 0, for which no
  // stroke-width is written.
  figure.paths = {{"closed", {{0, 0}, {1, 0}, {1, 1}}, true, 0.5},
                  {"empty", {}, false, 0.5},
                  {"single", {{0.15, 0}}, false, 0}};
  figure.dots = {{"dot", 1, 2, 1.2}};
  // The list is set but empty, which must not stop the encoding; the refusal test below has one
  // entry in it.
  figure.faults = std::vector<Fault>{};
  report.elements = {text_element("a&\"b", "one\u00a0two"),
                     ReportElement{"fig", "", figure, false}};
  const auto pages = encode_svg(report);
  ASSERT_TRUE(pages.has_value());
  const std::string& page = pages->front();
  // The key a&"b must come out as a&amp;&quot;b, since a raw quote would end the id attribute
  // early.
  EXPECT_TRUE(page.starts_with(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"document\" width=\"215.9mm\" "
      "height=\"279.4mm\" viewBox=\"0 0 215.9 279.4\">\n"
      "  <g font-family=\"Inter, sans-serif\" font-size=\"3.5\">\n"
      "    <text id=\"a&amp;&quot;b\" x=\"12\" y=\"15.5\">"));
  // An empty caption writes a tspan without textLength.
  EXPECT_THAT(page, HasSubstr("<text id=\"fig\" x=\"12\" y=\"22\"><tspan x=\"12\" dy=\"0\"></tspan>"
                              "</text>\n"));
  // Figure top 22 + 1.5: the paths move by (12, 23.5).
  EXPECT_THAT(page, HasSubstr("  <path id=\"closed\" d=\"M 12 23.5 L 13 23.5 L 13 24.5 Z\" "
                              "fill=\"none\" stroke=\"#000\" stroke-width=\"0.5\"/>\n"));
  EXPECT_THAT(page, Not(HasSubstr("id=\"empty\"")));
  EXPECT_THAT(page, HasSubstr("  <path id=\"single\" d=\"M 12.15 23.5\" fill=\"none\" "
                              "stroke=\"#000\"/>\n"));
  // The dot moves by the same (12, 23.5) as the paths, from (1, 2) to (13, 25.5). Its size 1.2 is
  // a diameter, so the radius is written as 0.6.
  EXPECT_THAT(page, HasSubstr("  <circle id=\"dot\" cx=\"13\" cy=\"25.5\" r=\"0.6\" "
                              "fill=\"#000\"/>\n"));
  EXPECT_TRUE(page.ends_with("</svg>\n"));
}

TEST(EncodeSvg, TwoLinesWriteTwoTspansAtTheElementsX) {
  TypedReport report;
  report.page_size = PageSize::a4;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word ";
  report.elements = {text_element("two", text)};
  const auto pages = encode_svg(report);
  ASSERT_TRUE(pages.has_value());
  // Wrapping the same text at the A4 page width of 210 confirms that it takes exactly two lines,
  // so the two tspans checked below are the whole text.
  const auto lines = wrapped(text, 210);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(pages->front(), HasSubstr("<tspan x=\"12\" dy=\"0\" textLength=\""));
  // Each tspan sets x again because a new line would otherwise go on where the last one ended; dy
  // moves it 5 mm down from the line before.
  EXPECT_THAT(pages->front(), HasSubstr("</tspan><tspan x=\"12\" dy=\"5\" textLength=\""));
}

TEST(EncodeSvg, RefusesAReportWithAFaultyFigureAndWritesNothing) {
  TypedReport report;
  Figure figure;
  figure.faults = std::vector<Fault>{{1, "a on b"}};
  report.elements = {ReportElement{"fig", "", figure, false}};
  const auto pages = encode_svg(report);
  ASSERT_FALSE(pages.has_value());
  EXPECT_EQ(pages.error().front().code, "report_figure_overlap");
  // The fault's own text becomes the subject of the error, so whoever reads the refusal learns
  // which parts collide.
  EXPECT_EQ(pages.error().front().subject, "a on b");
}

TEST(IsPrintoutPage, NeedsTheRootOpeningAndTheFootElement) {
  const auto pages = encode_svg(golden_report());
  ASSERT_TRUE(pages.has_value());
  EXPECT_TRUE(is_printout_page(pages->front()));
  const std::string root =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"document\" width=\"1\"></svg>";
  EXPECT_FALSE(is_printout_page(root));
  // The first 54 characters end just after the word document, before its closing quote, so the
  // opening is incomplete as well as the foot missing.
  EXPECT_FALSE(is_printout_page(root.substr(0, 54)));
  EXPECT_FALSE(is_printout_page("<svg><text id=\"report.foot\"></text></svg>"));
  // The foot element stands after the closing svg tag here and still counts: the check looks for
  // pieces of text and does not parse the page.
  EXPECT_TRUE(is_printout_page(root + "<text id=\"report.foot\"></text>"));
}

// Design names and notes come from imported files: whatever their bytes, a
// page stays well-formed XML (checked here without a parser: no raw '<', '&'
// or control byte can appear inside a text or an id, and every byte sequence
// is well-formed UTF-8).
bool well_formed_utf8_without_controls(std::string_view text) {
  // The loop has no step of its own: i moves on by the length of each sequence, so b is always
  // read at the start of a character.
  for (std::size_t i = 0; i < text.size();) {
    // Without the cast a signed char would make bytes from 0x80 up negative, and the control test
    // below would reject them all.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
    // The lead byte gives the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
    // only begin overlong forms, and leads above 0xF4 would pass U+10FFFF; all of them get 0 and
    // are refused.
    std::size_t n = b < 0x80                   ? 1
                    : (b >= 0xC2 && b <= 0xDF) ? 2
                    : (b >= 0xE0 && b <= 0xEF) ? 3
                    : (b >= 0xF0 && b <= 0xF4) ? 4
                                               : 0;
    // Checked before the inner loop, which would otherwise read past the end when a sequence is
    // cut short, such as a final 0xC3.
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

TEST(EncodeSvg, SurvivesMutatedTextsAndStaysWellFormed) {
  const std::vector<std::string> fixtures = {
      "Cutting instructions", "Golden Cut \u2014 page", "P1 & \"G\" <x>",
      std::string("meet0 meet1 \xc3\xa9 \xf0\x9f\x98\x80 mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm")};
  std::size_t checked = 0;
  test_support::run_mutations(
      fixtures, 20261213, test_support::mutation_runs(2000), [&](std::string_view text) {
        TypedReport report;
        report.title = std::string(text);
        // The text serves as key and as content, so each mutation passes through attribute and
        // element escaping at once.
        report.elements = {text_element(std::string(text), std::string(text))};
        const auto pages = encode_svg(report);
        ASSERT_TRUE(pages.has_value());
        for (const std::string& page : *pages) {
          ASSERT_TRUE(well_formed_utf8_without_controls(page));
          ASSERT_TRUE(is_printout_page(page));
        }
        // A failed ASSERT returns from this lambda alone, so only runs that passed every check are
        // counted.
        ++checked;
      });
  // Keeps the test from passing when few or no mutations were actually tried.
  EXPECT_GT(checked, 1000u);
}

}  // namespace
}  // namespace orvel::report
