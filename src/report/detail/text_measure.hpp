#pragma once

// The report's own measure of text: Inter Regular at 3.5 mm from an advance
// table held in the program, so that a text is broken and placed the same way
// by the builder, the layout, the view drawing and both encoders, on every
// machine. Also the two page sizes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/detail/records.hpp"

namespace orvel::report {

struct PageGeometry {
  double width = 0.0;   // mm
  double height = 0.0;  // mm

  friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

inline constexpr double text_size_mm = 3.5;
inline constexpr double line_pitch_mm = 5.0;
inline constexpr double margin_mm = 12.0;

// 210 x 297 for A4; 215.9 x 279.4 for Letter and for any other value.
PageGeometry page_geometry(PageSize size) noexcept;

// Width in mm of the text set on one line at 3.5 mm. Bytes that are not
// UTF-8 are measured as the walk below decodes them; nothing fails.
double text_width(std::string_view utf8) noexcept;

// The number of bytes that are not UTF-8 continuation bytes.
std::size_t glyphs(std::string_view utf8) noexcept;

// The text broken at spaces into lines that fit page_width - 24 (the text
// width between the margins); at least one line. A word wider than a line is
// broken between code points. To wrap to a column of width w, pass w + 24.
std::vector<std::string> wrapped(std::string_view utf8, double page_width);

}  // namespace orvel::report
