// The viewport overlays' share of a headless frame: the 193-facet brilliant
// in the engineering view at 1280 × 800 with its facet labels placed (four
// placement passes) and a new crown tier on the mast that cuts, one Dear
// ImGui frame per iteration, no backend. An empty frame gives the floor.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <unordered_map>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"
#include "viewport/recording_backend.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
namespace viewport = orvel::viewport;
using orvel::shell::desktop::testing::WidgetsHarness;

// Sets up one finished scene, then times ImGui frames over it with the facet labels and the mast
// drawing switched on or off, so the four benchmarks differ only in what the frame body draws. The
// constructor does the costly part outside the timed loop: it opens a live session, gives the
// controller its names and live view, and renders once into the recording backend. run() then
// draws from that state without moving the mast or rendering the scene again.
struct OverlayBench {
  OverlayBench() : harness(orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}), ImVec2(1280, 800)),
                   controller(false) {
    orvel::shell::WorkstationModel& model = harness.station.model;
    model.open_session(*orvel::shell::LiveFacetSession::begin_new(harness.station.application,
                                                                  orvel::domain::FacetSide::crown, 0));
    // The session has to be open by now, since the result is dereferenced at once.
    orvel::shell::LiveFacetSession& live = *model.editable_live_facet();
    orvel::authoring::Mast mast = live.mast();
    // Takes a tenth off the starting depth, so 0.50 becomes 0.45. This changes a local copy, which
    // takes effect only through set_mast.
    mast.depth *= 0.9;
    live.set_mast(harness.station.application, mast);

    std::unordered_map<std::string, viewport::FacetName> names;
    for (const auto& [id, p] : model.facet_label_parts()) names[id] = {p.label, p.tier_label, p.index_text, p.tier_id};
    controller.set_facet_names(std::move(names));
    auto view = std::make_shared<viewport::LiveView>();
    view->design = *model.shown_design();
    // The solid and its facet ids exist only when the mast was evaluated successfully; otherwise
    // the view carries just the design.
    if (live.live()) {
      view->solid = live.live()->solid;
      view->mast_facet_ids = live.live()->assessment.facet_ids;
    }
    view->staging = 1;
    controller.set_live(std::move(view));
    controller.sync(harness.station.application);
    controller.render(backend, viewport::ViewportFrame{1280, 800, 1.0, 0.0, false});
    // Read once here, so the labels benchmark does not pay for it in each frame.
    bare_tiers = model.bare_label_tiers();
  }

  void run(benchmark::State& state, bool labels, bool mast) {
    const orvel::shell::WorkstationModel& model = harness.station.model;
    const auto body = [&] {
      // The draw list belongs to the window current during the frame, so the canvas is made inside
      // the body and not kept between frames.
      const detail::OverlayCanvas canvas{ImGui::GetWindowDrawList(), ImVec2(0, 0), ImVec2(1280, 800), 1.0f, 1.0f};
      if (labels) detail::draw_facet_labels(controller, canvas, bare_tiers);
      if (mast) {
        detail::draw_live_facet(*model.live_facet(), model.consequences(), model.picking_shown(), model.highlighted(),
                                harness.snapshot.get(), *controller.scene(), canvas);
      }
    };
    // Five untimed frames keep first-use costs out of the measurement.
    for (int warm = 0; warm < 5; ++warm) harness.frame(body, ImVec2(1280.0f, 800.0f));
    for (auto _ : state) harness.frame(body, ImVec2(1280.0f, 800.0f));
    state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  }

  // Members are destroyed in reverse order, so the controller goes before the backend it rendered
  // into, and the harness goes last.
  WidgetsHarness harness;
  viewport::testing::RecordingBackend backend;
  viewport::Controller controller;
  std::vector<std::string> bare_tiers;
};

void BM_ViewportFrameFloor193(benchmark::State& state) { OverlayBench().run(state, false, false); }
BENCHMARK(BM_ViewportFrameFloor193)->Unit(benchmark::kMillisecond);

void BM_ViewportLabels193(benchmark::State& state) { OverlayBench().run(state, true, false); }
BENCHMARK(BM_ViewportLabels193)->Unit(benchmark::kMillisecond);

void BM_ViewportMast193(benchmark::State& state) { OverlayBench().run(state, false, true); }
BENCHMARK(BM_ViewportMast193)->Unit(benchmark::kMillisecond);

void BM_ViewportOverlays193(benchmark::State& state) { OverlayBench().run(state, true, true); }
BENCHMARK(BM_ViewportOverlays193)->Unit(benchmark::kMillisecond);

}  // namespace
