// Importing a 100-facet GemCad file into an empty Work, the command called
// directly: read and validated by the importer, committed as one step with
// its history entry, made current.
//
//   build/release/bench/application/orvel_bench_application --benchmark_filter=Import

#include <benchmark/benchmark.h>

#include <string>

#include "application/application.hpp"

namespace orvel::application {
namespace {

// Indexes from `first` to `last` in steps of `step`, as one GemCad line.
std::string indexes(int first, int last, int step) {
  std::string text;
  for (int index = first; index <= last; index += step) text += " " + std::to_string(index);
  return text;
}

// A round stone on a 100 gear: 25 pavilion mains, 25 girdle facets, 25
// crown mains, 24 crown halves and the table.
std::string hundred_facet_file() {
  std::string text = "GemCad 5.0\ng 100 0.0\ny 1 n\nI 1.54\nH Bench round\n";
  text += "a -41 1.0" + indexes(4, 100, 4) + " n P1\n";
  text += "a 90 1.05" + indexes(4, 100, 4) + " n G\n";
  text += "a 35 1.0" + indexes(4, 100, 4) + " n C1\n";
  text += "a 42 1.02" + indexes(2, 94, 4) + " n C2\n";
  text += "a 0 0.6 100 n T\n";
  return text;
}

void ImportHundredFacetGemcad(benchmark::State& state) {
  const std::string file = hundred_facet_file();
  ImportDesignBytes payload;
  payload.bytes.assign(file.begin(), file.end());
  payload.file_name = "bench.asc";
  payload.design_key = "bench-round";
  for (auto _ : state) {
    state.PauseTiming();
    project::Project project;
    project.id = base::ProjectId::from_stable_name("project", "import-bench");
    Application work(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr,
                     nullptr);
    state.ResumeTiming();
    if (!work.import_design(payload) || work.project().designs.front().tiers.size() != 5) {
      state.SkipWithError("the file did not import");
      break;
    }
    state.PauseTiming();
    // The Work is ended outside the measure.
    { Application ended = std::move(work); }
    state.ResumeTiming();
  }
}
BENCHMARK(ImportHundredFacetGemcad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
