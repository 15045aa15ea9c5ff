// Benchmarks of recording scopes and metrics and of writing the performance trace.
#include "instrumentation/instrumentation.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace orvel::instrumentation {
namespace {

constexpr ScopeId frame_scope = registered_scopes[22].id;

// The cost instrumented code pays when no trace is asked for.
void BM_SpanOnDisabledContext(benchmark::State& state) {
  Context const context;
  for (auto _ : state) {
    Span span(context, frame_scope);
    benchmark::DoNotOptimize(span.finish());
  }
}
BENCHMARK(BM_SpanOnDisabledContext);

// Opening, nesting and recording one span (once the store is full, the same
// path ends in counting the span as dropped).
void BM_SpanRecorded(benchmark::State& state) {
  auto const collector = std::make_shared<InMemoryCollector>(1 << 20);
  Context const context(collector, std::make_shared<SteadyClock>());
  for (auto _ : state) {
    Span span(context, frame_scope);
    benchmark::DoNotOptimize(span.finish());
  }
}
BENCHMARK(BM_SpanRecorded);

void BM_CounterRecorded(benchmark::State& state) {
  auto const collector = std::make_shared<InMemoryCollector>(1 << 20);
  Context const context(collector, std::make_shared<SteadyClock>());
  Counter const counter(context, registered_metrics[12].id);
  for (auto _ : state) {
    counter.add(1);
  }
}
BENCHMARK(BM_CounterRecorded);

// A full trace of the desktop's collector size.
void BM_ChromeTraceFullCollector(benchmark::State& state) {
  std::vector<Record> records;
  records.reserve(65536);
  for (std::int64_t i = 0; i < 65536; ++i) {
    records.push_back(SpanRecord{frame_scope, registered_scopes[18].id, i * 1000, 900, 0, {}});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(chrome_trace_json(records, 65536, 0));
  }
}
BENCHMARK(BM_ChromeTraceFullCollector)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::instrumentation
