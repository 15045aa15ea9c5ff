// Whole-design transforms on the 193-facet brilliant, each committed through
// `dispatch` (transform, re-solve, gate, lineage, history): under 10 ms per
// command. The gear ranking the workstation shows beside the design: under
// 2 ms.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Transform
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/brilliant.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// Each call builds a fresh Work holding just this design, so benchmarks share no state with one
// another.
Application work_with(domain::Design design) {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "transform-bench");
  project.designs.push_back(std::move(design));
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

// Runs the requests in turn, each a change of the design the one before left.
void committed(benchmark::State& state, const std::vector<CommandRequest>& requests) {
  // One Work serves all iterations, so changes carry over from step to step. The requests must
  // therefore form a cycle in which each still changes what its predecessor left.
  Application application = work_with(test_support::brilliant_193("b"));
  std::size_t step = 0;
  for (auto _ : state) {
    // Read before the command so that a dispatch that succeeds without changing anything shows up
    // as an unmoved revision; timing such a step would make the result look too fast.
    const std::uint64_t revision = application.revision();
    // With two requests the index runs 0, 1, 0, 1; with one it stays 0.
    const base::Expected<void> done = application.dispatch(requests[step++ % requests.size()]);
    if (!done || application.revision() == revision) {
      const std::string refusal =
          done ? std::string("the command changed nothing")
               : "refused: " + done.error().front().code.string() + " " + done.error().front().subject;
      state.SkipWithError(refusal.c_str());
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
  }
}

// Builds the whole brilliant again just to read its id. The requests rely on the key "b" giving
// the same id as the design that committed() puts in its own Work.
base::DesignId bench_design() { return test_support::brilliant_193("b").id; }

// Aims a transform at the benchmark design, with the same index policy for every caller.
TransformDesign whole(authoring::TransformRequest transform) {
  return {bench_design(), std::move(transform), authoring::IndexPolicy::between};
}

void BM_TransformScaleOutline(benchmark::State& state) {
  const base::DesignId id = bench_design();
  // The ratio asked for alternates between 1.2 and 1.0, so a request never repeats the ratio the
  // one before it set.
  committed(state, {{"design.scaleOutline", StretchOutline{id, 1.2, 0, authoring::IndexPolicy::between}},
                    {"design.scaleOutline", StretchOutline{id, 1.0, 1, authoring::IndexPolicy::between}}});
}
BENCHMARK(BM_TransformScaleOutline)->Unit(benchmark::kMillisecond);

void BM_TransformRotate(benchmark::State& state) {
  // One notch forward, then one back: after every second step the turns add up to zero, however
  // many iterations run.
  committed(state, {{"design.rotate", whole(authoring::Rotate{1.0})},
                    {"design.rotate", whole(authoring::Rotate{-1.0})}});
}
BENCHMARK(BM_TransformRotate)->Unit(benchmark::kMillisecond);

void BM_TransformSetGear(benchmark::State& state) {
  // Two different gears by turns, since asking for the gear already set would change nothing and
  // stop the run.
  committed(state, {{"design.setGear", whole(authoring::Regear{120})},
                    {"design.setGear", whole(authoring::Regear{96})}});
}
BENCHMARK(BM_TransformSetGear)->Unit(benchmark::kMillisecond);

void BM_TransformFlipModel(benchmark::State& state) {
  // A single request is enough: flipping an already flipped stone is again a change, so there is
  // no need for a counterpart.
  committed(state, {{"design.flipModel", whole(authoring::Flip{})}});
}
BENCHMARK(BM_TransformFlipModel)->Unit(benchmark::kMillisecond);

void BM_TransformCenter(benchmark::State& state) {
  // Moved off centre and back: a centring of a centred stone is no change.
  authoring::Center away{{true, false, false}, authoring::CenterOn::point, {0.05, 0.0, 0.0}, {}};
  // Centres by the bounds, so the point stays empty. It has to come second: run first, on a stone
  // already centred, it would leave the revision unmoved and committed() would report an error.
  authoring::Center back{{true, false, false}, authoring::CenterOn::bounds, {}, {}};
  committed(state, {{"design.center", whole(away)}, {"design.center", whole(back)}});
}
BENCHMARK(BM_TransformCenter)->Unit(benchmark::kMillisecond);

void BM_TransformTangentRatio(benchmark::State& state) {
  const domain::Design design = test_support::brilliant_193("b");
  const domain::Tier& pavilion = test_support::tier_by_key(design, "b-pavilion-mains");
  // Read from a separate copy, before any step runs. Both requests name absolute angles, this one
  // and this one plus 0.01 radians, so the pavilion swings between two values and does not drift.
  const double angle = pavilion.generator.mast_angle_radians;
  committed(state,
            {{"design.tangentRatio",
              TangentRatioRequest{design.id, std::nullopt, HalfAsk{pavilion.id, angle + 0.01},
                                  TangentRatioRequest::proportions, std::nullopt}},
             {"design.tangentRatio",
              TangentRatioRequest{design.id, std::nullopt, HalfAsk{pavilion.id, angle},
                                  TangentRatioRequest::proportions, std::nullopt}}});
}
BENCHMARK(BM_TransformTangentRatio)->Unit(benchmark::kMillisecond);

void BM_TransformRoundAngles(benchmark::State& state) {
  // A tangent ratio moves the pavilion off whole degrees; rounding brings it back.
  const domain::Design design = test_support::brilliant_193("b");
  const domain::Tier& pavilion = test_support::tier_by_key(design, "b-pavilion-mains");
  // One degree in radians, about 0.01745, handed to the rounding as its step.
  const double degree = 3.141592653589793 / 180.0;
  committed(state,
            {{"design.tangentRatio",
              TangentRatioRequest{design.id, std::nullopt,
                                  HalfAsk{pavilion.id, pavilion.generator.mast_angle_radians + 0.003},
                                  TangentRatioRequest::proportions, std::nullopt}},
             {"design.roundAngles", RoundAnglesRequest{design.id, degree, 2, {}}}});
}
BENCHMARK(BM_TransformRoundAngles)->Unit(benchmark::kMillisecond);

void BM_GearRanking(benchmark::State& state) {
  // Off its own notches, so that the common gears are ranked.
  Application application = work_with(test_support::brilliant_193("b"));
  // Done once before the loop, so its cost stays out of the timing; a refusal returns before any
  // iteration starts.
  if (!application.dispatch({"design.setGear", whole(authoring::Regear{100})})) {
    state.SkipWithError("the design did not regear");
    return;
  }
  // Still names the design after the new gear, as the request above was addressed by the same id.
  const base::DesignId id = bench_design();
  for (auto _ : state) {
    // The facts cache is stamped with the revision: the ranking itself is measured.
    std::vector<domain::GearFit> ranking = application.gear_ranking(id);
    // Keeps the compiler from dropping a ranking that nothing else reads.
    benchmark::DoNotOptimize(ranking);
  }
}
// Reported in microseconds, so the 2 ms limit reads as 2000 here, while the commands above report
// in milliseconds against their limit of 10.
BENCHMARK(BM_GearRanking)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::application
