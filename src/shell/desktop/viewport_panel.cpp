#include "shell/desktop/detail/viewport_panel.hpp"

namespace orvel::shell::desktop::detail {

ViewportPanel::ViewportPanel(bool gem_preview_available) : controller(gem_preview_available) {}

// Placeholder until the panel's own drawing lands: the presenters already
// hand it their surface every frame, and nothing is drawn yet.
void draw_viewport_panel(ViewportPanel&, ViewportSurface&, WorkstationModel&,
                         application::Application&) {}

}  // namespace orvel::shell::desktop::detail
