// Layouts, workspaces and menus. The menu rows are generated from the data
// folder (scripts/gen_terms.py); the workspaces are assembled from them once.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/commands/menus.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell {

namespace {

// Turns flat rows of text into the menus of each workspace and answers questions about them. A row
// describes one item and repeats the id and label of its menu; menu_named gathers the rows of a
// menu, and build_workspace gathers the menus a workspace row lists. The results sit in
// function-local statics, and the specs hold string views into the rows and literals, so that text
// must outlive them. The lookups of names, unplaced commands and overlays further down read these
// tables or the node tree.
struct MenuRow {
  std::string_view menu;
  std::string_view menu_label;
  std::string_view id;
  std::string_view command;
  std::string_view argument;
  std::string_view label;
  std::string_view description;
  std::string_view parent;
};

struct WorkspaceRow {
  std::string_view name;
  std::string_view label;
  std::string_view offered;
  std::string_view menus;  // menu ids separated by blanks
};

#include "shell/semantics/commands/menu_rows.inc"

// Splits at single blanks: "a b" gives "a", then "b". A trailing blank adds nothing, but two
// blanks in a row give an empty word between them. The words are views into the text passed in.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    out.push_back(text.substr(0, blank));
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return out;
}

// Items keep the order of their rows. An id that no row carries still gives a menu, with an empty
// label and no items.
MenuSpec menu_named(std::string_view id) {
  MenuSpec menu{id, {}, {}};
  for (const MenuRow& row : menu_rows) {
    if (row.menu == id) {
      menu.label = row.menu_label;
      menu.items.push_back({row.id, row.command, row.argument, row.label, row.description, row.parent});
    }
  }
  return menu;
}

const WorkspaceRow& workspace_row(std::string_view name) {
  for (const WorkspaceRow& row : workspace_rows) {
    if (row.name == name) {
      return row;
    }
  }
  // An unknown name falls back to the first row, so the table must not be empty.
  return workspace_rows.front();
}

// The status rows and panel commands start empty; a workspace that has them gets them from the
// caller.
WorkspaceSpec build_workspace(Workspace workspace, std::string_view name) {
  const WorkspaceRow& row = workspace_row(name);
  WorkspaceSpec spec{workspace, row.label, row.offered == "true", {}, {}, {}};
  for (std::string_view menu : words_of(row.menus)) {
    spec.menus.push_back(menu_named(menu));
  }
  return spec;
}

// The words a menu item's label shows when used as a name: a final "..."
// asks for more and is not part of the name.
std::string_view without_dots(std::string_view label) {
  if (label.size() > 2 && label.ends_with("...")) {
    label.remove_suffix(3);
  }
  return label;
}

const WorkspaceSpec& spec_of(const std::vector<WorkspaceSpec>& specs, Workspace workspace) {
  for (const WorkspaceSpec& spec : specs) {
    if (spec.workspace == workspace) return spec;
  }
  // In the tables built below the first spec is the design workspace, so that is what a workspace
  // without a spec gets.
  return specs.front();
}

}  // namespace

WorkstationLayout plan_layout() {
  return {LayoutPreset::plan,
          1.0,
          {{"project-tree", "left", 0.2},
           {"viewport", "center", 0.52},
           {"inspector", "right", 0.31},
           {"facet-table", "bottom-center", 0.32},
           {"diagnostics", "bottom-right", 0.1}},
          true,
          Workspace::design};
}

WorkstationLayout rearranged_layout() {
  return {LayoutPreset::rearranged,
          1.0,
          {{"inspector", "left", 0.25},
           {"viewport", "center", 0.5},
           {"project-tree", "right", 0.25},
           {"diagnostics", "bottom-center", 0.28},
           {"facet-table", "bottom-right", 0.36}},
          true,
          Workspace::design};
}

namespace detail {

// These names must stay the same as those parse_layout accepts, or a written name would not read
// back.
std::string layout_name(LayoutPreset preset) { return preset == LayoutPreset::plan ? "plan" : "rearranged"; }

std::optional<LayoutPreset> parse_layout(std::string_view text) {
  if (text == "plan") return LayoutPreset::plan;
  if (text == "rearranged") return LayoutPreset::rearranged;
  return std::nullopt;
}

}  // namespace detail

const std::vector<WorkspaceSpec>& workspaces() {
  static const std::vector<WorkspaceSpec> table = [] {
    std::vector<WorkspaceSpec> out;
    out.push_back(build_workspace(Workspace::design, "design"));
    WorkspaceSpec bench = build_workspace(Workspace::bench, "bench");
    bench.status_rows = {0, 1};
    // The bench panels themselves carry the preparing and bench commands.
    for (std::string_view menu : {ids::menu_prepare, ids::menu_bench}) {
      for (const MenuItemSpec& item : menu_named(menu).items) {
        bench.commands.push_back(item.command);
      }
    }
    out.push_back(std::move(bench));
    return out;
  }();
  return table;
}

const WorkspaceSpec& workspace_spec(Workspace workspace) { return spec_of(workspaces(), workspace); }

const WorkspaceSpec& workspace_spec_offering_recovery(Workspace workspace) {
  static const std::vector<WorkspaceSpec> offering = [] {
    static constexpr MenuItemSpec accept{
        "command.recovery.accept", "recovery.accept", "", "Accept recovery",
        "Opens the newer work kept in the autosave beside the project file and saves it over that file; the "
        "undo history starts afresh.",
        ""};
    // Works on a copy, so the plain table from workspaces() never shows the recovery item.
    std::vector<WorkspaceSpec> specs = workspaces();
    for (WorkspaceSpec& spec : specs) {
      for (MenuSpec& menu : spec.menus) {
        if (menu.id != "menu.file") continue;
        auto save = std::find_if(menu.items.begin(), menu.items.end(),
                                 [](const MenuItemSpec& item) { return item.command == "project.save"; });
        // The end iterator must not be advanced, so a menu without a save item gets the new one
        // last. With save at index 2, it lands at index 3 and later items move down by one.
        menu.items.insert(save == menu.items.end() ? menu.items.end() : save + 1, accept);
      }
    }
    return specs;
  }();
  return spec_of(offering, workspace);
}

std::string menu_item_node_id(const MenuItemSpec& item) {
  const std::string_view text = item.id;
  // Ids that are empty, have no dot, or are already recognised as a menu or command item stay as
  // they are; the rest go through ids::command_item. Code that looks up an item by node id has to
  // compare this result, not item.id.
  if (text.empty() || text.find('.') == std::string_view::npos || ids::is_menu(text) ||
      ids::parse_command_item(text)) {
    return std::string(text);
  }
  return ids::command_item(text);
}

std::string command_name(std::string_view command, std::string_view argument) {
  // Asked for every item on every frame: the labelled items are indexed once.
  static const std::map<std::pair<std::string_view, std::string_view>, std::string_view> named = [] {
    std::map<std::pair<std::string_view, std::string_view>, std::string_view> out;
    for (const WorkspaceSpec& spec : workspaces()) {
      for (const MenuSpec& menu : spec.menus) {
        for (const MenuItemSpec& item : menu.items) {
          if (!item.argument.empty() && !item.label.empty()) {
            // When several items share a command and argument, the first in menu order gives the
            // name, because try_emplace leaves an existing entry alone. Keys and labels are views
            // into the static workspaces() table.
            out.try_emplace({item.command, item.argument}, without_dots(item.label));
          }
        }
      }
    }
    return out;
  }();
  // Items without an argument are not in the index, so a bare command goes straight to its general
  // label.
  if (!argument.empty()) {
    if (const auto found = named.find({command, argument}); found != named.end()) {
      return std::string(found->second);
    }
  }
  return std::string(terms::command_label(command));
}

const std::vector<std::string_view>& not_on_a_menu() {
  // The "unplaced" row uses its menus field for command names instead of menu ids.
  static const std::vector<std::string_view> list = words_of(workspace_row("unplaced").menus);
  return list;
}

std::vector<std::string> unplaced_commands(const std::vector<std::string>& commands, const Node& root) {
  std::set<std::string, std::less<>> reached;
  // Walks the whole tree with an explicit stack. The order of visits does not matter, since the
  // commands end up in a set.
  std::vector<const Node*> pending{&root};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    for (const Binding& binding : node->bindings) reached.insert(binding.command);
    for (const Node& child : node->children) pending.push_back(&child);
  }
  for (const WorkspaceSpec& spec : workspaces()) reached.insert(spec.commands.begin(), spec.commands.end());
  reached.insert(not_on_a_menu().begin(), not_on_a_menu().end());
  std::vector<std::string> out;
  for (const std::string& command : commands) {
    if (!reached.contains(command)) out.push_back(command);
  }
  return out;
}

// The result follows the order of the window's children, not that of the id list, and only direct
// children are looked at. The pointers lead into the window's child list, so they hold only while
// it is unchanged.
std::vector<const Node*> overlays(const Node& window) {
  static constexpr std::array<std::string_view, 6> drawn_above{
      ids::job, ids::modal_close, ids::modal_copy_name, ids::modal_new_design,
      ids::modal_validation, ids::modal_export_replace};
  std::vector<const Node*> out;
  for (const Node& child : window.children) {
    for (std::string_view id : drawn_above) {
      if (child.id == id) {
        out.push_back(&child);
        break;
      }
    }
  }
  return out;
}

application::MoveTier move_request(const base::TierId& tier, std::string_view argument) {
  application::MoveTier request;
  request.tier = tier;
  // The two flags are read separately: "later" sets the first, "later-keep" sets both, and text
  // that neither starts with "later" nor ends with "-keep" leaves both false.
  request.later = argument.size() > 4 && argument.starts_with("later");
  request.keep_depth = argument.size() > 4 && argument.ends_with("-keep");
  return request;
}

}  // namespace orvel::shell
