// What the UI holds of the keyboard: whether a popup or dialog of the UI is
// open, and which keys the workstation's own navigation may still take
// while the UI wants the keyboard.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/desktop/detail/input.hpp"

namespace orvel::shell::desktop::detail {

bool menu_or_dialog_open() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  return context != nullptr && context->OpenPopupStack.Size > 0;
}

bool takes_application_key(SDL_Keycode key, bool ui_wants_keyboard, bool ui_wants_text,
                           const WorkstationModel& model) {
  if (!ui_wants_keyboard) return true;
  if (ui_wants_text) return false;
  return (key == SDLK_F5 || key == SDLK_F6) && !model.modal_open();
}

}  // namespace orvel::shell::desktop::detail
