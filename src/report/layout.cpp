// Page layout of a typed report.

#include "report/detail/layout.hpp"

#include "base/base.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace orvel::report {
namespace {

// Places a report's elements from top to bottom on pages, measuring each one before deciding
// whether it needs a new page. Layout carries the state: y_ is the next baseline, pages_.back() is
// the page being filled, and bottom_ is the fixed limit for content. The measuring helpers are
// shared by the page tests and the placing code, so a changed gap or height must change in both.
// Free paths follow the last element, and page feet come last because they need the final page
// count.
constexpr double element_gap = 1.5;
constexpr double key_gap = 3.5;
// Space a text line needs below its baseline; content_foot takes it off the limit as well.
constexpr double room_below = 1.5;

using base::decimal;

// A width of zero or less means the full page between the margins.
double column_width(const Figure& figure, double page_width) {
  return figure.width > 0.0 ? figure.width : page_width - 2.0 * margin_mm;
}

std::vector<std::string> key_lines(const Figure& figure, double column) {
  if (figure.key.empty()) return {};
  // The margins are added back because wrapped is given page widths elsewhere: a full-width
  // column, page width less two margins, becomes the page width again.
  return wrapped(figure.key, column + 2.0 * margin_mm);
}

// The group must not be empty, so ungrouped figures do not join each other through equal empty
// names.
bool in_group(const ReportElement& element, const std::string& group) {
  return element.figure && !element.figure->group.empty() && element.figure->group == group;
}

struct Row {
  std::size_t first = 0;  // element indexes [first, last)
  std::size_t last = 0;
  // At least one, since total() subtracts one from this unsigned count.
  std::size_t caption_lines = 1;
  double figure_height = 0.0;
  double total() const {
    // Must equal what place_run uses. With two caption lines it is one line pitch plus 6.5 plus
    // the figure height; key_gap is counted even when no figure in the row has a key.
    return static_cast<double>(caption_lines - 1) * line_pitch_mm + element_gap + figure_height +
           key_gap + element_gap;
  }
};

// The rows of the run of figures of one group starting at `first`.
std::vector<Row> rows_of_run(const TypedReport& report, std::size_t first, double page_width) {
  // The element at first must hold a figure. The run ends at the first element that is not a
  // figure of the same group.
  const std::string& group = report.elements[first].figure->group;
  std::vector<Row> rows;
  for (std::size_t i = first; i < report.elements.size() && in_group(report.elements[i], group);
       ++i) {
    const ReportElement& element = report.elements[i];
    const Figure& figure = *element.figure;
    // Column 0 opens a row: columns 0, 1, 0, 1 from index 0 give rows [0, 2) and [2, 4). The test
    // for the first index guarantees that rows.back() exists even if the run starts in another
    // column.
    if (i == first || figure.column == 0) rows.push_back(Row{i, i, 1, 0.0});
    Row& row = rows.back();
    row.last = i + 1;
    const double column = column_width(figure, page_width);
    const std::size_t captions = wrapped(element.text, column + 2.0 * margin_mm).size();
    // The deepest caption and the tallest figure with its key set the row's size, and they may
    // come from different figures.
    row.caption_lines = std::max(row.caption_lines, captions);
    const double height =
        figure.height + line_pitch_mm * static_cast<double>(key_lines(figure, column).size());
    row.figure_height = std::max(row.figure_height, height);
  }
  return rows;
}

double sum_of_rows(const std::vector<Row>& rows) {
  double s = 0.0;
  for (const Row& row : rows) s += row.total();
  return s;
}

class Layout {
 public:
  // Keeps a reference to the report, which must outlive the layout. The band becomes the vertical
  // extent of all path points together, and the first page exists from the start so that
  // pages_.back() is valid.
  Layout(const TypedReport& report, PageGeometry geometry)
      : report_(report),
        geometry_(geometry),
        bottom_(detail::content_foot(report, geometry)) {
    for (const PathFact& path : report.paths) {
      for (const Point& p : path.points) {
        band_low_ = std::min(band_low_, p.second);
        band_high_ = std::max(band_high_, p.second);
      }
    }
    pages_.emplace_back();
  }

  std::vector<Page> run() {
    const auto& elements = report_.elements;
    for (std::size_t i = 0; i < elements.size();) {
      const ReportElement& element = elements[i];
      if (element.figure && !element.figure->group.empty()) {
        // place_run consumes the whole run and returns the index after it, which lies beyond i
        // because a run holds at least its first figure.
        i = place_run(i);
      } else if (element.figure) {
        place_figure(i);
        ++i;
      } else {
        place_text(i);
        ++i;
      }
    }
    place_paths();
    place_feet();
    // The pages are moved out, so an object serves for one run.
    return std::move(pages_);
  }

 private:
  // Without points the band keeps its infinite start values, low above high, and the test is
  // false.
  bool has_path_points() const { return band_low_ <= band_high_; }
  bool is_last(std::size_t i) const { return i + 1 == report_.elements.size(); }
  double width() const { return geometry_.width; }

  void new_page() {
    pages_.emplace_back();
    y_ = first_baseline_mm;
  }

  // The path band would pass the content bottom when its top goes to `top`.
  bool paths_overflow(double top) const {
    // Paths move down but not up. A band from 20 to 80 with top 50 shifts by 30 and reaches 110;
    // with top 10 it stays and reaches 80.
    return band_high_ + std::max(top - band_low_, 0.0) > bottom_;
  }

  // Shifts the figure's own coordinates by (x0, ty) on the current page, so any page break must
  // come before the call.
  void place_figure_content(const Figure& figure, double x0, double ty) {
    Page& page = pages_.back();
    for (const FigurePath& path : figure.paths) {
      LaidPath laid{path.id, {}, path.closed, path.width};
      laid.points.reserve(path.points.size());
      for (const Point& p : path.points) laid.points.emplace_back(x0 + p.first, ty + p.second);
      page.paths.push_back(std::move(laid));
    }
    for (const FigureLabel& label : figure.labels) {
      page.elements.push_back({label.id, x0 + label.x, ty + label.y, {label.text}});
    }
    for (const FigureDot& dot : figure.dots) {
      page.dots.push_back({dot.id, x0 + dot.x, ty + dot.y, dot.diameter});
    }
  }

  std::size_t place_run(std::size_t first) {
    const std::vector<Row> rows = rows_of_run(report_, first, width());
    const double s = sum_of_rows(rows);
    const std::size_t end = rows.back().last;
    // The first element stays on the first page even if too tall, since a break would only leave
    // an empty page.
    if (first != 0) {
      const bool ends_report = end == report_.elements.size();
      // The whole run is tested once and its rows are not split across pages. When the run ends
      // the report, the second test uses the top that place_paths will compute after y_ has grown
      // by s, so the run moves along with the paths.
      if (y_ + s - line_pitch_mm > bottom_ ||
          (ends_report && has_path_points() && paths_overflow(y_ + s + line_pitch_mm))) {
        new_page();
      }
    }
    for (const Row& row : rows) {
      // Measured from the row's deepest caption, so all drawings in a row start level even under
      // shorter captions.
      const double ty =
          y_ + static_cast<double>(row.caption_lines - 1) * line_pitch_mm + element_gap;
      for (std::size_t i = row.first; i < row.last; ++i) {
        const ReportElement& element = report_.elements[i];
        const Figure& figure = *element.figure;
        const double column = column_width(figure, width());
        const double x0 = figure.x + margin_mm;
        pages_.back().elements.push_back(
            {element.key, x0, y_, wrapped(element.text, column + 2.0 * margin_mm)});
        place_figure_content(figure, x0, ty);
        auto keys = key_lines(figure, column);
        if (!keys.empty()) {
          pages_.back().elements.push_back(
              {element.key + ".key", x0, ty + figure.height + key_gap, std::move(keys)});
        }
      }
      y_ += row.total();
    }
    return end;
  }

  void place_figure(std::size_t i) {
    const ReportElement& element = report_.elements[i];
    const Figure& figure = *element.figure;
    std::vector<std::string> captions = wrapped(element.text, width());
    const double n = static_cast<double>(captions.size());
    std::vector<std::string> keys = key_lines(figure, column_width(figure, width()));
    const double k = static_cast<double>(keys.size());
    if (i != 0) {
      // Adding key_gap and element_gap gives the y_ set at the end of this method; one more line
      // pitch gives the top where closing paths begin.
      const double need =
          y_ + (n - 1.0) * line_pitch_mm + element_gap + figure.height + line_pitch_mm * k;
      if (need > bottom_ || (is_last(i) && has_path_points() &&
                             paths_overflow(need + key_gap + element_gap + line_pitch_mm))) {
        new_page();
      }
    }
    // Moves the captions out, which is why their count was taken into n beforehand; k does the
    // same for the keys.
    pages_.back().elements.push_back({element.key, margin_mm, y_, std::move(captions)});
    const double ty = y_ + (n - 1.0) * line_pitch_mm + element_gap;
    place_figure_content(figure, margin_mm, ty);
    if (!keys.empty()) {
      pages_.back().elements.push_back(
          {element.key + ".key", margin_mm, ty + figure.height + key_gap, std::move(keys)});
    }
    y_ = ty + figure.height + key_gap + line_pitch_mm * k + element_gap;
  }

  // The height the element at `i` needs right below a kept-with-next text.
  double height_of(std::size_t i) const {
    const ReportElement& element = report_.elements[i];
    if (element.figure && !element.figure->group.empty()) {
      // Counts the entire run, because place_run keeps it on one page and a heading must fit above
      // all of it.
      return sum_of_rows(rows_of_run(report_, i, width()));
    }
    const double lines = static_cast<double>(wrapped(element.text, width()).size());
    double e = (lines - 1.0) * line_pitch_mm + line_pitch_mm + element_gap;
    if (element.figure) {
      const Figure& figure = *element.figure;
      e += figure.height +
           line_pitch_mm *
               static_cast<double>(key_lines(figure, column_width(figure, width())).size());
    }
    return e;
  }

  void place_text(std::size_t i) {
    const ReportElement& element = report_.elements[i];
    const std::vector<std::string> lines = wrapped(element.text, width());
    const double n = static_cast<double>(lines.size());
    // The last line's baseline plus the gap: three lines give y_ + 2 pitches + 1.5.
    const double w = y_ + (n - 1.0) * line_pitch_mm + element_gap;
    if (i != 0) {
      if (w > bottom_) {
        new_page();
      } else if (element.keep_with_next && !is_last(i)) {
        // Moves the text along with its successor when both do not fit, so a heading is not left
        // alone at the foot of a page.
        if (w + height_of(i + 1) > bottom_) new_page();
      } else if (is_last(i) && has_path_points() &&
                 paths_overflow(y_ + line_pitch_mm * n + element_gap + line_pitch_mm)) {
        new_page();
      }
    }
    LaidElement current{element.key, margin_mm, y_, {}};
    for (const std::string& line : lines) {
      // Splits a text longer than a page. Requiring a line already in the piece puts at least one
      // line on every page, so the loop advances even where nothing fits.
      if (!current.lines.empty() && y_ + room_below > bottom_) {
        pages_.back().elements.push_back(std::move(current));
        new_page();
        // Reassigned after the move above. Every later piece gets the same ".continued" key,
        // however many pages the text covers.
        current = LaidElement{element.key + ".continued", margin_mm, first_baseline_mm, {}};
      }
      current.lines.push_back(line);
      y_ += line_pitch_mm;
    }
    pages_.back().elements.push_back(std::move(current));
    y_ += element_gap;
  }

  void place_paths() {
    if (!has_path_points()) return;
    // Decides the page before the offset is taken, because new_page resets y_. With no elements
    // the paths stay on the first page.
    if (!report_.elements.empty() && paths_overflow(y_ + line_pitch_mm)) new_page();
    // One offset for all paths keeps their relative positions. If the next line is at 60 and the
    // band starts at 20, they move by 40; a band starting at 90 stays put. The x values stay
    // unchanged.
    const double offset = std::max(y_ + line_pitch_mm - band_low_, 0.0);
    for (const PathFact& path : report_.paths) {
      LaidPath laid{path.id, {}, false, 0.0};
      for (const Point& p : path.points) laid.points.emplace_back(p.first, p.second + offset);
      pages_.back().paths.push_back(std::move(laid));
    }
  }

  void place_feet() {
    const std::size_t count = pages_.size();
    for (std::size_t p = 0; p < count; ++p) {
      std::vector<std::string> lines =
          wrapped(detail::foot_text(report_.title, p + 1, count), width());
      // The last foot line stands 13.5 above the page's lower edge, and extra lines grow upwards:
      // at height 200, two lines start one pitch above 186.5.
      const double y =
          geometry_.height - 13.5 - static_cast<double>(lines.size() - 1) * line_pitch_mm;
      pages_[p].elements.push_back({"report.foot", margin_mm, y, std::move(lines)});
    }
  }

  const TypedReport& report_;
  PageGeometry geometry_;
  double bottom_;
  // Infinite start values let the first point set both ends of the band.
  double band_low_ = std::numeric_limits<double>::infinity();
  double band_high_ = -std::numeric_limits<double>::infinity();
  std::vector<Page> pages_;
  double y_ = first_baseline_mm;
};

}  // namespace

namespace detail {

// Gives "Page 2 of 5" without a title, and the title, a dash and "page 2 of 5" with one.
std::string foot_text(std::string_view title, std::size_t page, std::size_t pages) {
  std::string text;
  if (title.empty()) {
    text = "Page ";
  } else {
    text.append(title).append(" \u2014 page ");
  }
  text.append(decimal(page)).append(" of ").append(decimal(pages));
  return text;
}

double content_foot(const TypedReport& report, PageGeometry geometry) {
  // The limit is needed before the page count is known, so four-digit numbers stand in for it. A
  // long title that wraps to more foot lines leaves less room for content on each page.
  const double lines =
      static_cast<double>(wrapped(foot_text(report.title, 9999, 9999), geometry.width).size());
  return geometry.height - margin_mm - line_pitch_mm * lines - room_below;
}

}  // namespace detail

std::vector<Page> lay_out(const TypedReport& report, PageGeometry geometry) {
  return Layout(report, geometry).run();
}

}  // namespace orvel::report
