// Hand-built reports and file helpers for the report tests.

#include "report/report_fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace orvel::report::fixture {

// Supplies the inputs and outside access that the report tests share. golden_report assembles a
// fixed TypedReport, mostly through text_element, so its pages can be compared with stored ones.
// ScratchFolder, run_tool and read_file serve tests that write a page to disk, hand it to a
// command and read the result back.
ReportElement text_element(std::string key, std::string text, bool keep_with_next) {
  return ReportElement{std::move(key), std::move(text), std::nullopt, keep_with_next};
}

TypedReport golden_report() {
  TypedReport report;
  report.document_id = "golden";
  report.page_size = PageSize::a4;
  report.title = "Golden Cut <test>";
  std::string note;
  for (int i = 0; i < 900; ++i) {
    // The space goes in front of every word but the first, so the note has no leading or trailing
    // space.
    if (i > 0) note.push_back(' ');
    note += "meet" + std::to_string(i);
  }
  Figure figure;
  figure.height = 22.0;
  figure.paths = {{"golden.outline", {{10, 2}, {30, 2}, {30, 20}, {10, 20}}, true, 0.25},
                  {"golden.axis", {{5, 11}, {35, 11}}, false, 0.0}};
  figure.labels = {{"golden.C1", "C1", 40.0, 12.0}};
  figure.dots = {{"golden.dot", 20.0, 11.0, 1.2}};
  figure.key = "Not labelled in this view: P1 & \"G\".";
  report.elements = {
      text_element("report.title", "Cutting instructions"),
      text_element("report.identity", "Golden Cut <test>"),
      text_element("report.heading.2", "A second heading \u2014 with a dash"),
      ReportElement{"report.view.golden", "A figure on its own", figure, false},
      text_element("report.note.1", note),
      text_element("report.calibration", "Calibration line: 10.00 mm."),
  };
  // Copied once the element list is complete, so the keys match it in content and order; an
  // element added later needs its key added too.
  for (const ReportElement& e : report.elements) report.keys.push_back(e.key);
  report.paths = {PathFact{"calibration_line_10mm", {{20.0, 100.0}, {30.0, 100.0}}}};
  return report;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScratchFolder::ScratchFolder() {
  std::random_device device;
  path_ = std::filesystem::temp_directory_path() /
          ("orvel-report-test-" + std::to_string(device()) + std::to_string(device()));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int run_tool(const std::string& command_line) {
  const int status = std::system(command_line.c_str());
  // 255 covers both a child that could not be started and one ended by a signal, since neither has
  // an exit status.
  if (status == -1 || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

}  // namespace orvel::report::fixture
