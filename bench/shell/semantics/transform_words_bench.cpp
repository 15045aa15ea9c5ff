// The transform panel's word builders run on every rebuild of the tree:
// each must take under 50 µs (median, one core) on the 193-facet
// brilliant's staged reports: the shown changes and the status of a tangent
// ratio, the status of a rounding, the unchanged fact, the choice lists, one
// setting read, the refusal checks of the apply buttons and the offered copy
// name.
//
//   taskset -c 3 build/release/bench/shell/semantics/orvel_bench_shell_semantics
//       --benchmark_filter=TransformWords --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include <stdexcept>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"

#include "shell_bench.hpp"

namespace orvel::shell {
namespace {

using benchmarks::brilliant_work;

constexpr double degree = 3.141592653589793 / 180.0;

// A session of the kind with its settings changed and staged through the
// application.
template <class Change>
TransformSession staged_session(const application::Application& work, TransformKind kind,
                                std::string_view setting, Change change) {
  base::Expected<TransformSession> session = TransformSession::begin(work, kind, 1);
  if (!session) throw std::runtime_error("the transform session did not open");
  TransformSettings settings = session->settings();
  change(settings);
  session->set(work, settings, setting, "");
  return std::move(*session);
}

// Both halves of the brilliant to new angles in the same material.
TransformSession tangent_session(const application::Application& work) {
  return staged_session(work, TransformKind::tangent_ratio, "setPavilionAngle", [](auto& s) {
    s.pavilion.angle = 41.5 * degree;
    s.crown.angle = 33.0 * degree;
  });
}

const application::TransformReport& report_of(benchmark::State& state,
                                              const TransformSession& session) {
  const staged::Report* report = staged::report(session);
  if (report == nullptr) {
    const std::string why = "nothing was staged: " +
                            (session.staged() ? std::string("no transform report")
                                              : session.staged().error().front().code.string());
    state.SkipWithError(why.c_str());
    static const application::TransformReport empty;
    return empty;
  }
  return *report;
}

void BM_TransformWordsShownChanges193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const TransformSession session = tangent_session(work);
  const application::TransformReport& report = report_of(state, session);
  state.counters["tier_changes"] = static_cast<double>(report.tier_changes.size());
  for (auto _ : state) benchmark::DoNotOptimize(shown_changes(report, NumericLocale::en_us));
}
BENCHMARK(BM_TransformWordsShownChanges193)->Unit(benchmark::kMicrosecond);

void BM_TransformWordsRoundingStatus193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const TransformSession session = staged_session(work, TransformKind::round_angles, "setStep",
                                                  [](auto& s) { s.step = 0.3 * degree; });
  const application::TransformReport& report = report_of(state, session);
  state.counters["rows"] = static_cast<double>(report.rounding_rows.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(adaptation_status(report, NumericLocale::en_us, false));
}
BENCHMARK(BM_TransformWordsRoundingStatus193)->Unit(benchmark::kMicrosecond);

void BM_TransformWordsRatioStatus193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const TransformSession session = tangent_session(work);
  const application::TransformReport& report = report_of(state, session);
  for (auto _ : state)
    benchmark::DoNotOptimize(adaptation_status(report, NumericLocale::de_de, true));
}
BENCHMARK(BM_TransformWordsRatioStatus193)->Unit(benchmark::kMicrosecond);

void BM_TransformWordsUnchangedFact193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const TransformSession session =
      staged_session(work, TransformKind::center, "centerX", [](auto& s) {
        s.center_x = true;
        s.center_z = true;
      });
  for (auto _ : state) benchmark::DoNotOptimize(unchanged_fact(session, NumericLocale::en_us));
}
BENCHMARK(BM_TransformWordsUnchangedFact193)->Unit(benchmark::kMicrosecond);

// Every choice list a tangent-ratio panel shows, with its reference tiers.
void BM_TransformWordsChoices193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const domain::Design& design = *work.current_design();
  const TransformSettings settings;
  for (auto _ : state) {
    const ChoiceFacts facts = choice_facts(
        settings, design.gear.count, TransformKind::tangent_ratio, &design, NumericLocale::en_us);
    for (const char* name : {"setReason", "setCrownReference", "setPavilionReference"}) {
      benchmark::DoNotOptimize(choices(name, facts));
    }
  }
}
BENCHMARK(BM_TransformWordsChoices193)->Unit(benchmark::kMicrosecond);

void BM_TransformWordsApplied193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  const domain::Design& design = *work.current_design();
  const TransformSettings settings;
  const SettingContext context{&design, nullptr, TransformKind::stretch};
  const std::string typed = "the 24\u201372 line";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        applied(settings, "setLine", typed, NumericLocale::en_us, design.gear.count, context));
  }
}
BENCHMARK(BM_TransformWordsApplied193)->Unit(benchmark::kMicrosecond);

// Stepping to the next of the brilliant's candidate meets.
void BM_TransformWordsAppliedMeet193(benchmark::State& state) {
  const application::Application work = brilliant_work();
  base::Expected<TransformSession> session =
      TransformSession::begin(work, TransformKind::center, 1);
  if (!session) throw std::runtime_error("the transform session did not open");
  const SettingContext context{work.current_design(), &session->meets(), TransformKind::center};
  state.counters["meets"] = static_cast<double>(session->meets().size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(applied(session->settings(), "nextMeet", "", NumericLocale::en_us,
                                     session->design_gear(), context));
  }
}
BENCHMARK(BM_TransformWordsAppliedMeet193)->Unit(benchmark::kMicrosecond);

// The checks the panel makes for its apply buttons, and the copy name.
void BM_TransformWordsBlockAndCopyName193(benchmark::State& state) {
  application::Application work = brilliant_work();
  WorkstationModel model(work, instrumentation::Context{});
  model.open_session(
      staged_session(work, TransformKind::stretch, "setRatio", [](auto& s) { s.ratio = 1.25; }));
  for (auto _ : state) {
    benchmark::DoNotOptimize(model.transform_block("apply", ""));
    benchmark::DoNotOptimize(model.transform_block("applyToCopy", ""));
    benchmark::DoNotOptimize(model.transform_block("useGear", "96"));
    benchmark::DoNotOptimize(model.session_copy_name());
  }
}
BENCHMARK(BM_TransformWordsBlockAndCopyName193)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::shell
