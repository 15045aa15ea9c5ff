// Parsing a member document must stay linear in its size whatever its shape:
// many small objects in one array, and one object with many keys. Each shape
// is measured at two sizes ten times apart, so the growth shows directly.

#include "document/json.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

const orvel::document::DiagnosticContext context{"project", "orvel-project-schema-v1.7",
                                                 "non_finite_project_value"};

// "[{},{},...]": `count` empty objects, three bytes each.
std::string many_small_objects(std::int64_t count) {
  std::string text = "[";
  for (std::int64_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
  return text + "]";
}

// {"k0":0,"k1":1,...}: one object of `count` members with distinct keys.
std::string many_keys(std::int64_t count) {
  std::string text = "{";
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i % 10);
  }
  return text + "}";
}

void parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto parsed = orvel::document::parse_json(text, 64, "bench.json", context);
    if (!parsed) state.SkipWithError("the document was refused");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void ParseManySmallObjects(benchmark::State& state) {
  parse(state, many_small_objects(state.range(0)));
}
void ParseManyKeys(benchmark::State& state) { parse(state, many_keys(state.range(0))); }

// For scale: the library's own parser on the same text, with no depth limit,
// into its ordered object (small objects) and its sorted one (many keys:
// its ordered object searches keys one by one).
template <class Library>
void library_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    Library parsed = Library::parse(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
void LibraryParseManySmallObjects(benchmark::State& state) {
  library_parse<nlohmann::ordered_json>(state, many_small_objects(state.range(0)));
}
void LibraryParseManyKeys(benchmark::State& state) {
  library_parse<nlohmann::json>(state, many_keys(state.range(0)));
}

// 100,000 and 1,000,000 objects: 300 KB and 3 MB.
BENCHMARK(ParseManySmallObjects)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// 30,000 and 300,000 keys: about 350 KB and 3.5 MB.
BENCHMARK(ParseManyKeys)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryParseManySmallObjects)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryParseManyKeys)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

}  // namespace
