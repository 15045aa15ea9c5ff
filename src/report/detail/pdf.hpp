#pragma once

// The report as one PDF document through libharu: one PDF page per laid-out
// page, text set in the embedded Inter Regular, paths stroked and dots filled
// where the layout put them.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

// A PDF date read from the report's date text by fixed positions.
struct PdfDate {
  int year = 2026;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minutes = 0;
  int seconds = 0;

  friend bool operator==(const PdfDate&, const PdfDate&) = default;
};

// Year at bytes 0-3, month 5-6, day 8-9, hour 11-12, minutes 14-15, seconds
// 17-18, each the number (optional minus sign and digits) at the start of its
// span; a field whose span is missing or holds no number keeps its default.
PdfDate parse_date(std::string_view text);

// The date names a real moment: year 0 to 9999, a day of its month, a time
// of day. A date libharu would refuse is refused before anything is written.
bool is_valid(const PdfDate& date);

// The Inter Regular the installed program embeds, fixed when it is built.
std::filesystem::path default_font_file();

// Fails with the figure check's "report_figure_overlap", with
// "report_date_invalid" when the report's date is not empty and does not name
// a real moment, or with one of the "pdf_..." codes when libharu fails.
base::Expected<std::vector<std::uint8_t>> encode_pdf(const TypedReport& report);
base::Expected<std::vector<std::uint8_t>> encode_pdf(const TypedReport& report,
                                                     const std::filesystem::path& font_file);

}  // namespace orvel::report
