// The viewport panel's frame headless at 1280 x 800: the 193-facet
// brilliant in the engineering view with labels on and a new crown tier on
// the mast, rendered by the CPU reference backend with capture as the
// software presenter renders it, the frame's bytes copied once as its
// texture upload would. Steady: nothing changes, the last image stands.
// Orbiting: the camera turns every frame, so every frame renders anew.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstring>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/detail/viewport_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace desktop = orvel::shell::desktop;
namespace detail = orvel::shell::desktop::detail;

struct HeadlessViewport {
  HeadlessViewport()
      : imgui(ImVec2(1280.0f, 800.0f)),
        station(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()})) {
    (void)backend.initialize(orvel::renderer::DisplaySettings{});
    (void)station.model.dispatch("liveFacet.new", "crown");
  }

  void frame() {
    ImGui::NewFrame();
    detail::begin_frame();
    (void)detail::frame_snapshot(station.model);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    if (ImGui::Begin("Viewport", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
      detail::draw_viewport_panel(panel, surface, station.model, station.application);
    }
    ImGui::End();
    detail::mark_covered();
    ImGui::Render();
  }

  desktop::testing::HeadlessImGui imgui;
  orvel::shell::testing::Workstation station;
  orvel::renderer::conformance::ReferenceBackend backend;
  detail::ViewportPanel panel{false};
  std::vector<unsigned char> texture;
  detail::ViewportSurface surface{backend,
                                  "Reference view (no GPU)",
                                  {1.0f, 0.8f, 0.35f, 1.0f},
                                  "CPU reference",
                                  "",
                                  nullptr,
                                  true,
                                  [this](const orvel::renderer::ConformanceFrame* frame) -> std::optional<ImTextureRef> {
                                    if (frame != nullptr) {
                                      texture.resize(frame->rgba.size());
                                      std::memcpy(texture.data(), frame->rgba.data(), frame->rgba.size());
                                    }
                                    return ImTextureRef(ImTextureID(2));
                                  }};
};

void BM_ViewportPanelSteadyFrame(benchmark::State& state) {
  HeadlessViewport view;
  for (int warm = 0; warm < 3; ++warm) view.frame();
  for (auto _ : state) view.frame();
  state.counters["has_scene"] = view.panel.controller.scene() != nullptr ? 1.0 : 0.0;
}

void BM_ViewportPanelOrbitingFrame(benchmark::State& state) {
  HeadlessViewport view;
  for (int warm = 0; warm < 3; ++warm) view.frame();
  for (auto _ : state) {
    orvel::viewport::OrbitCamera camera = view.panel.controller.camera();
    camera.orbit(0.01, 0.0);
    view.panel.controller.set_camera(camera, "drag");
    view.frame();
  }
  state.counters["frame_pixels"] = static_cast<double>(view.texture.size() / 4);
}

BENCHMARK(BM_ViewportPanelSteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportPanelOrbitingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
