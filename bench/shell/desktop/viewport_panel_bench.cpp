// The viewport panel's frame headless at 1280 x 800: the 193-facet
// brilliant in the engineering view with labels on and a new crown tier on
// the mast, rendered by the CPU reference backend with capture as the
// software presenter renders it, the frame's bytes copied once as its
// texture upload would. Steady: nothing changes, the last image stands.
// Orbiting: the camera turns every frame, so every frame renders anew.
#include <benchmark/benchmark.h>

#include "shell/desktop/panes/viewport/viewport_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

using orvel::shell::desktop::testing::PanelHarness;

void BM_ViewportPanelSteadyFrame(benchmark::State& state) {
  PanelHarness view(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}),
                    ImVec2(1280.0f, 800.0f));
  (void)view.ui.station.model.dispatch("liveFacet.new", "crown");
  for (int warm = 0; warm < 3; ++warm) view.draw();
  for (auto _ : state) view.draw();
  state.counters["has_scene"] = view.panel.controller.scene() != nullptr ? 1.0 : 0.0;
}

void BM_ViewportPanelOrbitingFrame(benchmark::State& state) {
  PanelHarness view(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}),
                    ImVec2(1280.0f, 800.0f));
  (void)view.ui.station.model.dispatch("liveFacet.new", "crown");
  for (int warm = 0; warm < 3; ++warm) view.draw();
  for (auto _ : state) {
    orvel::viewport::OrbitCamera camera = view.panel.controller.camera();
    camera.orbit(0.01, 0.0);
    view.panel.controller.set_camera(camera, "drag");
    view.draw();
  }
  state.counters["frame_pixels"] = static_cast<double>(view.uploaded.size() / 4);
}

BENCHMARK(BM_ViewportPanelSteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportPanelOrbitingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
