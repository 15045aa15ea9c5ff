#pragma once

// The static shape of the window: the two panel layouts, the menu bars of
// the design and bench workspaces, every menu item with its words, and small
// functions over them. The tables are built once on first use and never change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/workspaces.hpp"

namespace orvel::shell {

enum class LayoutPreset : std::uint32_t { plan = 0, rearranged = 1 };

struct PanelPlacement {
  std::string id;
  std::string region;
  double fraction = 0.0;

  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

struct WorkstationLayout {
  LayoutPreset preset = LayoutPreset::plan;
  double user_scale = 1.0;
  std::vector<PanelPlacement> placements;
  bool explain_terms = true;
  Workspace workspace = Workspace::design;

  friend bool operator==(const WorkstationLayout&, const WorkstationLayout&) = default;
};

struct MenuItemSpec {
  std::string_view id;
  std::string_view command;  // empty for an item that opens a submenu
  std::string_view argument;
  std::string_view label;  // empty: the command's label is shown
  std::string_view description;
  std::string_view parent;  // the submenu holding the item, if any
};

struct MenuSpec {
  std::string_view id;
  std::string_view label;
  std::vector<MenuItemSpec> items;
};

struct WorkspaceSpec {
  Workspace workspace = Workspace::design;
  std::string_view label;
  bool offered = false;
  std::vector<MenuSpec> menus;
  std::vector<std::int32_t> status_rows;  // 0 bench rows, 1 job panel
  std::vector<std::string_view> commands;  // placed on the workspace's own panels
};

WorkstationLayout plan_layout();
WorkstationLayout rearranged_layout();

namespace detail {
std::string layout_name(LayoutPreset preset);
// The preset a layout name names: exactly "plan" or "rearranged", nothing
// for any other text (another case, surrounding spaces).
std::optional<LayoutPreset> parse_layout(std::string_view text);
}  // namespace detail

const std::vector<WorkspaceSpec>& workspaces();
const WorkspaceSpec& workspace_spec(Workspace workspace);
// The workspace's menus while the autosave offers a recovery: the File menu
// also holds "Accept recovery", after Save.
const WorkspaceSpec& workspace_spec_offering_recovery(Workspace workspace);
std::string menu_item_node_id(const MenuItemSpec& item);
// The name of a command as the user sees it: its menu item's label for that
// argument, else the command's label.
std::string command_name(std::string_view command, std::string_view argument);
const std::vector<std::string_view>& not_on_a_menu();
// The commands of the list nothing in the window reaches, in list order with
// repeats kept: not bound by a node of the tree, not placed on a workspace's
// own panels, not on the not-on-a-menu list. For callers outside the window
// that check every command stays reachable.
std::vector<std::string> unplaced_commands(const std::vector<std::string>& commands, const Node& root);
// The children of the window drawn above the docked panels.
std::vector<const Node*> overlays(const Node& window);
application::MoveTier move_request(const base::TierId& tier, std::string_view argument);

}  // namespace orvel::shell
