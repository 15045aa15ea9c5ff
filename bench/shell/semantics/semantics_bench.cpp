// What the workstation model spends per frame on its tree and its numbers:
// freezing and writing a 1,000-node tree, and one number shown and read.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace {

using namespace orvel::shell;

// A window of ten panels of 99 rows, each row labelled by its panel and
// drawn, with a few states and actions: 1,000 nodes with the root.
TreeSnapshot thousand_node_tree() {
  TreeSnapshot snapshot;
  snapshot.generation = 42;
  snapshot.root.id = "application";
  snapshot.root.role = Role::application;
  snapshot.root.name = "Korvand";
  snapshot.root.states = {State::enabled};
  for (int p = 0; p < 10; ++p) {
    Node panel;
    panel.id = "panel." + std::to_string(p);
    panel.role = Role::panel;
    panel.name = "Panel " + std::to_string(p);
    panel.states = {State::enabled, State::focusable};
    panel.actions = {ActionKind::focus};
    panel.bounds = {0.0, 40.0 * p, 320.0, 240.0};
    for (int r = 0; r < 99; ++r) {
      Node row;
      row.id = panel.id + ".row." + std::to_string(r);
      row.role = Role::row;
      row.name = "Crown mains | row " + std::to_string(r);
      row.value = "crown tier, 8 facets at 41.00\u00b0";
      row.description = "A tier of the design.\tUnrounded: 40.123.";
      row.bounds = {4.0, 20.5 * r, 312.0, 20.5};
      row.states = {State::focusable, State::enabled, State::selected, State::enabled};
      row.actions = {ActionKind::select, ActionKind::focus};
      row.relations = {{RelationKind::member_of, panel.id}};
      panel.children.push_back(std::move(row));
    }
    snapshot.root.children.push_back(std::move(panel));
  }
  snapshot.focus = "panel.3.row.7";
  return snapshot;
}

void FreezeAndNormalizeThousandNodes(benchmark::State& state) {
  const TreeSnapshot tree = thousand_node_tree();
  for (auto _ : state) {
    state.PauseTiming();
    TreeSnapshot copy = tree;  // each frame builds its own tree
    state.ResumeTiming();
    auto frozen = freeze(std::move(copy));
    std::string text = normalize(**frozen);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(FreezeAndNormalizeThousandNodes)->Unit(benchmark::kMicrosecond);

void QuantitiesShow(benchmark::State& state) {
  double value = 40.123456;
  for (auto _ : state) {
    quantities::Shown shown = quantities::show(quantities::Quantity::angle, value,
                                               NumericLocale::de_de);
    benchmark::DoNotOptimize(shown.text.data());
    value += 1e-7;
  }
}
BENCHMARK(QuantitiesShow);

void QuantitiesParse(benchmark::State& state) {
  const std::string typed = "\u2248 1 040,125";
  for (auto _ : state) {
    std::optional<double> value = quantities::parse(typed, NumericLocale::de_de);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(QuantitiesParse);

}  // namespace
