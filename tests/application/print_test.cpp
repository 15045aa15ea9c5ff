// Real plans printed and written: the library's designs through the report,
// the PDF encoder and the GemCad writer, read back by outside tools and by
// the importer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "application/cut_plan.hpp"
#include "application/stone_fixtures.hpp"
#include "authoring/library/library.hpp"
#include "compatibility/asc/asc.hpp"
#include "import/design_import.hpp"
#include "report/report.hpp"
#include "report/typed_report.hpp"
#include "support/pgm.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

// Runs plans through the whole print path and judges the result from outside. A design is
// assembled into a cut plan, the plan goes through a request into a typed report, and the report
// is encoded as PDF or laid out again for its coordinates, while the plan itself can be written as
// GemCad text and imported back. The request made here keeps a pointer to the plan, so the plan
// must outlive it. The round brilliant gets the closest look, through its extracted text and
// rendered pixels; the other tests cover the built-in library and an extreme shape.
report::BuildRequest request_for(const plan::CutPlan& plan) {
  report::BuildRequest request;
  request.plan = &plan;
  request.page_size = report::PageSize::letter;
  request.document_id = "korvand-test";
  request.date = "2026-12-14";
  return request;
}

// Gives the tool's own exit code, or 255 when the shell could not be started or the command ended
// by a signal. A tool that is not installed makes the shell answer 127, so callers that demand 0
// fail in that case too.
int run_tool(const std::string& command_line) {
  const int status = std::system(command_line.c_str());
  if (status == -1 || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

// Reads in binary so no byte is translated. A file that cannot be opened gives an empty string,
// which the searches in the caller then report as missing text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a tool
// started next finds the complete file.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes GemCad text to a design, tolerating a status of 0 or 1. The fatal assertions of GoogleTest
// need a void function, so a missing design is thrown instead, which ends the calling test as a
// failure.
domain::Design imported_asc(const std::string& text, const std::string& key) {
  importing::DesignImportRequest request;
  request.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  request.file_name = key + ".asc";
  request.design_key = key;
  importing::DesignImportOutcome outcome = importing::import_design(request);
  EXPECT_LT(outcome.status, 2) << key;
  if (!outcome.design) throw std::runtime_error("no design from " + key);
  return std::move(*outcome.design);
}

TEST(PrintedPlan, TheRoundBrilliantPrintsEveryStepInOrderWithItsFourViews) {
  const plan::CutPlan plan = assemble_cut_plan(testing::library_round_brilliant(), PlanContext{});
  const auto built = report::build_report(request_for(plan));
  ASSERT_TRUE(built.has_value()) << built.error().front().code.text() << ": " << built.error().front().subject;
  const report::TypedReport& typed = *built;
  EXPECT_TRUE(report::check_figures(typed).has_value());
  // Each step's text up to and including its first colon: "ab: cd" would be kept as "ab:". The
  // short opening is what gets searched for later, since the rest may be wrapped or spaced
  // differently in the extracted text.
  std::vector<std::string> step_openings;
  std::size_t views = 0;
  for (const report::ReportElement& element : typed.elements) {
    if (element.figure && element.key.starts_with("report.view.")) {
      ++views;
      EXPECT_TRUE(element.figure->key.empty()) << element.key << " leaves unlabelled: " << element.figure->key;
      // Fatal because the next line dereferences it: the list of faults must be present, and empty
      // as well.
      ASSERT_TRUE(element.figure->faults);
      EXPECT_TRUE(element.figure->faults->empty()) << element.key;
    }
    if (element.key.starts_with("report.step.")) {
      step_openings.push_back(element.text.substr(0, element.text.find(':') + 1));
    }
  }
  EXPECT_EQ(views, 4u);
  ASSERT_EQ(step_openings.size(), plan.steps.size());

  const auto pdf = report::encode_pdf(typed);
  ASSERT_TRUE(pdf.has_value());
  const test_support::TemporaryFolder folder("korvand-plan-print");
  const auto file = folder.path() / "round.pdf";
  write_file(file, *pdf);

  const auto text_file = folder.path() / "round.txt";
  ASSERT_EQ(run_tool("pdftotext -enc UTF-8 '" + file.string() + "' '" + text_file.string() + "'"), 0);
  const std::string text = read_file(text_file);
  // Each search starts behind the previous hit, which turns a plain search into a check of order.
  // A hit at 120 for an opening of 7 characters makes the next search begin at 127.
  std::size_t at = 0;
  for (const std::string& opening : step_openings) {
    const std::size_t found = text.find(opening, at);
    ASSERT_NE(found, std::string::npos) << opening << " missing or out of order";
    at = found + opening.size();
  }
  for (const plan::CutStep& step : plan.steps) {
    EXPECT_NE(text.find(step.label), std::string::npos) << step.label;
  }

  // Page 1 holds the four views; each is drawn where the layout put it.
  const report::PageGeometry geometry = report::page_geometry(typed.page_size);
  const std::vector<report::Page> pages = report::lay_out(typed, geometry);
  struct Box {
    // Starts inside out, so the first point taken in sets all four edges.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  };
  std::map<std::string, Box> boxes;
  for (const report::LaidPath& path : pages.front().paths) {
    for (const char* word : {"crown", "pavilion", "side", "end"}) {
      // An entry in the map arises only past this line, so the count of four below proves that
      // each word matched at least one face path.
      if (!path.id.starts_with(std::string("view.") + word + ".face.")) continue;
      Box& box = boxes[word];
      for (const report::Point& p : path.points) {
        box.x0 = std::min(box.x0, p.first);
        box.y0 = std::min(box.y0, p.second);
        box.x1 = std::max(box.x1, p.first);
        box.y1 = std::max(box.y1, p.second);
      }
    }
  }
  ASSERT_EQ(boxes.size(), 4u) << "the four views are not all on the first page";
  const auto stem = folder.path() / "page";
  // At 254 dots per inch, 254 / 25.4 gives 10 pixels per millimetre, so layout coordinates turn
  // into pixels by a factor of 10.
  ASSERT_EQ(run_tool("pdftoppm -r 254 -gray -f 1 -l 1 '" + file.string() + "' '" + stem.string() +
                     "' 2>/dev/null"),
            0);
  test_support::GrayImage image;
  // The tool adds the page number and extension to the stem itself, so the image is found by its
  // extension instead of a guessed name.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().extension() == ".pgm") image = test_support::read_pgm(entry.path());
  }
  ASSERT_GT(image.width, 0);
  for (const auto& [word, box] : boxes) {
    // 10 pixels per millimetre: count the drawn pixels inside the view.
    std::size_t dark = 0;
    std::size_t all = 0;
    for (int y = static_cast<int>(box.y0 * 10); y < static_cast<int>(box.y1 * 10); ++y) {
      for (int x = static_cast<int>(box.x0 * 10); x < static_cast<int>(box.x1 * 10); ++x) {
        ++all;
        if (image.at(x, y) < 160) ++dark;
      }
    }
    // 10000 pixels are 100 square millimetres, a square of 10 by 10 mm. This also keeps the next
    // check from passing or failing on a tiny box.
    EXPECT_GT(all, 10000u) << word;
    // More than a fiftieth must be dark: a view of 40000 pixels needs over 800.
    EXPECT_GT(dark, all / 50) << word << " looks blank";
  }
  if (std::getenv("ORVEL_KEEP_PRINT") != nullptr) {
    std::filesystem::copy_file(file, std::filesystem::path(std::getenv("ORVEL_KEEP_PRINT")) / "round.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(PrintedPlan, TheRoundBrilliantWrittenAsGemcadImportsAsTheSameStone) {
  const plan::CutPlan plan = assemble_cut_plan(testing::library_round_brilliant(), PlanContext{});
  // Offsets and dimensions are compared below without any conversion, which holds only while the
  // plan is written at scale 1.
  ASSERT_EQ(plan.written_scale, 1.0);
  const compatibility::asc::WriteOutcome written = compatibility::asc::write(plan);
  const plan::CutPlan back = assemble_cut_plan(imported_asc(written.text, "round-back"), PlanContext{});

  // Fatal, as are the facet counts below, because the loops index both plans with the same number.
  ASSERT_EQ(back.steps.size(), plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const plan::CutStep& a = plan.steps[i];
    const plan::CutStep& b = back.steps[i];
    EXPECT_EQ(b.side, a.side) << a.label;
    EXPECT_NEAR(b.mast_angle, a.mast_angle, 1e-5) << a.label;
    EXPECT_NEAR(b.offset, a.offset, 1e-5) << a.label;
    ASSERT_EQ(b.facets.size(), a.facets.size()) << a.label;
    for (std::size_t k = 0; k < a.facets.size(); ++k) {
      // Facets are paired by position, so the round trip must keep their order within a step as
      // well as their indexes, which are compared exactly.
      EXPECT_EQ(b.facets[k].position.index, a.facets[k].position.index) << a.label;
    }
  }
  EXPECT_EQ(back.header.other_faces, plan.header.other_faces);
  EXPECT_EQ(back.header.girdle_faces, plan.header.girdle_faces);
  EXPECT_EQ(back.header.meet_points, plan.header.meet_points);
  ASSERT_TRUE(back.header.dimensions);
  const geometry::Dimensions& a = *plan.header.dimensions;
  const geometry::Dimensions& b = *back.header.dimensions;
  EXPECT_NEAR(b.outline.x_extent, a.outline.x_extent, 1e-4);
  EXPECT_NEAR(b.outline.y_extent, a.outline.y_extent, 1e-4);
  EXPECT_NEAR(b.h(), a.h(), 1e-4);
  // The tolerance is relative here: a volume of 2.5 may differ by 0.00025, whereas the lengths
  // above have a fixed allowance.
  EXPECT_NEAR(b.volume, a.volume, 1e-4 * a.volume);
}

TEST(PrintedPlan, EveryLibraryDesignPlansPrintsAndWrites) {
  std::size_t designs = 0;
  for (const authoring::LibraryEntry& entry : authoring::builtin_library_entries()) {
    ASSERT_TRUE(entry.design) << entry.id;
    ++designs;
    const plan::CutPlan plan = assemble_cut_plan(*entry.design, PlanContext{});
    EXPECT_FALSE(plan.steps.empty()) << entry.id;
    EXPECT_EQ(plan.views.size(), 4u) << entry.id;
    EXPECT_TRUE(plan.header.closes) << entry.id;
    // The library's facet count includes the girdle, so both counts from the header are added
    // before comparing.
    EXPECT_EQ(plan.header.other_faces + plan.header.girdle_faces, entry.facet_count) << entry.id;
    const auto built = report::build_report(request_for(plan));
    ASSERT_TRUE(built.has_value()) << entry.id << ": " << built.error().front().code.text() << " "
                                   << built.error().front().subject;
    EXPECT_TRUE(report::check_figures(*built).has_value()) << entry.id;
    const auto pdf = report::encode_pdf(*built);
    ASSERT_TRUE(pdf.has_value()) << entry.id;
    EXPECT_GT(pdf->size(), 1000u) << entry.id;
    const compatibility::asc::WriteOutcome written = compatibility::asc::write(plan);
    EXPECT_TRUE(written.text.starts_with("GemCad")) << entry.id;
    const plan::CutPlan back = assemble_cut_plan(imported_asc(written.text, entry.id), PlanContext{});
    EXPECT_EQ(back.header.other_faces, plan.header.other_faces) << entry.id;
  }
  // Pins the size of the library, and shows that the loop really ran. Adding or removing a design
  // means changing this number.
  EXPECT_EQ(designs, 10u);
}

TEST(PrintedPlan, ATallStoneIsPrintedAboveThePageFoot) {
  // Pavilion and crown so steep that the stone stands far taller than wide.
  domain::Design design = testing::starter_design();
  // The field holds radians: 87 degrees become about 1.518.
  design.tiers[0].generator.mast_angle_radians = 87.0 * 3.141592653589793 / 180.0;
  design.tiers[2].generator.mast_angle_radians = 87.5 * 3.141592653589793 / 180.0;
  const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
  ASSERT_TRUE(plan.header.dimensions);
  // Makes sure the changed angles really give the extreme shape; otherwise the checks below could
  // pass on an ordinary stone.
  ASSERT_GT(plan.header.dimensions->h(), 20.0 * plan.header.dimensions->outline.width());
  const auto built = report::build_report(request_for(plan));
  ASSERT_TRUE(built.has_value()) << built.error().front().code.text();
  const report::PageGeometry geometry = report::page_geometry(built->page_size);
  const double bottom = report::detail::content_foot(*built, geometry);
  for (const report::Page& page : report::lay_out(*built, geometry)) {
    for (const report::LaidPath& path : page.paths) {
      // Page coordinates grow downwards, so staying above the foot means a y no greater than the
      // bound.
      for (const report::Point& p : path.points) ASSERT_LE(p.second, bottom) << path.id;
    }
    for (const report::LaidElement& element : page.elements) {
      // The page's own foot line is exempt, as the bound is meant for the content above it.
      if (element.key == "report.foot") continue;
      EXPECT_LE(element.y, bottom) << element.key;
    }
  }
}

}  // namespace
}  // namespace orvel::application
