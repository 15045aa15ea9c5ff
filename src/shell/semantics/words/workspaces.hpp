#pragma once

// The six workspaces the window's tabs switch between, in the tabs' order,
// and what each one shows: its tab's words and, for the five studios, the
// title its window begins with. The screen audit reads the same rows for
// the windows it leaves alone, since a studio draws without semantic nodes.
// Where a workspace is kept as a number (the tab's place, the digit of its
// shortcut) the number is its place in this order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::shell {

enum class Workspace : std::uint32_t { design = 0, cut = 1, optics = 2, rough = 3, library = 4, bench = 5 };

struct WorkspaceTab {
  Workspace workspace = Workspace::design;
  std::string_view label;    // the tab's words
  std::string_view tooltip;  // shown while the pointer rests on the tab
  // The title the workspace's studio window begins with; empty for the
  // design workspace, which is drawn from semantic nodes.
  std::string_view studio_title;
  // A window that shares the studio's dock area (the Rough studio's live
  // 3-D view); empty when none does.
  std::string_view beside_title;
};

inline constexpr std::size_t workspace_count = 6;

// The tabs in drawing order; row i is the workspace whose place is i.
inline constexpr std::array<WorkspaceTab, workspace_count> workspace_table{{
    {Workspace::design, "Design", "Main faceting workstation (Workspace 1)", "", ""},
    {Workspace::cut, "Cut Studio", "Procedural preforms & parametric families (Workspace 2)", "Cut Studio", ""},
    {Workspace::optics, "Optical Lab", "Angular/COS/ISO judges, 2D angle optimizer & 3D export (Workspace 3)",
     "Optical Lab", ""},
    {Workspace::rough, "Rough", "Rough crystal fitting, live 3D envelope & Best Cut Wizard (Workspace 4)",
     "Rough Studio", "##RoughLive3DViewport"},
    {Workspace::library, "Library", "Pattern browser & side-by-side optical compare (Workspace 5)",
     "Pattern Library", ""},
    {Workspace::bench, "Bench", "At-the-machine cutting assistant (Workspace 6)", "Bench Mode", ""},
}};

// The Rough studio's live 3-D view, beside its window.
inline constexpr std::string_view rough_live_view_window = workspace_table[3].beside_title;

const WorkspaceTab& workspace_tab(Workspace workspace);

// The workspace's place in the tabs' order, 0 for the design workspace.
std::size_t workspace_place(Workspace workspace);
// The workspace at that place; empty past the last tab.
std::optional<Workspace> workspace_at(std::size_t place);

// Whether a window of this title is a studio's own window: its title begins
// with one of the studios' titles.
bool studio_window_title(std::string_view title);
// Whether a window of this title lies in a studio's dock area: a studio's
// own window or a window beside one.
bool studio_area_title(std::string_view title);
// Whether the words are a workspace tab's label.
bool workspace_tab_label(std::string_view label);

}  // namespace orvel::shell
