// What each docked pane draws: the project tree's rows, the viewport, the
// facet table, the inspector with its replay section and the diagnostics
// line with its details popup.
#include "shell/desktop/frame/pane_contents.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/desktop/frame/imgui_docking.hpp"
#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/panes/inspector_panel.hpp"
#include "shell/desktop/panes/live_facet_panel.hpp"
#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

bool replay_section_shown(std::uint64_t cursor, const std::optional<std::string>& current_design,
                          bool session_open, std::string& design_id) {
  if (cursor != 0) {
    if (current_design) design_id = *current_design;
    return true;
  }
  return current_design && *current_design == design_id && !session_open;
}

InspectorPaneState& inspector_pane_state() { return frame_context().panes.inspector; }

DetailsPopupState& details_popup_state() { return frame_context().panes.details_popup; }

float footer_wheel_scroll(const BodyScroll& body, float wheel, float font_size) {
  // As Dear ImGui scrolls a window by the wheel: five lines, or two thirds
  // of a short window.
  const float step = std::trunc(std::min(5.0f * font_size, 0.67f * body.height));
  return std::clamp(body.y - wheel * step, 0.0f, std::max(body.max_y, 0.0f));
}

namespace {

constexpr ImU32 current_bar_colour = theme::palette::accent;
constexpr ImVec4 status_colour = theme::palette::plain_text;

bool begins_with_any(std::string_view id, std::initializer_list<std::string_view> heads) {
  return std::any_of(heads.begin(), heads.end(), [&](std::string_view head) { return id.starts_with(head); });
}

void push_font(ImFont* font) {
  if (font != nullptr) ImGui::PushFont(font, font->LegacySize);
}
void pop_font(ImFont* font) {
  if (font != nullptr) ImGui::PopFont();
}

void draw_design_row(WorkstationModel& model, const Node& row) {
  const bool selected = has(row, State::selected);
  const float width = std::max(ImGui::GetContentRegionAvail().x, 4.0f * ImGui::CalcTextSize("M").x);
  const float indent = selected ? 6.0f : 0.0f;
  ImFont* semibold = selected ? theme::fonts().semibold : nullptr;
  push_font(semibold);
  const ImVec2 name = ImGui::CalcTextSize(row.name.c_str(), nullptr, false, width - indent);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (draw_tree_selectable(row.id, "", selected, ImVec2(width, name.y))) {
    act(model, row.id, ActionKind::select, "");
  }
  const ImGuiID item = ImGui::GetItemID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x + indent, at.y), ImGui::GetColorU32(ImGuiCol_Text),
                row.name.c_str(), nullptr, width - indent);
  if (selected) {
    draw->AddRectFilled(ImVec2(at.x, at.y + 1.0f), ImVec2(at.x + 3.0f, at.y + name.y - 1.0f), current_bar_colour, 1.5f);
  }
  pop_font(semibold);
  record_area(row, row.name, at, ImVec2(at.x + indent + name.x, at.y + name.y));
  LedgerEntry& entry = frame_ledger().back();
  entry.item_id = item;
  entry.names_node = true;
  if (selected && !ui_probes().current_unmarked) entry.mark = "current-design";
  tooltip(row);
}

void draw_project_tree(WorkstationModel& model, const Node* tree) {
  if (tree == nullptr) return;
  for (const Node& child : tree->children) {
    if (child.role == Role::status) {
      draw_status(child, status_colour);
      continue;
    }
    draw_design_row(model, child);
    ImGui::Indent();
    for (const Node& tier : child.children) {
      const std::string label = tree_item_label(tier);
      const bool gone = tier.value.ends_with(", gone from the stone");
      if (gone) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      if (draw_tree_selectable(tier.id, label, has(tier, State::selected), ImVec2(0.0f, 0.0f))) {
        act(model, tier.id, ActionKind::select, "");
      }
      if (gone) ImGui::PopStyleColor();
      record(tier, label, true);
      frame_ledger().back().names_node = true;
    }
    ImGui::Unindent();
  }
}

void draw_work_status(WorkstationModel& model, const Node* status, bool replay_shown) {
  if (status == nullptr) return;
  ImGui::Separator();
  ImGui::TextDisabled("%s", status->name.c_str());
  for (const Node& child : status->children) {
    if (replay_shown && child.id.starts_with(ids::work_replay)) continue;
    draw_node(model, child);
  }
}

void draw_replay_footer(WorkstationModel& model, const Node* status) {
  const float top = ImGui::GetCursorPosY();
  ImGui::Separator();
  if (status != nullptr) {
    for (const Node& child : status->children) {
      if (child.id.starts_with(ids::work_replay)) draw_node(model, child);
    }
  }
  inspector_pane_state().footer_height = ImGui::GetCursorPosY() - top;
}

void draw_inspector(WorkstationModel& model, const Node& root, std::uint64_t& live_facet_revealed) {
  const Node* inspector = node_named(root, "inspector");
  if (inspector == nullptr) return;
  InspectorPaneState& state = inspector_pane_state();
  const application::Application& app = model.work();
  const domain::Design* current = app.current_design();
  const std::optional<std::string> current_id =
      current != nullptr ? std::optional<std::string>(current->id.to_string()) : std::nullopt;
  const bool replay = replay_section_shown(app.replay_cursor(), current_id, model.in_session(), state.replay_design_id);

  const std::string subject = model.inspector_subject();
  bool reset = false;
  if (subject != state.subject) {
    state.opening_frames = 1;
    reset = true;
  } else if (state.opening_frames >= 1) {
    reset = true;
    --state.opening_frames;
  }
  state.subject = subject;
  const float body_height = replay ? -state.footer_height : 0.0f;

  if (ui_probes().inspector) ImGui::Button("Off-tree probe");
  const Node* status = node_named(root, ids::work_status);
  // The live facet header clears its per-frame flags, so it is asked for
  // whether or not a session is open.
  draw_live_facet_header(model);
  if (model.editable_live_facet() != nullptr) {
    const ImGuiChildFlags flags = live_facet_header_ring() ? ImGuiChildFlags_NavFlattened : ImGuiChildFlags_None;
    if (ImGui::BeginChild("##inspector.body", ImVec2(0.0f, body_height), flags)) {
      if (reset) ImGui::SetScrollY(0.0f);
      draw_live_facet_body(model, live_facet_revealed);
      draw_work_status(model, status, replay);
    }
    ImGui::EndChild();
  } else if (model.transform_session() != nullptr) {
    draw_transform_header(model);
    const float footer = transform_footer_height(model);
    // A wheel turned over the footer last frame scrolls the body, which the
    // footer would otherwise swallow.
    const bool footer_wheel = state.footer_scroll_y >= 0.0f;
    if (footer_wheel) ImGui::SetNextWindowScroll(ImVec2(-1.0f, state.footer_scroll_y));
    state.footer_scroll_y = -1.0f;
    BodyScroll body;
    if (ImGui::BeginChild("##inspector.body", ImVec2(0.0f, body_height - footer), ImGuiChildFlags_NavFlattened)) {
      // The body stays where the wheel put it, as under the pointer.
      if (footer_wheel) scrolled_by_wheel();
      if (reset) ImGui::SetScrollY(0.0f);
      draw_transform_body(model, transform_revealed());
      draw_work_status(model, status, replay);
      body = {ImGui::GetScrollY(), ImGui::GetScrollMaxY(), ImGui::GetWindowHeight()};
    }
    ImGui::EndChild();
    const ImVec2 footer_top = ImGui::GetCursorScreenPos();
    const float footer_width = ImGui::GetContentRegionAvail().x;
    draw_transform_footer(model);
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    if (footer > 0.0f && io.MouseWheel != 0.0f && mouse.x >= footer_top.x &&
        mouse.x < footer_top.x + footer_width && mouse.y >= footer_top.y &&
        mouse.y < ImGui::GetCursorScreenPos().y) {
      state.footer_scroll_y = footer_wheel_scroll(body, io.MouseWheel, ImGui::GetFontSize());
    }
  } else {
    const bool outcome = draw_inspector_outcome(model);
    // The body scrolls in a child of its own, whether or not an outcome
    // stands above it: a reveal of a field near the bottom scrolls the body,
    // never the pane, whose header stays where the pane is docked. Alone in
    // the pane, the body's fields keep the pane's keyboard walk.
    const ImGuiChildFlags flags = outcome || replay ? ImGuiChildFlags_None : ImGuiChildFlags_NavFlattened;
    if (ImGui::BeginChild("##inspector.body", ImVec2(0.0f, body_height), flags)) {
      if (reset) ImGui::SetScrollY(0.0f);
      draw_selected_tier(model);
      draw_work_status(model, status, replay);
    }
    ImGui::EndChild();
  }
  if (replay) draw_replay_footer(model, status);
  if (ui_probes().offscreen) {
    ImGui::Dummy(ImVec2(1.0f, 4000.0f));
    ImGui::Button("Off-screen probe");
  }
}

void draw_details_popup(WorkstationModel& model, bool shown, ImVec4 button) {
  DetailsPopupState& state = details_popup_state();
  const ImGuiID id = details_popup_id();
  const ImGuiIO& io = ImGui::GetIO();
  const bool open_now = popup_open(id);
  if (state.pressed_on_button) {
    if (io.MouseDown[0] || io.MouseReleased[0]) return;
    state.pressed_on_button = false;
    if (shown) (void)model.dispatch("diagnostics.details", "off");
  } else if (shown && !open_now) {
    if (state.was_open) {
      const bool on_button = io.MousePos.x >= button.x && io.MousePos.x < button.z && io.MousePos.y >= button.y &&
                             io.MousePos.y < button.w;
      if (on_button && io.MouseDown[0]) state.pressed_on_button = true;
      else (void)model.dispatch("diagnostics.details", "off");
    } else {
      ImGui::OpenPopup(id);
    }
  }
  if (popup_open(id)) {
    const ImVec2 pane = ImGui::GetWindowPos();
    const float pane_width = ImGui::GetWindowWidth();
    const float width = std::min(pane_width, 460.0f);
    const float x = std::clamp(button.z - width, pane.x, pane.x + std::max(pane_width - width, 0.0f));
    ImGui::SetNextWindowPos(ImVec2(x, button.y - 2.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
        ImGuiWindowFlags_NoNavFocus;
    if (begin_popup_ex(id, flags)) {
      if (shown) {
        const auto& snapshot = cached_snapshot();
        for (const std::string_view line : {ids::diagnostics_renderer, ids::diagnostics_presenter,
                                            ids::diagnostics_adapter, ids::diagnostics_no_gpu}) {
          if (const Node* node = snapshot != nullptr ? node_named(snapshot->root, line) : nullptr) {
            draw_status(*node, status_colour);
          }
        }
      } else {
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
  }
  state.was_open = popup_open(id);
}

void draw_diagnostics(WorkstationModel& model, const Node& root, Workspace workspace) {
  ImFont* hint_font = theme::fonts().small;
  push_font(hint_font);
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme::palette::hint_text, "%s",
                     workspace == Workspace::bench
                         ? "Space / Enter: Cut & Next   \xE2\x80\xA2   Arrows: Step   \xE2\x80\xA2   Switch workspaces above"
                         : "Drag: Orbit   \xE2\x80\xA2   Right-drag: Pan   \xE2\x80\xA2   Scroll / Pinch: Zoom   "
                           "\xE2\x80\xA2   F: Reset View");
  pop_font(hint_font);

  const Node* details = node_named(root, ids::diagnostics_details);
  const Node* renderer = node_named(root, ids::diagnostics_renderer);
  const bool shown = details != nullptr && has(*details, State::selected);
  const std::string line = renderer != nullptr && !shown ? display(*renderer) : std::string();
  const float line_width = line.empty() ? 0.0f : ImGui::CalcTextSize(line.c_str()).x + 12.0f;
  const float button_width =
      details != nullptr ? ImGui::CalcTextSize(display(*details).c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x + 6.0f
                         : 0.0f;
  const float x = ImGui::GetWindowContentRegionMax().x - (line_width + button_width);
  if (x > ImGui::GetCursorPosX() + 16.0f) ImGui::SameLine(x);
  else ImGui::SameLine(0.0f, 12.0f);
  if (!line.empty()) {
    ImGui::AlignTextToFramePadding();
    draw_status(*renderer, theme::palette::renderer_status_text);
    if (details != nullptr) ImGui::SameLine(0.0f, 8.0f);
  }
  if (details != nullptr) {
    // The model never focuses this button, so a click must not take ImGui's
    // keyboard focus away from the node the model holds focused.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoFocus, true);
    draw_button(model, *details, true, true);
    ImGui::PopItemFlag();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    draw_details_popup(model, shown, ImVec4(min.x, min.y, max.x, max.y));
  }
}

bool begin_pane(std::string_view title, ImGuiWindowFlags flags) {
  const std::string name(title);
  return ImGui::Begin(name.c_str(), nullptr, flags);
}

// A pane that can grow: its region and header where it is docked, and what
// follows the header in a child of its own that fills the rest of the pane,
// so that only the body scrolls. The pane's own content never outgrows it,
// so no reveal, wheel or keyboard walk can scroll the header away.
template <class Body>
void draw_growing_pane(std::string_view title, std::string_view header, bool focused, const Node* region,
                       Body&& body) {
  if (begin_pane(title, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    theme::draw_pane_header(header, focused);
    if (region != nullptr) record_region(*region);
    const std::string child = "##" + std::string(title) + ".body";
    // The body spans the pane's padding at either side and keeps it as its
    // own, so its rows stand, and are clipped, where the pane's stood; the
    // pane counts only its own width, or that overhang would let it scroll.
    ImGuiWindow* pane = ImGui::GetCurrentWindow();
    const float side = pane->WindowPadding.x;
    const float reach = pane->DC.CursorMaxPos.x;
    const float width = ImGui::GetContentRegionAvail().x + 2.0f * side;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() - side);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(side, 0.0f));
    // Flattened: the body's items are the pane's own to the keyboard.
    const bool shown = ImGui::BeginChild(child.c_str(), ImVec2(width, 0.0f),
                                         ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (shown) {
      body();
      // Scrolled to its end, a body longer than the pane keeps the pane's
      // margin below its last row, as the pane itself did; one that fits is
      // left as it is.
      ImGuiWindow* inner = ImGui::GetCurrentWindow();
      if (inner->DC.CursorMaxPos.y + inner->Scroll.y > inner->InnerRect.Max.y + 0.5f) {
        inner->DC.CursorMaxPos.y += pane->WindowPadding.y;
      }
    }
    ImGui::EndChild();
    pane->DC.CursorMaxPos.x = std::max(reach, pane->WorkRect.Max.x);
  }
  ImGui::End();
}

void draw_covering_probe() {
  if (!ui_probes().covered || !window_active("Inspector")) return;
  const std::optional<ImVec4> inspector = window_rect("Inspector");
  if (!inspector) return;
  ImGui::SetNextWindowPos(ImVec2(inspector->x, inspector->y + inspector->w - 160.0f));
  ImGui::SetNextWindowSize(ImVec2(inspector->z, 160.0f));
  constexpr ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus |
      ImGuiWindowFlags_NoDocking;
  ImGui::Begin("Covering probe", nullptr, flags);
  ImGui::End();
  bring_to_front("Covering probe");
}

}  // namespace

void draw_panes(WorkstationModel& model, application::Application& app, const GemView& view, PanelMemory& memory) {
  const auto& snapshot = cached_snapshot();
  if (snapshot == nullptr) return;
  const Node& root = snapshot->root;
  const std::string focused(model.focus().focused());

  const Node* tree = node_named(root, ids::project_tree);
  draw_growing_pane("Project Tree", "Project", begins_with_any(focused, {"project.", "design.", "tier."}), tree,
                    [&] { draw_project_tree(model, tree); });

  if (begin_pane("Viewport", ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    theme::draw_pane_header("Viewport", focused.starts_with(ids::viewport));
    if (memory.workspace == Workspace::design) {
      draw_gem_view(model, app, view);
    } else if (const Node* viewport = node_named(root, ids::viewport);
               viewport != nullptr && workspace_tab(memory.workspace).beside_title.empty()) {
      // The studio covers the pane, which draws nothing. The viewport's
      // place is still written down, so a keyboard the viewport keeps
      // beneath the studio reads as covered by it, as every covered row and
      // box does. The Rough studio draws the gem view beside itself.
      record_beneath_studio(*viewport);
    }
  }
  ImGui::End();

  // The table records its own region inside its scrolling rows.
  draw_growing_pane("Tier and facet table", "Facets", ids::parse_facet_row(focused).has_value(), nullptr,
                    [&] { draw_facet_table(model, memory.table); });

  const bool in_inspector = ids::within(focused, ids::inspector) || ids::within(focused, ids::live_facet) ||
                            ids::in_transform_panel(focused) || begins_with_any(focused, {"work."});
  draw_growing_pane("Inspector", "Inspector", in_inspector, node_named(root, "inspector"),
                    [&] { draw_inspector(model, root, memory.live_facet_body); });

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f, 3.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(theme::palette::diagnostics_window));
  if (begin_pane("Diagnostics", ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    draw_diagnostics(model, root, memory.workspace);
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();

  draw_covering_probe();
}

}  // namespace orvel::shell::desktop::detail
