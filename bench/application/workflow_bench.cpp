// The commands at the machine on a 193-facet brilliant: building its
// instruction package (plan assembly, the design as cut, the builder, the
// committed step) and one step of the replay cursor at the end of its
// cutting sequence, where the prefix holds every plane.
//
//   build/release/bench/application/orvel_bench_application_workflow
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "application/application.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

using domain::FacetSide;
using test_support::degrees;
using test_support::listed_tier;
using test_support::orbit_tier;

// A 193-facet round brilliant: table, 16 stars,
// 16 bezels, 32 upper halves, a 64-facet girdle, 32 lower halves, 16
// pavilion mains and 16 pavilion breaks on a 96 gear.
domain::Design brilliant_193() {
  const auto through_girdle = [](double angle, double height) {
    return std::sin(angle) + std::cos(angle) * height;
  };
  const std::string key = "brilliant";
  const double lift = 0.02;
  const double bezel = degrees(34.5);
  const double table_height = lift + 0.44 * std::tan(bezel);
  const double star = degrees(20.0);
  // 64 girdle facets do not divide the 96 gear evenly, and the expansion
  // refuses an orbit that misses its notches; they are listed instead, at
  // every 1.5 notches rounded down. The breaks sit just inside the girdle line
  // so that 192 of the 193 facets reach the stone.
  std::vector<std::uint32_t> girdle;
  for (std::uint32_t k = 0; k < 64; ++k) girdle.push_back(k == 0 ? 96 : k * 3 / 2);
  return test_support::design_of(
      key,
      {orbit_tier(key + "-pavilion-mains", FacetSide::pavilion, degrees(40.75),
                  through_girdle(degrees(40.75), 0.0), 96, 16),
       orbit_tier(key + "-pavilion-breaks", FacetSide::pavilion, degrees(42.0),
                  through_girdle(degrees(42.0), 0.0) - 0.002, 3, 16),
       orbit_tier(key + "-lower-halves", FacetSide::pavilion, degrees(42.25),
                  through_girdle(degrees(42.25), 0.0), 1, 16, true),
       listed_tier(key + "-girdle", FacetSide::girdle, degrees(90.0), 1.0, girdle),
       orbit_tier(key + "-bezels", FacetSide::crown, bezel, through_girdle(bezel, lift), 96, 16),
       orbit_tier(key + "-upper-halves", FacetSide::crown, degrees(40.5),
                  through_girdle(degrees(40.5), lift), 1, 16, true),
       orbit_tier(key + "-stars", FacetSide::crown, star,
                  std::sin(star) * 0.5 + std::cos(star) * table_height, 3, 16),
       listed_tier(key + "-table", FacetSide::table, 0.0, table_height, {96})});
}

Application brilliant_work() {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "workflow-bench");
  project.designs.push_back(brilliant_193());
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

// One "instruction.build" as the faceter runs it; the step is undone outside
// the timing so that every build starts from the same Work.
void BM_BuildInstructionPackage(benchmark::State& state) {
  Application work = brilliant_work();
  for (auto _ : state) {
    if (!work.build_instruction_package({})) state.SkipWithError("the build was refused");
    state.PauseTiming();
    if (!work.undo()) state.SkipWithError("the build could not be undone");
    state.ResumeTiming();
  }
  if (work.build_instruction_package({})) {
    state.counters["rows"] =
        static_cast<double>(work.project().instruction_packages.current->rows.size());
  }
}
BENCHMARK(BM_BuildInstructionPackage)->Unit(benchmark::kMillisecond);

// One "replay.step" back and forth between the last two cursor places.
void BM_ReplayStep(benchmark::State& state) {
  Application work = brilliant_work();
  const std::uint64_t length = work.project().designs[0].cutting_sequence.entries.size();
  if (const auto jumped = work.replay_jump({length}); !jumped) {
    state.SkipWithError(("the jump was refused: " + jumped.error()[0].code.string()).c_str());
  }
  std::int32_t delta = -1;
  for (auto _ : state) {
    if (!work.replay_step({delta})) state.SkipWithError("the step was refused");
    delta = -delta;
  }
  state.counters["faces"] = static_cast<double>(work.replay_snapshot().face_count);
}
BENCHMARK(BM_ReplayStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::application
