// Building and encoding the printed report of designs shaped like the ones
// faceters share: 20 to 40 tiers, long index lists, faces of five, six and
// seven sides and crowded labels (target: build and PDF together under
// 100 ms on one core). The plan is assembled once by the application, as a
// print reads it from its cache.
//
//   build/release/bench/report/orvel_bench_report --benchmark_filter=Real

#include <benchmark/benchmark.h>

#include <cstdint>

#include "application/application.hpp"
#include "report/report.hpp"
#include "support/ringed_designs.hpp"

namespace {

struct Printed {
  orvel::plan::CutPlan plan;
  std::uint64_t tiers = 0;
};

Printed planned(const orvel::domain::Design& design) {
  orvel::project::Project project;
  project.id = orvel::base::ProjectId::from_stable_name("project", "report-bench");
  project.revision = 1;
  project.designs.push_back(design);
  const orvel::application::Application work(std::move(project), orvel::instrumentation::Context{},
                                             nullptr, {}, nullptr, nullptr);
  return {work.cut_plan(design.id), design.tiers.size()};
}

orvel::report::BuildRequest request_for(const orvel::plan::CutPlan& plan) {
  orvel::report::BuildRequest request;
  request.plan = &plan;
  request.document_id = "bench";
  request.page_size = orvel::report::PageSize::a4;
  return request;
}

void print(benchmark::State& state, const orvel::domain::Design& design, bool encode) {
  const Printed printed = planned(design);
  const orvel::report::BuildRequest request = request_for(printed.plan);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto report = orvel::report::build_report(request);
    if (!report) {
      state.SkipWithError("the report was refused");
      break;
    }
    if (encode) {
      auto pdf = orvel::report::encode_pdf(*report);
      if (!pdf) {
        state.SkipWithError("the PDF was refused");
        break;
      }
      bytes = pdf->size();
      benchmark::DoNotOptimize(pdf);
    }
    benchmark::DoNotOptimize(report);
  }
  state.counters["facets"] = static_cast<double>(printed.plan.facet_count());
  state.counters["tiers"] = static_cast<double>(printed.tiers);
  if (encode) state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

void RealBandedRoundBuild(benchmark::State& state) {
  print(state, orvel::test_support::banded_round(), false);
}
void RealBandedRoundBuildAndPdf(benchmark::State& state) {
  print(state, orvel::test_support::banded_round(), true);
}
void RealCrowdedRoundBuild(benchmark::State& state) {
  print(state, orvel::test_support::crowded_round(), false);
}
void RealCrowdedRoundBuildAndPdf(benchmark::State& state) {
  print(state, orvel::test_support::crowded_round(), true);
}
BENCHMARK(RealBandedRoundBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(RealBandedRoundBuildAndPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(RealCrowdedRoundBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(RealCrowdedRoundBuildAndPdf)->Unit(benchmark::kMillisecond);

}  // namespace
