// Page layout: placing text, runs of figures and figures on their own,
// carrying text on, keeping headings with what follows, the calibration path
// and the feet.

#include "report/report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report_fixtures.hpp"

namespace orvel::report {

void PrintTo(const LaidElement& e, std::ostream* os) {
  *os << e.key << " at (" << e.x << ", " << e.y << "), " << e.lines.size() << " lines";
}
void PrintTo(const LaidPath& p, std::ostream* os) {
  *os << p.id << ":";
  for (const auto& [x, y] : p.points) *os << " (" << x << ", " << y << ")";
}

namespace {

using fixture::text_element;
using ::testing::ElementsAre;

const PageGeometry a4 = page_geometry(PageSize::a4);

// Text of n lines on A4: each "mmmmmmmmmmmmmmmmmmm" (19 x 3.0625 mm = 58.19 mm)
// takes three words to a line (3 x 58.19 + 2 spaces = 176.5 <= 186).
std::string lines_of_text(int n) {
  std::string text;
  for (int i = 0; i < 3 * n; ++i) {
    if (i > 0) text.push_back(' ');
    text += "mmmmmmmmmmmmmmmmmmm";
  }
  return text;
}

TEST(Layout, FootAndContentBottomOfAnA4Page) {
  TypedReport report;
  report.title = "Round";
  EXPECT_DOUBLE_EQ(detail::content_foot(report, a4), 278.5);
  const auto pages = lay_out(report, a4);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].elements.size(), 1u);
  EXPECT_EQ(pages[0].elements[0],
            (LaidElement{"report.foot", 12, 283.5, {"Round \u2014 page 1 of 1"}}));
  EXPECT_EQ(detail::foot_text("Oval", 3, 7), "Oval \u2014 page 3 of 7");
  EXPECT_EQ(detail::foot_text("", 3, 7), "Page 3 of 7");
}

TEST(Layout, AWideTitleRaisesTheFootAndTheContentBottom) {
  TypedReport report;
  report.title = lines_of_text(1) + " mmmmmmmmmmmmm";  // the foot takes two lines
  EXPECT_DOUBLE_EQ(detail::content_foot(report, a4), 297 - 12 - 10 - 1.5);
  const auto pages = lay_out(report, a4);
  EXPECT_EQ(pages[0].elements.back().y, 297 - 13.5 - 5);
  EXPECT_EQ(pages[0].elements.back().lines.size(), 2u);
}

TEST(Layout, TextMovesWholeOrContinuesOnFurtherPages) {
  TypedReport report;
  report.page_size = PageSize::a4;
  report.elements = {text_element("report.a", lines_of_text(40)),
                     text_element("report.b", lines_of_text(20)),
                     text_element("report.c", lines_of_text(120))};
  const auto pages = lay_out(report, a4);
  // a: baselines 15.5 .. 210.5; y after it 216.5 + 1.5 = 217.
  // b: 217 + 95 + 1.5 = 313.5 > 278.5: moves whole to page 2, where it ends
  // at y 115.5 + 1.5 = 117.
  // c: 117 + 595 + 1.5 > 278.5 moves to page 3; 53 lines fit a page
  // (15.5 + 5k + 1.5 <= 278.5 for k up to 52), so it continues on pages 4
  // and 5 as "report.c.continued" at (12, 15.5).
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].elements[0].key, "report.a");
  EXPECT_EQ(pages[0].elements[0].lines.size(), 40u);
  EXPECT_EQ(pages[1].elements[0].key, "report.b");
  EXPECT_EQ(pages[1].elements[0].y, 15.5);
  EXPECT_EQ(pages[2].elements[0].key, "report.c");
  EXPECT_EQ(pages[2].elements[0].lines.size(), 53u);
  EXPECT_EQ(pages[3].elements[0],
            (LaidElement{"report.c.continued", 12, 15.5, pages[3].elements[0].lines}));
  EXPECT_EQ(pages[3].elements[0].lines.size(), 53u);
  EXPECT_EQ(pages[4].elements[0].key, "report.c.continued");
  EXPECT_EQ(pages[4].elements[0].lines.size(), 14u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].elements.back().key, "report.foot");
    EXPECT_EQ(pages[p].elements.back().lines,
              (std::vector<std::string>{"Page " + std::to_string(p + 1) + " of 5"}));
  }
}

TEST(Layout, ALineNeedsRoomUnderItsBaseline) {
  // Letter: bottom 279.4 - 12 - 5 - 1.5 = 260.9. Line k of a page sits at
  // 15.5 + 5k and is placed while that + 1.5 <= 260.9: k <= 48, so 49 lines
  // (the 50th at 260.5 would leave only 0.4 mm).
  TypedReport report;
  report.elements = {text_element("report.a", lines_of_text(60))};
  const auto pages = lay_out(report, page_geometry(PageSize::letter));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].elements[0].lines.size(), 49u);
  EXPECT_EQ(pages[1].elements[0].lines.size(), 11u);
}

TEST(Layout, TheFirstElementNeverMoves) {
  TypedReport report;
  report.elements = {text_element("report.a", lines_of_text(70), true),
                     text_element("report.b", "b")};
  const auto pages = lay_out(report, page_geometry(PageSize::letter));
  EXPECT_EQ(pages[0].elements[0].key, "report.a");
  EXPECT_EQ(pages[0].elements[0].y, 15.5);
}

TEST(Layout, AHeadingMovesWithTheElementAfterIt) {
  // After 51 lines (y = 15.5 + 255 + 1.5 = 272) a one-line heading fits
  // (273.5 <= 278.5) but the heading and a two-line step do not (273.5 + 5 +
  // 5 + 1.5 > 278.5): the heading starts page 2. A one-line step needs its
  // full line too (273.5 + 5 + 1.5 > 278.5).
  for (const int step_lines : {1, 2})
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(step_lines);
      TypedReport report;
      report.page_size = PageSize::a4;
      report.elements = {text_element("report.a", lines_of_text(51)),
                         text_element("report.steps.crown", "CROWN", keep),
                         text_element("report.step.1", lines_of_text(step_lines))};
      const auto pages = lay_out(report, a4);
      ASSERT_EQ(pages.size(), 2u);
      if (keep) {
        EXPECT_EQ(pages[1].elements[0], (LaidElement{"report.steps.crown", 12, 15.5, {"CROWN"}}));
      } else {
        EXPECT_EQ(pages[0].elements[1], (LaidElement{"report.steps.crown", 12, 272, {"CROWN"}}));
        EXPECT_EQ(pages[1].elements[0].key, "report.step.1");
      }
    }
}

TEST(Layout, TheCalibrationPathStaysAtOneHundredMillimetresOrFollowsTheText) {
  struct Case {
    int lines;
    std::size_t page;
    double y;
  };
  // A title and an element of n - 1 lines: the next baseline is 22 + 5 (n -
  // 1) + 1.5; the path lies at max(100, that + 5), and on a new page when it
  // would pass the content bottom 278.5.
  const Case cases[] = {
      {1, 0, 100.0},   // next baseline 22
      {15, 0, 100.0},  // 93.5 + 5 <= 100
      {17, 0, 108.5},  // 103.5 + 5
      {51, 0, 278.5},  // 273.5 + 5: exactly at the bottom, still fits
      // 52: the path would reach 283.5, so the last element starts page 2,
      // where its 51 lines end at 272 and the path follows at 277.
      {52, 1, 277.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TypedReport report;
    report.page_size = PageSize::a4;
    report.elements = {text_element("report.title", "Cutting instructions"),
                       text_element("report.a", lines_of_text(c.lines - 1))};
    if (c.lines == 1) report.elements.pop_back();
    report.paths = {PathFact{"calibration_line_10mm", {{20, 100}, {30, 100}}}};
    const auto pages = lay_out(report, a4);
    ASSERT_EQ(pages.size(), c.page + 1);
    ASSERT_EQ(pages[c.page].paths.size(), 1u);
    EXPECT_EQ(pages[c.page].paths[0],
              (LaidPath{"calibration_line_10mm", {{20, c.y}, {30, c.y}}, false, 0.0}));
  }
}

Figure view_figure(std::uint64_t column, double x, double height, std::string key = {}) {
  Figure f;
  f.group = "report.views";
  f.column = column;
  f.x = x;
  f.width = 90;
  f.height = height;
  f.paths = {{"outline", {{0, 0}, {10, 0}}, true, 0.25}};
  f.labels = {{"label", "C1", 1, 3}};
  f.dots = {{"dot", 2, 4, 1}};
  f.key = std::move(key);
  return f;
}

TEST(Layout, ARunOfFiguresIsLaidOutInRows) {
  TypedReport report;
  report.page_size = PageSize::a4;
  report.elements = {
      text_element("report.title", "Cutting instructions"),
      ReportElement{"report.view.crown", "Crown", view_figure(0, 0, 40), false},
      ReportElement{"report.view.pavilion", "Pavilion", view_figure(1, 96, 50, "Not keyed"), false},
      ReportElement{"report.view.side", "Side", view_figure(0, 0, 30), false},
      text_element("report.note.1", "After"),
  };
  const auto pages = lay_out(report, a4);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  // Row 1 starts at y 22; figure top 23.5; its height is max(40, 50 + 5).
  // Row 1 total: 0 + 1.5 + 55 + 3.5 + 1.5 = 61.5; row 2 starts at 83.5, its
  // figure top 85, total 36.5; the note at 120.
  std::vector<std::string> keys;
  for (const auto& e : page.elements) keys.push_back(e.key);
  EXPECT_THAT(keys, ElementsAre("report.title", "report.view.crown", "label",
                                "report.view.pavilion", "label", "report.view.pavilion.key",
                                "report.view.side", "label", "report.note.1", "report.foot"));
  EXPECT_EQ(page.elements[1], (LaidElement{"report.view.crown", 12, 22, {"Crown"}}));
  EXPECT_EQ(page.elements[2], (LaidElement{"label", 13, 26.5, {"C1"}}));
  EXPECT_EQ(page.elements[3], (LaidElement{"report.view.pavilion", 108, 22, {"Pavilion"}}));
  EXPECT_EQ(page.elements[5], (LaidElement{"report.view.pavilion.key", 108, 77, {"Not keyed"}}));
  EXPECT_EQ(page.elements[6], (LaidElement{"report.view.side", 12, 83.5, {"Side"}}));
  EXPECT_EQ(page.elements[8].y, 120);
  ASSERT_EQ(page.paths.size(), 3u);
  EXPECT_EQ(page.paths[1], (LaidPath{"outline", {{108, 23.5}, {118, 23.5}}, true, 0.25}));
  ASSERT_EQ(page.dots.size(), 3u);
  EXPECT_EQ(page.dots[2], (FigureDot{"dot", 14, 89, 1}));
}

TEST(Layout, AGroupedFigureWithoutItsOwnWidthWrapsAtThePagesTextWidth) {
  // Three words to a line at the text width of A4 (186 mm): two lines each.
  Figure f = view_figure(0, 0, 40, lines_of_text(2));
  f.width = 0;
  TypedReport report;
  report.elements = {ReportElement{"report.view.crown", lines_of_text(2), f, false},
                     text_element("after", "x")};
  const auto pages = lay_out(report, a4);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  const std::string line = "mmmmmmmmmmmmmmmmmmm mmmmmmmmmmmmmmmmmmm mmmmmmmmmmmmmmmmmmm";
  EXPECT_EQ(page.elements[0], (LaidElement{"report.view.crown", 12, 15.5, {line, line}}));
  // Figure top 15.5 + 5 + 1.5 = 22; the key 3.5 below the figure's 40.
  EXPECT_EQ(page.elements[2], (LaidElement{"report.view.crown.key", 12, 65.5, {line, line}}));
  // y = 15.5 + 5 + 1.5 + (40 + 10) + 3.5 + 1.5.
  EXPECT_EQ(page.elements[3].y, 77);
}

TEST(Layout, ARowIsAsTallAsItsLongestWrappingCaptionWhereverItStands) {
  // Three 50 mm columns; one caption wraps to several lines at 50 mm.
  const std::string long_caption =
      "Pavilion mains cut at 41 degrees to meet the girdle and the culet point";
  const std::size_t lines = wrapped(long_caption, 50 + 24).size();
  ASSERT_GE(lines, 3u);
  for (std::size_t at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    TypedReport report;
    for (std::size_t k = 0; k < 3; ++k) {
      Figure f = view_figure(k, 62.0 * static_cast<double>(k), 30);
      f.width = 50;
      report.elements.push_back(ReportElement{"report.view." + std::to_string(k),
                                              k == at ? long_caption : "Crown", f, false});
    }
    report.elements.push_back(text_element("after", "x"));
    const auto pages = lay_out(report, a4);
    ASSERT_EQ(pages.size(), 1u);
    const double top = 15.5 + 5.0 * static_cast<double>(lines - 1) + 1.5;
    ASSERT_EQ(pages[0].paths.size(), 3u);
    for (const LaidPath& outline : pages[0].paths) EXPECT_EQ(outline.points[0].second, top);
    // After the row: its figures' 30 mm, 3.5 and 1.5 below their top.
    EXPECT_EQ(pages[0].elements[6].key, "after");
    EXPECT_EQ(pages[0].elements[6].y, top + 30 + 3.5 + 1.5);
  }
}

TEST(Layout, ARunThatDoesNotFitStartsANewPageWhole) {
  TypedReport report;
  report.page_size = PageSize::a4;
  report.elements = {text_element("report.a", lines_of_text(40)),  // ends at y 217
                     ReportElement{"report.view.crown", "Crown", view_figure(0, 0, 40), false},
                     ReportElement{"report.view.side", "Side", view_figure(0, 0, 40), false}};
  // S = 2 x 46.5 = 93; 217 + 93 - 5 > 278.5.
  const auto pages = lay_out(report, a4);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].elements[0], (LaidElement{"report.view.crown", 12, 15.5, {"Crown"}}));
  EXPECT_EQ(pages[1].elements[2].y, 62);
}

TEST(Layout, ARunMayEndUpToFiveMillimetresPastTheBottom) {
  // After 40 lines y is 217; a run of one figure of height h needs S = h +
  // 6.5 and stays while 217 + S - 5 <= 278.5, that is h <= 60.
  struct Case {
    double height;
    std::size_t page;
  };
  for (const Case c : {Case{60, 0}, Case{60.5, 1}}) {
    SCOPED_TRACE(c.height);
    TypedReport report;
    report.elements = {
        text_element("report.a", lines_of_text(40)),
        ReportElement{"report.view.crown", "Crown", view_figure(0, 0, c.height), false}};
    const auto pages = lay_out(report, a4);
    ASSERT_EQ(pages.size(), c.page + 1);
    EXPECT_EQ(pages[c.page].elements[c.page == 0 ? 1 : 0].key, "report.view.crown");
  }
}

TEST(Layout, AFigureThatEndsTheReportTakesTheCalibrationPathIntoAccount) {
  // A title (next baseline 22) and then a last figure of height h; the path
  // band is 100 .. 100. A figure on its own moves when 22 + 1.5 + h + 3.5 +
  // 1.5 + 5 > 278.5 (h > 245), a run when 22 + (h + 6.5) + 5 > 278.5 (h >
  // 245), though either would fit by itself up to h = 255. On the new page
  // the figure ends at y 15.5 + 1.5 + h + 5 and the path lies 5 mm below.
  struct Case {
    const char* what;
    bool grouped;
    double height;
    std::size_t page;
    double path_y;
  };
  const Case cases[] = {
      {"alone, fits", false, 245, 0, 23.5 + 245 + 5 + 5},
      {"alone, path passes the bottom", false, 250, 1, 17 + 250 + 5 + 5},
      {"run, fits", true, 245, 0, 22 + 251.5 + 5},
      {"run, path passes the bottom", true, 248, 1, 15.5 + 254.5 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Figure f = view_figure(0, 0, c.height);
    if (!c.grouped) f.group.clear();
    TypedReport report;
    report.elements = {text_element("report.title", "Cutting instructions"),
                       ReportElement{"fig", "Caption", f, false}};
    report.paths = {PathFact{"calibration_line_10mm", {{20, 100}, {30, 100}}}};
    const auto pages = lay_out(report, a4);
    ASSERT_EQ(pages.size(), c.page + 1);
    EXPECT_EQ(pages[c.page].elements[c.page == 0 ? 1 : 0].key, "fig");
    ASSERT_FALSE(pages[c.page].paths.empty());
    EXPECT_EQ(pages[c.page].paths.back(),
              (LaidPath{"calibration_line_10mm", {{20, c.path_y}, {30, c.path_y}}, false, 0.0}));
  }
}

TEST(Layout, AFigureOnItsOwnIgnoresItsOffset) {
  TypedReport report;
  Figure f = view_figure(0, 50, 20, "Key");
  f.group.clear();
  report.elements = {ReportElement{"fig", "Caption", f, false}, text_element("after", "x")};
  const auto pages = lay_out(report, page_geometry(PageSize::letter));
  const Page& page = pages[0];
  EXPECT_EQ(page.elements[0], (LaidElement{"fig", 12, 15.5, {"Caption"}}));
  EXPECT_EQ(page.elements[1], (LaidElement{"label", 13, 20, {"C1"}}));
  EXPECT_EQ(page.elements[2], (LaidElement{"fig.key", 12, 17 + 20 + 3.5, {"Key"}}));
  // y = 17 + 20 + 3.5 + 5 + 1.5.
  EXPECT_EQ(page.elements[3].y, 47);
}

TEST(Layout, IsTheSameOnEveryRun) {
  const TypedReport report = fixture::golden_report();
  EXPECT_EQ(lay_out(report, a4), lay_out(report, a4));
}

}  // namespace
}  // namespace orvel::report
