#pragma once

// The report as SVG: one self-contained document per laid-out page, every
// text element carrying its key as id, in page millimetres. Identical reports
// give identical bytes, whatever the user's locale.

#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

// One document per page; fails only with the figure check's
// "report_figure_overlap", and then writes nothing.
base::Expected<std::vector<std::string>> encode_svg(const TypedReport& report);

// The text is a page this encoder wrote: the root element's opening and the
// foot's text element.
bool is_printout_page(std::string_view text);

}  // namespace orvel::report
