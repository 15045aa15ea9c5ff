#pragma once

// The frame the command palette and the welcome hub share: a window over
// the dimmed workstation, placed and sized every frame, that cannot be
// moved, resized, collapsed, docked or remembered.

#include <imgui.h>

namespace orvel::shell::desktop::detail {

struct OverlayLook {
  const char* name;
  ImVec2 position;
  ImVec2 size;
  ImVec2 padding;
  float rounding;
  ImVec4 background;
  ImVec4 border;
  int dim_alpha;  // of the near-black laid over the main viewport
};

// Begins the window with its style pushed; the guard ends it and pops the
// style whatever Begin said. Check `shown` before drawing into it.
class OverlayWindow {
 public:
  explicit OverlayWindow(const OverlayLook& look);
  ~OverlayWindow();
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  bool shown = false;
};

// The window class of the overlays the user summons over the whole
// workstation. They dim what lies beneath instead of covering a part of it,
// so the covering pass does not count them as covering, as with popups.
ImGuiID summoned_overlay_class();

// A face of the theme, or the current font when it is not loaded.
ImFont* face_or_current(ImFont* face);

}  // namespace orvel::shell::desktop::detail
