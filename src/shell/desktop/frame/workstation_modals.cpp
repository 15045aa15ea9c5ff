// The overlays: the background job's window in the display's corner, the
// notice of the autosave found at start and the modal dialogs. A modal stays open exactly as long as its node stands in the
// tree; Escape never closes one itself, it asks the model, which removes the
// node, and the next frame closes the popup that lost its node.
#include "shell/desktop/frame/workstation_modals.hpp"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shell/desktop/frame/imgui_docking.hpp"
#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/item_regions.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr float no_height_limit = 100000.0f;
const ImVec4 warning_colour = theme::palette::caution_text;

std::string overlay_title(const Node& node) { return node.name + "##" + node.id; }

// A further button of a dialog's row stays on the previous item's line while
// the row has room for it; otherwise it starts a line of its own.
void place_in_button_row(const Node& button, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::string text = display(button);
  const float needed = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x +
                       2.0f * style.FramePadding.x + style.ItemSpacing.x;
  if (ImGui::GetItemRectMax().x + needed <= width + ImGui::GetWindowPos().x - 16.0f) ImGui::SameLine();
}

bool escape_pressed() { return ImGui::IsKeyPressed(ImGuiKey_Escape, false); }

// The dialog's description above its controls, recorded as the dialog.
void draw_description(const Node& node, float width) {
  text_wrapped(node.description, width - 32.0f);
  record(node, display(node), true);
}

enum class ModalKind { new_design, close_question };

void draw_model_dialog(WorkstationModel& model, ModalKind kind) {
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  const std::string_view id = kind == ModalKind::new_design ? ids::modal_new_design : ids::modal_close;
  const Node* node = node_named(snapshot->root, id);
  if (node == nullptr) return;
  const std::string title = node->name + "##" + std::string(id);
  ImGui::OpenPopup(title.c_str());
  const float width = modal_width(ImGui::GetIO().DisplaySize.x);
  const float least = kind == ModalKind::new_design ? std::min(width, 420.0f) : 0.0f;
  ImGui::SetNextWindowSizeConstraints(ImVec2(least, 0.0f), ImVec2(width, no_height_limit));
  if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  draw_description(*node, width);
  const bool appearing = ImGui::IsWindowAppearing();
  bool first_button = true;
  for (const Node& child : node->children) {
    if (kind == ModalKind::close_question) {
      if (!first_button) place_in_button_row(child, width);
      if (appearing && child.id == snapshot->focus) ImGui::SetKeyboardFocusHere();
      draw_button(model, child, false, true);
      first_button = false;
    } else if (child.role == Role::button) {
      if (!first_button) place_in_button_row(child, width);
      draw_button(model, child, false, false);
      first_button = false;
    } else if (child.warning) {
      draw_status(child, warning_colour);
    } else {
      draw_node(model, child);
    }
  }
  if (kind == ModalKind::new_design && escape_pressed()) {
    act(model, ids::modal_new_design_cancel, ActionKind::dismiss, "");
  }
  // A control with no node behind it, for the screen audit to find.
  if (kind == ModalKind::close_question && ui_probes().close) ImGui::Button("Off-tree probe");
  ImGui::EndPopup();
}

void draw_job_window(WorkstationModel& model, const Node& job) {
  const ImVec2 display_size = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display_size.x - 16.0f, display_size.y - 16.0f), ImGuiCond_Always,
                          ImVec2(1.0f, 1.0f));
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDocking;
  const std::string title = overlay_title(job);
  if (ImGui::Begin(title.c_str(), nullptr, flags)) {
    for (const Node& child : job.children) {
      if (child.role != Role::progress_bar) {
        draw_node(model, child);
        continue;
      }
      ImGui::ProgressBar(progress_fraction(child.value), ImVec2(240.0f, 0.0f), child.name.c_str());
      record(child, display(child), true);
    }
  }
  ImGui::End();
}

void draw_message_modal(WorkstationModel& model, const Node& node, const std::string& title) {
  ImGui::OpenPopup(title.c_str());
  const float width = modal_width(ImGui::GetIO().DisplaySize.x);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, no_height_limit));
  if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  draw_description(node, width);
  const bool question = node.id == ids::modal_export_replace;
  const bool appearing = ImGui::IsWindowAppearing();
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  bool first = true;
  for (const Node& child : node.children) {
    if (question) {
      if (!first) place_in_button_row(child, width);
      if (appearing && child.id == snapshot->focus) ImGui::SetKeyboardFocusHere();
    }
    draw_node(model, child);
    first = false;
  }
  if (escape_pressed()) {
    act(model, question ? ids::modal_export_replace_cancel : ids::modal_validation_dismiss, ActionKind::dismiss, "");
  }
  ImGui::EndPopup();
}

// The titles of the modals drawn on the last frame.
std::vector<std::string>& modals_drawn_last_frame() { return frame_context().panes.modals_drawn_last_frame; }

}  // namespace

float modal_width(float display_width) { return std::min(display_width - 48.0f, 560.0f); }

float progress_fraction(std::string_view text) {
  // strtod would follow the process's locale, where a decimal comma turns
  // "0.5" into 0; the value text is always written with a point.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error != std::errc{} || !std::isfinite(value)) return 0.0f;
  return static_cast<float>(value);
}

void draw_new_design_dialog(WorkstationModel& model) { draw_model_dialog(model, ModalKind::new_design); }

void draw_close_question(WorkstationModel& model) { draw_model_dialog(model, ModalKind::close_question); }

void draw_overlays(WorkstationModel& model) {
  std::vector<std::string> drawn;
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (const Node* window = node_named(snapshot->root, ids::window_project); window != nullptr) {
    for (const Node* overlay : overlays(*window)) {
      const EnforcedRegion region;
      if (overlay->id == ids::job) {
        draw_job_window(model, *overlay);
        continue;
      }
      const std::string title = overlay_title(*overlay);
      drawn.push_back(title);
      if (overlay->id == ids::modal_close) {
        draw_close_question(model);
      } else if (overlay->id == ids::modal_new_design) {
        draw_new_design_dialog(model);
      } else if (overlay->id == ids::modal_copy_name) {
        draw_copy_name_dialog(model);
      } else if (overlay->id == ids::modal_validation || overlay->id == ids::modal_export_replace) {
        draw_message_modal(model, *overlay, title);
      }
    }
  }
  // ImGui keeps a popup open until told; one whose node is gone is closed here.
  for (const std::string& title : modals_drawn_last_frame()) {
    if (std::find(drawn.begin(), drawn.end(), title) != drawn.end()) continue;
    if (ImGui::BeginPopupModal(title.c_str())) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
  }
  modals_drawn_last_frame() = std::move(drawn);
}

}  // namespace orvel::shell::desktop::detail
