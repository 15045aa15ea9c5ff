// The panel's overlays wired into its frame: labels recorded over a drawn
// stone, the selection expectation stored, the state reported; and with a
// render failure the overlays stay away while the report still goes out.
#include <gtest/gtest.h>

#include <string>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "viewport/recording_backend.hpp"

namespace orvel::shell::desktop {
namespace {

struct WiredPanel {
  void draw() {
    ui.frame([&] { detail::draw_viewport_panel(panel, surface, ui.station.model, ui.station.application); },
             ImVec2(700.0f, 560.0f));
  }
  std::size_t marks(std::string_view kind) const {
    std::size_t n = 0;
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) n += entry.mark == kind ? 1 : 0;
    return n;
  }

  testing::WidgetsHarness ui;
  viewport::testing::RecordingBackend backend;
  detail::ViewportPanel panel{false};  // engineering only: labels are offered
  detail::ViewportSurface surface{backend, "Reference view (no GPU)", {1.0f, 1.0f, 1.0f, 1.0f}, "CPU reference", "",
                                  nullptr, false,
                                  [](const renderer::ConformanceFrame*) {
                                    return detail::ViewportImage{ImTextureRef(ImTextureID(2))};
                                  }};
};

TEST(ViewportPanelOverlays, ADrawnStoneGetsItsLabelsExpectationAndReport) {
  WiredPanel p;
  p.draw();
  p.draw();  // the tree now holds what the first frame reported
  EXPECT_EQ(p.marks("label-candidates"), 1u);
  EXPECT_GT(p.marks("label"), 0u);
  EXPECT_TRUE(detail::frame_selection_expected().has_value());
  EXPECT_EQ(p.ui.station.model.viewport_state().summary, p.panel.controller.summary());
  EXPECT_EQ(p.ui.station.model.viewport_state().view, "3/4");
  EXPECT_EQ(p.ui.station.model.viewport_state().lighting_choices.size(), 8u);
}

TEST(ViewportPanelOverlays, ARenderFailureKeepsTheOverlaysAwayButStillReports) {
  WiredPanel p;
  p.backend.fail_from = 1;
  p.draw();
  p.draw();
  ASSERT_FALSE(p.panel.controller.render_failure().empty());
  EXPECT_EQ(p.marks("label-candidates"), 0u);
  EXPECT_EQ(p.marks("label"), 0u);
  EXPECT_EQ(p.ui.station.model.viewport_state().summary, p.panel.controller.summary());
}

}  // namespace
}  // namespace orvel::shell::desktop
