#pragma once

// The typed cutting report of one design: keyed text elements (title,
// identity, headings, header and size lines, machine line, the four drawn
// views at one scale, notes, cutting steps by side, footnotes, provenance,
// calibration), a calibration path, and the port through which a written
// report is handed to the operating system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/base.hpp"
#include "machine/machine.hpp"
#include "plan/plan.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

struct BuildRequest {
  const plan::CutPlan* plan = nullptr;      // not owned; must outlive the call
  const machine::FrozenPin* pin = nullptr;  // the Work's active pin, or null
  PageSize page_size = PageSize::letter;
  DisplayLocale locale = DisplayLocale::decimal_point;
  std::string document_id;               // must not be empty
  std::string date;                      // ISO 8601 order; may be empty
  std::optional<double> display_angle;   // radians, printed as a format check
  std::optional<double> display_length;  // millimetres, printed as a format check
};

// Fails with "document_id_required" for an empty document id, and with
// "report_figure_overlap" when a drawn view at the chosen scale has faults.
base::Expected<TypedReport> build_report(const BuildRequest& request);

// "41.20°" (two decimals, the locale's separator).
std::string display_angle_degrees(double radians, DisplayLocale locale);
// "1.50 mm".
std::string display_length_mm(double millimetres, DisplayLocale locale);
// "Index 96"; a gear of 0 reads 96.
std::string display_index_zero(unsigned gear, DisplayLocale locale);

struct OpenTarget {
  enum class Kind : std::int32_t {
    document = 0,  // a written file of the given extension
    folder = 1,
  };
  Kind kind = Kind::document;
  std::string extension;  // with its dot (".pdf"); empty for a folder
};

// How a written report or a folder reaches the operating system's opener;
// the desktop supplies the implementations.
class OpenExternalPort {
 public:
  virtual ~OpenExternalPort() = default;
  virtual base::Expected<void> open(const std::filesystem::path& path) const = 0;
  // Why such a target cannot be opened now, or nothing when it can.
  virtual std::optional<base::Diagnostic> unavailable(const OpenTarget& target) const = 0;
};

}  // namespace orvel::report
