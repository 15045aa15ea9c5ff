// One frame of the workstation: the presentation view, or the host window
// with its menu bar, command strip and workspace tabs, the docked panes and
// everything drawn over them.
#include "shell/desktop/frame/workstation_frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <functional>
#include <vector>

#include "application/application.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/frame/imgui_docking.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/presentation_view.hpp"
#include "shell/desktop/frame/workstation_modals.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

// Integer shares of the window with floors: 1600 by 900 gives x 1200, y 150 and width 266, while a
// window narrower than 880 keeps 220 pixels to the right of x instead of a quarter. The height is
// fixed whatever the window size.
TextInputPixels text_input_pixels(int window_width, int window_height) {
  TextInputPixels pixels;
  pixels.x = window_width - std::max(window_width / 4, 220);
  pixels.y = std::max(window_height / 6, 100);
  pixels.width = std::max(window_width / 6, 120);
  pixels.height = 36;
  return pixels;
}

TextInputArea text_input_area(const TextInputPixels& pixels, double display_scale,
                              double user_scale) {
  // A display that reports no scale is taken as unscaled rather than
  // dividing by zero.
  const double scale = display_scale > 0.0 ? display_scale : 1.0;
  // Only the display scale divides; the user scale is passed through untouched. At a display scale
  // of 2, the pixels (1200, 150, 266, 36) become (600, 75, 133, 18). The scale stored is the
  // substituted one, so multiplying back gives the pixels again.
  return {pixels.x / scale, pixels.y / scale,   pixels.width / scale,
          pixels.height / scale, scale, user_scale};
}

// Works on the given keys and the binding table alone, touching no memory; apply_shortcut carries
// the result out. A digit that names a workspace returns at once, so it wins over K pressed in the
// same frame, and the act holds a workspace or a palette toggle but not both.
ShortcutAct workspace_shortcut(const ShortcutKeys& keys) {
  ShortcutAct act;
  if (keys.text_input || keys.modal_open) return act;
  // The chord as the input handler labels it; the table says what it does.
  std::string held;
  // The modifiers join in one fixed order, Ctrl, Shift, Alt, because the lookup goes by the whole
  // text: Ctrl and Shift held with the third digit ask for "Ctrl+Shift+3". An extra modifier makes
  // a different chord rather than being ignored.
  if (keys.command) held += "Ctrl+";
  if (keys.shift) held += "Shift+";
  if (keys.alt) held += "Alt+";
  for (std::size_t digit = 0; digit < keys.digits.size(); ++digit) {
    if (!keys.digits[digit]) continue;
    const std::optional<KeyBinding> own = window_key(held + static_cast<char>('1' + digit));
    // A digit bound to nothing, or to another command, is passed over and the later digits still
    // get their turn.
    if (!own || own->command != "workspace.show") continue;
    std::size_t shown = 0;
    const std::string_view number = own->argument;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), shown);
    // The argument counts workspaces from one, so "3" asks for workspace_at(2). Zero has to be
    // refused here: the subtraction below is unsigned and would wrap to a huge index.
    if (error != std::errc() || shown < 1) continue;
    act.workspace = workspace_at(shown - 1);
    return act;
  }
  if (keys.k) {
    const std::optional<KeyBinding> own = window_key(held + "K");
    act.toggle_palette = own && own->command == "palette.toggle";
  }
  return act;
}

// The palette flag is a toggle: an open palette is just closed, and a closed one goes through
// open_palette so that it starts afresh.
void apply_shortcut(const ShortcutAct& act, PanelMemory& memory) {
  if (act.workspace) memory.workspace = *act.workspace;
  if (!act.toggle_palette) return;
  if (memory.palette.open) memory.palette.open = false;
  else open_palette(memory.palette);
}

// The returned function holds the model and the queue by reference, so it must not outlive them;
// the frame builds a new one each time. The node's bindings are tried in order and the first that
// opens a dialog ends the search. False tells a menu item to invoke its node as usual.
MenuIntercept file_command_interceptor(WorkstationModel& model, DialogRequestQueue& dialogs, SDL_Window* window) {
  return [&model, &dialogs, window](const Node& node) {
    for (const Binding& binding : node.bindings) {
      if (open_file_dialog(binding.command, model, dialogs, window)) return true;
    }
    return false;
  };
}

namespace {

bool is_file_button(const Node& node) {
  return std::any_of(node.bindings.begin(), node.bindings.end(),
                     [](const Binding& binding) { return is_file_command(binding.command); });
}

// Reads ImGui's input state, so it has to run after NewFrame.
ShortcutKeys shortcut_keys(const WorkstationModel& model) {
  const ImGuiIO& io = ImGui::GetIO();
  ShortcutKeys keys;
  keys.text_input = io.WantTextInput;
  keys.modal_open = model.modal_open();
  // Super counts as Ctrl, so either key gives the same "Ctrl+" chord in workspace_shortcut.
  keys.command = io.KeyCtrl || io.KeySuper;
  keys.alt = io.KeyAlt;
  keys.shift = io.KeyShift;
  static constexpr std::array<ImGuiKey, 6> digits{ImGuiKey_1, ImGuiKey_2, ImGuiKey_3,
                                                  ImGuiKey_4, ImGuiKey_5, ImGuiKey_6};
  // The false turns off key repeat: a held key acts once, which matters most for K below, where
  // repeats would flip the palette open and shut.
  for (std::size_t i = 0; i < digits.size(); ++i) keys.digits[i] = ImGui::IsKeyPressed(digits[i], false);
  keys.k = ImGui::IsKeyPressed(ImGuiKey_K, false);
  return keys;
}

void draw_menu_bar(WorkstationModel& model, const Node* bar, const MenuIntercept& intercept) {
  if (!ImGui::BeginMenuBar()) return;
  const EnforcedRegion region;
  renew_menu_keys(model, alt_held());
  // Fixed once for the whole bar, so that the item flag pushed under it inside a menu is popped
  // under the same condition.
  const bool keys_active = menu_keys_frame().underline_keys && model.menu_keys().has_value();
  std::string open_menu;
  if (bar != nullptr) {
    for (const Node& child : bar->children) {
      if (!closed_by_ui(child)) open_menu_by_keys(child);
      // Taken before BeginMenu, which makes the menu's own window current when it opens.
      ImGuiWindow* const host = ImGui::GetCurrentWindow();
      const bool open = ImGui::BeginMenu(child.name.c_str(), true);
      // An open menu has already entered its own window; its header is
      // recorded, seen and marked in the bar, not clipped by that window.
      ImGuiContext& g = *GImGui;
      ImGuiWindow* const inside = g.CurrentWindow;
      g.CurrentWindow = host;
      record(child, child.name, true);
      mark_menu_keys(child, true);
      // Must be put back before any item is drawn or EndMenu is called, since both work on the
      // current window.
      g.CurrentWindow = inside;
      if (!open) continue;
      // A menu the keys have closed draws no items and is not reported as open, yet still reaches
      // EndMenu, which ImGui requires whenever BeginMenu returned true.
      if (!closed_by_keys(child)) {
        open_menu = child.id;
        if (keys_active) {
          cancel_pending_nav_activation();
          clear_child_menu_nav_id();
          // Keeps the items out of ImGui's own keyboard navigation while the menu keys are in
          // charge, so the two do not both move the choice.
          ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
        }
        if (child.id == ids::menu_design) draw_design_menu_items(model);
        else draw_menu_items(model, child, intercept);
        if (keys_active) ImGui::PopItemFlag();
      }
      ImGui::EndMenu();
    }
  }
  // Reported once per drawn bar, with an empty id when no menu is open, so the model also learns
  // that a menu has closed.
  model.menu_open_observed(open_menu);
  ImGui::EndMenuBar();
}

constexpr ImU32 band_colour = theme::palette::frame_band;
constexpr ImU32 line_colour = theme::palette::frame_line;
constexpr ImU32 track_colour = theme::palette::frame_track;
constexpr ImU32 unsaved_colour = theme::palette::accent;

// A null font leaves the stack alone, and pop_font makes the same test; a pair must therefore be
// given the same pointer.
void push_font(ImFont* font) {
  if (font != nullptr) ImGui::PushFont(font, font->LegacySize);
}
void pop_font(ImFont* font) {
  if (font != nullptr) ImGui::PopFont();
}

// A click goes to the intercept alone and its answer is dropped: unlike a menu item, this button
// has no fallback that invokes the node on the model.
void draw_file_button(WorkstationModel& model, const Node& child, const MenuIntercept& intercept) {
  const bool enabled = can(child, ActionKind::invoke);
  ImGui::BeginDisabled(!enabled);
  // ImGui shows the text before "##" and hashes the whole label, so buttons sharing a name stay
  // distinct through their node ids.
  const std::string label = child.name + "##" + child.id;
  const bool clicked = ImGui::Button(label.c_str());
  ImGui::EndDisabled();
  if (ids::parse_strip_command(child.id) == "project.save" && model.dirty()) {
    // The rectangle is that of the last item, so the dot must be placed before another item is
    // submitted. It sits inside the button's upper right corner.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(max.x - 4.0f, min.y + 5.0f), 3.0f, unsaved_colour, 12);
  }
  tooltip(child);
  record(child, child.name, enabled);
  if (clicked) (void)intercept(child);
}

void draw_plain_button(WorkstationModel& model, const Node& child) {
  draw_button(model, child, false, false);
  const std::optional<std::string_view> command = ids::parse_strip_command(child.id);
  const bool undo = command == "edit.undo";
  // An id that is no strip command gives an empty optional, which equals neither name, so such
  // buttons leave here too.
  if (!undo && command != "edit.redo") return;
  // Slot 0 holds undo and slot 1 redo. The id is that of the last item, so nothing may be
  // submitted between draw_button and this line.
  history_controls()[undo ? 0 : 1] = ImGui::GetItemID();
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  const application::Application& app = model.work();
  const std::string label = undo ? app.undo_label() : app.redo_label();
  if (!label.empty()) ImGui::SetTooltip("%s: %s", undo ? "Undo" : "Redo", label.c_str());
}

void draw_strip_buttons(WorkstationModel& model, const Node* strip, const MenuIntercept& intercept) {
  const EnforcedRegion region;
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::clear);
  ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::clear);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::strip_button_hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::strip_button_active);
  // The model's focus never rests on a strip button: a click runs the command
  // and leaves ImGui's keyboard focus on the node the model holds focused.
  ImGui::PushItemFlag(ImGuiItemFlags_NoFocus, true);
  if (strip != nullptr) {
    // The probe leaves out a control the tree holds, for the audit to find.
    const bool skip_first = ui_probes().strip;
    bool previous_file = false;
    for (std::size_t i = 0; i < strip->children.size(); ++i) {
      if (i == 0 && skip_first) continue;
      const Node& child = strip->children[i];
      if (is_file_button(child)) {
        draw_file_button(model, child, intercept);
        previous_file = true;
      } else {
        // A divider goes in where a run of file buttons ends: file, file, undo, redo gets one,
        // before undo. A strip ending in file buttons gets none after them.
        if (previous_file) theme::draw_toolbar_divider();
        previous_file = false;
        draw_plain_button(model, child);
      }
      // Also done after the last button, which leaves the cursor on this row for draw_tabs to
      // continue.
      ImGui::SameLine(0.0f, -1.0f);
    }
  }
  ImGui::PopItemFlag();
  ImGui::PopStyleColor(4);
}

// Measures with the font current at the call, so the caller pushes its font first. A label 80 wide
// with a padding of 8 gives 80 + 16 + 2 = 98.
float button_width(std::string_view label) {
  return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x +
         2.0f * ImGui::GetStyle().FramePadding.x + 2.0f;
}

void draw_tabs(PanelMemory& memory) {
  std::array<float, workspace_count> widths{};
  float total = 5.0f;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    widths[i] = button_width(workspace_table[i].label);
    total += widths[i];
  }
  const float commands = button_width("Commands");
  // Right-aligns the Commands button and the tabs together; the 10 is the gap put between them
  // below. With a right edge at 1200, tabs of 600 and a button of 100, x is 490.
  const float x = ImGui::GetWindowContentRegionMax().x - (total + commands + 10.0f);
  // In a window too narrow for that, the group is not moved and follows straight on from the
  // strip's buttons instead of overlapping them.
  if (x > ImGui::GetCursorPosX() + 12.0f) ImGui::SameLine(x);

  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::commands_button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::commands_button_hovered);
  ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::commands_button_border);
  if (ImGui::Button("Commands", ImVec2(commands, 0.0f))) {
    open_palette(memory.palette);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Open fuzzy Command Palette");
  ImGui::PopStyleColor(3);
  ImGui::SameLine(0.0f, 10.0f);

  const ImVec2 track = ImGui::GetCursorScreenPos();
  const float fh = ImGui::GetFrameHeight();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The track is added to the draw list before the tabs, since later shapes paint over earlier
  // ones.
  draw->AddRectFilled(ImVec2(track.x - 2.0f, track.y - 1.0f), ImVec2(track.x + total + 2.0f, track.y + fh + 1.0f),
                      track_colour, 5.0f);
  draw->AddRect(ImVec2(track.x - 2.0f, track.y - 1.0f), ImVec2(track.x + total + 2.0f, track.y + fh + 1.0f),
                line_colour, 5.0f, 0, 1.0f);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) ImGui::SameLine(0.0f, 2.0f);
    const WorkspaceTab& tab = workspace_table[i];
    // Kept in a local because a click below changes memory.workspace halfway through: the font
    // must be popped by the same answer it was pushed by. Both branches push five colours,
    // matching the single pop.
    const bool active = memory.workspace == tab.workspace;
    if (active) {
      ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::select_pill_bg);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::select_pill_hover);
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::select_pill_hover);
      ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::select_pill_border);
      ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::text_bright);
      push_font(theme::fonts().medium);
    } else {
      ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::clear);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::quiet_button_hovered);
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::workspace_tab_pressed);
      ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::clear);
      ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::workspace_tab_text);
    }
    const std::string label(tab.label);
    if (ImGui::Button(label.c_str(), ImVec2(widths[i], 0.0f))) memory.workspace = tab.workspace;
    if (active) pop_font(theme::fonts().medium);
    ImGui::PopStyleColor(5);
    if (ImGui::IsItemHovered()) {
      const std::string tip(tab.tooltip);
      ImGui::SetTooltip("%s", tip.c_str());
    }
  }
}

// Paints the band first, then lays the strip's buttons and the tabs on one row over it. The medium
// font is pushed around both, so the tab widths are measured in the font they are drawn in.
void draw_command_strip(WorkstationModel& model, const Node* strip, PanelMemory& memory,
                        const MenuIntercept& intercept) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float fh = ImGui::GetFrameHeight();
  const ImVec2 window = ImGui::GetWindowPos();
  const float width = ImGui::GetWindowWidth();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(ImVec2(window.x, start.y - ImGui::GetStyle().WindowPadding.y),
                      ImVec2(window.x + width, start.y + fh + 5.0f), band_colour);
  draw->AddLine(ImVec2(window.x, start.y + fh + 4.0f), ImVec2(window.x + width, start.y + fh + 4.0f), line_colour);

  ImFont* medium = theme::fonts().medium;
  push_font(medium);
  draw_strip_buttons(model, strip, intercept);
  draw_tabs(memory);
  ImGui::SameLine();
  ImGui::NewLine();
  if (strip != nullptr) {
    const float bottom = ImGui::GetCursorScreenPos().y;
    record_area(*strip, strip->name, start, ImVec2(start.x + ImGui::GetContentRegionAvail().x, bottom));
    // The last ledger entry is taken to be the one record_area has just added, so nothing else may
    // be recorded in between.
    LedgerEntry& entry = frame_ledger().back();
    entry.enabled = true;
    entry.marker = true;
  }
  pop_font(medium);
}

// Leaves the window open: the caller draws the bar, the strip and the dockspace into it and then
// calls End. Position and size are set each frame, so it follows the viewport's work area, and
// NoBringToFrontOnFocus stops a click on it from raising it over the panes and studios.
void begin_host_window() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::SetNextWindowViewport(viewport->ID);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoDocking;
  ImGui::Begin("Korvand Workstation", nullptr, flags);
}

}  // namespace

void build_imgui_workstation(WorkstationModel& model, application::Application& app, DialogRequestQueue& dialogs,
                             SDL_Window* window, DesktopLayoutState& layout, const GemView& view,
                             PanelMemory& memory) {
  read_startup_environment(memory, process_environment);
  // Before the snapshot, so the envelope follows this frame's design in
  // every workspace.
  sync_rough_viewport_overlay(model, memory.rough);
  // Held to the end of the function because root and the nodes found in it are references and
  // pointers into this snapshot.
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (snapshot == nullptr) return;
  const Node& root = snapshot->root;
  if (node_named(root, ids::window_presentation) != nullptr || own_presentation_probe()) {
    // Returning here also skips the shortcuts, studios and dialogs, so the workspace cannot change
    // by key while the presentation is shown.
    draw_presentation_view(model, app, view);
    return;
  }

  // Applied before the strip is drawn, so the tabs already mark the new workspace in this frame.
  apply_shortcut(workspace_shortcut(shortcut_keys(model)), memory);
  const MenuIntercept intercept = file_command_interceptor(model, dialogs, window);
  begin_host_window();
  draw_menu_bar(model, node_named(root, "menu"), intercept);
  draw_command_strip(model, node_named(root, ids::command_strip), memory, intercept);
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  draw_dockspace(model, layout);
  ImGui::End();
  // An image rendered into a pane about to take its docked size would be
  // thrown away on the next frame.
  if (view.gpu != nullptr && view.panel != nullptr && layout.settling) view.panel->render_held = true;
  draw_panes(model, app, view, memory);

  const AskDialog ask = [&dialogs, window](const DialogAsk& asked) {
    // Folder is tested first and wins if save is set as well; with neither, the dialog opens a
    // file.
    const DialogKind kind =
        asked.folder ? DialogKind::open_folder : asked.save ? DialogKind::save_file : DialogKind::open_file;
    request_dialog(dialogs, asked.command, kind, window,
                   asked.start_folder.empty() ? nullptr : asked.start_folder.c_str());
  };
  draw_studio_windows(model, memory, dock_area(), [&] { draw_gem_view(model, app, view); });
  hold_screen_awake(memory.workspace == Workspace::bench && window != nullptr);
  // Comes after the studios are drawn, so a request made by a click in this frame is asked in this
  // frame.
  ask_studio_dialogs(memory, ask);
  if (const std::string command = draw_command_palette(memory.palette); !command.empty()) {
    carry_out_palette_command(command, model, memory, ask);
  }
  const WelcomeHubAction chosen = draw_welcome_hub(model, memory.welcome, memory.preferences);
  carry_out_hub_action(chosen, model, memory, ask);
  draw_drop_overlay(memory.drop_hover);
  draw_notice(memory.notice_text, memory.notice_seconds, ImGui::GetIO().DeltaTime);

  draw_overlays(model);
  // After everything that can take the keyboard or give it back: the palette
  // and the welcome hub hold it while they stand. A studio the palette, the
  // hub or another studio chose this frame draws its window from the next
  // frame on; until then the keys are no pane's, so the model's focus on a
  // place the studio covers is not asked of the widgets again, which could
  // not carry it out beneath the studio.
  ImGuiWindow* const studio = shown_studio_window(memory.workspace);
  // The design workspace has no studio window, so a null studio there is normal and does not hold
  // the keys back.
  const bool studio_to_come = memory.workspace != Workspace::design && studio == nullptr;
  if (!memory.palette.open && !memory.welcome.open && !studio_to_come) keep_keys_with_focus(model, studio);
  check_layout_ready(layout);
}

}  // namespace orvel::shell::desktop::detail
