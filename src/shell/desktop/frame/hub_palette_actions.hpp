#pragma once

// What the welcome hub and the command palette start, and when the hub
// greets a start.

#include <string_view>

#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/overlays/welcome_hub.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// Whether the welcome hub greets a start: always when ORVEL_OPEN_WELCOME
// is set and not empty, otherwise only an interactive start without a
// project or import to open, when the preferences ask for it.
struct WelcomeStart {
  const char* open_welcome = nullptr;  // the variable's value, null when unset
  bool interactive = false;
  bool project_given = false;
  bool import_given = false;
  bool show_on_startup = true;
};
bool welcome_opens_at_start(const WelcomeStart& start);

// Carries out what the palette or the hub chose. Refusals are the model's
// to show; nothing is reported back.
void carry_out_palette_command(std::string_view command, WorkstationModel& model, PanelMemory& panels,
                               const AskDialog& ask);
void carry_out_hub_action(const WelcomeHubAction& action, WorkstationModel& model, PanelMemory& panels,
                          const AskDialog& ask);

}  // namespace orvel::shell::desktop::detail
