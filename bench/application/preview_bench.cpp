// Previews as the live facet and transform sessions ask for them while a
// user drags a slider: each must take under 5 ms on the 193-facet brilliant
// (median, one core).
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Preview
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "brilliant_193.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

Application work_of_193() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "preview-bench");
  project.designs.push_back(brilliant_193("b"));
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

void run_previews(benchmark::State& state, Application& application,
                  const PreviewRequest& request) {
  for (auto _ : state) {
    base::Expected<AuthoringPreview> previewed = application.preview(request);
    if (!previewed) {
      const std::string refusal =
          "the preview was refused: " + previewed.error().front().code.string() + " " +
          previewed.error().front().subject;
      state.SkipWithError(refusal.c_str());
      break;
    }
    benchmark::DoNotOptimize(previewed->solid);
  }
}

// A ring of 16 shallow crown facets between the stars and the bezels, as the
// mast holds it before it is cut.
void BM_PreviewAddTier193(benchmark::State& state) {
  Application application = work_of_193();
  TierDraft draft;
  draft.name = "Mast";
  draft.side = domain::FacetSide::crown;
  draft.indexes = {6};
  draft.representation = domain::IndexRepresentation::orbit;
  draft.radial_fold = 16;
  draft.mast_angle_radians = test_support::degrees(27.0);
  const domain::Design& design = application.project().designs.front();
  draft.offset = test_support::tier_by_key(design, "b-stars").generator.offset + 0.02;
  run_previews(state, application, AddTier{design.id, draft, std::nullopt});
}
BENCHMARK(BM_PreviewAddTier193)->Unit(benchmark::kMicrosecond);

// The outline stretched to a length-to-width ratio of 1.5 along x.
void BM_PreviewStretch193(benchmark::State& state) {
  Application application = work_of_193();
  run_previews(state, application,
               StretchOutline{application.project().designs.front().id, 1.5, 0,
                              authoring::IndexPolicy::between});
}
BENCHMARK(BM_PreviewStretch193)->Unit(benchmark::kMicrosecond);

// The whole stone turned by one notch of its gear.
void BM_PreviewRotate193(benchmark::State& state) {
  Application application = work_of_193();
  run_previews(state, application,
               TransformDesign{application.project().designs.front().id, authoring::Rotate{1.0},
                               authoring::IndexPolicy::between});
}
BENCHMARK(BM_PreviewRotate193)->Unit(benchmark::kMicrosecond);

void BM_PreviewFork193(benchmark::State& state) {
  Application application = work_of_193();
  run_previews(state, application,
               ForkDesign{application.project().designs.front().id, "Brilliant copy", std::nullopt});
}
BENCHMARK(BM_PreviewFork193)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::application
