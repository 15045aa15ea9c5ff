// Planning a design from scratch, and planning and printing it.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Plan

#include <benchmark/benchmark.h>

#include "application/cut_plan.hpp"
#include "application/stone_fixtures.hpp"
#include "support/brilliant.hpp"
#include "report/report.hpp"
#include "report/typed_report.hpp"

namespace orvel::application {
namespace {

// The 193-facet brilliant: reconstruction, stone facts, lineage, views and
// the assembly, as the plan cache does on a miss.
void PlanBrilliant193(benchmark::State& state) {
  const domain::Design design = test_support::brilliant_193();
  const PlanContext context{.revision = 1, .point_words = {}};
  for (auto _ : state) {
    plan::CutPlan plan = assemble_cut_plan(design, context);
    if (plan.views.size() != 4 || plan.header.other_faces + plan.header.girdle_faces != 193) {
      state.SkipWithError("the brilliant did not plan whole");
      break;
    }
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(PlanBrilliant193)->Unit(benchmark::kMillisecond);

// The same with the stone facts already known: the assembly alone.
void PlanBrilliant193FromFacts(benchmark::State& state) {
  const domain::Design design = test_support::brilliant_193();
  const StoneFacts facts = reconstructed_facts(design);
  const PlanContext context{.revision = 1, .point_words = {}};
  for (auto _ : state) {
    plan::CutPlan plan = assemble_cut_plan(design, facts, context);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(PlanBrilliant193FromFacts)->Unit(benchmark::kMillisecond);

// The library's round brilliant planned and printed to PDF bytes.
void PlanAndPrintRoundBrilliant(benchmark::State& state) {
  const domain::Design design = testing::library_round_brilliant();
  for (auto _ : state) {
    const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
    report::BuildRequest request;
    request.plan = &plan;
    request.document_id = "korvand-bench";
    const auto built = report::build_report(request);
    if (!built) {
      state.SkipWithError("the report was refused");
      break;
    }
    const auto pdf = report::encode_pdf(*built);
    if (!pdf) {
      state.SkipWithError("the PDF was refused");
      break;
    }
    benchmark::DoNotOptimize(pdf->data());
  }
}
BENCHMARK(PlanAndPrintRoundBrilliant)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
