// The screen audit of one captured frame of the 193-facet brilliant's whole
// tree, drawn headless with the ledger and the item hooks on: what one
// scripted step's audit costs after its frame is rendered.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "shell/desktop/detail/ui_audit.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

void BM_AuditBrilliantFrame(benchmark::State& state) {
  orvel::shell::desktop::testing::HeadlessImGui imgui(ImVec2(1600.0f, 1000.0f));
  orvel::shell::testing::Workstation station(
      orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  std::shared_ptr<const orvel::shell::TreeSnapshot> held;
  for (int frame = 0; frame < 5; ++frame) {
    ImGui::NewFrame();
    detail::set_item_hooks(true);
    detail::begin_frame();
    held = detail::frame_snapshot(station.model);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    if (ImGui::Begin("Workstation", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
      for (const orvel::shell::Node& node : held->root.children) detail::draw_node(station.model, node);
    }
    ImGui::End();
    detail::mark_covered();
    ImGui::Render();
  }
  std::string answer;
  for (auto _ : state) {
    answer = detail::screen_audit(*held, "Korvand");
    benchmark::DoNotOptimize(answer);
  }
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  state.counters["found"] = answer.empty() ? 0.0 : 1.0;
  state.SetLabel(answer);
  detail::set_item_hooks(false);
}

BENCHMARK(BM_AuditBrilliantFrame)->Unit(benchmark::kMillisecond);

}  // namespace
