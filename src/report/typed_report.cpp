// Building the typed cutting report from a cutting plan.

#include "report/typed_report.hpp"

#include <array>
#include <limits>
#include <map>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "plan/plan.hpp"
#include "report/detail/error.hpp"
#include "report/detail/drawn_views.hpp"
#include "report/detail/layout.hpp"
#include "report/detail/text_measure.hpp"

namespace orvel::report {
namespace {

using domain::FacetSide;
using domain::display::Quantity;
using domain::display::shown;

// Builds the typed report of one cutting plan as an ordered list of keyed text and figure
// elements. build_report fills a Builder from top to bottom: identity and header lines, drawn
// views, notes, steps by side, then closing lines. The order matters beyond reading, because
// add_views lays out what has been added so far to find the room left before it picks a drawing
// scale. A missing document id or a faulty figure in the chosen drawing ends the build with an
// error.
constexpr double degrees_per_radian = 57.29577951308232;

struct Builder {
  TypedReport report;

  // The key is copied into keys before it is moved into the element; in the other order keys would
  // receive a moved-from string.
  void add(std::string key, std::string text, bool keep_with_next = false) {
    report.keys.push_back(key);
    report.elements.push_back({std::move(key), std::move(text), std::nullopt, keep_with_next});
  }
  void add_unlisted(std::string key, std::string text) {
    report.elements.push_back({std::move(key), std::move(text), std::nullopt, false});
  }
};

std::string_view side_word(FacetSide side) {
  switch (side) {
    case FacetSide::crown:
      return "crown";
    case FacetSide::pavilion:
      return "pavilion";
    case FacetSide::girdle:
      return "girdle";
    case FacetSide::table:
      return "table";
    case FacetSide::culet:
      return "culet";
    case FacetSide::temporary:
      return "blank";
  }
  return "";
}

// The other sides, girdle, culet and blank included, fall in the pavilion group.
bool in_crown_group(FacetSide side) { return side == FacetSide::crown || side == FacetSide::table; }

std::string step_text(const plan::CutPlan& plan, const plan::CutStep& step, char separator) {
  std::string text = plan::row_code(plan, step) + " " + step.label + ": ";
  const std::string_view word = side_word(step.side);
  // The side word is added only where the label lacks it: a crown step labelled "Crown mains" gets
  // no second "crown", one labelled "Star" does.
  if (!word.empty() && base::ascii_lower(step.label).find(word) == std::string::npos) {
    text.append(word).append(" ");
  }
  text += shown(Quantity::angle, base::degrees(step.mast_angle), separator) + "\u00b0";
  text += step.facets.size() == 1 ? ", index " : ", indexes ";
  text += plan::printed_indexes(step, separator);
  if (const std::string recut = plan::recut_words(plan, step, separator); !recut.empty()) {
    text += "; recuts " + recut;
  }
  if (!step.instruction.empty()) text += "; " + step.instruction;
  for (const std::string& line : step.continuation_instructions) text += "; " + line;
  if (!step.mark.empty()) text += plan::mark_beside(step.mark);
  if (const auto* built = std::get_if<plan::BuiltThrough>(&step.kind);
      built != nullptr && !built->points.empty()) {
    text += " (" + built->orvel_note() + ")";
  }
  return text;
}

// The largest extent across x of a view's outline and faces; 0 without points.
double horizontal_extent(const plan::DiagramView& view) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  auto take = [&](const geometry::Point2& p) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  };
  for (const auto& p : view.outline) take(p);
  for (const auto& face : view.faces) {
    for (const auto& p : face.polygon) take(p);
  }
  return lo <= hi ? hi - lo : 0.0;
}

// Adds the scale line and the drawn views; an error when the chosen drawing
// has a faulty figure.
base::Expected<void> add_views(Builder& b, const plan::CutPlan& plan, const BuildRequest& request,
                               std::uint32_t gear, char separator) {
  const PageGeometry page = page_geometry(request.page_size);
  // Two views stand side by side with 6 mm between them. If margin_mm is 12, A4 gives (210 - 24 -
  // 6) * 0.5 = 90 mm a column.
  const double column = (page.width - 2.0 * margin_mm - 6.0) * 0.5;
  // s0 becomes the largest scale at which each view with an extent fits a column along with its
  // side room. In a 90 mm column an extent of 2 allows (90 - 20) / 2 = 35, or (90 - 28) / 2 = 31
  // with dial marks; the smallest result serves all views.
  double s0 = std::numeric_limits<double>::infinity();
  for (const plan::DiagramView& view : plan.views) {
    const double e = horizontal_extent(view);
    if (!(e > 0.0)) continue;
    const double room = view.dial_marks.empty() ? 20.0 : 28.0;
    s0 = std::min(s0, (column - room) / e);
  }
  // Infinity means no view had an extent, and zero or less that the column leaves no width beyond
  // the side room; both add nothing and still count as success.
  if (!(s0 > 0.0 && s0 < std::numeric_limits<double>::infinity())) return {};

  const double bottom = detail::content_foot(b.report, page);
  // One-line captions give 6.5 + 2 * 6.5 = 19.5 mm in total, and each further line of a row's
  // longest caption adds line_pitch_mm. The second row is counted even without views.
  double allowance = 6.5;
  for (std::size_t row = 0; row < 2; ++row) {
    std::size_t lines = 1;
    for (std::size_t k = row * 2; k < std::min(plan.views.size(), row * 2 + 2); ++k) {
      // wrapped subtracts both margins from the width it is given, so they are added back to break
      // captions at the column width.
      lines = std::max(lines, wrapped(view_caption(plan.views[k].kind, gear, request.locale),
                                      column + 2.0 * margin_mm)
                                  .size());
    }
    allowance += static_cast<double>(lines - 1) * line_pitch_mm + 6.5;
  }
  const std::vector<Page> laid = lay_out(b.report, page);
  double next = first_baseline_mm;
  const Page& last = laid.back();
  for (auto e = last.elements.rbegin(); e != last.elements.rend(); ++e) {
    if (e->key == "report.foot") continue;
    next = e->y + line_pitch_mm * static_cast<double>(e->lines.size()) + 1.5;
    break;
  }
  // Once the text has run past one page no room is offered here, so a drawing with any height goes
  // on to the fresh-page passes.
  const double on_this_page = laid.size() > 1 ? 0.0 : bottom - next - allowance;
  const double on_fresh_page = bottom - first_baseline_mm - allowance;

  constexpr std::array<double, 5> factors{1.0, 0.8, 0.6, 0.45, 0.3};
  // A scale is drawn view by view only as far as the tests below need: one
  // view with an unplaced label rules it out of the first two passes.
  std::map<double, ViewsAtScale> drawn;
  // Drawings are kept by their exact factor, so the passes reuse them. A std::map keeps references
  // to its entries valid while others are added, which the returned reference relies on.
  auto at_scale = [&](double t) -> ViewsAtScale& {
    auto found = drawn.find(t);
    if (found == drawn.end()) {
      found = drawn.emplace(t, ViewsAtScale(plan, s0 * t, column, request.locale)).first;
    }
    return found->second;
  };
  auto drawing = [&](double t) -> const DrawnViews& { return at_scale(t).whole(); };
  std::optional<double> chosen;
  // First choice is the current page, at no less than 0.6 of full scale; smaller factors are tried
  // only against a fresh page.
  for (const double t : {1.0, 0.8, 0.6}) {
    if (at_scale(t).all_labelled() && drawing(t).height <= on_this_page) {
      chosen = t;
      break;
    }
  }
  for (std::size_t k = 0; !chosen && k < factors.size(); ++k) {
    if (at_scale(factors[k]).all_labelled() && drawing(factors[k]).height <= on_fresh_page) {
      chosen = factors[k];
    }
  }
  // Only the label condition is dropped here; the drawing still has to fit the height of a fresh
  // page.
  for (std::size_t k = 0; !chosen && k < factors.size(); ++k) {
    if (drawing(factors[k]).height <= on_fresh_page) chosen = factors[k];
  }
  if (!chosen) {
    chosen = factors[0];
    for (std::size_t k = 1; k < factors.size(); ++k) {
      if (drawing(factors[k]).height < drawing(*chosen).height) chosen = factors[k];
    }
    // A stone tall for its width can be taller than a whole page even at
    // the smallest factor; laid out as it is, its lower row would run over
    // the page foot. Shrink the whole drawing, one scale for all views, until
    // it fits the content height of a fresh page.
    for (int attempt = 0; attempt < 12 && on_fresh_page > 0.0; ++attempt) {
      const double height = drawing(*chosen).height;
      if (!(height > on_fresh_page)) break;
      // Height need not shrink in step with the scale, so each round measures again. A height of
      // 300 against 240 gives a factor of 0.8, while 245 against 240 would give about 0.98 and is
      // held to 0.97 so that every round makes headway.
      const double t = *chosen * std::min(on_fresh_page / height, 0.97);
      if (!(t > 0.0)) break;
      chosen = t;
    }
  }
  DrawnViews views = drawing(*chosen);
  // Checked before anything is added to the report; only the first fault found is named in the
  // error.
  for (const ReportElement& element : views.elements) {
    if (element.figure && element.figure->faults && !element.figure->faults->empty()) {
      return base::failure<void>(
          detail::error("report_figure_overlap", element.figure->faults->front().text));
    }
  }

  std::string scale_line = "The four views at one scale. ";
  const double planning_width = plan.planned_size ? plan.planned_size->size.width_mm : 0.0;
  if (plan.planned_size && plan.header.dimensions && planning_width > 0.0) {
    const double stone_width = plan.header.dimensions->outline.width();
    // Scale times the stone's width in plan units is its drawn width in millimetres: 24.8 * 2 =
    // 49.6 mm, which for a planned width of 8 mm is 6.2 times.
    scale_line += "Drawn at " +
                  shown(Quantity::scale, s0 * *chosen * stone_width / planning_width, separator) +
                  " times the planning size.";
  } else {
    scale_line += "Not to scale: the design has no size.";
  }
  b.add("report.view.scale", std::move(scale_line), true);
  // These bypass Builder::add, which would leave them without their figures. They are moved out of
  // a copy, not out of the cached drawing.
  for (ReportElement& element : views.elements) {
    b.report.keys.push_back(element.key);
    b.report.elements.push_back(std::move(element));
  }
  return {};
}

}  // namespace

std::string display_angle_degrees(double radians, DisplayLocale locale) {
  return shown(Quantity::angle, radians * degrees_per_radian, decimal_separator(locale)) + "\u00b0";
}

std::string display_length_mm(double millimetres, DisplayLocale locale) {
  return shown(Quantity::millimetres, millimetres, decimal_separator(locale)) + " mm";
}

std::string display_index_zero(unsigned gear, DisplayLocale) {
  return "Index " + std::to_string(gear == 0 ? plan::default_gear : gear);
}

base::Expected<TypedReport> build_report(const BuildRequest& request) {
  if (request.document_id.empty()) {
    return base::failure<TypedReport>(detail::error("document_id_required"));
  }
  static const plan::CutPlan empty_plan;
  const plan::CutPlan& plan = request.plan != nullptr ? *request.plan : empty_plan;
  const std::uint32_t gear = plan.gear == 0 ? plan::default_gear : plan.gear;
  const char separator = decimal_separator(request.locale);
  // Every pin names the revision it froze, a detached snapshot included.
  const std::string machine_line =
      request.pin != nullptr
          ? "Pinned machine revision " + request.pin->configuration_revision_id.to_string() + "."
          : "No machine pinned.";

  Builder b;
  b.report.document_id = request.document_id;
  b.report.date = request.date;
  b.report.page_size = request.page_size;
  b.report.locale = request.locale;
  b.report.title = plan.title;

  b.add("report.title", "Cutting instructions");
  b.add("report.identity", plan.title);
  // Keys count from 1 and the first heading is skipped: headings[1] becomes report.heading.2.
  for (std::size_t n = 2; n <= plan.headings.size(); ++n) {
    b.add("report.heading." + std::to_string(n), plan.headings[n - 1]);
  }
  for (const plan::KeyedLine& line : plan::header_lines(plan, separator)) {
    b.add("report." + line.key, line.text);
  }
  for (const plan::KeyedLine& line : plan::size_lines(plan, separator, plan::Medium::report)) {
    b.add("report." + line.key, line.text);
  }
  b.add("report.machine", machine_line);
  if (plan.views.empty() && !plan.header.dimensions) {
    b.add("report.views.none", "No views: the stone does not close.");
  }
  // The text above the views must already be added, since add_views measures the room below it.
  if (!plan.views.empty()) {
    if (auto added = add_views(b, plan, request, gear, separator); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  for (std::size_t n = 1; n <= plan.continuation_instructions.size(); ++n) {
    b.add("report.note." + std::to_string(n), plan.continuation_instructions[n - 1]);
  }

  // Steps by side: the group of the first step that is neither girdle nor
  // blank comes first.
  bool crown_first = false;
  // If there is no such step, crown_first stays false and the pavilion group leads.
  for (const plan::CutStep& step : plan.steps) {
    if (step.side == FacetSide::girdle || step.side == FacetSide::temporary) continue;
    crown_first = in_crown_group(step.side);
    break;
  }
  for (const bool crown_group : {crown_first, !crown_first}) {
    bool headed = false;
    for (std::size_t n = 0; n < plan.steps.size(); ++n) {
      const plan::CutStep& step = plan.steps[n];
      if (in_crown_group(step.side) != crown_group) continue;
      if (!headed) {
        b.add(crown_group ? "report.steps.crown" : "report.steps.pavilion",
              crown_group ? "CROWN" : "PAVILION", true);
        headed = true;
      }
      // The number is the step's place in the plan, not in print: plan sides pavilion, crown,
      // pavilion print as report.step.1, report.step.3, report.step.2.
      b.add("report.step." + std::to_string(n + 1), step_text(plan, step, separator));
    }
  }
  for (std::size_t n = 1; n <= plan.cut_away.size(); ++n) {
    b.add("report.left_out." + std::to_string(n),
          "Left out of the cutting steps: " + plan.cut_away[n - 1] + ".");
  }
  for (std::size_t n = 1; n <= plan.footnotes.size(); ++n) {
    b.add("report.footnote." + std::to_string(n), plan.footnotes[n - 1]);
  }
  b.add("report.provenance", plan.provenance(separator));
  b.add("report.calibration", "Calibration line: 10.00 mm.");
  b.add("report.print_guidance", "Print at actual size; check the calibration line.");
  if (request.display_angle) {
    b.add_unlisted("report.display_angle",
                   display_angle_degrees(*request.display_angle, request.locale));
  }
  if (request.display_length) {
    b.add_unlisted("report.display_length",
                   display_length_mm(*request.display_length, request.locale));
  }
  if (request.locale == DisplayLocale::decimal_comma || request.display_angle ||
      request.display_length) {
    b.add_unlisted("report.display_index_zero", "Index " + std::to_string(gear));
  }
  // The length, 30 - 20 = 10 mm, is what the calibration text states, so the two must change
  // together.
  b.report.paths.push_back({"calibration_line_10mm", {{20.0, 100.0}, {30.0, 100.0}}});
  // A member is not moved implicitly on return, so without std::move the whole report would be
  // copied.
  return std::move(b.report);
}

}  // namespace orvel::report
