#pragma once

// Bench walks, steps and a diagram state small enough to reason about, for
// the bench's rules and its window alike.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::testing {

inline bench::CuttingAssistant bench_walk(std::vector<std::uint64_t> counts, std::vector<int> halves = {}) {
  std::vector<bench::AssistantStep> steps;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    steps.push_back({"d:" + std::to_string(i), i < halves.size() ? halves[i] : 0, counts[i]});
  }
  bench::CuttingAssistant assistant;
  assistant.sync(std::move(steps));
  return assistant;
}

inline plan::CutStep bench_step(domain::FacetSide side, std::vector<std::uint32_t> indexes, std::string instruction = {}) {
  plan::CutStep step;
  step.side = side;
  step.instruction = std::move(instruction);
  for (std::uint32_t index : indexes) step.facets.push_back({{index, 0.0, 96}, {}});
  return step;
}

// A state over a two-step plan: a table of one facet and a girdle of
// four, with a crown view holding one face of each and a face of no tier.
inline BenchPanelState bench_diagram_state() {
  BenchPanelState state;
  state.plan.steps = {bench_step(domain::FacetSide::table, {0}), bench_step(domain::FacetSide::girdle, {6, 30, 54, 78})};
  state.plan.steps[0].tier_id = base::TierId{1, 1};
  state.plan.steps[1].tier_id = base::TierId{2, 2};
  plan::DiagramView view;
  view.kind = geometry::ViewKind::crown;
  view.outline = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const std::vector<geometry::Point2> square = {{0, 0}, {0.1, 0}, {0.1, 0.1}};
  view.faces = {{"t", state.plan.steps[0].tier_id, square},
                {"g30", state.plan.steps[1].tier_id, square},
                {"g54", state.plan.steps[1].tier_id, square},
                {"stray", base::TierId{9, 9}, square}};
  state.plan.views = {view};
  state.facet_index = {{"t", 0}, {"g30", 30}, {"g54", 54}};
  state.assistant = bench_walk({1, 4}, {1, 0});
  return state;
}

}  // namespace orvel::shell::testing
