// The Inspector pane stays where it is docked while a field near the
// bottom of a long Inspector is revealed: the body scrolls, the pane does
// not, so its header is never drawn over the command strip above it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <string>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/desktop/ui_script_goldens.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A whole workstation drawn headless in a window short enough that the
// planning fields lie below the Inspector's fold.
class InspectorDock : public WidgetsHarness {
 public:
  InspectorDock() : WidgetsHarness(ImVec2(1280.0f, 560.0f)) {
    io().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    detail::details_popup_state() = {};
    detail::inspector_pane_state() = {};
    saved_async_ = detail::studio_async_flag();
    detail::studio_async_flag() = false;
    station.model.set_numeric_locale(NumericLocale::de_de);
  }
  ~InspectorDock() { detail::studio_async_flag() = saved_async_; }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      ImGui::NewFrame();
      detail::begin_frame();
      detail::build_imgui_workstation(station.model, station.application, dialogs, nullptr, layout, {}, memory);
      detail::mark_covered();
      ImGui::Render();
    }
  }

  // The topmost point the pane's own draw list puts on screen: each
  // command's vertices as far as its clip lets them show.
  static float topmost_drawn(const ImGuiWindow& pane) {
    const ImDrawList& list = *pane.DrawList;
    float top = FLT_MAX;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& vertex = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
        if (cmd.ClipRect.y >= cmd.ClipRect.w || cmd.ClipRect.x >= cmd.ClipRect.z) continue;
        if (vertex.pos.y > cmd.ClipRect.w) continue;
        top = std::min(top, std::max(vertex.pos.y, cmd.ClipRect.y));
      }
    }
    return top;
  }

  detail::DialogRequestQueue dialogs;
  detail::DesktopLayoutState layout;
  detail::PanelMemory memory;

 private:
  bool saved_async_ = true;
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
