// The Inspector pane stays where it is docked while a field near the
// bottom of a long Inspector is revealed: the body scrolls, the pane does
// not, so its header is never drawn over the command strip above it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "shell/desktop/ui_script_goldens.hpp"
#include "shell/desktop/docked_workstation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A whole workstation drawn headless in a window short enough that the
// planning fields lie below the Inspector's fold.
class InspectorDock : public DockedWorkstation {
 public:
  InspectorDock() : DockedWorkstation(ImVec2(1280.0f, 560.0f)) {
    station.model.set_numeric_locale(NumericLocale::de_de);
  }
};

TEST(InspectorDock, AWidthTypedNearTheBottomScrollsTheBodyAndLeavesThePaneAtItsDock) {
  InspectorDock d;
  d.frames(4);
  ASSERT_TRUE(d.station.model.dispatch("tools.sizeAndWeight", ""));
  d.frames(4);
  const std::string width = "inspector.design.size.width";
  ActionRequest request;
  request.generation = d.station.model.snapshot()->generation;
  request.node_id = width;
  request.kind = ActionKind::set_value;
  request.value = "8";
  ASSERT_TRUE(d.station.model.dispatch_action(request));
  d.frames(8);

  const ImGuiWindow* pane = ImGui::FindWindowByName("Inspector");
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->DockNode, nullptr);
  const float dock_top = pane->DockNode->Pos.y;
  EXPECT_FLOAT_EQ(pane->Pos.y, dock_top);
  EXPECT_FLOAT_EQ(pane->Scroll.y, 0.0f);
  // Nothing of the pane, its header first, is drawn above its dock.
  EXPECT_GE(d.topmost_drawn(*pane), dock_top - 0.5f);

  // The field itself was brought into view, inside the pane.
  const detail::LedgerEntry* field = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == width && !entry.part && !entry.marker) field = &entry;
  }
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(detail::seen(*field));
  EXPECT_GE(field->y, dock_top);
  EXPECT_LE(field->y + field->h, pane->Pos.y + pane->Size.y + 0.5f);
}

// The same through the real program in de-DE: the script's steps pass the
// screen audit, which holds each pane to where its node stands.
TEST(InspectorDockScript, AWidthTypedInGermanLeavesTheInspectorAtItsDock) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "planning_size";
  const Ended ended = run_script(driver, run_scripts / "planning_size.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << read_file(capture / "manifest.json");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
