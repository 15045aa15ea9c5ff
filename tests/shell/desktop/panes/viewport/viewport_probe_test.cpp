// The viewport panel sets the application's selection probe from the
// drawing probe every frame it draws: on while ORVEL_UI_LEDGER_PROBE is
// "kept-old-id", off again in the first frame without it.
#include <gtest/gtest.h>

#include <variant>

#include "application/application.hpp"
#include "shell/desktop/panes/viewport/viewport_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::PanelHarness;
using testing::ProbeGuard;

// How many entries a selected facet that a transform moved carries.
std::size_t carried_entries() {
  domain::FacetSemanticId moved;
  moved.tier_key = "e";
  moved.index_key = "index-001";
  domain::FacetSemanticId landed = moved;
  landed.index_key = "index-002";
  application::TransformReport report;
  report.facet_map = {{moved, landed}};
  application::SelectionModel selection;
  selection.set(moved, application::SelectionSource::tree, false);
  return application::selection_after(report, selection).entries.size();
}

class KeptOldIdProbe : public ::testing::Test {
 protected:
  ~KeptOldIdProbe() override { application::probe_selection_keeps_old_ids(false); }
};

TEST_F(KeptOldIdProbe, FollowsTheDrawingProbeFrameByFrame) {
  PanelHarness harness;
  harness.draw();
  EXPECT_EQ(carried_entries(), 1u) << "without the probe only the new id is carried";
  {
    const ProbeGuard probe("kept-old-id");
    harness.draw();
    EXPECT_EQ(carried_entries(), 2u) << "the probe keeps the old id beside the new one";
  }
  {
    const ProbeGuard probe("staged-selection");
    harness.draw();
    EXPECT_EQ(carried_entries(), 1u) << "another probe word switches it off again";
  }
  {
    const ProbeGuard probe("kept-old-id");
    harness.draw();
  }
  harness.draw();
  EXPECT_EQ(carried_entries(), 1u) << "a frame without the probe switches it off again";
}

}  // namespace
}  // namespace orvel::shell::desktop
