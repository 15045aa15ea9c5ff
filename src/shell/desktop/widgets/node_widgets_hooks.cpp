// Dear ImGui's test-engine item hooks, supplied by the program: what the UI
// really drew, beside what the ledger says the workstation meant to draw.
// The screen audit uses the list to find items drawn without a node.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

namespace {

bool& hooks_switch() { return frame_context().widgets.item_hooks; }

// The overlays drawn without semantic nodes, besides the studios' windows.
constexpr std::array<std::string_view, 2> overlay_prefixes = {"##WelcomeHub", "##CommandPalette"};

// The workstation's window titles, the "Commands" button and Dear ImGui's
// own window decorations; the workspace tabs' labels come from their table.
constexpr std::array<std::string_view, 13> chrome_labels = {
    "Korvand Workstation", "Project Tree", "Viewport", "Tier and facet table", "Inspector", "Diagnostics",
    "Commands",            "#CLOSE",       "#COLLAPSE", "#UNHIDE",            "#TABLISTBUTTON", "#SCROLLX",
    "#SCROLLY"};

ImGuiWindow* host_of(ImGuiWindow* window) {
  while (window != nullptr &&
         (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup)) != 0 &&
         window->ParentWindow != nullptr && !window->DockIsActive) {
    window = window->ParentWindow;
  }
  return window;
}

bool studio_window(std::string_view name) {
  if (studio_window_title(name)) return true;
  for (const std::string_view prefix : overlay_prefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

bool covered_by_studio(const LedgerEntry& entry) {
  // The welcome hub and the command palette are overlays, not workspaces:
  // what they cover is still the user's screen. The Rough workspace's live
  // 3-D view shares the dock area with its studio window.
  return studio_area_title(entry.covered_by);
}

namespace {

bool chrome_label(std::string_view label) {
  if (workspace_tab_label(label)) return true;
  for (const std::string_view chrome : chrome_labels) {
    if (label == chrome) return true;
  }
  return false;
}

// Whether some window stands under this id as a child item of its parent.
bool child_window_item(const ImGuiContext& g, ImGuiID id) {
  for (const ImGuiWindow* window : g.Windows) {
    if (window->ChildId == id) return true;
  }
  return false;
}

}  // namespace

void set_item_hooks(bool on) {
  hooks_switch() = on;
  if (GImGui != nullptr) GImGui->TestEngineHookItems = on;
}

bool item_hooks_on() { return hooks_switch(); }

}  // namespace orvel::shell::desktop::detail

using namespace orvel::shell::desktop::detail;

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item) {
  if (id == 0 || item == nullptr || ctx == nullptr || !hooks_switch()) return;
  ImGuiContext& g = *ctx;
  ImGuiWindow* window = g.CurrentWindow;
  if (window == nullptr || id == window->ID) return;
  // Items Dear ImGui draws are reported again, with their label, by the
  // info hook; only the ones it clips away are kept here.
  if (bb.Overlaps(window->ClipRect) || id == g.ActiveId || id == g.ActiveIdPreviousFrame || id == g.NavId ||
      id == g.NavActivateId) {
    return;
  }
  if (ImGui::TableFindByID(id) != nullptr || child_window_item(g, id)) return;
  const ImGuiWindow* host = host_of(window);
  const std::string_view host_name = host != nullptr ? std::string_view(host->Name) : std::string_view();
  if (studio_window(host_name)) return;
  DrawnItem drawn;
  drawn.id = id;
  drawn.window = std::string(host_name);
  drawn.in_combo = std::string_view(window->Name).starts_with("##Combo_");
  drawn.legacy = in_legacy_region();
  drawn.legacy_item = legacy_region_item();
  drawn.clipped = true;
  drawn.navigable = (item->ItemFlags & ImGuiItemFlags_NoNav) == 0;
  drawn.x = bb.Min.x;
  drawn.y = bb.Min.y;
  frame_items().push_back(std::move(drawn));
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
  if (ctx == nullptr || !hooks_switch()) return;
  ImGuiWindow* window = ctx->CurrentWindow;
  if (window != nullptr && id == window->ID) return;
  const ImGuiWindow* host = host_of(window);
  DrawnItem drawn;
  drawn.id = id;
  drawn.label = label != nullptr ? label : "";
  drawn.window = host != nullptr ? std::string(host->Name) : std::string();
  drawn.in_combo = window != nullptr && std::string_view(window->Name).starts_with("##Combo_");
  drawn.legacy = in_legacy_region();
  drawn.legacy_item = legacy_region_item();
  drawn.exempt = chrome_label(drawn.label) || studio_window(drawn.window);
  if (ctx->LastItemData.ID == id) {
    const ImRect& rect = ctx->LastItemData.Rect;
    drawn.x = rect.Min.x;
    drawn.y = rect.Min.y;
    drawn.w = rect.GetWidth();
    drawn.h = rect.GetHeight();
  }
  frame_items().push_back(std::move(drawn));
}
