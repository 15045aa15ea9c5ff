// SVG encoding of a laid-out report.

#include "report/detail/svg.hpp"

#include "report/detail/text_form.hpp"
#include "report/detail/figure_audit.hpp"
#include "report/detail/layout.hpp"
#include "report/detail/text_measure.hpp"

namespace orvel::report {
namespace {

// Turns a laid-out report into one SVG text per page and can recognise such a text later.
// encode_svg refuses a report whose figures fail their check, then lays it out and hands each page
// to page_document, which writes the text, then the paths, then the dots. is_printout_page looks
// for the same opening bytes that page_document writes first, so a change to this constant stops
// pages written earlier from being recognised.
constexpr std::string_view root_opening =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"document\"";

using detail::number_text;
using detail::xml_escaped;

std::string page_document(const Page& page, PageGeometry geometry) {
  std::string out;
  const std::string w = number_text(geometry.width);
  const std::string h = number_text(geometry.height);
  // The viewBox repeats the millimetre size without a unit, so one user unit is one millimetre and
  // layout coordinates go in unchanged; y already runs downward and needs no flip as in the PDF.
  out.append(root_opening)
      .append(" width=\"")
      .append(w)
      .append("mm\"")
      .append(" height=\"")
      .append(h)
      .append("mm\"")
      .append(" viewBox=\"0 0 ")
      .append(w)
      .append(" ")
      .append(h)
      .append("\">\n");
  out.append("  <g font-family=\"Inter, sans-serif\" font-size=\"")
      .append(number_text(text_size_mm))
      .append("\">\n");
  for (const LaidElement& element : page.elements) {
    const std::string x = number_text(element.x);
    out.append("    <text id=\"")
        .append(xml_escaped(element.key))
        .append("\" x=\"")
        .append(x)
        .append("\" y=\"")
        .append(number_text(element.y))
        .append("\">");
    for (std::size_t k = 0; k < element.lines.size(); ++k) {
      const std::string& line = element.lines[k];
      // Each line restates x to return to the left edge, and dy moves it down from the line
      // before.
      out.append("<tspan x=\"")
          .append(x)
          .append("\" dy=\"")
          .append(number_text(k == 0 ? 0.0 : line_pitch_mm))
          .append("\"");
      // textLength makes a viewer fit the line to the report's own measured width even when it
      // lacks Inter; an empty line has no width to fit.
      if (!line.empty()) {
        out.append(" textLength=\"").append(number_text(text_width(line))).append("\"");
      }
      out.append(">").append(xml_escaped(line)).append("</tspan>");
    }
    out.append("</text>\n");
  }
  out.append("  </g>\n");
  for (const LaidPath& path : page.paths) {
    if (path.points.empty()) continue;
    out.append("  <path id=\"").append(xml_escaped(path.id)).append("\" d=\"M ");
    out.append(number_text(path.points[0].first))
        .append(" ")
        .append(number_text(path.points[0].second));
    for (std::size_t k = 1; k < path.points.size(); ++k) {
      out.append(" L ")
          .append(number_text(path.points[k].first))
          .append(" ")
          .append(number_text(path.points[k].second));
    }
    if (path.closed) out.append(" Z");
    out.append("\" fill=\"none\" stroke=\"#000\"");
    // Without the attribute SVG's default stroke width applies, one user unit and so 1 mm here.
    if (path.width > 0.0)
      out.append(" stroke-width=\"").append(number_text(path.width)).append("\"");
    out.append("/>\n");
  }
  for (const FigureDot& dot : page.dots) {
    out.append("  <circle id=\"")
        .append(xml_escaped(dot.id))
        .append("\" cx=\"")
        .append(number_text(dot.x))
        .append("\" cy=\"")
        .append(number_text(dot.y))
        .append("\" r=\"")
        .append(number_text(dot.diameter * 0.5))
        .append("\" fill=\"#000\"/>\n");
  }
  out.append("</svg>\n");
  return out;
}

}  // namespace

base::Expected<std::vector<std::string>> encode_svg(const TypedReport& report) {
  if (auto checked = check_figures(report); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  const PageGeometry geometry = page_geometry(report.page_size);
  std::vector<std::string> documents;
  for (const Page& page : lay_out(report, geometry)) {
    documents.push_back(page_document(page, geometry));
  }
  return documents;
}

// The search for the foot relies on page_document writing id as the first attribute of a text
// element.
bool is_printout_page(std::string_view text) {
  return text.size() >= root_opening.size() &&
         text.substr(0, root_opening.size()) == root_opening &&
         text.find("<text id=\"report.foot\"") != std::string_view::npos;
}

}  // namespace orvel::report
