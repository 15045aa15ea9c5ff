#pragma once

// The records every part of the printed report passes along: the typed report
// and its elements, the page size and decimal separator it is printed with,
// the free paths it carries, and a drawn view's figure with its paths,
// one-line labels and dots, what the view shows, and the faults its audit
// finds. Plain values; all lengths are millimetres, y grows down the page, and
// a text's position is the left end of its first baseline.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::report {

// Any stored value other than `a4` prints as Letter.
enum class PageSize : std::int32_t {
  letter = 0,
  a4 = 1,
};

// "a4" for `a4`, "letter" for every other value.
std::string_view token(PageSize size) noexcept;

// Any stored value other than `decimal_comma` writes a decimal point.
enum class DisplayLocale : std::int32_t {
  decimal_point = 0,
  decimal_comma = 1,
};

// ',' for `decimal_comma`, '.' for every other value.
char decimal_separator(DisplayLocale locale) noexcept;

using Point = std::pair<double, double>;

struct FigurePath {
  std::string id;
  std::vector<Point> points;
  bool closed = false;
  double width = 0.0;  // stroke width in mm

  friend bool operator==(const FigurePath&, const FigurePath&) = default;
};

// One line of text; it fills the box from x to x + its measured width and from
// 2.625 mm above its baseline down to the baseline.
struct FigureLabel {
  std::string id;
  std::string text;  // UTF-8
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const FigureLabel&, const FigureLabel&) = default;
};

struct FigureDot {
  std::string id;
  double x = 0.0;
  double y = 0.0;
  double diameter = 0.0;

  friend bool operator==(const FigureDot&, const FigureDot&) = default;
};

// One fault the figure audit found: the rule family and the fault in words.
struct Fault {
  std::int32_t kind = 0;
  std::string text;

  friend bool operator==(const Fault&, const Fault&) = default;
};

// One drawn view as a report element carries it, in figure millimetres (x from
// the figure's left edge, y down from its top).
struct Figure {
  double height = 0.0;  // vertical extent of the content plus 2 mm
  std::vector<FigurePath> paths;
  std::vector<FigureLabel> labels;  // in priority order
  std::vector<FigureDot> dots;
  // Consecutive figures of one group are laid out together in rows.
  std::string group;
  std::uint64_t column = 0;  // 0 starts a new row
  double x = 0.0;            // left offset within the row, from the text margin
  double width = 0.0;        // not above 0: the page's text width
  // The sentence under the figure naming what it does not label.
  std::string key;
  // The audit's result; absent when the figure was never audited.
  std::optional<std::vector<Fault>> faults;

  friend bool operator==(const Figure&, const Figure&) = default;
};

struct ReportElement {
  std::string key;   // dotted; becomes the SVG text element's id
  std::string text;  // one paragraph before wrapping
  std::optional<Figure> figure;
  // Not left at the bottom of a page when the next element does not fit below.
  bool keep_with_next = false;

  friend bool operator==(const ReportElement&, const ReportElement&) = default;
};

// A path drawn outside any figure, in page millimetres.
struct PathFact {
  std::string id;
  std::vector<Point> points;

  friend bool operator==(const PathFact&, const PathFact&) = default;
};

inline constexpr std::string_view report_schema = "orvel-report-v1";

struct TypedReport {
  std::string schema{report_schema};
  std::string document_id;
  std::string date;  // date and time as text, read by the PDF encoder
  PageSize page_size = PageSize::letter;
  DisplayLocale locale = DisplayLocale::decimal_point;
  std::string title;  // printed in every page's foot
  // Keys in the order added; the display-check elements are not listed.
  std::vector<std::string> keys;
  std::vector<ReportElement> elements;  // printing order
  std::vector<PathFact> paths;
  std::string loss_class{"structured_loss"};
  std::vector<std::string> loss_codes{
      "saved_machine_identity_not_representable", "machine_alignment_history_not_representable",
      "bench_session_not_representable", "report_layout_not_representable"};

  friend bool operator==(const TypedReport&, const TypedReport&) = default;
};

// What one drawn view shows, for its audit.
struct ViewItems {
  std::string view;  // "crown", "pavilion", "side" or "end"
  // (face path id, row code) for every face drawn with a row code, in face order.
  std::vector<std::pair<std::string, std::string>> seen;
  // (view word, texts that view placed in ascending byte order) for every
  // other view, in plan order.
  std::vector<std::pair<std::string, std::vector<std::string>>> elsewhere;

  friend bool operator==(const ViewItems&, const ViewItems&) = default;
};

}  // namespace orvel::report
