// The workspace tabs and the studio windows they open.
#include "shell/semantics/words/workspaces.hpp"

namespace orvel::shell {
namespace {

// Each row sits at its own workspace's place, so a workspace finds its row
// by its number alone.
constexpr bool rows_in_place() {
  for (std::size_t i = 0; i < workspace_table.size(); ++i) {
    if (static_cast<std::size_t>(workspace_table[i].workspace) != i) return false;
  }
  return true;
}
static_assert(rows_in_place());

}  // namespace

std::size_t workspace_place(Workspace workspace) { return static_cast<std::size_t>(workspace); }

const WorkspaceTab& workspace_tab(Workspace workspace) {
  const std::size_t place = workspace_place(workspace);
  return place < workspace_table.size() ? workspace_table[place] : workspace_table.front();
}

std::optional<Workspace> workspace_at(std::size_t place) {
  if (place >= workspace_table.size()) return std::nullopt;
  return workspace_table[place].workspace;
}

bool studio_window_title(std::string_view title) {
  for (const WorkspaceTab& tab : workspace_table) {
    if (!tab.studio_title.empty() && title.starts_with(tab.studio_title)) return true;
  }
  return false;
}

bool studio_area_title(std::string_view title) {
  if (studio_window_title(title)) return true;
  for (const WorkspaceTab& tab : workspace_table) {
    if (!tab.beside_title.empty() && title == tab.beside_title) return true;
  }
  return false;
}

bool workspace_tab_label(std::string_view label) {
  for (const WorkspaceTab& tab : workspace_table) {
    if (label == tab.label) return true;
  }
  return false;
}

}  // namespace orvel::shell
