// The live facet inspector headless: a new crown tier on the mast of the
// 193-facet brilliant, landed on a meet by a jump, drawn as the inspector
// draws it (header card, body child) with the model's snapshot taken each
// frame, one Dear ImGui frame per iteration and no backend. A second
// setting locks that meet, so the header also pins the angle, index and
// depth fields. The model's share alone is measured beside the whole frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "headless_tree.hpp"
#include "shell/desktop/panes/live_facet_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

struct LivePanel {
  explicit LivePanel(bool lock)
      : imgui(ImVec2(1600.0f, 1000.0f)),
        station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})) {
    std::vector<std::pair<std::string, std::string>> steps{
        {"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}, {"liveFacet.jump", ""}};
    if (lock) {
      steps.emplace_back("liveFacet.pick", "");
      steps.emplace_back("liveFacet.lockMeet", "");
    }
    for (const auto& [command, value] : steps) {
      if (!station.model.dispatch(command, value)) throw std::runtime_error("refused: " + command);
    }
  }

  void frame() {
    orvel::bench::inspector_frame(station.model, [&] { detail::draw_live_facet_panel(station.model, revealed); });
  }

  orvel::shell::desktop::testing::HeadlessImGui imgui;
  orvel::shell::testing::Workstation station;
  std::uint64_t revealed = 0;
};

void BM_LiveFacetPanelFrame(benchmark::State& state) {
  LivePanel ui(state.range(0) != 0);
  for (int warm = 0; warm < 5; ++warm) ui.frame();
  for (auto _ : state) ui.frame();
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
}

// The model's part of that frame: the tree rebuilt with the session's panel,
// after the header's report of what did not fit.
void BM_LiveFacetPanelSnapshot(benchmark::State& state) {
  LivePanel ui(state.range(0) != 0);
  for (int warm = 0; warm < 5; ++warm) ui.frame();
  for (auto _ : state) {
    ui.station.model.header_overflow_observed({});
    benchmark::DoNotOptimize(ui.station.model.snapshot());
  }
}

BENCHMARK(BM_LiveFacetPanelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveFacetPanelSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
