#pragma once

// Headless drawing of the workstation's node widgets: a Dear ImGui context
// with the Inter atlas and a display size, no window and no backend, over a
// real workstation model on the starter project. Input goes in through
// ImGuiIO before a frame.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace orvel::shell::desktop::testing {

// A Dear ImGui context with the Inter atlas built and a display size, and
// no backend: enough for NewFrame and Render.
class HeadlessImGui {
 public:
  explicit HeadlessImGui(ImVec2 display) {
    context = ImGui::CreateContext();
    orvel::shell::desktop::detail::hand_over_transform_drawings();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.Fonts->AddFontFromFileTTF(ORVEL_FONT_DIR "/Inter-Regular.ttf", 15.0f);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(ImTextureID(1));
  }
  ~HeadlessImGui() { ImGui::DestroyContext(context); }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  ImGuiContext* context = nullptr;
};

// Sets the ledger probe for the guard's life; null leaves it unset.
class ProbeGuard {
 public:
  explicit ProbeGuard(const char* word) {
    if (word != nullptr) ::setenv("ORVEL_UI_LEDGER_PROBE", word, 1);
  }
  ~ProbeGuard() { ::unsetenv("ORVEL_UI_LEDGER_PROBE"); }
  ProbeGuard(const ProbeGuard&) = delete;
  ProbeGuard& operator=(const ProbeGuard&) = delete;
};

class WidgetsHarness {
 public:
  explicit WidgetsHarness(ImVec2 display = ImVec2(1280.0f, 800.0f))
      : WidgetsHarness(test_support::starter_project(), display) {}
  explicit WidgetsHarness(project::Project project, ImVec2 display = ImVec2(1280.0f, 800.0f))
      : imgui(display), station(std::move(project)) {
    // The widgets keep their state in process-wide statics; each harness
    // starts them afresh, as a new process would.
    detail::begin_frame();
    detail::applied_focus() = detail::AppliedFocus{};
    detail::scrolled_panels().clear();
    detail::panels_moved_by_command().clear();
    detail::panels_moved_by_wheel().clear();
    detail::pending_label_top() = -1.0f;
    detail::menu_keys_frame() = detail::MenuKeysFrame{};
    detail::set_item_hooks(false);
  }
  ~WidgetsHarness() { detail::set_item_hooks(false); }
  WidgetsHarness(const WidgetsHarness&) = delete;
  WidgetsHarness& operator=(const WidgetsHarness&) = delete;

  // One whole frame: the frame state begun, the snapshot taken, `body`
  // drawn inside a window of `size` at the origin, the covering pass.
  void frame(const std::function<void()>& body, ImVec2 size = ImVec2(600.0f, 700.0f),
             ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings) {
    ImGui::NewFrame();
    detail::set_item_hooks(hooks);
    detail::begin_frame();
    snapshot = detail::frame_snapshot(station.model);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(size);
    if (ImGui::Begin("Workstation", nullptr, flags)) body();
    ImGui::End();
    if (after) after();
    detail::mark_covered();
    ImGui::Render();
  }

  ImGuiIO& io() { return ImGui::GetIO(); }

  // A copy of the node as the model shows it now; an empty node when missing.
  Node node(std::string_view id) {
    const auto now = station.model.snapshot();
    const Node* found = shell::testing::find_node(now->root, id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : Node{};
  }

  HeadlessImGui imgui;
  shell::testing::Workstation station;
  std::shared_ptr<const TreeSnapshot> snapshot;
  bool hooks = false;
  std::function<void()> after;  // drawn after the main window, before covering
};

// The middle of the last frame's item whose label ends with `label` (its
// "##" part included), drawn in a window whose name starts with `window`;
// none when no such item was drawn.
inline std::optional<ImVec2> item_middle(std::string_view window, std::string_view label) {
  for (const detail::DrawnItem& item : detail::frame_items()) {
    if (!item.label.ends_with(label) || !item.window.starts_with(window) || item.w <= 0.0f) continue;
    return ImVec2(item.x + item.w * 0.5f, item.y + item.h * 0.5f);
  }
  return std::nullopt;
}

// The work panel's status line, named and valued as given.
inline Node work_status_node(std::string name, std::string value) {
  Node node;
  node.id = "work.status";
  node.role = Role::status;
  node.name = std::move(name);
  node.value = std::move(value);
  return node;
}

}  // namespace orvel::shell::desktop::testing
