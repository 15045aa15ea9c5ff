// Command words are asked for every menu item on every frame, and refusals
// and notes are worded as they are shown; these keep that cheap.
#include <benchmark/benchmark.h>

#include <string_view>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Items spread over the menus and the label table, some not found.
constexpr std::string_view asked[] = {"project.new",        "transform.roundAngles", "replay.rewind",
                                      "tier.setAngle",      "design.setDimensions",  "machine.bind",
                                      "no.such.command",    "liveFacet.commit",      "view.previousPanel",
                                      "transform.setCopyName"};

// Each iteration looks up one word and i++ moves on to the next, so the reported time is a mean
// over the ten entries. The remainder wraps the index: when i is 10, it starts again at entry 0.
void CommandLabel(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(terms::command_label(asked[i++ % std::size(asked)]));
  }
}
BENCHMARK(CommandLabel);

// Takes the six pairs in turn, since the name is asked for by command and argument together; two
// pairs have an empty argument.
void CommandName(benchmark::State& state) {
  constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"tier.move", "later-keep"}, {"viewport.view", "Crown"}, {"liveFacet.new", "bottom"},
      {"project.save", ""},        {"transform.tangentRatio", "scale-z"}, {"bench.next", ""}};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [command, argument] = named[i++ % std::size(named)];
    benchmark::DoNotOptimize(command_name(command, argument));
  }
}
BENCHMARK(CommandName);

void FixedSentence(benchmark::State& state) {
  const base::Diagnostic diagnostic{"live_facet_point_wrong_side"};
  // Resolved before the loop, so the lookup by name is not timed, only the wording. The name must
  // be a known one, because the result is dereferenced directly.
  const terms::Code code = *terms::code_of("live_facet_point_wrong_side");
  for (auto _ : state) {
    benchmark::DoNotOptimize(terms::text(code, diagnostic));
  }
}
BENCHMARK(FixedSentence);

// Works as FixedSentence does, but with a diagnostic that carries three parameters, all passed as
// text, even the count.
void RuledSentence(benchmark::State& state) {
  base::Diagnostic diagnostic{"tier_same_facet"};
  diagnostic.parameters = {{"count", "3"}, {"other_name", "Table"}, {"tier_name", "Crown mains"}};
  const terms::Code code = *terms::code_of("tier_same_facet");
  for (auto _ : state) {
    benchmark::DoNotOptimize(terms::text(code, diagnostic));
  }
}
BENCHMARK(RuledSentence);

// Passes only the diagnostic, with no code resolved beforehand, so whatever refusal() does to find
// its sentence falls inside the timed call.
void RefusalByName(benchmark::State& state) {
  const base::Diagnostic diagnostic{"tier_selection_required"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(terms::refusal(diagnostic));
  }
}
BENCHMARK(RefusalByName);

}  // namespace
}  // namespace orvel::shell
