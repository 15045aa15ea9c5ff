// Laying out and encoding a six-page report with eight figures, as SVG and as
// PDF (target: under 50 ms each).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "report/report.hpp"

namespace {

using namespace orvel::report;

// An octagon of faces with a label per face, like a drawn view.
Figure view(int n) {
  Figure f;
  f.height = 80;
  f.group = "report.views";
  // Even views go in column 0 from x 0 and odd ones in column 1 from x 96. With a width of 90,
  // view 3 spans 96 to 186, leaving a gap of 6 beside view 2.
  f.column = static_cast<std::uint64_t>(n % 2);
  f.x = n % 2 == 0 ? 0 : 96;
  f.width = 90;
  f.faults = std::vector<Fault>{};
  constexpr double pi = 3.14159265358979323846;
  std::vector<Point> outline;
  // The angle stops one step short of the full circle, at 63/64 of a turn, so the first point is
  // not repeated at the end of the outline.
  for (int k = 0; k < 64; ++k) {
    const double a = 2 * pi * k / 64;
    outline.emplace_back(45 + 30 * std::cos(a), 40 + 30 * std::sin(a));
  }
  f.paths.push_back({"view" + std::to_string(n) + ".outline", outline, true, 0.35});
  // Each face is a thin triangle from the centre (45, 40) to the rim. The step is 2 * pi / 48,
  // about 0.1309, so the 0.13 used for the second rim point ends just short of the next face. For
  // k = 12 the angle is a quarter turn: the dot lies at (45, 60), the rim point at (45, 70) and
  // the label outside it at (45, 76), still within the height of 80.
  for (int k = 0; k < 48; ++k) {
    const double a = 2 * pi * k / 48;
    // The view number keeps these ids distinct across the eight figures, which repeat the same 48
    // faces.
    const std::string id = "view" + std::to_string(n) + ".face." + std::to_string(k);
    f.paths.push_back({id,
                       {{45, 40},
                        {45 + 30 * std::cos(a), 40 + 30 * std::sin(a)},
                        {45 + 30 * std::cos(a + 0.13), 40 + 30 * std::sin(a + 0.13)}},
                       true,
                       0.18});
    f.labels.push_back({"report.view" + std::to_string(n) + ".C" + std::to_string(k),
                        "C" + std::to_string(k), 45 + 36 * std::cos(a), 40 + 36 * std::sin(a)});
    f.dots.push_back({id + "_dot", 45 + 20 * std::cos(a), 40 + 20 * std::sin(a), 0.6});
  }
  f.key = "Not labelled in this view: P1, P2 (each labelled in the pavilion view).";
  return f;
}

TypedReport six_page_report() {
  TypedReport report;
  report.document_id = "bench";
  report.date = "2026-12-13T17:00:00";
  report.page_size = PageSize::a4;
  report.title = "Benchmark Brilliant";
  report.elements.push_back({"report.title", "Cutting instructions", std::nullopt, false});
  for (int n = 0; n < 8; ++n) {
    report.elements.push_back(
        {"report.view." + std::to_string(n), "View " + std::to_string(n), view(n), false});
  }
  for (int s = 1; s <= 80; ++s) {
    report.elements.push_back({"report.step." + std::to_string(s),
                               "C" + std::to_string(s) +
                                   " Crown mains: 41.20\u00b0, indexes 3-9-"
                                   "15-21-27-33-39-45-51-57-63-69-75-81-87-93; Korvand's note: cut "
                                   "to the meet of the girdle and the break facets",
                               std::nullopt, false});
  }
  // Ten units long, from x 20 to x 30 at one height, to match the length in its name.
  report.paths.push_back({"calibration_line_10mm", {{20, 100}, {30, 100}}});
  return report;
}

void EncodeSvgSixPages(benchmark::State& state) {
  const TypedReport report = six_page_report();
  // Laid out once before the loop, only to count the pages for the counter; the timed call starts
  // again from the report.
  const auto pages = lay_out(report, page_geometry(report.page_size)).size();
  for (auto _ : state) {
    auto svg = encode_svg(report);
    benchmark::DoNotOptimize(svg);
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(EncodeSvgSixPages)->Unit(benchmark::kMillisecond);

void EncodePdfSixPages(benchmark::State& state) {
  // Built outside the loop, so that the time covers the encoding and not the making of the strings
  // and points.
  const TypedReport report = six_page_report();
  for (auto _ : state) {
    auto pdf = encode_pdf(report);
    benchmark::DoNotOptimize(pdf);
  }
}
BENCHMARK(EncodePdfSixPages)->Unit(benchmark::kMillisecond);

}  // namespace
