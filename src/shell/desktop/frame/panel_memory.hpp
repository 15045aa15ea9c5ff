#pragma once

// What the frame keeps between frames: the dock layout's state and every
// panel's and studio's memory. The frame saves the preferences copy at
// shutdown.

#include <cstdint>
#include <string>

#include "shell/desktop/overlays/command_palette.hpp"
#include "shell/desktop/overlays/welcome_hub.hpp"
#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/studios/studio_states.hpp"

namespace orvel::shell::desktop::detail {

// The dock layout between frames: the layout preset the dock tree was last
// built for, whether it was built at all, whether every pane had usable
// bounds on the last workstation frame, whether that was announced since
// the last build, and whether this frame built the tree: its panes are
// drawn before they take their docked bounds, which they have from the next
// frame on.
struct DesktopLayoutState {
  std::int32_t preset = 0;
  bool built = false;
  bool ready = false;
  bool announced = false;
  bool settling = false;
};

// The panels' state between frames; the frame saves the preferences copy
// at shutdown.
struct PanelMemory {
  Workspace workspace = Workspace::design;
  TableState table;
  // The studios, each with what it asks for and what comes back to it.
  OpticsPanelState optics{studio_workers()};
  CutStudioState cut_studio;
  BenchPanelState bench;
  RoughStudioPanelState rough{studio_workers()};
  LibraryCompareState library{studio_workers()};
  UserPreferences preferences;
  WelcomeHubState welcome;
  CommandPaletteState palette;
  // Files are dragged over the window.
  bool drop_hover = false;
  // A short notice shown at the bottom of the window for its seconds.
  std::string notice_text;
  float notice_seconds = 0.0f;
  // The last scroll request the live facet panel's body carried out.
  std::uint64_t live_facet_body = 0;
};

}  // namespace orvel::shell::desktop::detail
