#pragma once

// Places a typed report on pages: wrapped text at fixed positions, drawn views
// as paths, one-line texts and dots in page coordinates, long texts carried
// on to further pages, and each page's foot with the title and page number.
// Both encoders draw exactly what this produces.

#include <string>
#include <string_view>
#include <vector>

#include "report/detail/records.hpp"
#include "report/detail/text_measure.hpp"

namespace orvel::report {

// A text element as placed: line k has its baseline at y + 5k.
struct LaidElement {
  std::string key;
  double x = 0.0;
  double y = 0.0;
  std::vector<std::string> lines;

  friend bool operator==(const LaidElement&, const LaidElement&) = default;
};

struct LaidPath {
  std::string id;
  std::vector<Point> points;
  bool closed = false;
  double width = 0.0;  // not above 0: the encoder's default

  friend bool operator==(const LaidPath&, const LaidPath&) = default;
};

struct Page {
  std::vector<LaidElement> elements;  // the foot is always last
  std::vector<LaidPath> paths;
  std::vector<FigureDot> dots;

  friend bool operator==(const Page&, const Page&) = default;
};

inline constexpr double first_baseline_mm = 15.5;

// At least one page; never fails and never drops content.
std::vector<Page> lay_out(const TypedReport& report, PageGeometry geometry);

namespace detail {

// The lowest y content may reach: above the widest foot the report can have.
double content_foot(const TypedReport& report, PageGeometry geometry);

// "<title> — page <p> of <n>", or "Page <p> of <n>" without a title.
std::string foot_text(std::string_view title, std::size_t page, std::size_t pages);

}  // namespace detail
}  // namespace orvel::report
