#pragma once

// The whole workstation drawn headless and docked, in a window of a given
// size: what the tests of where the docked panes stand and what they draw
// share.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {

class DockedWorkstation : public WidgetsHarness {
 public:
  explicit DockedWorkstation(ImVec2 window) : WidgetsHarness(window) {
    io().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    detail::details_popup_state() = {};
    detail::inspector_pane_state() = {};
    // A studio shown by a test computes in the frame, as in scripted runs:
    // a worker left running would outlive the test's workstation.
    saved_async_ = detail::studio_async_flag();
    detail::studio_async_flag() = false;
  }
  ~DockedWorkstation() { detail::studio_async_flag() = saved_async_; }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      ImGui::NewFrame();
      detail::begin_frame();
      detail::build_imgui_workstation(station.model, station.application, dialogs, nullptr, layout, {}, memory);
      detail::mark_covered();
      ImGui::Render();
    }
  }

  // The topmost point a window's own draw list puts on screen: each
  // command's vertices as far as its clip lets them show.
  static float topmost_drawn(const ImGuiWindow& window) {
    const ImDrawList& list = *window.DrawList;
    float top = FLT_MAX;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.ClipRect.y >= cmd.ClipRect.w || cmd.ClipRect.x >= cmd.ClipRect.z) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& vertex = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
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

}  // namespace orvel::shell::desktop::testing
