#pragma once

// A whole workstation frame drawn headless with a studio's workspace shown
// over the panes, fed SDL key events through the window's own input
// handler as in a run, while the model's focus rests on the first tier's
// row of the covered project tree (as a run that started on the starter
// has it). The studios' work runs on the UI thread here.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/key_event.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {

class StudioKeys : public WidgetsHarness {
 public:
  explicit StudioKeys(Workspace workspace) {
    io().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    detail::details_popup_state() = {};
    detail::inspector_pane_state() = {};
    saved_async_ = detail::studio_async_flag();
    detail::studio_async_flag() = false;
    memory.workspace = workspace;
    station.model.select_tier(station.application.project().designs.front().tiers.front().id,
                              application::SelectionSource::tree);
  }
  ~StudioKeys() { detail::studio_async_flag() = saved_async_; }
  StudioKeys(const StudioKeys&) = delete;
  StudioKeys& operator=(const StudioKeys&) = delete;

  void frame() {
    ImGui::NewFrame();
    detail::set_item_hooks(true);
    detail::begin_frame();
    detail::build_imgui_workstation(station.model, station.application, dialogs, window, layout, {}, memory);
    detail::mark_covered();
    ImGui::Render();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // A key pressed and released, a frame after each.
  void press(SDL_Keycode key) {
    for (const bool down : {true, false}) {
      handler.handle_event(key_event(down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP, key));
      frame();
    }
  }
  void click_at(ImVec2 at) {
    io().AddMousePosEvent(at.x, at.y);
    frame();
    io().AddMouseButtonEvent(0, true);
    frame();
    io().AddMouseButtonEvent(0, false);
    frames(2);
  }
  // A click on the margin at the right edge of the window named `window`,
  // where no control stands.
  void click_margin(const char* window) {
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    ASSERT_NE(found, nullptr) << window;
    click_at(ImVec2(found->Pos.x + found->Size.x - 4.0f, found->Pos.y + found->Size.y * 0.5f));
  }
  // A click on the middle of the last frame's item whose label ends with
  // `label` (its "##" part included), drawn in a window whose name starts
  // with `window`. False when no such item was drawn.
  bool click_item(std::string_view window, std::string_view label) {
    const std::optional<ImVec2> middle = item_middle(window, label);
    if (middle) click_at(*middle);
    return middle.has_value();
  }
  // The window holding the keyboard is a popup, a menu or a combo.
  static bool popup_holds_keyboard() {
    const ImGuiWindow* focused = GImGui->NavWindow;
    return focused != nullptr && (focused->Flags & ImGuiWindowFlags_Popup) != 0;
  }

  detail::DialogRequestQueue dialogs;
  detail::DesktopLayoutState layout;
  detail::PanelMemory memory;
  SDL_Window* window = nullptr;
  bool running = true;
  detail::EventHandler handler{{station.model, station.application, dialogs, window, running, memory,
                                [this](const SDL_Event& event) {
                                  if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP) return;
                                  const ImGuiKey key = ui_key(event.key.key);
                                  if (key != ImGuiKey_None) io().AddKeyEvent(key, event.type == SDL_EVENT_KEY_DOWN);
                                }}};

 private:
  bool saved_async_ = true;
};

}  // namespace orvel::shell::desktop::testing
