#pragma once

// Reports built by hand for the layout and encoder tests.

#include <filesystem>
#include <string>

#include "report/report.hpp"

namespace orvel::report::fixture {

// Title, identity, a heading, one figure on its own, a paragraph longer than
// a page and the calibration line with its path. tests/report/data/
// make_golden_pages.py builds the same report; change both together.
TypedReport golden_report();

// A text element with no figure.
ReportElement text_element(std::string key, std::string text, bool keep_with_next = false);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a command line (built only from fixed words and scratch paths) and
// answers its exit status; 127 and above when it could not run.
int run_tool(const std::string& command_line);

}  // namespace orvel::report::fixture
