// The menu bar's menus: each item is a node of the tree, its check mark and
// shortcut come from the node's value and state, and a click goes back to
// the model as an invoke (unless the caller's intercept takes it, as the
// file commands do to open a native dialog instead of running).
#include "shell/desktop/frame/workstation_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

void draw_menu_item(WorkstationModel& model, const Node& item, const MenuIntercept& intercept) {
  const bool enabled = can(item, ActionKind::invoke);
  const MenuItemLook look = menu_item_look(item);
  const bool clicked = ImGui::MenuItem(item.name.c_str(), look.shortcut.empty() ? nullptr : look.shortcut.c_str(),
                                       look.checked, enabled);
  tooltip(item);
  record_menu_item(item, display(item), enabled);
  mark_menu_keys(item, false);
  if (!clicked) return;
  if (intercept && intercept(item)) return;
  act(model, item.id, ActionKind::invoke, "");
}

}  // namespace

MenuItemLook menu_item_look(const Node& item) {
  const bool selected = has(item, State::selected);
  if (item.value == "on") return {true, {}};
  if (item.value == "off") return {selected, {}};
  return {selected, item.value};
}

void draw_menu_items(WorkstationModel& model, const Node& menu, const MenuIntercept& intercept) {
  for (const Node& child : menu.children) {
    if (child.role != Role::menu) {
      draw_menu_item(model, child, intercept);
      continue;
    }
    open_menu_by_keys(child);
    // While the keyboard holds menus open the hovered header must not look
    // chosen: the focus ring shows the keyboard's choice.
    const bool held = !menu_keys_frame().open.empty();
    if (held) ImGui::PushStyleColor(ImGuiCol_Header, theme::palette::clear);
    ImGuiWindow* const parent = ImGui::GetCurrentWindow();
    const bool opened = ImGui::BeginMenu(child.name.c_str(), true);
    if (held) ImGui::PopStyleColor();
    tooltip(child);
    // An open menu has already entered its own window; its header is still
    // drawn in the parent's, where its access key is underlined and where it
    // is seen.
    // On the bar a header's box reaches past its text on both sides, so its
    // key is found from the middle.
    ImGuiContext& g = *GImGui;
    ImGuiWindow* const inside = g.CurrentWindow;
    g.CurrentWindow = parent;
    record_menu_item(child, child.name, true);
    mark_menu_keys(child, parent->DC.LayoutType == ImGuiLayoutType_Horizontal);
    g.CurrentWindow = inside;
    if (!opened) continue;
    if (!closed_by_keys(child)) draw_menu_items(model, child, intercept);
    ImGui::EndMenu();
  }
}

void draw_design_menu_items(WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  const Node* menu = node_named(snapshot->root, ids::menu_design);
  if (menu == nullptr) return;
  static constexpr std::array<std::string_view, 3> group_starts{"command.liveFacet.edit", "command.tier.remove",
                                                                "command.liveFacet.commit"};
  for (const Node& item : menu->children) {
    for (const std::string_view start : group_starts) {
      if (item.id == start) ImGui::Separator();
    }
    const bool enabled = can(item, ActionKind::invoke);
    const bool clicked =
        ImGui::MenuItem(item.name.c_str(), item.value.empty() ? nullptr : item.value.c_str(), false, enabled);
    tooltip(item);
    record_menu_item(item, display(item), enabled);
    mark_menu_keys(item, false);
    if (clicked) act(model, item.id, ActionKind::invoke, "");
  }
}

}  // namespace orvel::shell::desktop::detail
