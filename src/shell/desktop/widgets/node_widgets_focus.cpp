// Keyboard focus between the model and Dear ImGui: the widgets carry out the
// model's focus requests and report back which node really holds focus, and
// once a frame ImGui's keyboard that strayed from the model's focus is
// brought back to it; the reveal scrolls a panel to given nodes; the menu
// bar's keyboard walk is marked on the drawn menus.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

bool focus_requested_for(std::string_view node_id) {
  AppliedFocus& focus = applied_focus();
  if (focus.pending <= 0) return false;
  // While the keyboard walks the menus they own the keys: a request made
  // before the walk (the start-up focus, say) waits until the walk ends, or
  // it would pull ImGui's focus out of the menu onto its widget.
  if (const WorkstationModel* model = frame_model(); model != nullptr && model->menu_keys().has_value()) return false;
  if (focus.pass_on) {
    // The first widget that asks after a status with buttons takes it over.
    focus.pass_on = false;
    focus.id = std::string(node_id);
  }
  return focus.id == node_id;
}

void keyboard_focus_here() {
  ImGui::SetKeyboardFocusHere();
  ImGui::SetNavCursorVisible(true);
}

void focus_after_item(std::string_view node_id) {
  AppliedFocus& focus = applied_focus();
  if (focus.id == node_id) focus.seen = true;
  ImGuiContext& g = *GImGui;
  if (g.LastItemData.ID == 0 || g.NavId != g.LastItemData.ID || !ImGui::IsItemFocused()) return;
  // A move the model asked for and the widgets have yet to carry out
  // outranks ImGui's focus, which still holds the item the keyboard left: a
  // panel drawn before the one asked for would otherwise pull the focus
  // back to itself.
  if (focus.pending > 0 && focus.id != node_id) return;
  if (focus.id == node_id && focus.pending > 0) {
    focus.pending = 0;
    if (focus.has_rect && g.CurrentWindow != nullptr) {
      const ImRect item = g.LastItemData.Rect;
      const float stored = focus.rect_max.y - focus.rect_min.y;
      // Keeps the status that passed the request on in view above its button.
      const float top = std::min(item.Min.y, item.Max.y - stored - item.GetHeight());
      ImGui::ScrollToRect(g.CurrentWindow, ImRect(ImVec2(item.Min.x, top), item.Max),
                          ImGuiScrollFlags_KeepVisibleEdgeY);
    }
  }
  if (WorkstationModel* model = frame_model(); model != nullptr) model->focus_observed(node_id);
}

bool focus_pending() { return applied_focus().pending > 0; }

void scrolled_by_request() {
  if (ImGuiWindow* window = GImGui->CurrentWindow; window != nullptr) scrolled_panels().insert(window->ID);
}

void scrolled_by_wheel() {
  if (ImGuiWindow* window = GImGui->CurrentWindow; window != nullptr) {
    scrolled_panels().insert(window->ID);
    panels_moved_by_wheel().insert(window->ID);
  }
}

bool reveal(const std::vector<std::string>& node_ids, bool by_command) {
  ImGuiWindow* window = GImGui->CurrentWindow;
  if (window == nullptr) return false;
  const ImRect inner = window->InnerClipRect;
  float top = 0.0f;
  float bottom = 0.0f;
  bool any = false;
  for (const LedgerEntry& entry : frame_ledger()) {
    if (entry.part || entry.marker) continue;
    if (std::find(node_ids.begin(), node_ids.end(), entry.id) == node_ids.end()) continue;
    if (entry.x + entry.w < inner.Min.x || entry.x > inner.Max.x) continue;
    top = any ? std::min(top, entry.y) : entry.y;
    bottom = any ? std::max(bottom, entry.y + entry.h) : entry.y + entry.h;
    any = true;
  }
  if (!any) return false;
  const float scroll = window->Scroll.y;
  if (!by_command) {
    if (top >= inner.Min.y && bottom <= inner.Max.y) return true;
    const bool fits = bottom - top <= inner.GetHeight();
    const float delta = fits && top >= inner.Min.y ? bottom - inner.Max.y : top - inner.Min.y;
    ImGui::SetScrollY(window, std::max(0.0f, scroll + delta));
    return !fits;
  }
  scrolled_by_request();
  panels_moved_by_command().insert(window->ID);
  const float target = std::clamp(scroll + (top - inner.Min.y), 0.0f, std::max(0.0f, window->ScrollMax.y));
  if (std::abs(target - scroll) < 0.5f) return true;
  ImGui::SetScrollY(window, target);
  return false;
}

MenuKeysFrame& menu_keys_frame() { return frame_context().widgets.menu_keys; }

void renew_menu_keys(const WorkstationModel& model, bool alt_down) {
  MenuKeysFrame& keys = menu_keys_frame();
  keys.close = std::move(keys.open);
  keys.open.clear();
  const std::optional<WorkstationModel::MenuKeys> walk = model.menu_keys();
  if (!walk) {
    keys.chosen.clear();
    keys.underline_keys = alt_down;
    return;
  }
  keys.chosen = walk->focused;
  keys.open = walk->open;
  keys.underline_keys = true;
  if (!keys.open.empty()) return;
  // On the bar itself no widget may keep the keys: the walk owns them.
  ImGuiContext& g = *GImGui;
  if (g.ActiveId != 0) ImGui::ClearActiveID();
  if (g.NavWindow != nullptr && g.NavId != 0) ImGui::SetNavID(0, g.NavLayer, 0, ImRect());
}

namespace {

bool listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

void mark_menu_keys(const Node& node, bool centred) {
  const ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (window == nullptr) return;
  const ImRect item = g.LastItemData.Rect;
  const MenuKeysFrame& keys = menu_keys_frame();
  if (!keys.chosen.empty() && keys.chosen == node.id) {
    window->DrawList->AddRect(item.Min, item.Max, focus_ring_colour(), 3.0f, 0, 2.0f);
  }
  if (!keys.underline_keys || node.access_key == 0 || node.name.empty()) return;
  const char key = upper(node.access_key);
  std::size_t at = node.name.find(key);
  if (at == std::string::npos) {
    const auto it = std::find_if(node.name.begin(), node.name.end(), [key](char c) { return upper(c) == key; });
    if (it == node.name.end()) return;
    at = static_cast<std::size_t>(it - node.name.begin());
  }
  const char* name = node.name.c_str();
  const float name_width = ImGui::CalcTextSize(name, name + node.name.size()).x;
  const float start = centred ? (item.Min.x + item.Max.x) * 0.5f - name_width * 0.5f
                              : item.Min.x + g.Style.ItemSpacing.x * 0.5f;
  const float before = ImGui::CalcTextSize(name, name + at).x;
  const float width = ImGui::CalcTextSize(name + at, name + at + 1).x;
  const float y = (item.Min.y + item.Max.y) * 0.5f + g.FontSize * 0.5f;
  window->DrawList->AddLine(ImVec2(start + before, y), ImVec2(start + before + width, y),
                            ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
}

void open_menu_by_keys(const Node& menu) {
  if (listed(menu_keys_frame().open, menu.id) && !ImGui::IsPopupOpen(menu.name.c_str())) {
    ImGui::OpenPopup(menu.name.c_str());
  }
}

bool closed_by_ui(const Node& menu) {
  const MenuKeysFrame& keys = menu_keys_frame();
  return listed(keys.open, menu.id) && listed(keys.close, menu.id) && !ImGui::IsPopupOpen(menu.name.c_str());
}

bool closed_by_keys(const Node& menu) {
  const MenuKeysFrame& keys = menu_keys_frame();
  if (listed(keys.open, menu.id) || !listed(keys.close, menu.id)) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

namespace {

// Something over the panes holds the keyboard (a popup, a menu, a dialog,
// the keyboard walk of the menus), or a press, a drag or a composition is
// under way: the keys are not the panes' until it lets go.
bool keys_held_above(WorkstationModel& model) {
  const ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size > 0 || g.ActiveId != 0 || g.DragDropActive || g.NavWindowingTarget != nullptr ||
      ImGui::IsAnyMouseDown() || model.modal_open()) {
    return true;
  }
  const FocusDomain domain = model.focus().domain();
  return domain == FocusDomain::menu || domain == FocusDomain::text_composition || domain == FocusDomain::modal;
}

const ImGuiWindow* window_of(const LedgerEntry& entry) {
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (window->DrawList == entry.draw_list) return window;
  }
  return nullptr;
}

// Whether ImGui's keyboard rests elsewhere than on the node `focused` as
// this frame drew it: on none of the node's items, when the node has one
// that can hold the keyboard; else outside the window the node stands in
// (a region, the viewport's image, a disabled control), or on an item of
// that window that is not the node's. A node this frame did not draw says
// nothing of where the keys belong.
bool keys_left_elsewhere(std::string_view focused) {
  const ImGuiContext& g = *GImGui;
  bool drawn = false;
  bool navigable = false;
  const ImGuiWindow* stands_in = nullptr;
  for (const LedgerEntry& entry : frame_ledger()) {
    if (entry.part || entry.id != focused) continue;
    drawn = true;
    if (entry.item_id != 0 && entry.item_id == g.NavId) return false;
    if (entry.navigable) navigable = true;
    else if (stands_in == nullptr) stands_in = window_of(entry);
  }
  if (!drawn || (!navigable && stands_in == nullptr)) return false;
  if (navigable || g.NavWindow == nullptr) return true;
  return g.NavId != 0 || g.NavWindow->RootWindow != stands_in->RootWindow;
}

// The model's focus asked of the widgets once more, as a new request of the
// model's would be carried out.
void renew_focus(std::string_view focused) {
  AppliedFocus& focus = applied_focus();
  const std::uint64_t sequence = focus.sequence;
  focus = AppliedFocus{};
  focus.sequence = sequence;
  focus.id = std::string(focused);
  focus.pending = 1;
  focus.renewed = true;
}

}  // namespace

void keep_keys_with_focus(WorkstationModel& model, ImGuiWindow* studio) {
  if (GImGui == nullptr || focus_pending() || keys_held_above(model)) return;
  // Dear ImGui gives the keyboard back by its own memory when a popup or a
  // dialog closes (the window under it, or the menu bar's window, whose
  // first control is the strip's Open), and to the window a click lands
  // on; neither tells the model, so nothing else would bring it back.
  if (studio != nullptr) {
    const ImGuiWindow* holder = GImGui->NavWindow;
    if (holder == nullptr || !studio_area_title(holder->RootWindow->Name)) ImGui::FocusWindow(studio);
    return;
  }
  // The model's focus as it is now: a row ImGui's keyboard walked onto this
  // frame has already been reported and taken.
  const std::string_view focused = model.focus().focused();
  // A renewal that could not land is not asked again until the focus moves.
  const AppliedFocus& applied = applied_focus();
  if (applied.renewed && applied.dropped && applied.id == focused) return;
  if (!focused.empty() && keys_left_elsewhere(focused)) renew_focus(focused);
}

ImGuiID details_popup_id() { return ImHashStr("##orvel.diagnostics.details", 0, 0); }

bool window_holds_keys() {
  // Without the popup flag a popup would count as a part of the window
  // that opened it, and the window would read the popup's keys too.
  return ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows | ImGuiFocusedFlags_NoPopupHierarchy);
}

bool menu_or_dialog_open() {
  if (GImGui == nullptr || GImGui->OpenPopupStack.Size == 0) return false;
  for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
    if (popup.PopupId != details_popup_id()) return true;
  }
  return false;
}

}  // namespace orvel::shell::desktop::detail
