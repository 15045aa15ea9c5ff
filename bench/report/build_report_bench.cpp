// Building the typed report of a 193-facet stone (96 pavilion facets, 96
// crown facets and the table) with its four drawn views (target: under
// 100 ms).

#include <benchmark/benchmark.h>

#include "report/plan_fixture.hpp"
#include "report/report.hpp"

namespace {

void BuildReportFourViews193Facets(benchmark::State& state) {
  const orvel::plan::CutPlan plan = orvel::report::fixture::octagon_plan(96);
  orvel::report::BuildRequest request;
  request.plan = &plan;
  request.document_id = "bench";
  request.page_size = orvel::report::PageSize::a4;
  std::uint64_t figures = 0;
  for (auto _ : state) {
    auto report = orvel::report::build_report(request);
    if (!report) state.SkipWithError("the report was refused");
    figures = 0;
    for (const auto& e : report->elements) figures += e.figure.has_value() ? 1 : 0;
    benchmark::DoNotOptimize(report);
  }
  state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK(BuildReportFourViews193Facets)->Unit(benchmark::kMillisecond);

}  // namespace
