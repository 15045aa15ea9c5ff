#pragma once

// The 193-facet brilliant's whole workstation tree drawn headless by the
// node widgets, with the ledger and the item hooks on: one Dear ImGui frame
// per call, no backend.

#include <imgui.h>

#include <memory>

#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::bench {

// One headless frame of an inspector panel: the frame begun, the model's
// snapshot taken, `draw` inside a 420 × 900 window "Inspector" at the
// origin, the covering pass.
template <typename Draw>
void inspector_frame(orvel::shell::WorkstationModel& model, Draw&& draw) {
  namespace detail = orvel::shell::desktop::detail;
  ImGui::NewFrame();
  detail::begin_frame();
  const auto snapshot = detail::frame_snapshot(model);
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(420.0f, 900.0f));
  if (ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoSavedSettings)) draw();
  ImGui::End();
  detail::mark_covered();
  ImGui::Render();
}

struct HeadlessBrilliantTree {
  HeadlessBrilliantTree()
      : imgui(ImVec2(1600.0f, 1000.0f)),
        station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})) {}

  // One frame; with `fresh` the model builds this frame's snapshot, else
  // the one held is drawn again.
  void frame(bool fresh) {
    namespace detail = orvel::shell::desktop::detail;
    ImGui::NewFrame();
    detail::set_item_hooks(true);
    detail::begin_frame();
    if (fresh || held == nullptr) held = detail::frame_snapshot(station.model);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    if (ImGui::Begin("Workstation", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
      for (const orvel::shell::Node& node : held->root.children) detail::draw_node(station.model, node);
    }
    ImGui::End();
    detail::mark_covered();
    ImGui::Render();
  }

  orvel::shell::desktop::testing::HeadlessImGui imgui;
  orvel::shell::testing::Workstation station;
  std::shared_ptr<const orvel::shell::TreeSnapshot> held;
};

}  // namespace orvel::bench
