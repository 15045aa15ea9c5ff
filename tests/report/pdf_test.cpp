// PDF documents: what libharu is given and what a PDF reader finds in them.

#include "report/report.hpp"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "report/plan_fixture.hpp"
#include "report/report_fixtures.hpp"
#include "support/mutation.hpp"
#include "support/pgm.hpp"

namespace orvel::report {
namespace {

using fixture::read_file;
using fixture::text_element;
using ::testing::HasSubstr;
using ::testing::Not;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::filesystem::path write_pdf(const fixture::ScratchFolder& scratch, const std::string& name,
                                const std::vector<std::uint8_t>& bytes) {
  const auto file = scratch.path() / name;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file;
}

// Where libharu's writer of the embedded font fails, libharu leaks the font
// dictionary it was writing; the encoder makes the document again, and the
// leak is not ours to report. Every other test still reports leaks.
class FontWriterLeaksIgnored {
 public:
  FontWriterLeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~FontWriterLeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  FontWriterLeaksIgnored(const FontWriterLeaksIgnored&) = delete;
  FontWriterLeaksIgnored& operator=(const FontWriterLeaksIgnored&) = delete;
};

// Collapses every run of white space to one space, so that a reader's line
// breaks and spacing do not matter.
std::string squeezed(const std::string& text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

TEST(ParseDate, ReadsFixedPositionsAndKeepsDefaults) {
  struct Case {
    const char* text;
    PdfDate date;
  };
  const Case cases[] = {
      {"2026-12-13T17:05:09", {2026, 12, 13, 17, 5, 9}},
      {"2026-12-13T17:05:09.123Z", {2026, 12, 13, 17, 5, 9}},
      {"1999", {1999, 1, 1, 0, 0, 0}},
      {"Sunday", {2026, 1, 1, 0, 0, 0}},
      {"", {2026, 1, 1, 0, 0, 0}},
      {"2031-7-", {2031, 7, 1, 0, 0, 0}},                   // month "7-"; the day's span is missing
      {"2031-07-0", {2031, 7, 1, 0, 0, 0}},                 // text too short for the day
      {"-123-13-45T99:99:99", {-123, 13, 45, 99, 99, 99}},  // no range test here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_date(c.text), c.date) << c.text;
  }
}

TEST(ParseDate, ValidDatesNameARealMoment) {
  EXPECT_TRUE(is_valid({2024, 2, 29, 23, 59, 59}));
  EXPECT_FALSE(is_valid({2023, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(is_valid({1900, 2, 29, 0, 0, 0}));
  EXPECT_TRUE(is_valid({2000, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2026, 4, 31, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2026, 13, 1, 0, 0, 0}));
  EXPECT_FALSE(is_valid({2026, 1, 1, 24, 0, 0}));
  EXPECT_FALSE(is_valid({2026, 1, 1, 0, 60, 0}));
  EXPECT_FALSE(is_valid({-1, 1, 1, 0, 0, 0}));
}

TEST(EncodePdf, RefusesAMalformedDateBeforeWriting) {
  TypedReport report = fixture::golden_report();
  report.date = "2026-02-30T10:00:00";
  const auto refused = encode_pdf(report);
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "report_date_invalid");
  EXPECT_EQ(refused.error()[0].message_key, "report.report_date_invalid");
  EXPECT_EQ(refused.error()[0].subject, "2026-02-30T10:00:00");
  EXPECT_EQ(refused.error()[0].component_version, "report-model-v1");
}

TEST(EncodePdf, SetsTheDocumentInformation) {
  TypedReport report = fixture::golden_report();
  report.document_id = "doc-17";
  report.date = "2026-12-13T17:05:09";
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value());
  const std::string pdf = as_text(*bytes);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_THAT(pdf, HasSubstr("/Title (Korvand Instruction Report)"));
  EXPECT_THAT(pdf, HasSubstr("/Creator (Korvand)"));
  EXPECT_THAT(pdf, HasSubstr("/Keywords (doc-17)"));
  EXPECT_THAT(pdf, HasSubstr("/CreationDate (D:20261213170509+00'00')"));
  EXPECT_THAT(pdf, HasSubstr("/ModDate (D:20261213170509+00'00')"));

  // A date text that starts with letters keeps the defaults.
  report.date = "today";
  const auto defaults = encode_pdf(report);
  ASSERT_TRUE(defaults.has_value());
  EXPECT_THAT(as_text(*defaults), HasSubstr("/CreationDate (D:20260101000000+00'00')"));

  report.date.clear();
  const auto undated = encode_pdf(report);
  ASSERT_TRUE(undated.has_value());
  EXPECT_THAT(as_text(*undated), Not(HasSubstr("/CreationDate")));
  EXPECT_THAT(as_text(*undated), Not(HasSubstr("/ModDate")));
}

TEST(EncodePdf, IsTheSameOnEveryRun) {
  const TypedReport report = fixture::golden_report();
  const auto first = encode_pdf(report);
  const auto second = encode_pdf(report);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
}

TEST(EncodePdf, AMissingFontFileFailsWithNoBytes) {
  const auto refused = encode_pdf(fixture::golden_report(), "/nonexistent/orvel/Inter-Regular.ttf");
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "pdf_font_failed");
  EXPECT_EQ(refused.error()[0].message_key, "report.pdf_font_failed");
}

TEST(EncodePdf, RefusesAReportWithAFaultyFigure) {
  TypedReport report;
  Figure figure;
  figure.faults = std::vector<Fault>{{2, "C1 across outline"}};
  report.elements = {ReportElement{"fig", "", figure, false}};
  const auto refused = encode_pdf(report, "/nonexistent/font.ttf");  // never reached
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code, "report_figure_overlap");
  EXPECT_EQ(refused.error()[0].subject, "C1 across outline");
}

TEST(EncodePdf, SqueezesOnlyLinesWiderThanTheTextWidth) {
  TypedReport fitting;
  fitting.elements = {text_element("a", "fits"), text_element("b", "fits too")};
  const auto plain = encode_pdf(fitting);
  ASSERT_TRUE(plain.has_value());
  EXPECT_THAT(as_text(*plain), Not(HasSubstr(" Tz")));

  // A figure label is never wrapped: 70 "m" are 214.375 mm on a Letter text
  // width of 191.9 mm, squeezed to floor(100 x 191.9 / 214.375) = 89 percent.
  TypedReport squeezed_report;
  Figure figure;
  figure.faults.emplace();  // audited, nothing found
  figure.height = 10;
  figure.labels = {{"wide", std::string(70, 'm'), 0, 5}, {"narrow", "ok", 0, 9}};
  squeezed_report.elements = {ReportElement{"fig", "", figure, false}};
  const auto squeezed_pdf = encode_pdf(squeezed_report);
  ASSERT_TRUE(squeezed_pdf.has_value());
  const std::string text = as_text(*squeezed_pdf);
  const auto at89 = text.find("89 Tz");
  ASSERT_NE(at89, std::string::npos);
  EXPECT_NE(text.find("100 Tz", at89), std::string::npos);
}

TEST(EncodePdf, StrokesPathsAtTheirWidthOrOnePoint) {
  TypedReport report;
  Figure figure;
  figure.faults.emplace();  // audited, nothing found
  figure.height = 10;
  // 0.5 mm and 0.25 mm wide paths and the calibration line of width 0.
  figure.paths = {{"wide", {{0, 0}, {10, 0}}, false, 0.5}, {"dot", {{3, 3}}, false, 0.25}};
  report.elements = {ReportElement{"fig", "", figure, false}};
  report.paths = {PathFact{"calibration_line_10mm", {{20, 100}, {30, 100}}}};
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value());
  const std::string pdf = as_text(*bytes);
  // libharu writes five decimals: 1.41732 and 0.70866 pt. The one-point
  // path sets its width and draws nothing; the calibration line follows at
  // the default 1 pt.
  const auto wide = pdf.find("1.41732 w\n");
  ASSERT_NE(wide, std::string::npos);
  EXPECT_NE(pdf.find("0.70866 w\n1 w\n", wide), std::string::npos);
}

TEST(EncodePdf, ClosesClosedPathsAndFillsDotsAtTheirRadius) {
  // Letter, a figure on its own as the first element: its top is at 15.5 +
  // 1.5 = 17 mm and x at 12 mm. The figure points are chosen so that the page
  // points are whole: 25.4 mm = 72 pt, and the Letter page is 792 pt high.
  // The triangle (13.4, 33.8), (38.8, 33.8), (38.8, 59.2) mm lands on
  // (25.4, 50.8), (50.8, 50.8), (50.8, 76.2) mm: (72, 648), (144, 648),
  // (144, 576) pt. The dot at (13.4, 33.8) with the diameter 25.4 / 36 mm
  // has its centre at (72, 648) pt and the radius 1 pt; libharu draws it
  // from (x - r, y) = (71, 648), its first quarter ending at (x, y + r) =
  // (72, 649).
  TypedReport report;
  Figure figure;
  figure.faults.emplace();  // audited, nothing found
  figure.height = 50;
  figure.paths = {{"closed", {{13.4, 33.8}, {38.8, 33.8}, {38.8, 59.2}}, true, 0.5},
                  {"open", {{13.4, 33.8}, {38.8, 33.8}}, false, 0.5}};
  figure.dots = {{"dot", 13.4, 33.8, 25.4 / 36.0}};
  report.elements = {ReportElement{"fig", "", figure, false}};
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value());
  const std::string pdf = as_text(*bytes);
  EXPECT_THAT(pdf, HasSubstr("72 648 m\n144 648 l\n144 576 l\ns\n"));
  EXPECT_THAT(pdf, HasSubstr("72 648 m\n144 648 l\nS\n"));
  const auto circle = pdf.find("71 648 m\n");
  ASSERT_NE(circle, std::string::npos);
  EXPECT_NE(pdf.find(" 72 649 c\n", circle), std::string::npos);
  EXPECT_NE(pdf.find("f\n", circle), std::string::npos);
}

TEST(EncodePdf, PageSizesInPoints) {
  const fixture::ScratchFolder scratch;
  struct Case {
    PageSize size;
    const char* expected;
  };
  const Case cases[] = {{PageSize::a4, "595.276 x 841.89 pts"},
                        {PageSize::letter, "612 x 792 pts"}};
  for (const Case& c : cases) {
    TypedReport report;
    report.page_size = c.size;
    report.elements = {text_element("a", "page")};
    const auto bytes = encode_pdf(report);
    ASSERT_TRUE(bytes.has_value());
    const auto file = write_pdf(scratch, std::string(token(c.size)) + ".pdf", *bytes);
    const auto info = scratch.path() / "info.txt";
    ASSERT_EQ(fixture::run_tool("pdfinfo '" + file.string() + "' > '" + info.string() + "'"), 0);
    EXPECT_THAT(read_file(info), HasSubstr(c.expected));
  }
}

TEST(EncodePdf, AReaderFindsEveryLaidLineInOrderAndTheEmbeddedFont) {
  const TypedReport report = fixture::golden_report();
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value());
  const fixture::ScratchFolder scratch;
  const auto file = write_pdf(scratch, "golden.pdf", *bytes);
  const auto pages = lay_out(report, page_geometry(report.page_size));

  const auto fonts = scratch.path() / "fonts.txt";
  ASSERT_EQ(fixture::run_tool("pdffonts '" + file.string() + "' > '" + fonts.string() + "'"), 0);
  const std::string font_list = read_file(fonts);
  EXPECT_THAT(font_list, HasSubstr("Inter-Regular"));
  EXPECT_THAT(font_list, HasSubstr("CID TrueType"));
  EXPECT_THAT(font_list, HasSubstr(" yes "));  // embedded

  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    const auto text_file = scratch.path() / ("page-" + std::to_string(p + 1) + ".txt");
    const std::string n = std::to_string(p + 1);
    ASSERT_EQ(fixture::run_tool("pdftotext -f " + n + " -l " + n + " '" + file.string() + "' '" +
                                text_file.string() + "'"),
              0);
    const std::string text = squeezed(read_file(text_file));
    std::size_t at = 0;
    for (const LaidElement& element : pages[p].elements) {
      if (element.key == "golden.C1") continue;  // a label inside the figure, beside its path
      for (const std::string& line : element.lines) {
        const auto found = text.find(squeezed(line), at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
      }
    }
  }
}

// The readers take a whole printed report without a word of complaint, and
// the text they extract is still the report's, degree signs and all.
TEST(EncodePdf, ReadersTakeAPrintedReportWithoutAWarning) {
  const plan::CutPlan plan = fixture::octagon_plan();
  BuildRequest request;
  request.plan = &plan;
  request.document_id = "readers";
  request.page_size = PageSize::a4;
  const auto report = build_report(request);
  ASSERT_TRUE(report.has_value());
  const auto bytes = encode_pdf(*report);
  ASSERT_TRUE(bytes.has_value());
  const fixture::ScratchFolder scratch;
  const auto file = write_pdf(scratch, "report.pdf", *bytes);
  const std::string quoted = "'" + file.string() + "'";
  const auto text = scratch.path() / "report.txt";
  const std::vector<std::pair<std::string, std::string>> tools{
      {"pdftotext", "pdftotext -enc UTF-8 " + quoted + " '" + text.string() + "'"},
      {"pdffonts", "pdffonts " + quoted + " > /dev/null"},
      {"pdftoppm", "pdftoppm -r 20 " + quoted + " '" + (scratch.path() / "page").string() + "'"}};
  for (const auto& [name, command] : tools) {
    const auto errors = scratch.path() / (name + ".err");
    ASSERT_EQ(fixture::run_tool(command + " 2> '" + errors.string() + "'"), 0) << name;
    EXPECT_EQ(read_file(errors), "") << name;
  }
  std::string with_degrees;
  for (const ReportElement& element : report->elements) {
    if (element.text.find("\u00b0") != std::string::npos) with_degrees = element.text;
  }
  ASSERT_FALSE(with_degrees.empty());
  const std::string extracted = squeezed(read_file(text));
  EXPECT_THAT(extracted, HasSubstr(squeezed(with_degrees).substr(0, 30)));
}

TEST(EncodePdf, TheCalibrationLineIsTenMillimetresLongWhereTheLayoutPutsIt) {
  TypedReport report;
  report.page_size = PageSize::a4;
  report.title = "Calibration";
  report.elements = {text_element("report.title", "Cutting instructions"),
                     text_element("report.calibration", "Calibration line: 10.00 mm.")};
  report.paths = {PathFact{"calibration_line_10mm", {{20, 100}, {30, 100}}}};
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value());
  const fixture::ScratchFolder scratch;
  const auto file = write_pdf(scratch, "calibration.pdf", *bytes);
  // 254 dots per inch: 10 pixels per millimetre.
  const auto stem = scratch.path() / "page";
  ASSERT_EQ(fixture::run_tool("pdftoppm -r 254 -gray -f 1 -l 1 '" + file.string() + "' '" +
                              stem.string() + "'"),
            0);
  std::filesystem::path pgm;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    if (entry.path().extension() == ".pgm") pgm = entry.path();
  }
  const test_support::GrayImage image = test_support::read_pgm(pgm);
  ASSERT_EQ(image.width, 2100);
  ASSERT_NEAR(image.height, 2970, 1);  // 297 mm; the renderer may round up
  // The 1 pt (3.5 pixel) line is dark along row 1000 from x 200 to 300 and
  // nowhere beyond its ends or away from its row.
  for (int x = 203; x <= 297; ++x) EXPECT_LT(image.at(x, 1000), 128) << x;
  for (const int x : {190, 195, 305, 310}) EXPECT_GT(image.at(x, 1000), 200) << x;
  for (const int y : {990, 1010}) EXPECT_GT(image.at(250, y), 200) << y;
}

TEST(EncodePdf, IllFormedTextStillMakesADocument) {
  TypedReport report = fixture::golden_report();
  report.title = std::string("Bad \x01 name \xff\xc3(");
  report.elements.push_back(text_element("report.note.2", "\xed\xa0\x80\xf8\x88\x80\x80\x80 x"));
  const auto bytes = encode_pdf(report);
  ASSERT_TRUE(bytes.has_value()) << bytes.error()[0].code.text();

  // A reader finds the replacement character where the bytes were, as on
  // the SVG page, and the text around them as written.
  const fixture::ScratchFolder scratch;
  const auto file = write_pdf(scratch, "ill-formed.pdf", *bytes);
  const auto text_file = scratch.path() / "ill-formed.txt";
  ASSERT_EQ(fixture::run_tool("pdftotext -enc UTF-8 '" + file.string() + "' '" +
                              text_file.string() + "'"),
            0);
  const std::string shown = squeezed(read_file(text_file));
  EXPECT_THAT(shown, HasSubstr("Bad \ufffd name \ufffd\ufffd("));
}

// libharu cannot write the embedded font where its data fills whole
// 4096-byte buffers, which follows from the glyphs a document uses. With the
// installed font, each of these texts as title and note (the footer adds
// " \u2014 page 1 of 1") comes to such a set of glyphs.
TEST(EncodePdf, GlyphSetsTheFontWriterCannotTakeStillMakeADocument) {
  const fixture::ScratchFolder scratch;
  for (const std::string text : {"Bu", "P1 mmmm"}) {
    SCOPED_TRACE(text);
    TypedReport report;
    report.title = text;
    report.elements = {text_element("report.note.1", text)};
    const FontWriterLeaksIgnored ignored;
    const auto bytes = encode_pdf(report);
    ASSERT_TRUE(bytes.has_value()) << bytes.error()[0].code.text();
    EXPECT_EQ(encode_pdf(report), bytes);

    const auto file = write_pdf(scratch, "glyphs.pdf", *bytes);
    const auto text_file = scratch.path() / "glyphs.txt";
    ASSERT_EQ(fixture::run_tool("pdftotext '" + file.string() + "' '" + text_file.string() + "'"),
              0);
    const std::string shown = squeezed(read_file(text_file));
    EXPECT_THAT(shown, HasSubstr(text + " " + text + " \u2014 page 1 of 1"));
    EXPECT_THAT(shown, Not(HasSubstr("\u00a7")));  // the spare glyph is drawn nowhere
  }
}

TEST(EncodePdf, SurvivesMutatedTexts) {
  const std::vector<std::string> fixtures = {
      "Cutting instructions", "Golden Cut \u2014 page 3", "P1 & \"G\" <x> \xc3\xa9",
      "meet0 meet1 mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"};
  std::size_t encoded = 0;
  test_support::run_mutations(
      fixtures, 4242, test_support::mutation_runs(300), [&](std::string_view text) {
        TypedReport report;
        report.title = std::string(text);
        report.document_id = std::string(text);
        report.elements = {text_element("report.note.1", std::string(text))};
        const FontWriterLeaksIgnored ignored;
        const auto bytes = encode_pdf(report);
        if (bytes.has_value()) ++encoded;
      });
  // Every mutated text, whatever its bytes, still makes a document.
  EXPECT_EQ(encoded, test_support::mutation_runs(300));
}

}  // namespace
}  // namespace orvel::report
