// The typed report: its elements in order, the steps by side, the machine
// line, the display checks and the drawn views at one scale.

#include "report/report.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domain/domain.hpp"
#include "plan/plan_builder.hpp"
#include "report/detail/figure_geometry.hpp"
#include "report/plan_fixture.hpp"
#include "report/report_fixtures.hpp"

namespace orvel::report {
namespace {

using domain::FacetSide;
using plan::fixture::step;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Turns small cutting plans into reports with build_report and checks what comes out. The tests go
// from the texts, keys and order of the elements to refusals, the common scale of the drawn views
// and finally the printed page. request_for and built wrap the call, while element and keys_of
// look into the result. The last test lays the report out, encodes it as PDF, renders it through
// pdftoppm and compares the pixels with the laid-out coordinates, so it relies on layout and
// encoder using the same positions.
constexpr double pi = 3.14159265358979323846;

// The request holds only a pointer to the plan, so the plan must outlive it; passing a temporary
// would leave the pointer dangling.
BuildRequest request_for(const plan::CutPlan& plan) {
  BuildRequest request;
  request.plan = &plan;
  request.document_id = "korvand-report";
  request.page_size = PageSize::a4;
  return request;
}

// A failure is recorded with the subject of the first error, and an empty report is returned
// because ASSERT cannot be used in a function with a result. The test then carries on, and looking
// up an element in that empty report gives null.
TypedReport built(const BuildRequest& request) {
  auto report = build_report(request);
  EXPECT_TRUE(report.has_value()) << (report ? "" : report.error()[0].subject);
  return report ? *report : TypedReport{};
}

// The pointer goes into the report's own list. Calling it on a temporary, as in
// element(built(request), "report.machine")->text, works because the temporary lives to the end of
// the full expression; storing such a pointer would not.
const ReportElement* element(const TypedReport& report, std::string_view key) {
  for (const ReportElement& e : report.elements) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

// Keeps the order of the elements and any duplicates, so comparing it with report.keys also shows
// a wrong order.
std::vector<std::string> keys_of(const TypedReport& report) {
  std::vector<std::string> keys;
  for (const ReportElement& e : report.elements) keys.push_back(e.key);
  return keys;
}

TEST(BuildReport, AnEmptyDocumentIdIsRefusedFirst) {
  const plan::CutPlan plan = fixture::octagon_plan();
  // Everything but the id is filled in, so the single error expected below can only come from the
  // empty id.
  BuildRequest request = request_for(plan);
  request.document_id.clear();
  const auto refused = build_report(request);
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "document_id_required");
  EXPECT_EQ(refused.error()[0].message_key, "report.document_id_required");
  EXPECT_EQ(refused.error()[0].subject, "");
  EXPECT_EQ(refused.error()[0].component_version, "report-model-v1");
}

TEST(BuildReport, CarriesTheRequestAndTheFixedFields) {
  // A plan without steps or views still gives a report; the text about missing views stands where
  // the drawings would be.
  plan::CutPlan plan = plan::fixture::plan_of({});
  plan.title = "Oval";
  BuildRequest request = request_for(plan);
  request.date = "2026-12-13T10:00:00";
  request.locale = DisplayLocale::decimal_point;
  const TypedReport report = built(request);
  EXPECT_EQ(report.schema, "orvel-report-v1");
  EXPECT_EQ(report.document_id, "korvand-report");
  EXPECT_EQ(report.date, "2026-12-13T10:00:00");
  EXPECT_EQ(report.page_size, PageSize::a4);
  EXPECT_EQ(report.title, "Oval");
  EXPECT_EQ(report.loss_class, "structured_loss");
  ASSERT_EQ(report.paths.size(), 1u);
  // The ends lie at x 20 and 30, so the path is as long as the 10.00 mm its caption promises.
  EXPECT_EQ(report.paths[0], (PathFact{"calibration_line_10mm", {{20, 100}, {30, 100}}}));
  EXPECT_EQ(element(report, "report.title")->text, "Cutting instructions");
  EXPECT_EQ(element(report, "report.identity")->text, "Oval");
  EXPECT_EQ(element(report, "report.views.none")->text, "No views: the stone does not close.");
  EXPECT_EQ(element(report, "report.calibration")->text, "Calibration line: 10.00 mm.");
  EXPECT_EQ(element(report, "report.print_guidance")->text,
            "Print at actual size; check the calibration line.");
  EXPECT_EQ(report.keys, keys_of(report));  // no display checks asked for
  // The decimal point locale alone adds no display elements, so the print guidance stays last.
  EXPECT_EQ(keys_of(report).back(), "report.print_guidance");
}

TEST(BuildReport, HeadingsAfterTheFirst) {
  plan::CutPlan plan = plan::fixture::plan_of({});
  plan.headings = {"Only"};
  // The first heading is not printed as a heading element, so a plan with only one has none.
  EXPECT_EQ(element(built(request_for(plan)), "report.heading.2"), nullptr);
  plan.headings = {"Title line", "Second", "Third"};
  const TypedReport report = built(request_for(plan));
  // The number in the key is the place in the plan's list counted from 1, so the first one printed
  // is 2.
  EXPECT_EQ(element(report, "report.heading.2")->text, "Second");
  EXPECT_EQ(element(report, "report.heading.3")->text, "Third");
  EXPECT_EQ(element(report, "report.heading.1"), nullptr);
}

TEST(BuildReport, StepsComeInSideGroupsWithTheirWords) {
  // The table is the first step that is neither girdle nor blank: the crown
  // group comes first; girdle, blank and pavilion steps print under PAVILION.
  plan::CutPlan plan = plan::fixture::plan_of({
      step(1, "Girdle", FacetSide::girdle).angle(pi / 2).at({24, 48, 72, 96}),
      step(2, "Table", FacetSide::table).angle(0).at(96),
      step(3, "Mains", FacetSide::pavilion).angle(0.72).at({24, 72}).instruction("cut to centre"),
      step(4, "Crown mains", FacetSide::crown).angle(0.6).at({12, 36}),
      step(5, "Blank", FacetSide::temporary).angle(0.5).at(48),
  });
  // Expected at the end of the text of step 3, after its own instruction and with the same "; "
  // between them.
  plan.steps[2].continuation_instructions = {"then polish"};
  plan.cut_away = {"Preform"};
  plan.footnotes = {"A footnote"};
  plan.continuation_instructions = {"A note"};
  const TypedReport report = built(request_for(plan));
  std::vector<std::string> keys;
  for (const std::string& key : report.keys) {
    // The prefix "report.step" matches the group headings, such as report.steps.crown, as well as
    // the steps themselves.
    if (key.starts_with("report.step") || key.starts_with("report.note") ||
        key.starts_with("report.left_out") || key.starts_with("report.footnote")) {
      keys.push_back(key);
    }
  }
  // The order follows the groups while each key keeps the step's number: 2 and 4 come under the
  // crown heading, then 1, 3 and 5 under the pavilion.
  EXPECT_THAT(
      keys, ElementsAre("report.note.1", "report.steps.crown", "report.step.2", "report.step.4",
                        "report.steps.pavilion", "report.step.1", "report.step.3", "report.step.5",
                        "report.left_out.1", "report.footnote.1"));
  EXPECT_TRUE(element(report, "report.steps.crown")->keep_with_next);
  EXPECT_EQ(element(report, "report.steps.crown")->text, "CROWN");
  EXPECT_EQ(element(report, "report.steps.pavilion")->text, "PAVILION");
  // 0.72 rad = 41.2530 degrees; 0.6 rad = 34.3775; 0.5 rad = 28.6479.
  EXPECT_EQ(element(report, "report.step.3")->text,
            "P1 Mains: pavilion 41.25\u00b0, indexes 24-72; cut to centre; then polish");
  // C2, because the table already took C1. The side is not written out here, where the name
  // already says Crown, while a step called just Mains gets the word "pavilion" or "crown" before
  // its angle.
  EXPECT_EQ(element(report, "report.step.4")->text, "C2 Crown mains: 34.38\u00b0, indexes 12-36");
  EXPECT_EQ(element(report, "report.step.2")->text, "C1 Table: 0.00\u00b0, index 96");
  // The blank prints under PAVILION but has its own letter, so it does not use up a P number.
  EXPECT_EQ(element(report, "report.step.5")->text, "B1 Blank: 28.65\u00b0, index 48");
  EXPECT_EQ(element(report, "report.left_out.1")->text, "Left out of the cutting steps: Preform.");
}

TEST(BuildReport, AGirdleOnlyPlanPrintsItUnderPavilion) {
  // pi / 2 radians is 90 degrees. With no crown or pavilion step to decide the order, the band
  // still needs a group to print under.
  plan::CutPlan plan =
      plan::fixture::plan_of({step(1, "Band", FacetSide::girdle).angle(pi / 2).at({48, 96})});
  const TypedReport report = built(request_for(plan));
  EXPECT_NE(element(report, "report.steps.pavilion"), nullptr);
  // A group without steps must not leave a bare heading behind.
  EXPECT_EQ(element(report, "report.steps.crown"), nullptr);
  EXPECT_EQ(element(report, "report.step.1")->text, "G Band: girdle 90.00\u00b0, indexes 48-96");
}

TEST(BuildReport, APavilionStepBeforeTheCrownPutsThePavilionGroupFirst) {
  plan::CutPlan plan = plan::fixture::plan_of({
      step(1, "Girdle", FacetSide::girdle).angle(pi / 2).at({24, 48, 72, 96}),
      step(2, "Mains", FacetSide::pavilion).angle(0.72).at({24, 72}),
      step(3, "Crown mains", FacetSide::crown).angle(0.6).at({12, 36}),
  });
  const TypedReport report = built(request_for(plan));
  std::vector<std::string> keys;
  for (const std::string& key : report.keys) {
    if (key.starts_with("report.step")) keys.push_back(key);
  }
  // The first step that is not a girdle is a pavilion one, so that group leads. The girdle step
  // goes with it and stays in front of the mains, as in the plan.
  EXPECT_THAT(keys, ElementsAre("report.steps.pavilion", "report.step.1", "report.step.2",
                                "report.steps.crown", "report.step.3"));
}

TEST(BuildReport, TheMachineLineNamesEveryPinsRevision) {
  const plan::CutPlan plan = plan::fixture::plan_of({});
  BuildRequest request = request_for(plan);
  EXPECT_EQ(element(built(request), "report.machine")->text, "No machine pinned.");
  machine::FrozenPin pin;
  // The two 64-bit halves are printed one after the other as 16 hex digits each; the leading 0 of
  // the first half must not be dropped.
  pin.configuration_revision_id = {0x0123456789abcdefULL, 0x1111222233334444ULL};
  pin.machine_id = base::MachineId{1, 2};
  // The request points at pin, so the change to machine_id further down reaches the next build
  // without setting the field again.
  request.pin = &pin;
  EXPECT_EQ(element(built(request), "report.machine")->text,
            "Pinned machine revision 0123456789abcdef1111222233334444.");
  // A detached snapshot is still a pinned configuration.
  pin.machine_id.reset();
  EXPECT_EQ(element(built(request), "report.machine")->text,
            "Pinned machine revision 0123456789abcdef1111222233334444.");
}

TEST(BuildReport, DisplayChecksAreElementsButNotKeys) {
  plan::CutPlan plan =
      plan::fixture::plan_of({step(1, "Mains", FacetSide::crown).angle(0.72).at(3)});
  // A gear other than 96 shows that the zero index is named after the plan's own gear: Index 80.
  plan.gear = 80;
  BuildRequest request = request_for(plan);
  // The comma locale is enough to add the zero index check, while the angle and length checks
  // appear only once their values are set.
  request.locale = DisplayLocale::decimal_comma;
  TypedReport report = built(request);
  EXPECT_EQ(element(report, "report.display_index_zero")->text, "Index 80");
  EXPECT_EQ(element(report, "report.display_angle"), nullptr);
  // The angle takes the comma, and the single index 3 is padded to two digits.
  EXPECT_EQ(element(report, "report.step.1")->text, "C1 Mains: crown 41,25\u00b0, index 03");
  // The calibration text keeps its decimal point in the comma locale.
  EXPECT_EQ(element(report, "report.calibration")->text, "Calibration line: 10.00 mm.");

  request.locale = DisplayLocale::decimal_point;
  request.display_angle = 0.5;
  // The nearest double to 1.005 lies slightly below it, so plain rounding to two places would give
  // 1.00. The expected 1.01 pins rounding of the decimal value as written.
  request.display_length = 1.005;
  report = built(request);
  EXPECT_EQ(element(report, "report.display_angle")->text, "28.65\u00b0");
  EXPECT_EQ(element(report, "report.display_length")->text, "1.01 mm");
  EXPECT_EQ(element(report, "report.display_index_zero")->text, "Index 80");
  for (const char* key :
       {"report.display_angle", "report.display_length", "report.display_index_zero"}) {
    EXPECT_THAT(report.keys, Not(Contains(key)));
  }
  // The fifteen wildcards stand for the ordinary elements, and the display checks must follow them
  // in this order. An element added to or dropped from such a report changes the number of
  // wildcards needed.
  EXPECT_THAT(
      keys_of(report),
      ElementsAre(::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                  ::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                  ::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                  "report.display_angle", "report.display_length", "report.display_index_zero"))
      << ::testing::PrintToString(keys_of(report));
  // A gear of 0 falls back to 96.
  EXPECT_EQ(display_index_zero(0, DisplayLocale::decimal_comma), "Index 96");
  EXPECT_EQ(display_angle_degrees(pi / 4, DisplayLocale::decimal_comma), "45,00\u00b0");
  EXPECT_EQ(display_length_mm(2.5, DisplayLocale::decimal_comma), "2,50 mm");
}

TEST(BuildReport, TheOctagonsViewsAreDrawnAtOneScaleWithoutFaults) {
  const plan::CutPlan plan = fixture::octagon_plan();
  const TypedReport report = built(request_for(plan));
  EXPECT_EQ(element(report, "report.view.scale")->text,
            "The four views at one scale. Not to scale: the design has no size.");
  EXPECT_TRUE(element(report, "report.view.scale")->keep_with_next);
  std::vector<std::string> views;
  for (const ReportElement& e : report.elements) {
    if (!e.figure) continue;
    views.push_back(e.key);
    // Asserted first because the next line looks inside the optional; it also requires that the
    // fault list was set and not merely left out.
    ASSERT_TRUE(e.figure->faults.has_value());
    EXPECT_THAT(*e.figure->faults, IsEmpty()) << e.key;
    EXPECT_EQ(e.figure->key, "") << e.key;
  }
  EXPECT_THAT(views, ElementsAre("report.view.crown", "report.view.pavilion", "report.view.side",
                                 "report.view.end"));
  EXPECT_EQ(report.keys, keys_of(report));
  // The same plan gives the same report, SVG pages and PDF bytes.
  const TypedReport again = built(request_for(plan));
  // Equality covers whole reports, so any value that changed from one build to the next, such as
  // an unordered list, would show up here before the encoders are compared.
  EXPECT_EQ(report, again);
  EXPECT_EQ(encode_svg(report), encode_svg(again));
  EXPECT_EQ(encode_pdf(report), encode_pdf(again));
}

TEST(BuildReport, APlanWithASizePrintsTheDrawingsRatio) {
  plan::CutPlan plan = fixture::octagon_plan();
  geometry::Dimensions dimensions;
  // The outline is 10 units wide and the planned width is 8 mm, so one unit stands for 0.8 mm of
  // stone. The printed ratio is the drawing's millimetres per unit divided by that: 6.7108 / 0.8 =
  // 8.3885, shown as 8.39.
  dimensions.outline.x_extent = 10.0;
  dimensions.outline.y_extent = 10.0;
  plan.header.dimensions = dimensions;
  plan.header.closes = true;
  plan.planned_size = plan::PlannedSize{};
  plan.planned_size->size.width_mm = 8.0;
  const TypedReport report = built(request_for(plan));
  // A4 column (210 - 30) / 2 = 90 mm; the crown view with dial marks spans
  // 10 cos(22.5 deg) = 9.2388 design units across: base scale (90 - 28) /
  // 9.2388 = 6.7108 mm per unit (the pavilion's 70 / 9.2388 and the side's
  // 70 / 10 are larger), drawn at factor 1 as the views fit the first page:
  // 6.7108 x 10 / 8 = 8.3885.
  EXPECT_EQ(element(report, "report.view.scale")->text,
            "The four views at one scale. Drawn at 8.39 times the planning size.");
}

TEST(BuildReport, AViewWithAFaultRefusesTheReport) {
  // The crown mains are step C1, but the view names their row "X": C1 is
  // seen on their faces and neither labelled nor keyed.
  plan::CutPlan plan = fixture::octagon_plan();
  // Only the label in the drawing changes; the step keeps its code, so the two no longer agree.
  plan.views[0].labels[0].text = "X";
  const auto refused = build_report(request_for(plan));
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "report_figure_overlap");
  // The subject names the step and the view, which is enough to find the row whose label is wrong.
  EXPECT_EQ(refused.error()[0].subject, "C1 seen in the crown view, neither labelled nor keyed");
}

TEST(BuildReport, AStoneTallerThanAnyFactorAllowsIsShrunkToFitAPage) {
  // A stone 1 unit wide and 100 tall: the base scale is (90 - 20) / 1 = 70
  // mm per unit, so even at factor 0.3 the view is 2100 mm tall. Drawn so,
  // its lower row would run over the page foot; it is drawn smaller instead,
  // at one scale for all views, until it fits a fresh page.
  plan::CutPlan plan;
  // The view has an outline and nothing else, so its height alone decides the scale; as the first
  // view of the plan it is looked up as the crown.
  plan::DiagramView view;
  view.outline = {{0, 0}, {1, 0}, {1, 100}, {0, 100}};
  plan.views.push_back(view);
  geometry::Dimensions dimensions;
  dimensions.outline.x_extent = 1.0;
  dimensions.outline.y_extent = 100.0;
  plan.header.dimensions = dimensions;
  plan.planned_size = plan::PlannedSize{};
  plan.planned_size->size.width_mm = 10.0;
  const TypedReport report = built(request_for(plan));
  const ReportElement* crown = element(report, "report.view.crown");
  ASSERT_NE(crown, nullptr);
  const PageGeometry page = page_geometry(report.page_size);
  const double bottom = detail::content_foot(report, page);
  // The tallest a view may be is the distance from the first baseline to the foot of the content
  // on a fresh page.
  EXPECT_LE(crown->figure->height, bottom - first_baseline_mm);
  // The lower bound catches a drawing shrunk much further than the page requires.
  EXPECT_GT(crown->figure->height, 0.5 * (bottom - first_baseline_mm));
  // The scale line tells the smaller scale: height - 2 = 70 x t x 100 mm.
  const double t = (crown->figure->height - 2.0) / 7000.0;
  // The stone is 1 unit wide and planned at 10 mm, so the ratio is 70 t / 10; with t = 0.03 that
  // would be 0.21.
  EXPECT_EQ(element(report, "report.view.scale")->text,
            "The four views at one scale. Drawn at " +
                domain::display::shown(domain::display::Quantity::scale, 70.0 * t / 10.0, '.') +
                " times the planning size.");
  // The height of the figure alone does not prove where it lands, so every laid-out point is
  // checked against the foot too.
  for (const Page& laid : lay_out(report, page)) {
    for (const LaidPath& path : laid.paths) {
      for (const Point& p : path.points) EXPECT_LE(p.second, bottom) << path.id;
    }
  }
}

// Reads a binary PGM (P5) written by pdftoppm.
struct Gray {
  // A width of 0 marks a rendering that failed, which the caller must check before it trusts any
  // pixel.
  int width = 0;
  int height = 0;
  std::string pixels;
  int at(double x_mm, double y_mm) const {  // 10 pixels per millimetre
    const int x = static_cast<int>(x_mm * 10);
    const int y = static_cast<int>(y_mm * 10);
    // Points off the page read as white, so a check for ink fails there while a check for blank
    // paper passes.
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    // Pixels are stored row by row, one byte each. The cast keeps white at 255; as a signed char
    // it would read as -1 and pass for dark.
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
  }
};

Gray render_first_page(const std::vector<std::uint8_t>& pdf) {
  const fixture::ScratchFolder scratch;
  const auto file = scratch.path() / "report.pdf";
  // The temporary stream closes at the end of the statement, so the whole PDF is on disk before
  // pdftoppm starts.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  const auto stem = scratch.path() / "page";
  // 254 dots per inch are 10 pixels per millimetre, the factor Gray::at multiplies by; the two
  // must change together.
  if (fixture::run_tool("pdftoppm -r 254 -gray -f 1 -l 1 '" + file.string() + "' '" +
                        stem.string() + "' 2>/dev/null") != 0) {
    return {};
  }
  // pdftoppm adds a page number to the stem, with a width that depends on the page count, so the
  // file is found by its extension. Only one page is rendered, so there is one match.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    if (entry.path().extension() != ".pgm") continue;
    std::istringstream in(fixture::read_file(entry.path()));
    std::string magic;
    int max = 0;
    Gray image;
    in >> magic >> image.width >> image.height >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
    // pixels whose value happens to be that of a space or newline.
    in.get();
    // istreambuf_iterator takes the bytes unformatted, so pixel values that look like whitespace
    // are kept.
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return image;
  }
  return {};
}

TEST(BuildReport, ThePrintedViewsStandInTwoColumnsAndLeadersEndInTheirFaces) {
  const plan::CutPlan plan = fixture::octagon_plan();
  const TypedReport report = built(request_for(plan));
  const auto pdf = encode_pdf(report);
  ASSERT_TRUE(pdf.has_value());
  const Gray image = render_first_page(*pdf);
  ASSERT_GT(image.width, 0);
  // Laid out from the same report and page size as the PDF, so these millimetres can be looked up
  // directly in the image.
  const auto pages = lay_out(report, page_geometry(report.page_size));
  // The first page, to match the one that was rendered. It refers into pages, as do the pointers
  // returned by laid, so pages must stay alive and unchanged.
  const Page& page = pages[0];
  auto laid = [&](std::string_view id) -> const LaidPath* {
    for (const LaidPath& p : page.paths) {
      if (p.id == id) return &p;
    }
    return nullptr;
  };
  // Each outline's corners are drawn, the crown's and the side's in the left
  // column (12 to 102 mm), the pavilion's and the end's in the right one
  // (108 to 198 mm), with nothing drawn in the 6 mm between them.
  const std::vector<const char*> left{"view.crown.outline", "view.side.outline"};
  const std::vector<const char*> right{"view.pavilion.outline", "view.end.outline"};
  for (const auto& [ids, lo, hi] :
       {std::tuple{left, 12.0, 102.0}, std::tuple{right, 108.0, 198.0}}) {
    for (const char* id : ids) {
      const LaidPath* outline = laid(id);
      ASSERT_NE(outline, nullptr) << id;
      for (const Point& corner : outline->points) {
        EXPECT_GT(corner.first, lo) << id;
        EXPECT_LT(corner.first, hi) << id;
        // Takes the darkest sample within about 0.2 mm of the corner, in steps of 0.1 mm or one
        // pixel, so rounding and softened edges do not hide a thin line.
        int darkest = 255;
        for (double dx = -0.2; dx <= 0.2; dx += 0.1) {
          for (double dy = -0.2; dy <= 0.2; dy += 0.1) {
            darkest = std::min(darkest, image.at(corner.first + dx, corner.second + dy));
          }
        }
        EXPECT_LT(darkest, 128) << id << " at " << corner.first << ", " << corner.second;
      }
    }
  }
  // Not null, nor is the side outline looked up below: the loop above has asserted both.
  const LaidPath* crown = laid("view.crown.outline");
  // Starting from opposite extremes lets the first point set both values. The crown and the side
  // view stand in different rows, so together they span the full height of the drawings.
  double top = 1e9, bottom = -1e9;
  for (const LaidPath* p : {laid("view.side.outline"), crown}) {
    for (const Point& q : p->points) {
      top = std::min(top, q.second);
      bottom = std::max(bottom, q.second);
    }
  }
  for (double y = top; y <= bottom; y += 0.5) {
    // Starts and ends 1 mm inside the gap between 102 and 108 mm, so a soft line edge at a
    // column's border does not count as ink.
    for (double x = 103.0; x <= 107.0; x += 0.5) EXPECT_GT(image.at(x, y), 200) << x << ", " << y;
  }
  // Every dot leader's dot is printed and lies inside a face of its row.
  std::size_t dots = 0;
  for (const FigureDot& dot : page.dots) {
    // Other dots on the page belong to no leader and need not lie on a face.
    if (!dot.id.ends_with(".leader_dot")) continue;
    ++dots;
    EXPECT_LT(image.at(dot.x, dot.y), 128) << dot.id;
    bool inside = false;
    for (const LaidPath& p : page.paths) {
      // Faces are told from other paths by their id, and fewer than three points enclose no area.
      if (p.id.find(".face.") != std::string::npos && p.points.size() >= 3) {
        inside = inside || detail::on_face({dot.x, dot.y}, p.points);
      }
    }
    EXPECT_TRUE(inside) << dot.id;
  }
  EXPECT_GE(dots, 2u);  // the crown rows of the side and end views
}

}  // namespace
}  // namespace orvel::report
