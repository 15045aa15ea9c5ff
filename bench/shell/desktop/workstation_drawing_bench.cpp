// Headless frames of the workstation's own drawings: the facet table of the
// 193-facet brilliant, and the menus and inspector of the starter project,
// one Dear ImGui frame per iteration (the model's snapshot built afresh, as
// in a real frame), no backend.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>

#include "shell/desktop/frame/workstation_menus.hpp"
#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/panes/inspector_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
using orvel::shell::desktop::testing::WidgetsHarness;

void frames(benchmark::State& state, WidgetsHarness& harness, const std::function<void()>& body) {
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar;
  for (int warm = 0; warm < 5; ++warm) harness.frame(body, ImVec2(900.0f, 700.0f), flags);
  for (auto _ : state) harness.frame(body, ImVec2(900.0f, 700.0f), flags);
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
}

void BM_FacetTable193(benchmark::State& state) {
  WidgetsHarness harness(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  detail::TableState table;
  frames(state, harness, [&] { detail::draw_facet_table(harness.station.model, table); });
}
BENCHMARK(BM_FacetTable193)->Unit(benchmark::kMillisecond);

void BM_StarterMenusAndInspector(benchmark::State& state) {
  WidgetsHarness harness;
  frames(state, harness, [&] {
    if (const orvel::shell::Node* bar = detail::node_named(harness.snapshot->root, "menu");
        bar != nullptr && ImGui::BeginMenuBar()) {
      detail::draw_menu_items(harness.station.model, *bar, {});
      ImGui::EndMenuBar();
    }
    detail::draw_selected_tier(harness.station.model);
  });
}
BENCHMARK(BM_StarterMenusAndInspector)->Unit(benchmark::kMillisecond);

}  // namespace
