#pragma once

// The 193-facet brilliant's whole workstation tree drawn headless with the
// node widgets, one Dear ImGui frame at a time, no backend: the frame the
// drawing benchmarks time and the script checks read.
#include <imgui.h>

#include <memory>

#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell::desktop::bench {

namespace detail = orvel::shell::desktop::detail;

struct Headless {
  Headless()
      : imgui(ImVec2(1600.0f, 1000.0f)),
        station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})) {}

  // One frame; with `fresh` the model builds this frame's snapshot, else
  // the one held is drawn again.
  void frame(bool fresh) {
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

}  // namespace orvel::shell::desktop::bench
