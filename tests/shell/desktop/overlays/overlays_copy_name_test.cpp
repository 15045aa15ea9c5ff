// The copy-name dialog is one of the workstation's overlays: the panes
// leave it to them, so the overlays must draw it.
#include <gtest/gtest.h>
#include <imgui.h>

#include "shell/desktop/frame/workstation_modals.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

bool drawn(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part) return true;
  }
  return false;
}

TEST(Overlays, TheCopyNameDialogIsDrawnWhileItsNodeIsThereAndClosedAfter) {
  WidgetsHarness ui;
  ui.hooks = true;
  ui.after = [&] { detail::draw_overlays(ui.station.model); };
  ASSERT_TRUE(ui.station.model.dispatch("design.fork", ""));
  for (int frame = 0; frame < 2; ++frame) ui.frame([] {});
  EXPECT_TRUE(drawn("modal.copy-name.name"));
  EXPECT_TRUE(drawn("modal.copy-name.make"));
  EXPECT_TRUE(ImGui::GetTopMostPopupModal() != nullptr);

  detail::act(ui.station.model, "modal.copy-name.cancel", ActionKind::dismiss, "");
  for (int frame = 0; frame < 2; ++frame) ui.frame([] {});
  EXPECT_FALSE(drawn("modal.copy-name.name"));
  EXPECT_EQ(ImGui::GetTopMostPopupModal(), nullptr);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
