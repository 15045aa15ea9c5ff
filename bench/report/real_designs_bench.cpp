// Building and encoding the printed report of designs shaped like the ones
// faceters share: 20 to 40 tiers, long index lists, faces of five, six and
// seven sides and crowded labels (target: build and PDF together under
// 100 ms on one core). The plan is assembled once by the application, as a
// print reads it from its cache.
//
//   build/release/bench/report/orvel_bench_report --benchmark_filter=Real

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "report/report.hpp"
#include "support/design_builder.hpp"

namespace {

using orvel::domain::FacetSide;

// One ring of facets on a stone of revolution: `count` facets spread evenly
// on the gear, the ring turned by `phase` notches.
std::vector<std::uint32_t> ring(std::uint32_t gear, std::uint32_t count, std::uint32_t phase) {
  std::vector<std::uint32_t> indexes;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t index = (phase + k * (gear / count)) % gear;
    indexes.push_back(index == 0 ? gear : index);
  }
  return indexes;
}

struct RingSpec {
  double degrees;
  std::uint32_t count;
  std::uint32_t phase;
};

// Every facet touches a body of revolution made of two half ellipsoids of
// radius 1 (pavilion depth `pavilion`, crown height `crown`), so each tier
// shows on the stone; rings of different counts and phases cut one another
// into faces of many sides.
orvel::domain::Design ringed_design(const std::string& key, std::uint32_t gear,
                                    const std::vector<RingSpec>& pavilion,
                                    const std::vector<RingSpec>& crown, double pavilion_depth,
                                    double crown_height) {
  using orvel::test_support::degrees;
  const auto offset = [](double angle, double height) {
    return std::sqrt(std::sin(angle) * std::sin(angle) + height * height * std::cos(angle) * std::cos(angle));
  };
  std::vector<orvel::domain::Tier> tiers;
  int n = 0;
  for (const RingSpec& r : pavilion) {
    const double a = degrees(r.degrees);
    tiers.push_back(orvel::test_support::listed_tier("P" + std::to_string(++n), FacetSide::pavilion,
                                                     a, offset(a, pavilion_depth),
                                                     ring(gear, r.count, r.phase), gear));
  }
  tiers.push_back(orvel::test_support::listed_tier("G", FacetSide::girdle, std::numbers::pi / 2,
                                                   1.0, ring(gear, 16, 0), gear));
  n = 0;
  for (const RingSpec& r : crown) {
    const double a = degrees(r.degrees);
    tiers.push_back(orvel::test_support::listed_tier("C" + std::to_string(++n), FacetSide::crown, a,
                                                     offset(a, crown_height),
                                                     ring(gear, r.count, r.phase), gear));
  }
  tiers.push_back(
      orvel::test_support::listed_tier("T", FacetSide::table, 0.0, crown_height, {gear}, gear));
  orvel::domain::Design design = orvel::test_support::design_of(key, std::move(tiers));
  design.gear.count = gear;
  return design;
}

// Ring k at first + step·k degrees, turned by k·turn notches modulo
// `period`; `reversed` takes the counts from the last.
std::vector<RingSpec> rings(const std::vector<std::uint32_t>& counts, double first, double step,
                            std::uint32_t turn, std::uint32_t period, bool reversed) {
  std::vector<RingSpec> out;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    out.push_back({first + step * static_cast<int>(k),
                   counts[reversed ? counts.size() - 1 - k : k],
                   static_cast<std::uint32_t>((k * turn) % period)});
  }
  return out;
}

// 24 tiers and about 280 facets: a round whose pavilion and crown are
// bands of 8, 12 and 16 facets turned against one another, with lists of
// up to 16 indexes.
orvel::domain::Design banded_round() {
  const std::vector<std::uint32_t> counts{8, 16, 12, 8, 16, 12, 8, 16, 12, 16, 8};
  return ringed_design("banded-round", 96, rings(counts, 42.0, 4.0, 5, 12, false),
                       rings(counts, 22.0, 5.0, 7, 12, true), 0.9, 0.45);
}

// 38 tiers and about 290 facets on a 120 gear: rings of 5, 10 and 15
// facets, so the faces they leave are odd-sided.
orvel::domain::Design crowded_round() {
  const std::vector<std::uint32_t> counts{10, 5, 5, 15, 5, 10, 5, 5, 10, 5, 15, 5, 5, 10, 5, 10, 5, 5};
  return ringed_design("crowded-round", 120, rings(counts, 40.0, 2.6, 7, 24, false),
                       rings(counts, 18.0, 3.4, 11, 24, true), 0.85, 0.5);
}

struct Printed {
  orvel::plan::CutPlan plan;
  std::uint64_t tiers = 0;
};

Printed planned(const orvel::domain::Design& design) {
  orvel::project::Project project;
  project.id = orvel::base::ProjectId::from_stable_name("project", "report-bench");
  project.revision = 1;
  project.designs.push_back(design);
  const orvel::application::Application work(std::move(project),
                                             orvel::instrumentation::Context{}, nullptr, {},
                                             nullptr, nullptr);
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

void RealBandedRoundBuild(benchmark::State& state) { print(state, banded_round(), false); }
void RealBandedRoundBuildAndPdf(benchmark::State& state) { print(state, banded_round(), true); }
void RealCrowdedRoundBuild(benchmark::State& state) { print(state, crowded_round(), false); }
void RealCrowdedRoundBuildAndPdf(benchmark::State& state) { print(state, crowded_round(), true); }
BENCHMARK(RealBandedRoundBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(RealBandedRoundBuildAndPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(RealCrowdedRoundBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(RealCrowdedRoundBuildAndPdf)->Unit(benchmark::kMillisecond);

}  // namespace
