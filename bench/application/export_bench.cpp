// Exporting the library's round brilliant's cutting report as PDF, the
// command called directly: the plan from the cache, the report built and
// encoded, and the file written durably over the one before.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Export

#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "application/stone_fixtures.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

Application round_brilliant_work() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "export-bench");
  project.revision = 1;
  project.designs.push_back(testing::library_round_brilliant());
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr,
                     nullptr);
}

void ExportRoundBrilliantPdf(benchmark::State& state) {
  test_support::TemporaryFolder folder("export-bench");
  Application work = round_brilliant_work();
  ExportReport request;
  request.path = folder.path() / "plan.pdf";
  request.overwrite_confirmed = true;
  for (auto _ : state) {
    if (!work.export_report_pdf(request)) {
      state.SkipWithError("the export failed");
      break;
    }
  }
}
BENCHMARK(ExportRoundBrilliantPdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
